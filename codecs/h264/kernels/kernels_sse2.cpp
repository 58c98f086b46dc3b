// The SSE2 forms of the kernels: the inverse transform in 32-bit lanes, one row of a block to a register; the
// interpolation and the edge filters in 16-bit lanes, one output sample or one line across the edge to a lane.
#include "codecs/h264/kernels/deblocking.h"
#include "codecs/h264/kernels/kernels.h"
#include "codecs/h264/kernels/sse2_lanes.h"
#include "codecs/h264/kernels/transform.h"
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
        const __m128i top = _mm_add_epi16(_mm_mullo_epi16(at, a), _mm_mullo_epi16(right, b));
        const __m128i bottom = _mm_add_epi16(_mm_mullo_epi16(below, c), _mm_mullo_epi16(belowRight, d));
        return _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(top, bottom), _mm_set1_epi16(32)), 6);
    }
};

void InterpolateChromaEight(const std::uint8_t* ref, std::ptrdiff_t pitch, int dx, int dy, int width, int height,
                            std::int16_t* dst, std::ptrdiff_t dstStride)
{
    const ChromaWeights w(dx, dy);
    for (int x = 0; x < width; x += Sse2Eight::kLanes)
        for (int y = 0; y < height; ++y) {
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
    auto rows = [pitch](const std::uint8_t* p) {
        return _mm_unpacklo_epi64(Sse2Four::Load(p), Sse2Four::Load(p + pitch));
    };
    for (int x = 0; x < width; x += Sse2Four::kLanes)
        for (int y = 0; y < height; y += 2) {
            const std::uint8_t* p = ref + y * pitch + x;
            const __m128i out = w.Apply(rows(p), rows(p + 1), rows(p + pitch), rows(p + pitch + 1));
            Sse2Four::Store(dst + y * dstStride + x, out);
            Sse2Four::Store(dst + (y + 1) * dstStride + x, _mm_unpackhi_epi64(out, out));
        }
}

} // namespace

void interpolate_chroma_sse2(const std::uint8_t* ref, std::ptrdiff_t pitch, int dx, int dy, int width, int height,
                             std::int16_t* dst, std::ptrdiff_t dstStride)
{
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
    if (width % 8 == 0) {
        for (int x = 0; x < width; x += 8)
            rows(
                x, [](const std::int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); },
                [](std::int16_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); });
        return true;
    }
    if (width % 4 == 0) {
        for (int x = 0; x < width; x += 4)
            rows(
                x, [](const std::int16_t* p) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)); },
                [](std::int16_t* p, __m128i v) { _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v); });
        return true;
    }
    return false;
}

// 32-bit sums, shifted and offset, clipped to 0..255 as words.
__m128i Clipped(__m128i low, __m128i high, __m128i shift, __m128i offset)
{
    low = _mm_add_epi32(_mm_sra_epi32(low, shift), offset);
    high = _mm_add_epi32(_mm_sra_epi32(high, shift), offset);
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
    const int round = w.logWD >= 1 ? 1 << (w.logWD - 1) : 0;
    const __m128i factors = _mm_set1_epi32(FactorPair(w.weight, round));
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i shift = _mm_cvtsi32_si128(w.logWD);
    const __m128i offset = _mm_set1_epi32(w.offset);
    const bool done = InPieces(width, [&](int x, auto load, auto store) {
        for (int y = 0; y < height; ++y) {
            const __m128i p = load(pred + y * stride + x);
            store(pred + y * stride + x, Clipped(_mm_madd_epi16(_mm_unpacklo_epi16(p, ones), factors),
                                                 _mm_madd_epi16(_mm_unpackhi_epi16(p, ones), factors), shift, offset));
        }
    });
    if (!done)
        weight_prediction_plain(pred, stride, width, height, w);
}

void weight_bi_prediction_sse2(std::int16_t* pred0, std::ptrdiff_t stride0, const std::int16_t* pred1,
                               std::ptrdiff_t stride1, int width, int height, const PredictionWeight& w0,
                               const PredictionWeight& w1)
{
    const __m128i factors = _mm_set1_epi32(FactorPair(w0.weight, w1.weight));
    const __m128i round = _mm_set1_epi32(1 << w0.logWD);
    const __m128i shift = _mm_cvtsi32_si128(w0.logWD + 1);
    const __m128i offset = _mm_set1_epi32((w0.offset + w1.offset + 1) >> 1);
    const bool done = InPieces(width, [&](int x, auto load, auto store) {
        for (int y = 0; y < height; ++y) {
            const __m128i a = load(pred0 + y * stride0 + x);
            const __m128i b = load(pred1 + y * stride1 + x);
            const __m128i low = _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(a, b), factors), round);
            const __m128i high = _mm_add_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(a, b), factors), round);
            store(pred0 + y * stride0 + x, Clipped(low, high, shift, offset));
        }
    });
    if (!done)
        weight_bi_prediction_plain(pred0, stride0, pred1, stride1, width, height, w0, w1);
}

namespace {

void Transpose4(__m128i& a, __m128i& b, __m128i& c, __m128i& d)
{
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
    const __m128i ac = _mm_or_si128(_mm_srli_si128(low, 2), high);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(ac, _mm_setzero_si128())) == 0xFFFF) {
        const __m128i residual = _mm_set1_epi16(static_cast<short>((coeffs[0] + 32) >> 6));
        for (int y = 0; y < 4; ++y) {
            const __m128i words =
                _mm_adds_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(pred + y * kPredStride)), residual);
            const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
            std::memcpy(dst + y * pitch, &bytes, sizeof bytes);
        }
        return;
    }
    __m128i r0 = LoadWords32(coeffs);
    __m128i r1 = LoadWords32(coeffs + 4);
    __m128i r2 = LoadWords32(coeffs + 8);
    __m128i r3 = LoadWords32(coeffs + 12);
    Transpose4(r0, r1, r2, r3);
    InverseCorePass(r0, r1, r2, r3);
    Transpose4(r0, r1, r2, r3);
    InverseCorePass(r0, r1, r2, r3);
    const __m128i rows[4] = {r0, r1, r2, r3};
    const __m128i round = _mm_set1_epi32(32);
    for (int y = 0; y < 4; ++y) {
        const __m128i residual = _mm_srai_epi32(_mm_add_epi32(rows[y], round), 6);
        const __m128i sum = _mm_add_epi32(residual, LoadWords32(pred + y * kPredStride));
        const __m128i words = _mm_packs_epi32(sum, sum);
        const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(dst + y * pitch, &bytes, sizeof bytes);
    }
}

namespace {

constexpr int kStrong = 4;

// The samples of eight lines across an edge, one line to a lane: p3 p2 p1 p0 q0 q1 q2 q3.
struct EdgeLanes {
    __m128i s[8];
};

void Transpose8x8(__m128i v[8])
{
    __m128i a[8];
    for (int i = 0; i < 4; ++i) {
        a[2 * i] = _mm_unpacklo_epi16(v[2 * i], v[2 * i + 1]);
        a[2 * i + 1] = _mm_unpackhi_epi16(v[2 * i], v[2 * i + 1]);
    }
    __m128i b[8];
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            b[4 * i + 2 * j] = _mm_unpacklo_epi32(a[4 * i + j], a[4 * i + j + 2]);
            b[4 * i + 2 * j + 1] = _mm_unpackhi_epi32(a[4 * i + j], a[4 * i + j + 2]);
        }
    for (int i = 0; i < 4; ++i) {
        v[2 * i] = _mm_unpacklo_epi64(b[i], b[i + 4]);
        v[2 * i + 1] = _mm_unpackhi_epi64(b[i], b[i + 4]);
    }
}

__m128i Widen8(const std::uint8_t* p)
{
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

__m128i Widen4(const std::uint8_t* p)
{
    std::int32_t bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), _mm_setzero_si128());
}

void Narrow8(std::uint8_t* p, __m128i v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
}

void Narrow4(std::uint8_t* p, __m128i v)
{
    const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
    std::memcpy(p, &bytes, sizeof bytes);
}

// The `count` samples each side of eight lines from line `first`, into lanes, and back.
void LoadLines(EdgeLanes& lanes, const std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along, int count)
{
    const int side = count / 2;
    if (along == 1) {
        for (int i = 0; i < count; ++i)
            lanes.s[4 - side + i] = Widen8(q0 + (i - side) * across);
        return;
    }
    __m128i lines[8];
    for (int k = 0; k < 8; ++k)
        lines[k] = count == 8 ? Widen8(q0 + k * along - side) : Widen4(q0 + k * along - side);
    Transpose8x8(lines);
    for (int i = 0; i < count; ++i)
        lanes.s[4 - side + i] = lines[i];
}

void StoreLines(const EdgeLanes& lanes, std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along, int count)
{
    const int side = count / 2;
    if (along == 1) {
        for (int i = 0; i < count; ++i)
            Narrow8(q0 + (i - side) * across, lanes.s[4 - side + i]);
        return;
    }
    __m128i lines[8];
    for (int i = 0; i < 8; ++i)
        lines[i] = i < count ? lanes.s[4 - side + i] : _mm_setzero_si128();
    Transpose8x8(lines);
    for (int k = 0; k < 8; ++k) {
        if (count == 8)
            Narrow8(q0 + k * along - side, lines[k]);
        else
            Narrow4(q0 + k * along - side, lines[k]);
    }
}

__m128i Abs(__m128i v)
{
    return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
}

__m128i Below(__m128i v, __m128i limit)
{
    return _mm_cmplt_epi16(v, limit);
}

__m128i Select(__m128i mask, __m128i yes, __m128i no)
{
    return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
}

__m128i Clamp(__m128i v, __m128i limit)
{
    return _mm_min_epi16(_mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), limit)), limit);
}

__m128i Words(int value)
{
    return _mm_set1_epi16(static_cast<short>(value));
}

// Per lane: the strength of each of eight lines, and tC0 of it.
struct LineStrengths {
    __m128i active;
    __m128i strong;
    __m128i tc0;
};

// The strengths of eight lines: bytes strength[0], [step], ... (step 1 or 2), as words.
__m128i StrengthWords(const std::uint8_t* strength, int step)
{
    if (step == 1)
        return Widen8(strength);
    const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(strength));
    return _mm_and_si128(pairs, _mm_set1_epi16(0xFF));
}

LineStrengths StrengthsOf(__m128i bS, int indexA)
{
    __m128i tc0 = _mm_setzero_si128();
    for (int strength = 1; strength < kStrong; ++strength)
        tc0 = _mm_or_si128(tc0, _mm_and_si128(_mm_cmpeq_epi16(bS, Words(strength)), Words(tc0_of(indexA, strength))));
    return {_mm_cmpgt_epi16(bS, _mm_setzero_si128()), _mm_cmpgt_epi16(bS, Words(kStrong - 1)), tc0};
}

bool AnyActive(__m128i bS)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi16(bS, _mm_setzero_si128())) != 0xFFFF;
}

__m128i Shift(__m128i v, int bits)
{
    return _mm_srai_epi16(v, bits);
}

// The lines that pass the tests of 8.7.2.2 (bS above 0, the three differences below alpha and beta), as a mask.
__m128i FilteredLines(const __m128i* s, const LineStrengths& bS, int alpha, int beta)
{
    const __m128i p1 = s[2], p0 = s[3], q0 = s[4], q1 = s[5];
    const __m128i betas = Words(beta);
    const __m128i edge = _mm_and_si128(bS.active, Below(Abs(_mm_sub_epi16(p0, q0)), Words(alpha)));
    return _mm_and_si128(
        edge, _mm_and_si128(Below(Abs(_mm_sub_epi16(p1, p0)), betas), Below(Abs(_mm_sub_epi16(q1, q0)), betas)));
}

// p0 and q0 of the filter for bS below 4, with the clipping value tc (8-467 to 8-469).
void NormalFilter(const __m128i* s, __m128i tc, __m128i& p0Out, __m128i& q0Out)
{
    const __m128i p1 = s[2], p0 = s[3], q0 = s[4], q1 = s[5];
    const __m128i sum = _mm_add_epi16(_mm_slli_epi16(_mm_sub_epi16(q0, p0), 2), _mm_sub_epi16(p1, q1));
    const __m128i delta = Clamp(Shift(_mm_add_epi16(sum, Words(4)), 3), tc);
    const __m128i zero = _mm_setzero_si128();
    const __m128i clip = Words(255);
    p0Out = _mm_min_epi16(_mm_max_epi16(_mm_add_epi16(p0, delta), zero), clip);
    q0Out = _mm_min_epi16(_mm_max_epi16(_mm_sub_epi16(q0, delta), zero), clip);
}

void FilterLumaLanes(EdgeLanes& lanes, const LineStrengths& bS, int alpha, int beta)
{
    __m128i* s = lanes.s;
    const __m128i p3 = s[0], p2 = s[1], p1 = s[2], p0 = s[3], q0 = s[4], q1 = s[5], q2 = s[6], q3 = s[7];
    const __m128i betas = Words(beta);
    const __m128i filter = FilteredLines(s, bS, alpha, beta);
    const __m128i smoothP = Below(Abs(_mm_sub_epi16(p2, p0)), betas);
    const __m128i smoothQ = Below(Abs(_mm_sub_epi16(q2, q0)), betas);
    const __m128i one = Words(1);

    // bS below 4.
    const __m128i tc = _mm_sub_epi16(_mm_sub_epi16(bS.tc0, smoothP), smoothQ); // masks are -1
    __m128i normalP0;
    __m128i normalQ0;
    NormalFilter(s, tc, normalP0, normalQ0);
    const __m128i middle = Shift(_mm_add_epi16(_mm_add_epi16(p0, q0), one), 1);
    const __m128i normalP1 = Select(
        smoothP,
        _mm_add_epi16(p1, Clamp(Shift(_mm_sub_epi16(_mm_add_epi16(p2, middle), _mm_slli_epi16(p1, 1)), 1), bS.tc0)),
        p1);
    const __m128i normalQ1 = Select(
        smoothQ,
        _mm_add_epi16(q1, Clamp(Shift(_mm_sub_epi16(_mm_add_epi16(q2, middle), _mm_slli_epi16(q1, 1)), 1), bS.tc0)),
        q1);

    // bS 4.
    const __m128i close = Below(Abs(_mm_sub_epi16(p0, q0)), Words((alpha >> 2) + 2));
    const __m128i strongP = _mm_and_si128(smoothP, close);
    const __m128i strongQ = _mm_and_si128(smoothQ, close);
    const __m128i sumPQ = _mm_add_epi16(_mm_add_epi16(p1, p0), q0); // p1 + p0 + q0
    const __m128i sumQP = _mm_add_epi16(_mm_add_epi16(q1, q0), p0);
    auto eighth = [](__m128i v) { return Shift(_mm_add_epi16(v, Words(4)), 3); };
    auto quarter = [](__m128i v) { return Shift(_mm_add_epi16(v, Words(2)), 2); };
    const __m128i weakP0 = quarter(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(p1, 1), p0), q1));
    const __m128i weakQ0 = quarter(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(q1, 1), q0), p1));
    const __m128i strongP0 = eighth(_mm_add_epi16(_mm_add_epi16(p2, _mm_slli_epi16(sumPQ, 1)), q1));
    const __m128i strongP1 = quarter(_mm_add_epi16(p2, sumPQ));
    const __m128i strongP2 =
        eighth(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(p3, 1), _mm_add_epi16(_mm_slli_epi16(p2, 1), p2)), sumPQ));
    const __m128i strongQ0 = eighth(_mm_add_epi16(_mm_add_epi16(q2, _mm_slli_epi16(sumQP, 1)), p1));
    const __m128i strongQ1 = quarter(_mm_add_epi16(q2, sumQP));
    const __m128i strongQ2 =
        eighth(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(q3, 1), _mm_add_epi16(_mm_slli_epi16(q2, 1), q2)), sumQP));

    auto choose = [&](__m128i original, __m128i strong, __m128i normal) {
        return Select(filter, Select(bS.strong, strong, normal), original);
    };
    s[1] = choose(p2, Select(strongP, strongP2, p2), p2);
    s[2] = choose(p1, Select(strongP, strongP1, p1), normalP1);
    s[3] = choose(p0, Select(strongP, strongP0, weakP0), normalP0);
    s[4] = choose(q0, Select(strongQ, strongQ0, weakQ0), normalQ0);
    s[5] = choose(q1, Select(strongQ, strongQ1, q1), normalQ1);
    s[6] = choose(q2, Select(strongQ, strongQ2, q2), q2);
}

void FilterChromaLanes(EdgeLanes& lanes, const LineStrengths& bS, int alpha, int beta)
{
    __m128i* s = lanes.s;
    const __m128i p1 = s[2], p0 = s[3], q0 = s[4], q1 = s[5];
    const __m128i filter = FilteredLines(s, bS, alpha, beta);
    __m128i normalP0;
    __m128i normalQ0;
    NormalFilter(s, _mm_add_epi16(bS.tc0, Words(1)), normalP0, normalQ0);
    auto quarter = [](__m128i v) { return Shift(_mm_add_epi16(v, Words(2)), 2); };
    const __m128i strongP0 = quarter(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(p1, 1), p0), q1));
    const __m128i strongQ0 = quarter(_mm_add_epi16(_mm_add_epi16(_mm_slli_epi16(q1, 1), q0), p1));
    s[3] = Select(filter, Select(bS.strong, strongP0, normalP0), p0);
    s[4] = Select(filter, Select(bS.strong, strongQ0, normalQ0), q0);
}

} // namespace

void filter_luma_edge_sse2(std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along,
                           const std::uint8_t strength[16], int indexA, int indexB)
{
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
        FilterLumaLanes(lanes, StrengthsOf(bS, indexA), alpha_of(indexA), beta_of(indexB));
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
    const __m128i bS = StrengthWords(strength, 2);
    if (!AnyActive(bS))
        return;
    EdgeLanes lanes;
    LoadLines(lanes, q0, across, along, 4);
    FilterChromaLanes(lanes, StrengthsOf(bS, indexA), alpha_of(indexA), beta_of(indexB));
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
