/*
 * Judges H.264 video by profile, size and rate, and picks the Frame Time and Cine Rate to record
 * for it. Both H264Video::Of overloads reduce their source, a parsed stream or a media type, to
 * the same record, and work out the Blu-ray match at that point. Timing then needs nothing but the
 * record: it applies the limits first and chooses between nominal and exact values after that. The
 * Blu-ray table and the nominal rates share the same Rate constants, so a change to one of those
 * affects both.
 */
#include "dicomwriter/streams/description/h264_rules.h"

#include "codecs/h264/headers/sps.h"
#include "common/media/format_blocks.h"
#include "dshow/video_format.h"

namespace vorn {
namespace {

// A whole number of frames a second, the rates just below it that come of NTSC, or both.
struct Rate {
    bool Holds(double rate) const
    {
        // The whole rate is decided by the flag alone and `lowest` governs what lies below it.
        // kFilm holds 23.976 and 24; kNtsc holds 29.97 but not 30; kPal, whose `lowest` equals its
        // whole rate, holds exactly 25.
        return rate == timing.cineRate ? includesWhole : rate >= lowest && rate < timing.cineRate;
    }

    FrameTiming timing;
    double lowest;
    bool includesWhole = true;
};

constexpr Rate kFilm{k24Frames, 23.976};
constexpr Rate kPal{k25Frames, 25};
constexpr Rate kPalDouble{k50Frames, 50};
constexpr Rate kNtsc{k30Frames, 29.97, false};
constexpr Rate kNtscDouble{k60Frames, 59.94, false};
// The ranges do not overlap, so their order does not matter. Exactly 30 and 60 have entries of
// their own because kNtsc and kNtscDouble leave them out, as the Blu-ray table requires.
constexpr Rate kNominalRates[] = {kFilm, kPal, kPalDouble, kNtsc, kNtscDouble, {k30Frames, 30}, {k60Frames, 60}};

struct BluRayFormat {
    int width;
    int height;
    Rate rate;
    bool interlaced;
};

constexpr BluRayFormat kBluRayFormats[] = {
    {1920, 1080, kFilm, false}, {1920, 1080, kPal, true},       {1920, 1080, kNtsc, true},
    {1280, 720, kFilm, false},  {1280, 720, kPalDouble, false}, {1280, 720, kNtscDouble, false},
};

// Level 4.1 (H.264, table A-6).
constexpr struct {
    int width;
    int height;
    double highestRate;
} kLevelLimits[] = {
    {704, 576, 155.2},  {720, 576, 151.7},  {800, 600, 129.3},  {1024, 768, 80.0},
    {1280, 720, 68.3},  {1280, 1024, 48.0}, {1408, 960, 46.5},  {1408, 1152, 38.8},
    {1600, 1200, 32.8}, {1920, 1088, 30.1}, {2048, 1024, 30.0},
};

// Levels count whole macroblocks, so 1080 lines cost what 1088 do.
std::int64_t Macroblocks(std::int64_t samples)
{
    return (samples + 15) / 16;
}

double HighestRate(std::int64_t width, std::int64_t height)
{
    for (const auto& limit : kLevelLimits) {
        // 1920 x 1080 is 120 x 68 macroblocks, the same as the 1920 x 1088 row, and so gets 30.1.
        // A size that matches no row, such as 640 x 480, gets the general limit; nothing is
        // interpolated.
        if (Macroblocks(width) == Macroblocks(limit.width) && Macroblocks(height) == Macroblocks(limit.height))
            return limit.highestRate;
    }
    return kHighestH264Rate;
}

bool IsBdCompatible(unsigned profile, std::int64_t width, std::int64_t height, double rate,
                    std::optional<bool> interlaced, double* frameTime)
{
    const auto* const format = std::ranges::find_if(kBluRayFormats, [&](const BluRayFormat& row) {
        // When the scan is unknown, value_or puts in the row's own value, so the comparison holds
        // for either kind.
        return row.width == width && row.height == height && row.rate.Holds(rate) &&
               interlaced.value_or(row.interlaced) == row.interlaced;
    });
    if (profile != h264::H264PROFILE_HIGH || format == std::end(kBluRayFormats))
        return false;
    // Written on a match only; otherwise the caller's variable keeps its value.
    if (frameTime)
        *frameTime = format->rate.timing.frameTime;
    return true;
}

} // namespace

H264Video H264Video::Of(const h264::H264StreamInfo& info)
{
    return {info.profile_idc, info.width, info.height, info.frameRate, IsBdCompatibleStreamInfo(info, nullptr)};
}

H264Video H264Video::Of(const CMediaType& type, std::uint8_t profile)
{
    const BITMAPINFOHEADER* const header = GetBitmapInfoHeader(type);
    return {profile, header ? header->biWidth : 0, header ? AbsoluteHeight(*header) : 0, GetFrameRate(type),
            IsBdCompatibleMediaType(type, profile, nullptr)};
}

bool H264Video::HasDicomProfile() const
{
    return profile == h264::H264PROFILE_HIGH || profile == h264::H264PROFILE_MAIN;
}

std::optional<FrameTiming> H264Video::Timing() const
{
    // ExactTiming also sets the outer bounds of the rate, so a rate below 1 or above
    // kHighestH264Rate ends here whatever the size.
    const std::optional<FrameTiming> exact = ExactTiming(rate);
    if (!HasDicomProfile() || !exact || rate > HighestRate(width, height))
        return std::nullopt;
    // Nominal values go before exact ones: 29.97 is recorded as 33.33 ms and 30, where ExactTiming
    // would give about 33.37 ms and a truncated 29. A rate of 15 matches no entry and keeps its
    // exact 66.67 ms and 15.
    for (const Rate& nominal : kNominalRates) {
        if (nominal.Holds(rate))
            return nominal.timing;
    }
    return exact;
}

bool IsBdCompatibleStreamInfo(const h264::H264StreamInfo& info, double* frameTime)
{
    return IsBdCompatible(info.profile_idc, info.width, info.height, info.frameRate, info.interlaced != 0, frameTime);
}

bool IsBdCompatibleMediaType(const CMediaType& type, std::uint8_t profile, double* frameTime)
{
    // Other format types answer false here, even where H264Video::Of finds a size in them.
    const bool isVideoInfo = type.formattype == FORMAT_VideoInfo || type.formattype == FORMAT_VideoInfo2;
    const BITMAPINFOHEADER* const header = isVideoInfo ? GetBitmapInfoHeader(type) : nullptr;
    return header && IsBdCompatible(profile, header->biWidth, AbsoluteHeight(*header), GetFrameRate(type), std::nullopt,
                                    frameTime);
}

} // namespace vorn
