// Pictures as tests and drivers hold them, and the PNM files through which they meet other programs.
#pragma once

#include "tests/support/files.h"

#include <cstddef>

namespace vorn::test {

// Rows from the top, without padding; a pixel is one grey sample or R, G, B.
struct Image {
    int width = 0;
    int height = 0;
    int channels = 1;
    int bits = 8;
    std::vector<std::uint16_t> samples;

    Image() = default;
    Image(int width, int height, int channels, int bits = 8);

    std::uint16_t& At(int x, int y, int channel = 0) { return samples[Index(x, y, channel)]; }
    std::uint16_t At(int x, int y, int channel = 0) const { return samples[Index(x, y, channel)]; }
    int MaxValue() const { return (1 << bits) - 1; }
    bool operator==(const Image&) const = default;

private:
    std::size_t Index(int x, int y, int channel) const { return (std::size_t(y) * width + x) * channels + channel; }
};

Image ReadPnm(const Path& path);
void WritePnm(const Path& path, const Image& image);

Image Noise(int width, int height, int channels, int bits = 8, unsigned seed = 1);

// Peak signal-to-noise ratio in dB: kExact for equal pictures, 0 for pictures of different shapes.
inline constexpr double kExact = 1000;
double Psnr(const Image& expected, const Image& actual);

} // namespace vorn::test
