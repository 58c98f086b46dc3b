// What a format code and a quality stand for.
#include "codecs/jpeg/core/layouts.h"
#include "codecs/jpeg/jpeg.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>

namespace vorn::jpeg {
namespace {

// Decides which qualities Accepts lets through and how Resolve chooses the sampling. Only Qzr
// takes the negative presets, and only the last two can be lossless.
enum class Family {
    Qzr,
    LossyOnly,
    LossyOrLossless,
    FourComponent,
};

struct FormatRule {
    Format format;
    Family family;
    SamplingSet set;
};

// A format that is not listed is refused with kBadSamplingSet. For the Qzr family the sampling
// comes from ResolveQzr and not from this table.
constexpr FormatRule kFormatRules[] = {
    {kFormatQzr, Family::Qzr, kSetYcc422},
    {kFormatQzrAlias, Family::Qzr, kSetYcc422},
    {kFormatQzrAlias2, Family::Qzr, kSetYcc422},
    {kFormatQzrBare, Family::Qzr, kSetYcc422},
    {kFormatJpeg444, Family::LossyOrLossless, kSetYcc444},
    {kFormatQzr444, Family::LossyOrLossless, kSetYcc444},
    {kFormatPlain444, Family::LossyOrLossless, kSetYcc444},
    {kFormatJpegRgb, Family::LossyOrLossless, kSetGeneral3},
    {kFormatJpeg411, Family::LossyOrLossless, kSetYcc420},
    {kFormatQzr411, Family::LossyOrLossless, kSetYcc420},
    {kFormatPlain411, Family::LossyOrLossless, kSetYcc420},
    {kFormatExif411, Family::LossyOnly, kSetYcc420},
    {kFormatJpeg422, Family::LossyOrLossless, kSetYcc422},
    {kFormatQzr422, Family::LossyOrLossless, kSetYcc422},
    {kFormatPlain422, Family::LossyOrLossless, kSetYcc422},
    {kFormatExif422, Family::LossyOnly, kSetYcc422},
    {kFormatYcck444, Family::FourComponent, kSetGeneral4},
    {kFormatCmyk444, Family::FourComponent, kSetGeneral4},
    {kFormatYcck411, Family::FourComponent, kSetFour420},
    {kFormatCmyk411, Family::FourComponent, kSetFour420},
    {kFormatYcck422, Family::FourComponent, kSetFour422},
    {kFormatCmyk422, Family::FourComponent, kSetFour422},
};

struct Resolution {
    int quality;
    SamplingSet set;
    bool fieldCoded = false;
};

// Reached by negative qualities: -1 is the first entry and -7 is {55, kSetYcc422, true}.
constexpr Resolution kQzrPresets[kQzrPresetCount] = {
    {5, kSetYcc444},  {5, kSetYcc422},        {15, kSetYcc422},       {30, kSetYcc422},       {45, kSetYcc420},
    {90, kSetYcc420}, {55, kSetYcc422, true}, {93, kSetYcc422, true}, {93, kSetYcc422, true},
};

bool Accepts(Family family, int quality)
{
    if (quality < 0)
        return family == Family::Qzr && quality >= -kQzrPresetCount;
    if (quality == kLosslessQuality)
        return family == Family::LossyOrLossless || family == Family::FourComponent;
    // Lower numbers are finer, so the finest quality is the lower bound.
    return quality >= kFinestQuality && quality <= kCoarsestQuality;
}

// QZR has one scale for everything: as it rises, chroma gets coarser, and at last every second line is dropped.
Resolution ResolveQzr(int quality, bool fieldsAllowed)
{
    constexpr int kLastFullChroma = 7;
    constexpr int kFirstQuarterChroma = 49;
    constexpr int kLastQuarterChroma = 94;
    constexpr int kLastWholeFrame = 100;
    constexpr int kWholeFrameOffset = 6;

    if (quality < 0) {
        // Accepts has already refused anything below -kQzrPresetCount, which keeps this index
        // inside the table.
        const Resolution& preset = kQzrPresets[-quality - 1];
        // Without fields the whole frame is coded at twice the number: preset -7 gives 55 with
        // fields and 110 without.
        return preset.fieldCoded && !fieldsAllowed ? Resolution{2 * preset.quality, preset.set} : preset;
    }
    // Halved when every second line is dropped: 120 becomes 60 with fields and stays 120 without.
    if (quality > kLastWholeFrame)
        return {fieldsAllowed ? quality / 2 : quality, kSetYcc422, fieldsAllowed};
    if (quality <= kLastFullChroma)
        return {quality + kWholeFrameOffset, kSetYcc444};
    // Quarter chroma covers only the middle of the scale: 48 gives 54 with 4:2:2, 49 gives 55 with
    // 4:2:0, and 95 gives 101 with 4:2:2 again.
    const bool quarterChroma = quality >= kFirstQuarterChroma && quality <= kLastQuarterChroma;
    return {quality + kWholeFrameOffset, quarterChroma ? kSetYcc420 : kSetYcc422};
}

SamplingSet LosslessSet(int bitsPerPixel)
{
    switch (bitsPerPixel) {
    case 8:
        return kSetLossless8;
    case 12:
        return kSetLossless12;
    case 16:
        return kSetLossless16;
    default:
        return kSetLosslessRgb;
    }
}

Resolution Resolve(const FormatRule& rule, int bitsPerPixel, int quality, bool fieldsAllowed)
{
    // Tested first, so that four-component formats keep their own set even when lossless and
    // whatever the bit depth.
    if (rule.family == Family::FourComponent)
        return {quality, rule.set};
    if (quality == kLosslessQuality)
        return {quality, LosslessSet(bitsPerPixel)};

    Resolution lossy = rule.family == Family::Qzr ? ResolveQzr(quality, fieldsAllowed) : Resolution{quality, rule.set};
    // Bitmaps of 8 to 16 bits are coded as grey, which replaces the chroma sampling chosen above
    // but keeps the quality and the field flag.
    if (bitsPerPixel >= 8 && bitsPerPixel <= 16)
        lossy.set = kSetGrey;
    return lossy;
}

} // namespace

// Takes the caller's quality and replaces it with the resolved one. On failure quality and
// samplingSet are left as they were, though fieldCoded is already false. Passing null for
// fieldCoded also means that fields are not allowed, so the same quality can resolve differently:
// 120 stays 120 instead of becoming 60.
int JpegResolveQualityFactor(int format, int bitsPerPixel, int& quality, int& samplingSet, bool* fieldCoded)
{
    if (fieldCoded)
        *fieldCoded = false;
    const FormatRule* rule = std::ranges::find(kFormatRules, format, &FormatRule::format);
    if (rule == std::end(kFormatRules))
        return kBadSamplingSet;
    if (!Accepts(rule->family, quality))
        return kBadQuality;
    if (format == kFormatJpegRgb && bitsPerPixel != 24)
        return kBadBitsPerPixel;

    const Resolution resolution = Resolve(*rule, bitsPerPixel, quality, fieldCoded != nullptr);
    quality = resolution.quality;
    samplingSet = resolution.set;
    if (fieldCoded)
        *fieldCoded = resolution.fieldCoded;
    return kOk;
}

// Answers only whether fields would be used; the resolved quality and sampling stay in local
// copies.
int JpegResolveQualityForBitmap(int format, const BitmapHeader& bitmap, int quality, bool& fieldCoded)
{
    fieldCoded = false;
    // The height is widened before abs because it can be negative, and the lowest 32-bit value has
    // no positive counterpart in 32 bits. An image whose height rules out fields gets kOk without
    // its quality being checked.
    if (!MayCodeAsField(std::abs(std::int64_t{bitmap.biHeight})) || format == kFormatLossless)
        return kOk;
    int samplingSet = 0;
    return JpegResolveQualityFactor(format, bitmap.biBitCount, quality, samplingSet, &fieldCoded);
}

} // namespace vorn::jpeg
