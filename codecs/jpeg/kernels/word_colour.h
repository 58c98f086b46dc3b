// The colour arithmetic of the processor levels above 0, which fits 16-bit lanes. The plain kernels and the vector
// kernels share it. A weight is a fraction of 65536: only the high half of each product is kept.
#pragma once

namespace vorn::jpeg {

// Luma from channels in the scale (v - 128) * 256.
inline constexpr int kLumaFromBlue = 3735;
inline constexpr int kLumaFromGreen = 19234;
inline constexpr int kLumaFromRed = 9797;

// Half a chroma sample from the difference between a channel and the luma.
inline constexpr int kCbFromBlue = 18492;
inline constexpr int kCrFromRed = 23372;

// Channels in the scale v * 64 from chroma.
inline constexpr int kBlueFromCb = 29028;
inline constexpr int kGreenFromCb = 5638;
inline constexpr int kGreenFromCr = 11700;
inline constexpr int kRedFromCr = 22890;
inline constexpr int kChannelShift = 6;
inline constexpr int kChannelRounding = 32;

inline constexpr int kMidLevel = 128;
inline constexpr int kSampleShift = 7; // an 8-bit value on its way to the forward transform

// Where the first luma byte of a pixel pair lies. Chroma takes the other bytes, U before V.
enum class YuvOrder {
    Yuy2 = 0,
    Uyvy = 1,
};

} // namespace vorn::jpeg
