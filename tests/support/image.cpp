/*
 * Converts pictures between 16-bit samples in memory and binary PGM or PPM files, makes noise to
 * feed to codecs, and scores how far two pictures differ. The bit depth decides the file layout
 * for reader and writer alike: one byte a sample up to 8 bits, otherwise two with the high byte
 * first.
 */
#include "tests/support/image.h"

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>

namespace vorn::test {
namespace {

int ReadHeaderNumber(std::istream& file)
{
    // Comments may stand before any number of the header, several in a row, with blank space
    // between them.
    while ((file >> std::ws).peek() == '#')
        file.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    int number = 0;
    if (!(file >> number) || number <= 0)
        throw std::runtime_error("bad PNM header");
    return number;
}

} // namespace

Image::Image(int width, int height, int channels, int bits)
    : width(width), height(height), channels(channels), bits(bits), samples(std::size_t(width) * height * channels)
{}

Image ReadPnm(const Path& path)
{
    std::istringstream file(ReadText(path));
    std::string magic;
    if (!(file >> magic) || (magic != "P5" && magic != "P6"))
        throw std::runtime_error(path.string() + " is not a binary PGM or PPM file");
    const int width = ReadHeaderNumber(file);
    const int height = ReadHeaderNumber(file);
    // The header gives the largest value, not the depth: 255 becomes 8 bits, 1023 becomes 10.
    const int bits = static_cast<int>(std::bit_width(unsigned(ReadHeaderNumber(file))));
    // Exactly one byte parts the header from the samples. Skipping all white space would swallow
    // samples that look like it.
    file.ignore();

    Image image(width, height, magic == "P6" ? 3 : 1, bits);
    std::streambuf& data = *file.rdbuf();
    // Checked up front, as sbumpc below would give -1 at the end. A 2x2 colour picture of 10 bits
    // needs 2 * 2 * 3 * 2 = 24 bytes.
    if (data.in_avail() < std::ssize(image.samples) * (bits > 8 ? 2 : 1))
        throw std::runtime_error(path.string() + " is cut short");
    for (std::uint16_t& sample : image.samples) {
        const int high = bits > 8 ? data.sbumpc() : 0;
        sample = static_cast<std::uint16_t>(high << 8 | data.sbumpc());
    }
    return image;
}

void WritePnm(const Path& path, const Image& image)
{
    std::string file = (image.channels == 3 ? "P6\n" : "P5\n") + std::to_string(image.width) + ' ' +
                       std::to_string(image.height) + '\n' + std::to_string(image.MaxValue()) + '\n';
    for (const std::uint16_t sample : image.samples) {
        if (image.bits > 8)
            file += static_cast<char>(sample >> 8);
        file += static_cast<char>(sample);
    }
    WriteText(path, file);
}

Image Noise(int width, int height, int channels, int bits, unsigned seed)
{
    Image image(width, height, channels, bits);
    std::mt19937 random(seed);
    // MaxValue is all ones in binary, so it serves as a mask. The same seed gives the same
    // picture.
    for (std::uint16_t& sample : image.samples)
        sample = static_cast<std::uint16_t>(random() & image.MaxValue());
    return image;
}

double Psnr(const Image& expected, const Image& actual)
{
    if (expected.width != actual.width || expected.height != actual.height || expected.channels != actual.channels)
        return 0;
    double squares = 0;
    for (std::size_t i = 0; i < expected.samples.size(); ++i) {
        const double error = expected.samples[i] - actual.samples[i];
        squares += error * error;
    }
    // Nothing to divide by: equal pictures would give an infinite ratio.
    if (squares == 0)
        return kExact;
    // Off by one in each 8-bit sample, the mean square is 1 and the result 20 * log10(255), about
    // 48.1 dB.
    return 20 * std::log10(expected.MaxValue() / std::sqrt(squares / double(expected.samples.size())));
}

} // namespace vorn::test
