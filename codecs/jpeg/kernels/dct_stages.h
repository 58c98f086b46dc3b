// The one-dimensional stages of the transforms, over any kind of lane: a number, or a vector of 16-bit words.
// `Rule::Times` is the product with a constant, which each processor level rounds in its own way.
#pragma once

namespace vorn::jpeg {

// In Q15.
inline constexpr int kCos4 = 23170; // cos(4 pi / 16)
inline constexpr int kCos2 = 30274;
inline constexpr int kCos6 = 12540;

enum class Pass {
    First,
    Second,
};

// The two folds about the middle with which every forward stage begins. Halving each sum keeps it in 16 bits.
template <class Lane>
struct Folded {
    [[gnu::always_inline]] explicit Folded(const Lane (&x)[8])
        : d07((x[0] - x[7]) >> 1), d16((x[1] - x[6]) >> 1), d25((x[2] - x[5]) >> 1), d34((x[3] - x[4]) >> 1)
    {
        const Lane s07 = (x[0] + x[7]) >> 1;
        const Lane s16 = (x[1] + x[6]) >> 1;
        const Lane s25 = (x[2] + x[5]) >> 1;
        const Lane s34 = (x[3] + x[4]) >> 1;
        e0 = (s07 + s34) >> 1;
        f0 = (s07 - s34) >> 1;
        e1 = (s16 + s25) >> 1;
        f1 = (s16 - s25) >> 1;
    }

    Lane d07, d16, d25, d34;
    Lane e0, f0, e1, f1;
};

template <int kShift, class Lane>
[[gnu::always_inline]] inline void Butterfly(Lane a, Lane b, Lane& sum, Lane& difference)
{
    sum = (a + b) >> kShift;
    difference = (a - b) >> kShift;
}

// Rule::Times(x, c) is about x * c / 2^15.
template <Pass kPass, class Rule, class Lane>
[[gnu::always_inline]] inline void ForwardStage(Lane (&x)[8])
{
    const Folded<Lane> in(x);
    Lane p, pm, r, rm;
    Butterfly<1>((in.d16 - in.d25) >> 1, Rule::Times(in.d34, kCos4), p, pm);
    Butterfly<1>((in.d07 - in.d34) >> 1, Rule::Times(in.d25, kCos4), r, rm);

    constexpr int kShift = kPass == Pass::First ? 1 : 0;
    Butterfly<kShift>(in.e0, in.e1, x[0], x[4]);
    Butterfly<kShift>((in.f0 - in.f1) >> 1, Rule::Times(in.f1, kCos4), x[2], x[6]);
    Butterfly<kShift>((rm - pm) >> 1, Rule::Times(pm, kCos6), x[3], x[5]);
    Butterfly<kShift>((r - p) >> 1, Rule::Times(p, kCos2), x[1], x[7]);
}

// Rule::Times(x, c) is about x * c / 2^14.
template <class Rule, class Lane>
[[gnu::always_inline]] inline void InverseStage(Lane (&x)[8])
{
    const Lane s04 = x[0] + x[4];
    const Lane d04 = x[0] - x[4];
    const Lane s26 = x[2] + x[6];
    const Lane s17 = x[1] + x[7];
    const Lane s35 = x[3] + x[5];
    const Lane u26 = Rule::Times(x[2] - x[6], kCos4) - s26;
    const Lane u17 = Rule::Times(x[1] - x[7], kCos2) - s17;
    const Lane u35 = Rule::Times(x[3] - x[5], kCos6) - s35;
    const Lane t = s17 + s35;
    const Lane w = u17 + u35;

    Butterfly<0>(s04 + s26, t, x[0], x[7]);
    Butterfly<0>(d04 + u26, w, x[1], x[6]);
    Butterfly<0>(d04 - u26, Rule::Times(s17 - s35, kCos4) - w, x[2], x[5]);
    Butterfly<0>(s04 - s26, Rule::Times(u17 - u35, kCos4) - t, x[3], x[4]);
}

// A product of a raw coefficient and its multiplier has this many fractional bits.
inline constexpr int kQuantShift8 = 15;
inline constexpr int kQuantShift12 = 11;

// The inverse stages leave 32 times the sample; it is clamped to this range and brought up to 256 times.
inline constexpr int kInverseMin = -4096;
inline constexpr int kInverseMax = 4095;
inline constexpr int kInverseShift = 3;

} // namespace vorn::jpeg
