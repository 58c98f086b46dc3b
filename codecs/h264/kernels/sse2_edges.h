// Moving the samples of eight lines across an edge into SSE2 lanes, one line to a lane, and back; the edge runs
// across rows (a vertical edge, transposed on the way) or along them.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace vorn::h264::sse2_edges {
// Each file that includes these compiles them for its own instruction set, so they must not be merged across files.
namespace {

// p3 p2 p1 p0 q0 q1 q2 q3 of eight lines.
struct EdgeLanes {
    __m128i s[8];
};

inline void Transpose8x8(__m128i v[8])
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

inline __m128i Widen8(const std::uint8_t* p)
{
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), _mm_setzero_si128());
}

inline __m128i Widen4(const std::uint8_t* p)
{
    std::int32_t bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(bytes), _mm_setzero_si128());
}

inline void Narrow8(std::uint8_t* p, __m128i v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
}

inline void Narrow4(std::uint8_t* p, __m128i v)
{
    const int bytes = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
    std::memcpy(p, &bytes, sizeof bytes);
}

// The `count` samples each side of eight lines from line `first`, into lanes, and back.
inline void LoadLines(EdgeLanes& lanes, const std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along, int count)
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

inline void StoreLines(const EdgeLanes& lanes, std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along, int count)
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

// The strengths of eight lines: bytes strength[0], [step], ... (step 1 or 2), as words.
inline __m128i StrengthWords(const std::uint8_t* strength, int step)
{
    if (step == 1)
        return Widen8(strength);
    const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(strength));
    return _mm_and_si128(pairs, _mm_set1_epi16(0xFF));
}

inline bool AnyActive(__m128i bS)
{
    return _mm_movemask_epi8(_mm_cmpeq_epi16(bS, _mm_setzero_si128())) != 0xFFFF;
}

} // namespace
} // namespace vorn::h264::sse2_edges
