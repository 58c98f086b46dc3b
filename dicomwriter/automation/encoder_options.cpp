/*
 * Passes the compression page's reads and writes to the shared settings, and works out from the
 * connected input which formats to offer. The mask depends on the connection at the moment of the
 * call, so it has to be asked for again after a reconnection.
 */
#include "dicomwriter/automation/encoder_options.h"

namespace vorn {
namespace {

constexpr LONG kNoFormats = 0;
constexpr LONG kUsualFormats = MQZR_MASK_UNCOMPRESSED | MQZR_MASK_JPEG422 | MQZR_MASK_LOSSLESS_JPEG |
                               MQZR_MASK_JPEG2000 | MQZR_MASK_LOSSLESS_JPEG2000;

LONG FormatsSuiting(const VideoFormat& video)
{
    // Comes before the test for compressed video, so packed YUV gets JPEG 4:2:2 whatever that test
    // would say.
    if (IsPackedYuv(video.header))
        return MQZR_MASK_JPEG422;
    if (video.IsCompressed() || video.NeedsPalette())
        return kNoFormats;
    // Sixteen-bit grey keeps the lossless formats, JPEG 2000 and uncompressed, and loses just JPEG
    // 4:2:2.
    if (video.layout == PixelLayout::Grey16)
        return kUsualFormats & ~MQZR_MASK_JPEG422;
    return kUsualFormats;
}

} // namespace

HRESULT EncoderOptions::get_Format(LONG* format)
{
    return StoreResult(format, m_settings.Codec().Format);
}

HRESULT EncoderOptions::put_Format(LONG format)
{
    return m_settings.Change([&](WriterSettings& settings) { return settings.SetFormat(format); });
}

HRESULT EncoderOptions::get_QFactor(LONG* factor)
{
    return StoreResult(factor, m_settings.Codec().QFactor);
}

HRESULT EncoderOptions::put_QFactor(LONG factor)
{
    return m_settings.Access([&](WriterSettings& settings) { return settings.SetQFactor(factor); });
}

HRESULT EncoderOptions::get_Flags(LONG* flags)
{
    return StoreResult(flags, m_settings.Codec().Flags);
}

HRESULT EncoderOptions::put_Flags(LONG flags)
{
    return m_settings.Access([&](WriterSettings& settings) { return StoreResult(&settings.codec.Flags, flags); });
}

HRESULT EncoderOptions::get_FormatMask(LONG* mask)
{
    // The usual mask is stored before the host is asked: a bad pointer fails at once, and without
    // a readable connection this mask is the answer.
    RETURN_IF_FAILED(StoreResult(mask, kUsualFormats));
    const auto input = m_host.ConnectedInput();
    if (!input)
        return S_OK;
    const auto* video = std::get_if<VideoFormat>(&*input);
    return video ? StoreResult(mask, FormatsSuiting(*video)) : E_POINTER;
}

HRESULT EncoderOptions::get_FilterState(LONG* state)
{
    return m_host.GetFilterState(state);
}

} // namespace vorn
