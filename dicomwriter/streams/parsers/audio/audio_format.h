// What is known of an audio stream: the fields of the platform's WAVEFORMATEX, without the platform.
#pragma once

#include <cstdint>

namespace vorn {

namespace wave_tag {
inline constexpr std::uint16_t kLpcm = 0;
inline constexpr std::uint16_t kMpeg = 0x0050;
inline constexpr std::uint16_t kMpegLayer3 = 0x0055;
inline constexpr std::uint16_t kRawAac = 0x00FF;
inline constexpr std::uint16_t kHeAac = 0x1610;
inline constexpr std::uint16_t kAc3 = 0x2000;
} // namespace wave_tag

#pragma pack(push, 1)
struct AudioFormat {
    std::uint16_t wFormatTag = 0;
    std::uint16_t nChannels = 0;
    std::uint32_t nSamplesPerSec = 0;
    std::uint32_t nAvgBytesPerSec = 0;
    std::uint16_t nBlockAlign = 0;
    std::uint16_t wBitsPerSample = 0;
    std::uint16_t cbSize = 0;
};
#pragma pack(pop)
static_assert(sizeof(AudioFormat) == 18);

inline bool CompareWaveFormats(const AudioFormat& a, const AudioFormat& b)
{
    return a.wFormatTag == b.wFormatTag && a.nChannels == b.nChannels && a.nSamplesPerSec == b.nSamplesPerSec &&
           a.wBitsPerSample == b.wBitsPerSample;
}

} // namespace vorn
