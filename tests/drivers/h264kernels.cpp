// h264kernels [--repeat N] transform|luma|deblock plain|SSE2|AVX2
//
// Runs one kernel of the H.264 decoder through one of its forms over the work of one 1080p frame: the inverse
// transforms of its residual blocks, the luma interpolation of its partitions, or the filtering of its edges.
#include "codecs/h264/kernels/kernels.h"
#include "codecs/h264/kernels/transform.h"
#include "tests/support/driver.h"

#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace vorn::h264;
using namespace vorn::test;

constexpr int kWidth = 1920;
// The 1080 lines rounded up to whole macroblocks: 68 rows of 16. With 120 columns that makes 8160
// macroblocks.
constexpr int kHeight = 1088;
constexpr int kMacroblocks = kWidth / 16 * (kHeight / 16);
// In 4:2:0 a macroblock has 16 luma blocks of 4x4 and 4 for each of the two chroma planes.
constexpr int kBlocksPerMacroblock = 24;

// Gentle gradients with a little noise, so that most edges pass the filters' tests as in camera footage.
std::vector<std::uint8_t> Plane(std::mt19937& random)
{
    const std::ptrdiff_t pitch = plane_pitch(kWidth);
    // Rows of margin lie above and below the picture, and the pattern fills them too, so kernels
    // that reach over the edge read ordinary samples.
    std::vector<std::uint8_t> plane(pitch * (kHeight + 2 * kPlaneMargin));
    for (std::size_t i = 0; i < plane.size(); ++i) {
        const int x = static_cast<int>(i % pitch);
        const int y = static_cast<int>(i / pitch);
        // The level stays between 128 - 3 = 125 and 128 + 63 + 3 = 194, so the cast to a byte cuts
        // nothing off.
        const int level = 128 + (x / 16 * 7 + y / 16 * 5) % 64 + static_cast<int>(random() % 7) - 3;
        plane[i] = static_cast<std::uint8_t>(level);
    }
    return plane;
}

void Transforms(Driver& driver, const H264Kernels& form, std::mt19937& random)
{
    std::vector<std::int16_t> coeffs(16 * 1024);
    // About a quarter of the coefficients get a value from -256 to 255, and the rest are 0.
    for (std::int16_t& c : coeffs)
        c = static_cast<std::int16_t>(random() % 4 == 0 ? static_cast<int>(random() % 512) - 256 : 0);
    std::int16_t pred[16 * kPredStride] = {};
    std::vector<std::uint8_t> plane = Plane(random);
    driver.Time([&] {
        // Coefficients repeat after 1024 blocks and destinations after 4096, so the work is that
        // of a whole frame on far less data.
        for (int block = 0; block < kMacroblocks * kBlocksPerMacroblock; ++block)
            form.inverseTransform4x4(&coeffs[16 * (block % 1024)], pred,
                                     plane.data() + (block % 4096) * 4 + kPlaneMargin * plane_pitch(kWidth),
                                     plane_pitch(kWidth));
    });
}

void Interpolations(Driver& driver, const H264Kernels& form, std::mt19937& random)
{
    const std::vector<std::uint8_t> plane = Plane(random);
    // Skips the margin on top and at the left. Interpolation between samples reads neighbours
    // outside the block, and for the outermost blocks those lie in the margin.
    const std::uint8_t* origin = plane.data() + kPlaneMargin * plane_pitch(kWidth) + kPlaneMargin;
    std::vector<int> fractions(kMacroblocks);
    // Drawn before the timing starts, so that the random generator is not measured. Each value
    // packs two quarter-sample offsets: 13 gives 13 & 3 = 1 and 13 >> 2 = 3.
    for (int& f : fractions)
        f = static_cast<int>(random() % 16);
    std::int16_t pred[16 * 16];
    driver.Time([&] {
        for (int mb = 0; mb < kMacroblocks; ++mb) {
            // Macroblocks run row by row: number 121 is column 1 of row 1, at x = 16 and y = 16.
            const int x = mb % (kWidth / 16) * 16;
            const int y = mb / (kWidth / 16) * 16;
            form.lumaInterpolation(origin + y * plane_pitch(kWidth) + x, plane_pitch(kWidth), fractions[mb] & 3,
                                   fractions[mb] >> 2, 16, 16, pred, 16);
        }
    });
}

void EdgeFilters(Driver& driver, const H264Kernels& form, std::mt19937& random)
{
    std::vector<std::uint8_t> plane = Plane(random);
    std::uint8_t* origin = plane.data() + kPlaneMargin * plane_pitch(kWidth) + kPlaneMargin;
    // All five strengths that H.264 knows, 0 to 4, take part.
    const std::uint8_t strength[16] = {2, 2, 2, 2, 1, 1, 1, 1, 4, 4, 4, 4, 0, 0, 3, 3};
    const std::ptrdiff_t pitch = plane_pitch(kWidth);
    driver.Time([&] {
        // The plane is filtered in place and not restored, so a repeated run starts from samples
        // that are already smoothed.
        for (int mb = 0; mb < kMacroblocks; ++mb) {
            std::uint8_t* q0 = origin + mb / (kWidth / 16) * 16 * pitch + mb % (kWidth / 16) * 16;
            for (int edge = 0; edge < 16; edge += 4) {
                // The two steps say how to move across the edge and along it. Here the edge is
                // vertical; the next call swaps the steps for a horizontal one.
                form.lumaEdge(q0 + edge, 1, pitch, strength, 36, 36);
                form.lumaEdge(q0 + edge * pitch, pitch, 1, strength, 36, 36);
            }
            // Chroma edges are run on the same luma plane, at offsets 0 and 4 of each macroblock.
            for (int edge = 0; edge < 8; edge += 4) {
                form.chromaEdge(q0 + edge, 1, pitch, strength, 36, 36);
                form.chromaEdge(q0 + edge * pitch, pitch, 1, strength, 36, 36);
            }
        }
    });
}

void Run(Driver& driver)
{
    const std::vector<std::string>& arguments = driver.Arguments();
    // Stays null for a wrong number of arguments, an unknown name or a form this processor cannot
    // run, and all three end in the usage text. When it is set there are two arguments, so
    // arguments[0] can be read.
    const KernelLevel* chosen = nullptr;
    for (const KernelLevel& level : kernel_levels())
        if (arguments.size() == 2 && arguments[1] == level.name && level.available)
            chosen = &level;
    // A fixed seed gives each form the same data, so that their times can be compared.
    std::mt19937 random(264);
    if (chosen && arguments[0] == "transform")
        Transforms(driver, *chosen->kernels, random);
    else if (chosen && arguments[0] == "luma")
        Interpolations(driver, *chosen->kernels, random);
    else if (chosen && arguments[0] == "deblock")
        EdgeFilters(driver, *chosen->kernels, random);
    else
        throw std::runtime_error("usage: h264kernels [--repeat N] transform|luma|deblock plain|SSE2|AVX2 (one that "
                                 "this processor runs)");
}

} // namespace

int main(int argc, char** argv)
{
    return Driver::Main(argc, argv, Run);
}
