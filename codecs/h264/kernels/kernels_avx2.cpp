// The AVX2 forms: the luma interpolation of rows of sixteen samples and the luma edge filter of sixteen lines. The
// other kernels keep their SSE2 forms.
#include "codecs/h264/kernels/kernels.h"
#include "codecs/h264/kernels/sse2_edges.h"
#include "codecs/h264/kernels/vector_deblock.h"
#include "codecs/h264/kernels/vector_luma.h"

#include <immintrin.h>

namespace vorn::h264 {

namespace {

// Sixteen samples of a row in the 16-bit lanes of one register. Unpacking and packing work within each 128-bit half,
// so that a widening to 32 bits and back keeps the lanes in order.
struct Avx2Sixteen {
    using Register = __m256i;
    static constexpr int kLanes = 16;

    // Zero-extends exactly sixteen bytes from any alignment, and the widening crosses the two
    // halves, so lane i holds sample i.
    static __m256i Load(const std::uint8_t* p)
    {
        return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    static void Store(std::int16_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static __m256i All(int value) { return _mm256_set1_epi16(static_cast<short>(value)); }
    static __m256i Add(__m256i a, __m256i b) { return _mm256_add_epi16(a, b); }
    static __m256i Sub(__m256i a, __m256i b) { return _mm256_sub_epi16(a, b); }
    static __m256i ShiftLeft(__m256i a, int bits) { return _mm256_slli_epi16(a, bits); }
    // The shift is arithmetic, so negative lanes round down: -5 shifted by 1 gives -3.
    static __m256i ShiftRight(__m256i a, int bits) { return _mm256_srai_epi16(a, bits); }
    // Rounds up, (a + b + 1) >> 1, on unsigned words; a negative lane would count as a value above
    // 32767.
    static __m256i Average(__m256i a, __m256i b) { return _mm256_avg_epu16(a, b); }
    static __m256i Clip255(__m256i a)
    {
        // Both comparisons are signed, so -7 becomes 0 and 300 becomes 255.
        return _mm256_min_epi16(_mm256_max_epi16(a, _mm256_setzero_si256()), All(255));
    }
    static __m256i Zero() { return _mm256_setzero_si256(); }
    static __m256i Min(__m256i a, __m256i b) { return _mm256_min_epi16(a, b); }
    static __m256i Max(__m256i a, __m256i b) { return _mm256_max_epi16(a, b); }
    // A lane where the comparison holds becomes all ones, otherwise zero, ready as a mask for And
    // and AndNot.
    static __m256i Greater(__m256i a, __m256i b) { return _mm256_cmpgt_epi16(a, b); }
    static __m256i Equal(__m256i a, __m256i b) { return _mm256_cmpeq_epi16(a, b); }
    static __m256i And(__m256i a, __m256i b) { return _mm256_and_si256(a, b); }
    // The first operand is the one inverted: the result is b where the mask a is clear.
    static __m256i AndNot(__m256i a, __m256i b) { return _mm256_andnot_si256(a, b); }
    static __m256i Or(__m256i a, __m256i b) { return _mm256_or_si256(a, b); }

    // The second pass of the six-tap filter, (a - 5b + 20c + 20d - 5e + f + 512) >> 10 per lane.
    // Neighbouring inputs are interleaved so that one multiply-add covers two taps in 32 bits, as
    // the sum outgrows 16: six inputs of 8160 sum to 261120, and (261120 + 512) >> 10 = 255.
    static __m256i SixTapWide(__m256i a, __m256i b, __m256i c, __m256i d, __m256i e, __m256i f)
    {
        const __m256i outer = _mm256_set1_epi32(FactorPair(1, -5));
        const __m256i inner = _mm256_set1_epi32(FactorPair(20, 20));
        const __m256i last = _mm256_set1_epi32(FactorPair(-5, 1));
        const __m256i round = _mm256_set1_epi32(512);
        auto half = [&](auto unpack) {
            const __m256i sum = _mm256_add_epi32(
                _mm256_add_epi32(_mm256_madd_epi16(unpack(a, b), outer), _mm256_madd_epi16(unpack(c, d), inner)),
                _mm256_madd_epi16(unpack(e, f), last));
            return _mm256_srai_epi32(_mm256_add_epi32(sum, round), 10);
        };
        // The low unpack yields lanes 0-3 and 8-11, the high one 4-7 and 12-15; the pack joins
        // them half by half into 0-15 and saturates to 16 bits.
        return _mm256_packs_epi32(half([](__m256i x, __m256i y) { return _mm256_unpacklo_epi16(x, y); }),
                                  half([](__m256i x, __m256i y) { return _mm256_unpackhi_epi16(x, y); }));
    }
};

void InterpolateLumaAvx2(const std::uint8_t* ref, std::ptrdiff_t pitch, int dx, int dy, int width, int height,
                         std::int16_t* dst, std::ptrdiff_t dstStride)
{
    // Widths such as 8 or 4 would make a sixteen-lane store run past the block, so they go to the
    // SSE2 form, which chooses its own lane count.
    if (width % Avx2Sixteen::kLanes == 0)
        InterpolateLumaColumns<Avx2Sixteen>(ref, pitch, dx, dy, width, height, dst, dstStride);
    else
        interpolate_luma_sse2(ref, pitch, dx, dy, width, height, dst, dstStride);
}

using AvxDeblock = VectorDeblock<Avx2Sixteen>;

// All sixteen lines of a luma edge at once. Along a row the samples load straight into lanes; across rows each half
// goes through the SSE2 transposition.
void FilterLumaEdgeAvx2(std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along, const std::uint8_t strength[16],
                        int indexA, int indexB)
{
    // One of the two steps has to be 1, since the loads below take adjacent samples, either along
    // the edge or across it.
    if (across != 1 && along != 1) {
        filter_luma_edge_plain(q0, across, along, strength, indexA, indexB);
        return;
    }
    const __m256i bS = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(strength)));
    // With every strength zero the edge is left untouched, before any sample is loaded.
    if (_mm256_testz_si256(bS, bS))
        return;
    __m256i s[8];
    sse2_edges::EdgeLanes halves[2];
    if (along == 1) {
        // s[0] to s[7] hold p3 to q3, so s[4] is the row at q0 and s[0] lies four rows above it.
        for (int i = 0; i < 8; ++i)
            s[i] = Avx2Sixteen::Load(q0 + (i - 4) * across);
    } else {
        for (int half = 0; half < 2; ++half)
            sse2_edges::LoadLines(halves[half], q0 + 8 * half * along, across, along, 8);
        for (int i = 0; i < 8; ++i)
            s[i] = _mm256_set_m128i(halves[1].s[i], halves[0].s[i]);
    }
    AvxDeblock::FilterLuma(s, AvxDeblock::StrengthsOf(bS, indexA), alpha_of(indexA), beta_of(indexB));
    if (along == 1) {
        // The outermost rows, s[0] and s[7], are inputs to the filter but not changed by it, so
        // they are not written back.
        for (int i = 1; i < 7; ++i) {
            // Packing a register with itself leaves the quarters as low, low, high, high; the
            // selector 0x08 brings quarters 0 and 2 together, so the lower half holds the sixteen
            // bytes in order.
            const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(s[i], s[i]), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(q0 + (i - 4) * across), _mm256_castsi256_si128(bytes));
        }
        return;
    }
    // Here p3 and q3 are needed as well, because the transposition back writes whole lines of
    // eight samples.
    for (int i = 0; i < 8; ++i) {
        halves[0].s[i] = _mm256_castsi256_si128(s[i]);
        halves[1].s[i] = _mm256_extracti128_si256(s[i], 1);
    }
    for (int half = 0; half < 2; ++half)
        sse2_edges::StoreLines(halves[half], q0 + 8 * half * along, across, along, 8);
}

} // namespace

const H264Kernels kAvx2H264Kernels = {
    .inverseTransform4x4 = inverse_transform_4x4_sse2,
    .lumaInterpolation = InterpolateLumaAvx2,
    .chromaInterpolation = interpolate_chroma_sse2,
    .averagePredictions = average_predictions_sse2,
    .weightPrediction = weight_prediction_sse2,
    .weightBiPrediction = weight_bi_prediction_sse2,
    .lumaEdge = FilterLumaEdgeAvx2,
    .chromaEdge = filter_chroma_edge_sse2,
};

} // namespace vorn::h264
