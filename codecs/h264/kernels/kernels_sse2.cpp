// The SSE2 forms of the kernels: the inverse transform in 32-bit lanes, one row of a block to a register; the
// interpolation and the edge filters in 16-bit lanes, one output sample or one line across the edge to a lane.
#include "codecs/h264/kernels/deblocking.h"
#include "codecs/h264/kernels/kernels.h"
#include "codecs/h264/kernels/sse2_edges.h"
#include "codecs/h264/kernels/sse2_lanes.h"
#include "codecs/h264/kernels/transform.h"
#include "codecs/h264/kernels/vector_deblock.h"
#include "codecs/h264/kernels/vector_luma.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace vorn::h264 {

namespace {

using Interpolation = void (*)(const std::uint8_t* ref, std::ptrdiff_t pitch, int dx, int dy, int width, int height,
                               std::int16_t* dst, std::ptrdiff_t dstStride);

// An interpolation over rows of eight samples, of four, or in its plain form for narrower blocks.
template <Interpolation kEight, Interpolation kFour, Interpolation kPlain>
void ByWidth(const std::uint8_t* ref, std::ptrdiff_t pitch, int dx, int dy, int width, int height, std::int16_t* dst,
             std::ptrdiff_t dstStride)
{
    // Widths 16 and 8 take the eight-lane form, 12 and 4 the four-lane form, and 2 the plain one.
    // The test for eight comes first because its multiples also divide by four.
    const Interpolation kernel = width % Sse2Eight::kLanes == 0  ? kEight
                                 : width % Sse2Four::kLanes == 0 ? kFour
                                                                 : kPlain;
    kernel(ref, pitch, dx, dy, width, height, dst, dstStride);
}

} // namespace

void interpolate_luma_sse2(const std::uint8_t* ref, std::ptrdiff_t pitch, int dx, int dy, int width, int height,
                           std::int16_t* dst, std::ptrdiff_t dstStride)
{
    ByWidth<InterpolateLumaColumns<Sse2Eight>, InterpolateLumaColumns<Sse2Four>, interpolate_luma_plain>(
        ref, pitch, dx, dy, width, height, dst, dstStride);
}

namespace {

// The bilinear chroma filter: every weighted sum stays below 2^14, so 16 bits hold it.
struct ChromaWeights {
    // The weights of the four neighbours add up to 64: dx = 2, dy = 4 gives 24, 8, 24 and 8.
    __m128i a, b, c, d;
    ChromaWeights(int dx, int dy)
        : a(_mm_set1_epi16(static_cast<short>((8 - dx) * (8 - dy)))),
          b(_mm_set1_epi16(static_cast<short>(dx * (8 - dy)))),
          c(_mm_set1_epi16(static_cast<short>((8 - dx) * dy))),
          d(_mm_set1_epi16(static_cast<short>(dx * dy)))
    {}

    // From the samples at A and right of A, and those below both.
    __m128i Apply(__m128i at, __m128i right, __m128i below, __m128i belowRight) const
    {
        // The low 16 bits of each product are the whole product, given samples of 0..255 and
        // weights of at most 64.
        const __m128i top = _mm_add_epi16(_mm_mullo_epi16(at, a), _mm_mullo_epi16(right, b));
        const __m128i bottom = _mm_add_epi16(_mm_mullo_epi16(below, c), _mm_mullo_epi16(belowRight, d));
        // Adding 32 rounds to nearest before the division by 64. With dx = 4 and dy = 0, samples
        // 100 and 200 give 3200 + 6400 + 32 = 9632, and 9632 >> 6 = 150. The logical shift suits
        // sums that are never negative.
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(top, bottom), _mm_set1_epi16(32)), 6);
    }
};

void InterpolateChromaEight(const std::uint8_t* ref, std::ptrdiff_t pitch, int dx, int dy, int width, int height,
                            std::int16_t* dst, std::ptrdiff_t dstStride)
{
    const ChromaWeights w(dx, dy);
    // Goes down one strip of eight columns before moving to the next; the width must be a multiple
    // of eight.
    for (int x = 0; x < width; x += Sse2Eight::kLanes)
        for (int y = 0; y < height; ++y) {
            // The column to the right of the block and the row below it are read even when dx or
            // dy is 0 and their weight is zero, so they must be readable memory, as the plane's
            // margin provides.
            const std::uint8_t* p = ref + y * pitch + x;
            Sse2Eight::Store(dst + y * dstStride + x,
                             w.Apply(Sse2Eight::Load(p), Sse2Eight::Load(p + 1), Sse2Eight::Load(p + pitch),
                                     Sse2Eight::Load(p + pitch + 1)));
        }
}

// Blocks four samples wide take two rows to a register; their heights are even.
void InterpolateChromaFour(const std::uint8_t* ref, std::ptrdiff_t pitch, int dx, int dy, int width, int height,
                           std::int16_t* dst, std::ptrdiff_t dstStride)
{
    const ChromaWeights w(dx, dy);
    // Puts the row at p in the low four lanes and the next row in the high four.
    auto rows = [pitch](const std::uint8_t* p) {
        return _mm_unpacklo_epi64(Sse2Four::Load(p), Sse2Four::Load(p + pitch));
    };
    for (int x = 0; x < width; x += Sse2Four::kLanes)
        for (int y = 0; y < height; y += 2) {
            const std::uint8_t* p = ref + y * pitch + x;
            // The pair below starts one row down and so overlaps the first pair: for rows 0 and 1
            // it holds rows 1 and 2.
            const __m128i out = w.Apply(rows(p), rows(p + 1), rows(p + pitch), rows(p + pitch + 1));
            Sse2Four::Store(dst + y * dstStride + x, out);
            // Store writes the low four lanes, so the second row is first moved down from the high
            // half.
            Sse2Four::Store(dst + (y + 1) * dstStride + x, _mm_unpackhi_epi64(out, out));
        }
}

} // namespace

void interpolate_chroma_sse2(const std::uint8_t* ref, std::ptrdiff_t pitch, int dx, int dy, int width, int height,
                             std::int16_t* dst, std::ptrdiff_t dstStride)
{
    // The four-sample form writes two rows at a time and would store one row beyond a block of odd
    // height. The check comes before the choice by width, so odd heights take the plain form at
    // every width.
    if (height % 2 != 0) {
        interpolate_chroma_plain(ref, pitch, dx, dy, width, height, dst, dstStride);
        return;
    }
    ByWidth<InterpolateChromaEight, InterpolateChromaFour, interpolate_chroma_plain>(ref, pitch, dx, dy, width, height,
                                                                                     dst, dstStride);
}

namespace {

// Runs `rows` over a block in pieces of eight samples, or of four, and returns false for narrower blocks.
template <class Rows>
bool InPieces(int width, const Rows& rows)
{
    // `rows` receives the column of a piece with a matching load and store, so one body serves
    // both sizes. A block 16 wide runs as two pieces of eight, one 12 wide as three of four.
    if (width % 8 == 0) {
        for (int x = 0; x < width; x += 8)
            rows(
                x, [](const std::int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); },
                [](std::int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); });
        return true;
    }
    if (width % 4 == 0) {
        // The load clears the upper four lanes and the store writes the lower four, so the body
        // may compute on eight lanes without touching the samples beside the piece.
        for (int x = 0; x < width; x += 4)
            rows(
                x, [](const std::int16_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); },
                [](std::int16_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); });
        return true;
    }
    // Nothing has been written at this point; the caller runs its plain form on the whole block.
    return false;
}

// 32-bit sums, shifted and offset, clipped to 0..255 as words.
__m128i Clipped(__m128i low, __m128i high, __m128i shift, __m128i offset)
{
    // The offset is added after the shift and is therefore in units of samples, not of weighted
    // sums.
    low = _mm_add_epi32(_mm_sra_epi32(low, shift), offset);
    high = _mm_add_epi32(_mm_sra_epi32(high, shift), offset);
    // Two saturating packs do the clipping: a sum of 615 stays 615 as a word, then becomes 255 as
    // a byte. Interleaving with zero turns the bytes back into words.
    const __m128i words = _mm_packs_epi32(low, high);
    return _mm_unpacklo_epi8(_mm_packus_epi16(words, words), _mm_setzero_si128());
}

} // namespace

void average_predictions_sse2(std::int16_t* dst, std::ptrdiff_t dstStride, const std::int16_t* other,
                              std::ptrdiff_t otherStride, int width, int height)
{
    // The unsigned average of values moved up by 2^15 is the signed one moved up.
    const __m128i bias = _mm_set1_epi16(INT16_MIN);
    const bool done = InPieces(width, [&](int x, auto load, auto store) {
        for (int y = 0; y < height; ++y) {
            // Flipping the top bit maps signed order onto unsigned order. For -3 and 4 the biased
            // values are 32765 and 32772, their rounded average is 32769, and flipping back gives
            // 1, which is (-3 + 4 + 1) >> 1.
            const __m128i a = _mm_xor_si128(load(dst + y * dstStride + x), bias);
            const __m128i b = _mm_xor_si128(load(other + y * otherStride + x), bias);
            store(dst + y * dstStride + x, _mm_xor_si128(_mm_avg_epu16(a, b), bias));
        }
    });
    if (!done)
        average_predictions_plain(dst, dstStride, other, otherStride, width, height);
}

void weight_prediction_sse2(std::int16_t* pred, std::ptrdiff_t stride, int width, int height, const PredictionWeight& w)
{
    // Half of the divisor 2^logWD; for logWD = 0 there is nothing to round, and a shift by -1
    // would be undefined.
    const int round = w.logWD >= 1 ? 1 << (w.logWD - 1) : 0;
    // Each sample is paired with a 1, so a single multiply-add yields sample * weight + round.
    // Sample 100 with weight 40, logWD 5 and offset 3 gives (4000 + 16) >> 5 = 125, then 128.
    const __m128i factors = _mm_set1_epi32(FactorPair(w.weight, round));
    const __m128i ones = _mm_set1_epi16(1);
    // The shift count is known only at run time, so it is passed in a register, whose low 64 bits
    // the shift instruction reads.
    const __m128i shift = _mm_cvtsi32_si128(w.logWD);
    const __m128i offset = _mm_set1_epi32(w.offset);
    const bool done = InPieces(width, [&](int x, auto load, auto store) {
        for (int y = 0; y < height; ++y) {
            const __m128i p = load(pred + y * stride + x);
            store(pred + y * stride + x, Clipped(_mm_madd_epi16(_mm_unpacklo_epi16(p, ones), factors),
                                                 _mm_madd_epi16(_mm_unpackhi_epi16(p, ones), factors), shift, offset));
        }
    });
    // The plain form takes the untouched block when the width is not a multiple of four.
    if (!done)
        weight_prediction_plain(pred, stride, width, height, w);
}

void weight_bi_prediction_sse2(std::int16_t* pred0, std::ptrdiff_t stride0, const std::int16_t* pred1,
                               std::ptrdiff_t stride1, int width, int height, const PredictionWeight& w0,
                               const PredictionWeight& w1)
{
    // The samples of the two predictions are interleaved below, so each 32-bit lane becomes a *
    // w0.weight + b * w1.weight.
    const __m128i factors = _mm_set1_epi32(FactorPair(w0.weight, w1.weight));
    // Half of the divisor 2^(logWD + 1). Samples 100 and 60 with weights 32 and 32 at logWD 5 give
    // (5120 + 32) >> 6 = 80. The shift is taken from w0 alone, so both weights must use the same
    // logWD.
    const __m128i round = _mm_set1_epi32(1 << w0.logWD);
    const __m128i shift = _mm_cvtsi32_si128(w0.logWD + 1);
    // The two offsets are averaged with rounding up: 3 and 4 give 4.
    const __m128i offset = _mm_set1_epi32((w0.offset + w1.offset + 1) >> 1);
    const bool done = InPieces(width, [&](int x, auto load, auto store) {
        for (int y = 0; y < height; ++y) {
            const __m128i a = load(pred0 + y * stride0 + x);
            const __m128i b = load(pred1 + y * stride1 + x);
            const __m128i low = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), factors), round);
            const __m128i high = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), factors), round);
            // The result replaces the first prediction; pred1 is only read.
            store(pred0 + y * stride0 + x, Clipped(low, high, shift, offset));
        }
    });
    if (!done)
        weight_bi_prediction_plain(pred0, stride0, pred1, stride1, width, height, w0, w1);
}

namespace {

void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d)
{
    // Interleaves 32-bit elements of two rows at a time, then joins the 64-bit pairs, so that a
    // ends up with element 0 of each input, b with element 1, and so on. The four temporaries are
    // complete before the first argument is overwritten.
    const __m128i ab0 = _mm_unpacklo_epi32(a, b);
    const __m128i ab1 = _mm_unpackhi_epi32(a, b);
    const __m128i cd0 = _mm_unpacklo_epi32(c, d);
    const __m128i cd1 = _mm_unpackhi_epi32(c, d);
    a = _mm_unpacklo_epi64(ab0, cd0);
    b = _mm_unpackhi_epi64(ab0, cd0);
    c = _mm_unpacklo_epi64(ab1, cd1);
    d = _mm_unpackhi_epi64(ab1, cd1);
}

// One pass of the core transform over four registers, each holding one element of four rows (or columns).
void InverseCorePass(__m128i& d0, __m128i& d1, __m128i& d2, __m128i& d3)
{
    // The four intermediates are all formed before d0 to d3 are replaced. The halving drops the
    // lowest bit of d1 or d3 before the sum, and the result has to match the plain form bit for
    // bit, so these shifts cannot be moved behind the additions.
    const __m128i e0 = _mm_add_epi32(d0, d2);
    const __m128i e1 = _mm_sub_epi32(d0, d2);
    const __m128i e2 = _mm_sub_epi32(_mm_srai_epi32(d1, 1), d3);
    const __m128i e3 = _mm_add_epi32(d1, _mm_srai_epi32(d3, 1));
    d0 = _mm_add_epi32(e0, e3);
    d1 = _mm_add_epi32(e1, e2);
    d2 = _mm_sub_epi32(e1, e2);
    d3 = _mm_sub_epi32(e0, e3);
}

__m128i LoadWords32(const std::int16_t* p)
{
    const __m128i words = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    // Sign extension with SSE2 alone: each word is doubled into both halves of a 32-bit lane, and
    // the arithmetic shift keeps the upper copy with its sign. The word -3 becomes 0xFFFDFFFD,
    // then -3 in 32 bits.
    return _mm_srai_epi32(_mm_unpacklo_epi16(words, words), 16);
}

} // namespace

void inverse_transform_4x4_sse2(const std::int16_t coeffs[16], const std::int16_t* pred, std::uint8_t* dst,
                                std::ptrdiff_t pitch)
{
    // Most blocks hold a DC coefficient at most, which adds one constant: (d + 32) >> 6. Saturating at 16 bits
    // clips as the full sum would.
    const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coeffs));
    const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coeffs + 8));
    // Shifting by two bytes drops coeffs[0], so the OR is zero exactly when the fifteen other
    // coefficients are.
    const __m128i ac = _mm_or_si128(_mm_srli_si128(low, 2), high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(ac, _mm_setzero_si128())) == 0xFFFF) {
        // A lone DC passes both transform passes unchanged, so one rounded value serves all
        // sixteen samples: 100 gives 132 >> 6 = 2.
        const __m128i residual = _mm_set1_epi16(static_cast<short>((coeffs[0] + 32) >> 6));
        for (int y = 0; y < 4; ++y) {
            const __m128i words =
                _mm_adds_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pred + y * kPredStride)), residual);
            // The four finished bytes go through an int and memcpy, as dst need not be aligned.
            const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
            std::memcpy(dst + y * pitch, &bytes, sizeof bytes);
        }
        return;
    }
    __m128i r0 = LoadWords32(coeffs);
    __m128i r1 = LoadWords32(coeffs + 4);
    __m128i r2 = LoadWords32(coeffs + 8);
    __m128i r3 = LoadWords32(coeffs + 12);
    // The transposition gathers element k of every row in register k, so the first pass works
    // along the rows; the second transposition sets up the pass down the columns. Rows must come
    // first, because the halving shifts make the two orders differ in rounding.
    Transpose4(r0, r1, r2, r3);
    InverseCorePass(r0, r1, r2, r3);
    Transpose4(r0, r1, r2, r3);
    InverseCorePass(r0, r1, r2, r3);
    const __m128i rows[4] = {r0, r1, r2, r3};
    const __m128i round = _mm_set1_epi32(32);
    for (int y = 0; y < 4; ++y) {
        // After the column pass each register is again a row of the block, so no third
        // transposition is needed.
        const __m128i residual = _mm_srai_epi32(_mm_add_epi32(rows[y], round), 6);
        const __m128i sum = _mm_add_epi32(residual, LoadWords32(pred + y * kPredStride));
        // Saturation to words and then to unsigned bytes clips the sum to 0..255.
        const __m128i words = _mm_packs_epi32(sum, sum);
        const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(dst + y * pitch, &bytes, sizeof bytes);
    }
}

namespace {

using SseDeblock = VectorDeblock<Sse2Words>;
using namespace sse2_edges;

} // namespace

void filter_luma_edge_sse2(std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along,
                           const std::uint8_t strength[16], int indexA, int indexB)
{
    // LoadLines and StoreLines need adjacent samples in one direction; with neither step equal to
    // 1 the plain form does the work.
    if (across != 1 && along != 1) {
        filter_luma_edge_plain(q0, across, along, strength, indexA, indexB);
        return;
    }
    for (int half = 0; half < 2; ++half) {
        const __m128i bS = StrengthWords(strength + 8 * half, 1);
        if (!AnyActive(bS))
            continue;
        std::uint8_t* first = q0 + 8 * half * along;
        EdgeLanes lanes;
        LoadLines(lanes, first, across, along, 8);
        // Filters the lanes in place; the same edge indices give the thresholds for both halves.
        SseDeblock::FilterLuma(lanes.s, SseDeblock::StrengthsOf(bS, indexA), alpha_of(indexA), beta_of(indexB));
        StoreLines(lanes, first, across, along, 8);
    }
}

void filter_chroma_edge_sse2(std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along,
                             const std::uint8_t strength[16], int indexA, int indexB)
{
    if (across != 1 && along != 1) {
        filter_chroma_edge_plain(q0, across, along, strength, indexA, indexB);
        return;
    }
    // A chroma edge has eight lines for sixteen strengths, so line k takes strength[2 * k].
    const __m128i bS = StrengthWords(strength, 2);
    if (!AnyActive(bS))
        return;
    EdgeLanes lanes;
    // Two samples on each side suffice for chroma: the load fills s[2] to s[5] with p1, p0, q0 and
    // q1 and leaves the other four lanes unset.
    LoadLines(lanes, q0, across, along, 4);
    SseDeblock::FilterChroma(lanes.s, SseDeblock::StrengthsOf(bS, indexA), alpha_of(indexA), beta_of(indexB));
    StoreLines(lanes, q0, across, along, 4);
}

const H264Kernels kSse2H264Kernels = {
    .inverseTransform4x4 = inverse_transform_4x4_sse2,
    .lumaInterpolation = interpolate_luma_sse2,
    .chromaInterpolation = interpolate_chroma_sse2,
    .averagePredictions = average_predictions_sse2,
    .weightPrediction = weight_prediction_sse2,
    .weightBiPrediction = weight_bi_prediction_sse2,
    .lumaEdge = filter_luma_edge_sse2,
    .chromaEdge = filter_chroma_edge_sse2,
};

} // namespace vorn::h264
