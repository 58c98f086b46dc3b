/*
 * Carries the compression settings between the writer's encoder options and the choice that the
 * page edits. From reads format, QFactor and flags, and keeps both the values as found and the
 * form in which they are shown. PutTo compares the choice with that memory, so that a value left
 * alone goes back unchanged. ResolveFormat fits a choice to the formats that a mask allows.
 */
#include "dicomwriter/pages/compression_choice.h"

#include "dshow/hresult.h"

#include <algorithm>

namespace vorn {

namespace {

struct JpegFormat {
    long format;
    long maskBit;
};

// The preferred one first.
constexpr JpegFormat kLossyJpegFormats[] = {
    {MQZR_FORMAT_JPEG422, MQZR_MASK_JPEG422},
    {MQZR_FORMAT_VORN, MQZR_MASK_VORN},
    {MQZR_FORMAT_JPEG444, MQZR_MASK_JPEG444},
    {MQZR_FORMAT_JPEG411, MQZR_MASK_JPEG411},
};

// The formats that record without loss at QFactor 0, shown in their lossless form: JPEG 4:4:4 too, which records as
// lossless JPEG then, so that the page does not offer it as a lossy format at quality 2. JPEG 4:2:2 and 4:1:1 have
// no lossless form, and record at the least compression.
long LosslessFormOf(long format)
{
    switch (format) {
    case MQZR_FORMAT_JPEG2000:
        return MQZR_FORMAT_LOSSLESS_JPEG2000;
    case MQZR_FORMAT_JPEG444:
        return MQZR_FORMAT_LOSSLESS_JPEG;
    default:
        return format;
    }
}

bool IsLossless(long format)
{
    return format == MQZR_FORMAT_LOSSLESS_JPEG || format == MQZR_FORMAT_LOSSLESS_JPEG2000;
}

} // namespace

CompressionChoice CompressionChoice::From(IMQZREncoderOption& options)
{
    CompressionChoice choice;
    long flags = 0;
    options.get_Format(&choice.format);
    options.get_QFactor(&choice.quality);
    options.get_Flags(&flags);
    // JPEG 2000 found with QFactor 0 is shown as lossless JPEG 2000 with quality 2. JPEG 4:2:2
    // with QFactor 0 keeps its format and is also shown with quality 2. If neither value is
    // changed, PutTo writes the 0 back.
    const Found found{choice.format, choice.quality,
                      choice.quality == kLosslessQFactor ? LosslessFormOf(choice.format) : choice.format,
                      std::max<long>(choice.quality, kMinLossyQFactor)};
    choice.format = found.shownFormat;
    choice.quality = found.shownQuality;
    choice.found = found;
    choice.enabled = !(flags & MQZR_FLAG_DISABLED);
    choice.flipYuv = flags & MQZR_FLAG_FLIP_YUV;
    return choice;
}

HRESULT CompressionChoice::PutTo(IMQZREncoderOption& options) const
{
    const bool sameFormat = found && format == found->shownFormat;
    // A quality counts as left alone only under the format it was shown with. JPEG 4:4:4 found at
    // 0 is shown as lossless JPEG; a user who then picks 4:4:4 at quality 2 must get 2, not the
    // old 0.
    const bool sameQuality = sameFormat && quality == found->shownQuality;
    const long storedFormat = format == MQZR_FORMAT_LOSSLESS_JPEG2000 ? long(MQZR_FORMAT_JPEG2000) : format;
    RETURN_IF_FAILED(options.put_Format(sameFormat ? found->format : storedFormat));
    RETURN_IF_FAILED(options.put_QFactor(sameQuality          ? found->quality
                                         : IsLossless(format) ? kLosslessQFactor
                                                              : quality));
    return options.put_Flags(MQZR_FLAG_SET_BY_PAGE | (enabled ? 0 : MQZR_FLAG_DISABLED) |
                             (flipYuv ? MQZR_FLAG_FLIP_YUV : 0));
}

bool CompressionChoice::UsesQuality() const
{
    return enabled && format != MQZR_FORMAT_UNCOMPRESSED && !IsLossless(format);
}

void CompressionChoice::ResolveFormat(long formatMask)
{
    std::optional<long> best;
    for (const JpegFormat& row : kLossyJpegFormats) {
        // The first allowed row is taken, and a later one replaces it only if it is the current
        // format. With 4:2:2 and 4:1:1 allowed and 4:1:1 current, best is first 4:2:2, then 4:1:1.
        if (formatMask & row.maskBit && (!best || row.format == format))
            best = row.format;
    }
    if (best) {
        format = *best;
    } else if (format != MQZR_FORMAT_UNCOMPRESSED || !(formatMask & MQZR_MASK_UNCOMPRESSED)) {
        format = MQZR_FORMAT_LOSSLESS_JPEG;
        quality = kLosslessQFactor;
    }
}

} // namespace vorn
