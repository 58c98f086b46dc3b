/*
 * Checks a stream's picture size and frame rate against what DICOM takes, and records both. Each
 * check turns its source, an MPEG-2 sequence header, H.264 stream information or a media type,
 * into a size verdict and an optional timing, and passes these to SettleSize and SettleRate. Those
 * two do the writing and hold the shared state: once a value is settled, later sources neither
 * change it nor fail on it. Timing from the encoder must therefore be handed over before the first
 * check if it is to win. The elements have to exist already, since the description is written only
 * into those present.
 */
#include "dicomwriter/streams/description/video_conformance.h"

#include "dicomwriter/streams/description/pixel_description.h"
#include "dicomwriter/streams/description/transfer_syntaxes.h"
#include "dicomwriter/streams/parsers/video/h264_sequence_header.h"
#include "dshow/hresult.h"
#include "trace/trace.h"

#include <vfwmsgs.h>

namespace vorn {
namespace {

// The largest picture allowed, both sides inclusive; `name` is for the trace only.
struct SizeLimit {
    const char* name;
    int width;
    int height;
};

constexpr SizeLimit kPalLimit{"PAL size", 720, 576};
constexpr SizeLimit kNtscLimit{"NTSC size", 720, 480};
constexpr SizeLimit kHdtvLimit{"HDTV size", 1920, 1080};
constexpr SizeLimit kH264Limit{"size", 2048, 1080};

// The Main profile's rates, by their frame period in units of 100 ns (PS3.5, 8.2.5 and 8.2.6).
constexpr struct {
    // The period must match exactly: 10,000,000 / 333667 is about 29.97 frames a second and passes
    // at both levels, while 333333, which is 30, passes at the high level only.
    int level;
    int framePeriod;
    FrameTiming timing;
} kMpeg2Rates[] = {
    {MpegSequence::kMainLevel, 400000, k25Frames}, {MpegSequence::kMainLevel, 333667, k30Frames},
    {MpegSequence::kHighLevel, 400000, k25Frames}, {MpegSequence::kHighLevel, 333667, k30Frames},
    {MpegSequence::kHighLevel, 333333, k30Frames}, {MpegSequence::kHighLevel, 200000, k50Frames},
    {MpegSequence::kHighLevel, 166833, k60Frames}, {MpegSequence::kHighLevel, 166667, k60Frames},
};

bool IsMainProfileAt(int level, const MpegSequence& sequence)
{
    return sequence.profile == MpegSequence::kMainProfile && sequence.level == level;
}

// Null for a profile or level that DICOM does not take.
const SizeLimit* LimitOf(const MpegSequence& sequence)
{
    // At the main level the limit depends on the video standard: 720 x 576 fits with `isPal` set
    // and is too tall without it.
    if (IsMainProfileAt(MpegSequence::kMainLevel, sequence))
        return sequence.isPal ? &kPalLimit : &kNtscLimit;
    return IsMainProfileAt(MpegSequence::kHighLevel, sequence) ? &kHdtvLimit : nullptr;
}

std::optional<FrameTiming> TimingOf(const MpegSequence& sequence)
{
    for (const auto& rate : kMpeg2Rates) {
        if (IsMainProfileAt(rate.level, sequence) && sequence.framePeriod == rate.framePeriod)
            return rate.timing;
    }
    return std::nullopt;
}

bool Fits(std::int64_t width, std::int64_t height, const SizeLimit* limit)
{
    // A null `limit` is how callers report an unsuitable profile or level. Each side is tested on
    // its own, not the area.
    if (!limit)
        TraceFormat("\nVQDicWrt: wrong profile/level");
    else if (width > limit->width || height > limit->height)
        TraceFormat("\nVQDicWrt: Video size is greater than max %s (%d x %d)", limit->name, limit->width,
                    limit->height);
    else
        return true;
    return false;
}

VideoFormatType FormatTypeOf(const CMediaType& type)
{
    if (type.formattype == FORMAT_VideoInfo)
        return VideoFormatType::VideoInfo;
    if (type.formattype == FORMAT_VideoInfo2)
        return VideoFormatType::VideoInfo2;
    return type.formattype == FORMAT_MPEG2Video ? VideoFormatType::Mpeg2Video : VideoFormatType::Other;
}

} // namespace

HRESULT VideoConformance::TakeEncoderTiming(const FrameTiming& timing)
{
    // Goes through the same gate as the checks, so it has no effect once a rate is settled.
    return SettleRate(timing);
}

HRESULT VideoConformance::CheckMpeg2Sample(const CMpegVideoScanner& scanner)
{
    // Until a sequence header has arrived there is nothing to judge. S_OK lets the caller go on
    // and try again with a later sample.
    if (IsSettled() || !scanner.HasSequenceHeader())
        return S_OK;
    const std::optional<MpegSequence> sequence = scanner.ParseSequenceHeader();
    if (!sequence)
        return VFW_E_TYPE_NOT_ACCEPTED;

    const bool fits = Fits(sequence->width, sequence->height, LimitOf(*sequence));
    const bool isHighLevel = IsMainProfileAt(MpegSequence::kHighLevel, *sequence);
    // The high level needs its own transfer syntax; at the main level null keeps the one that
    // SetupStreamDataSet wrote. A failure here returns before the rate is looked at.
    RETURN_IF_FAILED(
        SettleSize(sequence->width, sequence->height, fits, isHighLevel ? kMpeg2HighLevelSyntax : nullptr));
    return SettleRate(TimingOf(*sequence));
}

HRESULT VideoConformance::CheckH264Sample(const h264::H264StreamInfo& info)
{
    RETURN_IF_FAILED(CheckH264Size(H264Video::Of(info)));
    return CheckH264StreamRate(info);
}

HRESULT VideoConformance::CheckH264MediaType(const CMediaType& type)
{
    CH264SequenceHeader header;
    // The profile comes from the sequence header inside the format block, so a block that cannot
    // be parsed fails before any value is settled.
    RETURN_IF_FAILED(header.GetSequenceHeaderFromMediaType(FormatTypeOf(type), FormatBlock(type)));
    RETURN_IF_FAILED(CheckH264Size(H264Video::Of(type, header.Profile())));
    return CheckH264MediaTypeRate(type, header.Profile());
}

HRESULT VideoConformance::CheckH264Size(const H264Video& video)
{
    const bool fits = Fits(video.width, video.height, video.HasDicomProfile() ? &kH264Limit : nullptr);
    return SettleSize(video.width, video.height, fits, video.isBdCompatible ? kH264BluRaySyntax : nullptr);
}

HRESULT VideoConformance::CheckH264StreamRate(const h264::H264StreamInfo& info)
{
    return SettleRate(H264Video::Of(info).Timing());
}

HRESULT VideoConformance::CheckH264MediaTypeRate(const CMediaType& type, std::uint8_t profile)
{
    return SettleRate(H264Video::Of(type, profile).Timing());
}

// A null `transferSyntax` keeps the one that the stream's kind began with.
HRESULT VideoConformance::SettleSize(std::int64_t width, std::int64_t height, bool fits, const wchar_t* transferSyntax)
{
    if (m_sizeSettled)
        return S_OK;
    // When the mismatch is ignored, control goes on, and the size that does not fit is recorded
    // all the same.
    if (!fits)
        RETURN_IF_FAILED(MismatchResult(m_compatibility));
    // An unknown size, such as the 0 that H264Video::Of gives without a bitmap header, passes the
    // limits but is not settled, so a later source can still supply it.
    if (width <= 0 || height <= 0)
        return S_OK;

    DicomPixelDesc description{.rows = height, .columns = width};
    if (transferSyntax)
        description.transferSyntax = transferSyntax;
    // If the write fails, the size stays unsettled and the area 0.
    m_sizeSettled = WritePixelDescription(m_dataSet, description);
    m_pictureArea = m_sizeSettled ? width * height : 0;
    return m_sizeSettled ? S_OK : E_FAIL;
}

// A rate that does not fit has no `timing`. Cine Rate goes with Frame Time whichever source settles the rate, so that
// a reader of the cine module finds the stream's own rate and not the template's.
HRESULT VideoConformance::SettleRate(std::optional<FrameTiming> timing)
{
    if (m_rateSettled)
        return S_OK;
    if (!timing)
        RETURN_IF_FAILED(MismatchResult(m_compatibility));
    else if (!WriteCineDescription(m_dataSet, {.frameTime = timing->frameTime, .cineRate = timing->cineRate}))
        return E_FAIL;
    // An ignored mismatch settles the rate too, though nothing was written: the Frame Time already
    // in the data set stays, and later sources are not asked. A mismatch that is not ignored, or a
    // refused value, returns above and leaves the rate open.
    m_rateSettled = true;
    return S_OK;
}

} // namespace vorn
