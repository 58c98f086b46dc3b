/*
 * Tests the arithmetic decoder against an encoder and against values worked out by hand. The first
 * test sends random bins through both and compares the bins, the final position and the adapted
 * contexts. The others pin down the engine's start and its behaviour without data, the creation
 * and release of engines and context records, the formula that initialises a context, and the slot
 * at which each pair of the tables ends up.
 */
#include "codecs/h264/entropy/cabac.h"
#include "codecs/h264/entropy/cabac_tables.h"
#include "tests/codecs/h264/writer/cabac_encoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace vorn::test {
namespace {

using namespace h264;

enum class Bin {
    Decision,
    Bypass,
    Terminate
};

// One bin to code. Only a Decision uses the context; the other kinds carry 0 there.
struct Symbol {
    Bin kind;
    int context;
    int value;
};

TEST(H264Cabac, DecodesWhatTheStandardsEncoderWrote)
{
    // A fixed seed repeats the same sequence of numbers, so a trial named in a failure can be run
    // again.
    std::mt19937 random(9342);
    for (int trial = 0; trial < 40; ++trial) {
        // Skewed contexts exercise the long renormalisations; runs of terminating zeros stand for end_of_slice_flag.
        std::vector<ContextState> encoding(16);
        for (ContextState& context : encoding)
            init_context_state(context, static_cast<int>(random() % 100) - 50, static_cast<int>(random() % 127),
                               static_cast<int>(random() % 52));
        // Encoder and decoder each adapt their own contexts, so both must start from the same
        // states; the copy is therefore made before any bin is coded.
        std::vector<ContextState> decoding = encoding;
        // One probability of a 1 for each context, so that some contexts become strongly skewed
        // and others stay near even.
        std::vector<double> bias(encoding.size());
        for (double& p : bias)
            p = std::uniform_real_distribution<>(0, 1)(random);

        std::vector<Symbol> symbols;
        const int count = 1 + static_cast<int>(random() % 5000);
        for (int i = 0; i < count; ++i) {
            const int context = static_cast<int>(random() % encoding.size());
            // On average one bin in eight is a bypass, one in eight a terminating zero, and the
            // rest are decisions.
            switch (random() % 8) {
            case 0:
                symbols.push_back({Bin::Bypass, 0, static_cast<int>(random() % 2)});
                break;
            case 1:
                symbols.push_back({Bin::Terminate, 0, 0});
                break;
            default:
                symbols.push_back({Bin::Decision, context, std::bernoulli_distribution(bias[context])(random) ? 1 : 0});
            }
        }
        // A terminating 1 closes the arithmetic code, so it may only come last; the terminating
        // zeros before it let coding go on.
        symbols.push_back({Bin::Terminate, 0, 1});

        BitWriter coded;
        CabacEncoder encoder(coded);
        for (const Symbol& s : symbols) {
            if (s.kind == Bin::Decision)
                encoder.Decision(encoding[s.context], s.value);
            else if (s.kind == Bin::Bypass)
                encoder.Bypass(s.value);
            else
                encoder.Terminate(s.value);
        }
        // Two foreign bytes in front show that the engine starts at the given offset; they are the
        // 16 bits in the position checked below.
        const std::vector<std::uint8_t> prefix = {0xAB, 0xCD};
        std::vector<std::uint8_t> stream = prefix;
        stream.insert(stream.end(), coded.Payload().begin(), coded.Payload().end());

        DecodingEnvironment dep;
        arideco_start(dep, stream.data(), 2, static_cast<int>(stream.size()));
        for (std::size_t i = 0; i < symbols.size(); ++i) {
            const Symbol& s = symbols[i];
            const int bin = s.kind == Bin::Decision ? decode_bin(dep, decoding[s.context])
                            : s.kind == Bin::Bypass ? decode_bypass(dep)
                                                    : decode_terminate(dep);
            // Stops at the first mismatch, as a wrong bin leaves the engine out of step and the
            // rest would mean nothing.
            ASSERT_EQ(bin, s.value) << "trial " << trial << ", bin " << i;
        }
        // The last terminating bin leaves the engine at the end of what the encoder wrote, stop bit included.
        EXPECT_EQ(arideco_bit_position(dep), 16 + coded.BitCount());
        // Using up the data exactly is not exhaustion; that takes reading beyond it.
        EXPECT_FALSE(arideco_exhausted(dep));
        // Equal bins alone would not show an error in the last adaptation of a context, so the
        // final states are compared as well.
        for (std::size_t i = 0; i < encoding.size(); ++i) {
            EXPECT_EQ(decoding[i].state, encoding[i].state);
            EXPECT_EQ(decoding[i].mps, encoding[i].mps);
        }
    }
}

TEST(H264Cabac, StartsOnNineBitsAndReadsZerosPastTheData)
{
    // Decoding starts at the second byte, so the first nine bits are all ones: 0x1FF, or 511. The
    // terminate bin takes 2 from the range of 510, and as 511 is not below 508, the bin is 1.
    const std::uint8_t stream[] = {0x12, 0xFF, 0x80};
    DecodingEnvironment dep;
    arideco_start(dep, stream, 1, 3);
    EXPECT_EQ(dep.range, 510u);
    EXPECT_EQ(dep.value, 0x1FFu);
    EXPECT_EQ(arideco_bit_position(dep), 8 + 9);
    EXPECT_EQ(decode_terminate(dep), 1);
    EXPECT_EQ(dep.range, 510u); // a terminating 1 leaves the engine as it was

    // With the data gone, bypass bins read zeros, and the engine says so.
    const std::uint8_t empty[] = {0};
    // With a length of 0 the value starts as zero, and doubling it for each bypass bin never
    // reaches the range.
    arideco_start(dep, empty, 0, 0);
    EXPECT_TRUE(arideco_exhausted(dep));
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(decode_bypass(dep), 0);
}

// Engines and context records held on their own start zeroed; a freed null engine is only reported.
TEST(H264Cabac, EnginesAndContextRecordsOfTheirOwnStartZeroed)
{
    DecodingEnvironment* dep = arideco_create_decoding_environment();
    ASSERT_NE(dep, nullptr);
    EXPECT_EQ(dep->range, 0u);
    EXPECT_EQ(dep->value, 0u);
    EXPECT_EQ(dep->bits_to_go, 0);
    EXPECT_EQ(dep->stream, nullptr);
    EXPECT_EQ(dep->read_len, 0);
    const std::uint8_t stream[] = {0x12, 0x34, 0x56, 0x78};
    arideco_start(*dep, stream, 0, 4);
    // Kept to measure the step of arideco_done, which must be 8 bits wherever the engine stood.
    const int position = arideco_bit_position(*dep);
    arideco_done(*dep); // one byte passed over
    EXPECT_EQ(arideco_bit_position(*dep), position + 8);
    delete_decoding_environment(dep);
    delete_decoding_environment(nullptr);

    MotionInfoContexts* motion = create_contexts_MotionInfo();
    TextureInfoContexts* texture = create_contexts_TextureInfo();
    ASSERT_NE(motion, nullptr);
    ASSERT_NE(texture, nullptr);
    // Both records are arrays of context states and nothing else.
    auto zeroed = [](const auto* record) {
        // Looks at the record as one flat run of states, so a context array added to it later is
        // checked too. This holds only while the record has no other kind of member.
        const auto* states = reinterpret_cast<const ContextState*>(record);
        return std::all_of(states, states + sizeof *record / sizeof(ContextState),
                           [](const ContextState& c) { return c.state == 0 && c.mps == 0; });
    };
    EXPECT_TRUE(zeroed(motion));
    EXPECT_TRUE(zeroed(texture));
    delete_contexts(motion);
    delete_contexts(texture);
    // The cast picks the overload, which a bare nullptr could not do.
    delete_contexts(static_cast<MotionInfoContexts*>(nullptr));
}

TEST(H264Cabac, InitialisesContextsFromTheirPairs)
{
    struct Case {
        int m;
        int n;
        int qp;
        int state;
        int mps;
    };
    // The sum ((m * qp) >> 4) + n is clipped to 1..126. Up to 63 it gives state 63 - sum with mps
    // 0, and above that state sum - 64 with mps 1. So 64 becomes state 0 with mps 1, 37 becomes
    // state 26 with mps 0, and 126 becomes state 62 with mps 1.
    const Case cases[] = {
        {0, 64, 26, 0, 1},       {-28, 127, 51, 26, 0}, // ((-28 * 51) >> 4) + 127 = 37: the shift floors
        {0, 0, 30, 62, 0},                              // clipped up to 1
        {100, 127, 51, 62, 1},                          // clipped down to 126
        {20, -15, 0, 63 - 1, 0},
    };
    for (const Case& c : cases) {
        ContextState context;
        init_context_state(context, c.m, c.n, c.qp);
        EXPECT_EQ(context.state, c.state) << c.m << "," << c.n;
        EXPECT_EQ(context.mps, c.mps) << c.m << "," << c.n;
    }
}

// A few slots checked against the standard's pairs for their ctxIdx, as the context records lay them out.
TEST(H264Cabac, PlacesEachContextAtItsSlot)
{
    MotionInfoContexts motion;
    TextureInfoContexts texture;
    struct Case {
        // A reference into the records above, so each case sees what the latest
        // init_cabac_contexts wrote.
        const ContextState& slot;
        bool intra;
        int idc;
        int m;
        int n;
    };
    const Case cases[] = {
        {motion.mb_type_contexts[1][0], false, 0, 23, 33},   // 11: mb_skip_flag of P
        {motion.mb_type_contexts[2][7], false, 1, 26, 34},   // 24: mb_skip_flag of B
        {motion.mb_type_contexts[1][0], true, 0, 20, -15},   // 0 in I slices
        {motion.b8_type_contexts[0][1], false, 2, 6, 57},    // 21
        {motion.b8_type_contexts[1][0], false, 1, 6, 69},    // 36
        {motion.mv_res_contexts[0][5], false, 2, 1, 63},     // 47
        {motion.mb_aff_contexts[0], true, 0, 0, 11},         // 70
        {texture.map_contexts[1][1], false, 0, 11, 35},      // 120
        {texture.map_contexts[7][1], true, 0, -4, 75},       // 152
        {texture.last_contexts[6][2], false, 2, 27, 44},     // 212
        {texture.abs_contexts[5][3], false, 1, -8, 89},      // 265
        {texture.fld_last_contexts[7][14], true, 0, 19, 66}, // 398
        {texture.fld_last_contexts[2][0], false, 0, 0, 64},  // a row that no block kind uses
        {motion.mb_type_contexts[0][3], false, 0, 0, 64},    // a slot between runs
    };
    // At qp 0 the product vanishes and only n counts; the higher values bring in m, so a wrong
    // half of a pair shows up.
    for (const int qp : {0, 26, 51}) {
        for (const Case& c : cases) {
            init_cabac_contexts(motion, texture, c.intra, c.idc, qp);
            // The expected state comes from the same formula, which has its own test above; what
            // is checked here is which pair lands in which slot.
            ContextState expected;
            init_context_state(expected, c.m, c.n, qp);
            EXPECT_EQ(c.slot.state, expected.state) << c.m << "," << c.n << " at " << qp;
            EXPECT_EQ(c.slot.mps, expected.mps) << c.m << "," << c.n << " at " << qp;
        }
    }
    // The idc goes from 0 to 2 and qp from 0 to 51, so each call is one step beyond a limit and
    // must throw.
    EXPECT_ANY_THROW(init_cabac_contexts(motion, texture, false, 3, 26));
    EXPECT_ANY_THROW(init_cabac_contexts(motion, texture, false, 0, 52));
}

} // namespace
} // namespace vorn::test
