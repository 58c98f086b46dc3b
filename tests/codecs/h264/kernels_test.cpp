/*
 * Checks that each form of the H.264 kernels gives the same bits as the plain one. The fixture
 * walks the probe masks, confirms which table each mask selects, and hands the tables this
 * processor can run to a check supplied by the test. Each check draws random input, runs the plain
 * kernel and the form on the same data, and compares the results. The tests cover the inverse
 * transform, interpolation, averaging and weighting, and the edge filters.
 */
#include "codecs/h264/kernels/kernels.h"
#include "codecs/h264/kernels/transform.h"
#include "tests/support/processor_masks.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <random>
#include <vector>

namespace vorn::test {
namespace {

using namespace h264;

// The probe's answer, masked, chooses each table in turn, and each that this processor runs gives the plain form's bits
// on random input.
class H264Kernels : public testing::Test {
protected:
    // An ASSERT inside the check returns from that call only, so after a mismatch in one form the
    // later forms are still tried.
    template <class Check>
    void ForEachForm(const Check& check)
    {
        // The masks and the levels are matched by index, so both lists must have the same length
        // and order.
        ASSERT_EQ(kernel_levels().size(), std::size(test::kProbeMasks));
        for (std::size_t form = 0; form < kernel_levels().size(); ++form) {
            const test::ProbeMask& mask = test::kProbeMasks[form];
            // Comparing addresses proves that the mask selects this very table. It runs before the
            // processor test because choosing a table executes none of its kernels.
            ASSERT_EQ(&kernels_for(mask.features), kernel_levels()[form].kernels) << mask.name;
            // Running instructions the processor lacks would end the whole test program, so such a
            // form is reported and passed over.
            if (!test::RunsHere(mask.features)) {
                std::printf("%s kernels: not run on this processor\n", mask.name);
                continue;
            }
            SCOPED_TRACE(mask.name);
            check(kernels_for(mask.features));
        }
    }

    // Both ends are included.
    int Random(int low, int high) { return std::uniform_int_distribution<>(low, high)(m_random); }

    // The fixed seed makes a failure repeatable, and each test starts the sequence afresh. Within
    // a test the forms draw on from one another, so each sees different input, which also depends
    // on the forms that ran before it.
    std::mt19937 m_random{1264};
};

TEST_F(H264Kernels, InverseTransformsAgree)
{
    // The type is written with its namespace because the fixture has the same name and would be
    // found first.
    ForEachForm([&](const h264::H264Kernels& form) {
        for (int trial = 0; trial < 20000; ++trial) {
            // Small coefficients as streams have them, blocks of a DC term alone, and any 16-bit values, which must
            // not change the agreement; predictions too may be any.
            const int range = trial % 2 ? 32767 : 600;
            std::int16_t coeffs[16];
            for (int i = 0; i < 16; ++i)
                coeffs[i] = static_cast<std::int16_t>(i > 0 && trial % 3 == 0 ? 0 : Random(-range, range));
            // The cycles of 2, 3 and 5 trials are independent, so each kind of coefficient meets
            // each kind of prediction. Trial 15, for instance, has a large DC term alone over
            // predictions of any value.
            const int predRange = trial % 5 == 0 ? 32767 : 255;
            std::int16_t pred[4 * kPredStride];
            for (std::int16_t& p : pred)
                p = static_cast<std::int16_t>(Random(predRange == 255 ? 0 : -predRange, predRange));
            // Rows are 8 apart but only 4 samples wide. The rest is never initialised, so the
            // comparison must keep to the 4x4 block.
            std::uint8_t expected[4 * 8];
            std::uint8_t actual[4 * 8];
            kPlainH264Kernels.inverseTransform4x4(coeffs, pred, expected, 8);
            form.inverseTransform4x4(coeffs, pred, actual, 8);
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    ASSERT_EQ(actual[y * 8 + x], expected[y * 8 + x]) << trial;
        }
    });
}

TEST_F(H264Kernels, InterpolationsAgree)
{
    using Interpolation = decltype(h264::H264Kernels::lumaInterpolation);
    struct Case {
        const char* name;
        // A pointer to member lets one loop run both kernels, which share a signature. The number
        // of fractions is 4 for quarter samples in luma and 8 for eighths in chroma.
        Interpolation h264::H264Kernels::*kernel;
        std::vector<int> sizes;
        int fractions;
    };
    const Case cases[] = {
        {"luma", &h264::H264Kernels::lumaInterpolation, {4, 8, 16}, 4},
        {"chroma", &h264::H264Kernels::chromaInterpolation, {2, 4, 8}, 8},
    };
    constexpr int kPitch = 64;
    std::vector<std::uint8_t> plane(kPitch * kPitch);
    for (std::uint8_t& sample : plane)
        sample = static_cast<std::uint8_t>(Random(0, 255));
    for (const Case& c : cases) {
        ForEachForm([&](const h264::H264Kernels& form) {
            for (int trial = 0; trial < 5000; ++trial) {
                // The trial number is read as digits, so that each combination of size and
                // fraction comes up: 144 for luma and 576 for chroma, both well within 5000
                // trials. Luma trial 100 gives width 8, height 4, dx 3 and dy 2.
                const int width = c.sizes[trial % 3];
                const int height = c.sizes[trial / 3 % 3];
                const int dx = trial / 9 % c.fractions;
                const int dy = trial / (9 * c.fractions) % c.fractions;
                // The luma filter reads 2 samples before the block and 3 after it. From 2 to 40,
                // the furthest sample is 40 + 15 + 3 = 58, inside the 64 of the plane.
                const std::uint8_t* block = plane.data() + Random(2, 40) * kPitch + Random(2, 40);
                std::int16_t expected[16 * 16];
                std::int16_t actual[16 * 16];
                (kPlainH264Kernels.*c.kernel)(block, kPitch, dx, dy, width, height, expected, 16);
                (form.*c.kernel)(block, kPitch, dx, dy, width, height, actual, 16);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        ASSERT_EQ(actual[y * 16 + x], expected[y * 16 + x])
                            << c.name << " " << dx << "," << dy << " " << width << "x" << height;
            }
        });
    }
}

TEST_F(H264Kernels, AveragesAndWeightsAgree)
{
    ForEachForm([&](const h264::H264Kernels& form) {
        for (int trial = 0; trial < 20000; ++trial) {
            // Sizes repeat every 16 trials and the full 16-bit range every 7, so the extreme
            // values reach all sixteen sizes.
            const int width = std::array{2, 4, 8, 16}[trial % 4];
            const int height = std::array{2, 4, 8, 16}[trial / 4 % 4];
            // Predictions are samples; other values only have to give the same bits.
            const int low = trial % 7 == 0 ? INT16_MIN : 0;
            const int high = trial % 7 == 0 ? INT16_MAX : 255;
            std::int16_t a[16 * 16];
            std::int16_t b[16 * 16];
            for (int i = 0; i < 16 * 16; ++i) {
                a[i] = static_cast<std::int16_t>(Random(low, high));
                b[i] = static_cast<std::int16_t>(Random(low, high));
            }
            // Both weights share one denominator. The ranges are those the H.264 syntax allows.
            const int logWD = Random(0, 7);
            const PredictionWeight w0{logWD, Random(-128, 127), Random(-128, 127)};
            const PredictionWeight w1{logWD, Random(-128, 127), Random(-128, 127)};
            std::int16_t expected[3][16 * 16];
            std::int16_t actual[3][16 * 16];
            // These kernels work in place, so each output starts as a copy of the first
            // prediction.
            for (auto* out : {expected, actual})
                for (int k = 0; k < 3; ++k)
                    std::copy_n(a, 16 * 16, out[k]);
            kPlainH264Kernels.averagePredictions(expected[0], 16, b, 16, width, height);
            form.averagePredictions(actual[0], 16, b, 16, width, height);
            kPlainH264Kernels.weightPrediction(expected[1], 16, width, height, w0);
            form.weightPrediction(actual[1], 16, width, height, w0);
            kPlainH264Kernels.weightBiPrediction(expected[2], 16, b, 16, width, height, w0, w1);
            form.weightBiPrediction(actual[2], 16, b, 16, width, height, w0, w1);
            // The whole array is compared, not just the block: outside it both sides still hold
            // the copy, so a form that writes too far fails. Kernel 0 is the average, 1 the single
            // weight and 2 the weighted pair.
            for (int k = 0; k < 3; ++k)
                ASSERT_TRUE(std::equal(expected[k], expected[k] + 16 * 16, actual[k]))
                    << "kernel " << k << ", " << width << "x" << height << ", logWD " << logWD;
        }
    });
}

TEST_F(H264Kernels, EdgeFiltersAgree)
{
    // The edge starts at (4, 4) and is up to 16 samples long, which leaves 4 samples on either
    // side of it and at both ends.
    constexpr int kPitch = 24;
    ForEachForm([&](const h264::H264Kernels& form) {
        for (int trial = 0; trial < 20000; ++trial) {
            // Samples near a level, so that most lines pass the alpha and beta tests; some lines jump.
            std::vector<std::uint8_t> samples(kPitch * kPitch);
            const int level = Random(0, 255);
            const int spread = Random(0, 40);
            for (std::uint8_t& s : samples)
                s = static_cast<std::uint8_t>(std::clamp(level + Random(-spread, spread), 0, 255));
            std::uint8_t strength[16];
            for (std::uint8_t& bS : strength)
                bS = static_cast<std::uint8_t>(Random(0, 4));
            // Indices run over the whole range of the standard's tables. Below 16 the thresholds
            // are 0 and no line is filtered.
            const int indexA = Random(0, 51);
            const int indexB = Random(0, 51);
            const bool vertical = trial % 2 == 0;
            const std::ptrdiff_t across = vertical ? 1 : kPitch;
            const std::ptrdiff_t along = vertical ? kPitch : 1;
            // With the direction alternating every trial, four trials cover luma and chroma in
            // both directions.
            const bool chroma = trial % 4 >= 2;
            std::uint8_t* const q0 = samples.data() + 4 * kPitch + 4;
            // The filters overwrite their input, so the copy has to be taken before either runs.
            // Comparing whole planes also catches samples changed away from the edge.
            std::vector<std::uint8_t> expected = samples;
            std::uint8_t* const expectedQ0 = expected.data() + 4 * kPitch + 4;
            if (chroma) {
                kPlainH264Kernels.chromaEdge(expectedQ0, across, along, strength, indexA, indexB);
                form.chromaEdge(q0, across, along, strength, indexA, indexB);
            } else {
                kPlainH264Kernels.lumaEdge(expectedQ0, across, along, strength, indexA, indexB);
                form.lumaEdge(q0, across, along, strength, indexA, indexB);
            }
            ASSERT_EQ(samples, expected) << trial << (chroma ? " chroma" : " luma") << " indexA " << indexA;
        }
    });
}

} // namespace
} // namespace vorn::test
