// The edge filters over vectors of 16-bit lanes, one line across the edge to a lane (8.7.2.3, 8.7.2.4). `Lanes` is a
// set of operations on one register kind; masks are lanes of all ones.
#pragma once

#include "codecs/h264/kernels/deblocking.h"

namespace vorn::h264 {

// Filters several lines across an edge at once and without branches: both the normal and the
// strong result are computed in every lane, and masks pick the one to keep. StrengthsOf first
// turns the bS values into masks and clipping values, which FilterLuma and FilterChroma then take
// along with alpha and beta. Both get the lanes to change from FilteredLines and the normal p0 and
// q0 from NormalFilter, then write the outcome back into `s`. Lanes that fail the tests keep their
// samples.
template <class Lanes>
class VectorDeblock {
public:
    using R = typename Lanes::Register;
    static constexpr int kStrong = 4;

    // Per lane: whether the line is filtered at all, whether strongly, and tC0.
    struct Strengths {
        R active;
        R strong;
        R tc0;
    };

    static Strengths StrengthsOf(R bS, int indexA)
    {
        R tc0 = Lanes::Zero();
        // At most one strength matches in a lane, so the Or acts as a selection: a lane with bS 2
        // gets tc0_of(indexA, 2), while lanes with bS 0 or 4 keep 0.
        for (int strength = 1; strength < kStrong; ++strength)
            tc0 = Lanes::Or(tc0,
                            Lanes::And(Lanes::Equal(bS, Lanes::All(strength)), Lanes::All(tc0_of(indexA, strength))));
        return {Lanes::Greater(bS, Lanes::Zero()), Lanes::Greater(bS, Lanes::All(kStrong - 1)), tc0};
    }

    // s holds the samples of the lines across an edge: p3 p2 p1 p0 q0 q1 q2 q3.
    static void FilterLuma(R* s, const Strengths& bS, int alpha, int beta)
    {
        // Copies, because every result is built from unfiltered samples while `s` is overwritten
        // at the end.
        const R p3 = s[0], p2 = s[1], p1 = s[2], p0 = s[3], q0 = s[4], q1 = s[5], q2 = s[6], q3 = s[7];
        const R betas = Lanes::All(beta);
        const R filter = FilteredLines(s, bS, alpha, beta);
        const R smoothP = Below(Abs(Lanes::Sub(p2, p0)), betas);
        const R smoothQ = Below(Abs(Lanes::Sub(q2, q0)), betas);

        // bS below 4; masks count -1.
        R normalP0;
        R normalQ0;
        // tc is tc0 plus one for each smooth side: tc0 = 2 with only the P side smooth gives 2 + 1
        // - 0 = 3.
        NormalFilter(s, Lanes::Sub(Lanes::Sub(bS.tc0, smoothP), smoothQ), normalP0, normalQ0);
        const R middle = Lanes::ShiftRight(Lanes::Add(Lanes::Add(p0, q0), Lanes::All(1)), 1);
        auto second = [&](R near, R far, R smooth) {
            // The shift must keep the sign, as the change can be negative. With p1 = 60, p2 = 70
            // and middle = 70 it is (140 - 120) >> 1 = 10, which tc0 = 2 cuts to 2, so p1 becomes
            // 62. The result lies between `near` and the mean of `far` and `middle`, so it needs
            // no clipping to 0..255.
            const R change = Lanes::ShiftRight(Lanes::Sub(Lanes::Add(far, middle), Lanes::ShiftLeft(near, 1)), 1);
            return Select(smooth, Lanes::Add(near, Clamp(change, bS.tc0)), near);
        };
        const R normalP1 = second(p1, p2, smoothP);
        const R normalQ1 = second(q1, q2, smoothQ);

        // bS 4.
        const R close = Below(Abs(Lanes::Sub(p0, q0)), Lanes::All((alpha >> 2) + 2));
        const R strongP = Lanes::And(smoothP, close);
        const R strongQ = Lanes::And(smoothQ, close);
        const R sumP = Lanes::Add(Lanes::Add(p1, p0), q0);
        const R sumQ = Lanes::Add(Lanes::Add(q1, q0), p0);
        auto eighth = [](R v) { return Lanes::ShiftRight(Lanes::Add(v, Lanes::All(4)), 3); };
        auto quarter = [](R v) { return Lanes::ShiftRight(Lanes::Add(v, Lanes::All(2)), 2); };
        auto weak = [&](R near0, R near1, R far1) {
            return quarter(Lanes::Add(Lanes::Add(Lanes::ShiftLeft(near1, 1), near0), far1));
        };
        auto triple = [](R v) { return Lanes::Add(Lanes::ShiftLeft(v, 1), v); };
        // The weights add up to 8, so the sum is at most 8 * 255 + 4 = 2044 and fits a 16-bit
        // lane.
        const R strongP0 = eighth(Lanes::Add(Lanes::Add(p2, Lanes::ShiftLeft(sumP, 1)), q1));
        const R strongP1 = quarter(Lanes::Add(p2, sumP));
        const R strongP2 = eighth(Lanes::Add(Lanes::Add(Lanes::ShiftLeft(p3, 1), triple(p2)), sumP));
        const R strongQ0 = eighth(Lanes::Add(Lanes::Add(q2, Lanes::ShiftLeft(sumQ, 1)), p1));
        const R strongQ1 = quarter(Lanes::Add(q2, sumQ));
        const R strongQ2 = eighth(Lanes::Add(Lanes::Add(Lanes::ShiftLeft(q3, 1), triple(q2)), sumQ));

        auto choose = [&](R original, R strong, R normal) {
            return Select(filter, Select(bS.strong, strong, normal), original);
        };
        // p2 and q2 change only in strong lanes that are also smooth and close.
        s[1] = choose(p2, Select(strongP, strongP2, p2), p2);
        s[2] = choose(p1, Select(strongP, strongP1, p1), normalP1);
        s[3] = choose(p0, Select(strongP, strongP0, weak(p0, p1, q1)), normalP0);
        s[4] = choose(q0, Select(strongQ, strongQ0, weak(q0, q1, p1)), normalQ0);
        s[5] = choose(q1, Select(strongQ, strongQ1, q1), normalQ1);
        s[6] = choose(q2, Select(strongQ, strongQ2, q2), q2);
    }

    // Touches only s[2] to s[5], and changes just p0 and q0.
    static void FilterChroma(R* s, const Strengths& bS, int alpha, int beta)
    {
        const R p1 = s[2], p0 = s[3], q0 = s[4], q1 = s[5];
        const R filter = FilteredLines(s, bS, alpha, beta);
        R normalP0;
        R normalQ0;
        NormalFilter(s, Lanes::Add(bS.tc0, Lanes::All(1)), normalP0, normalQ0);
        auto quarter = [](R v) { return Lanes::ShiftRight(Lanes::Add(v, Lanes::All(2)), 2); };
        const R strongP0 = quarter(Lanes::Add(Lanes::Add(Lanes::ShiftLeft(p1, 1), p0), q1));
        const R strongQ0 = quarter(Lanes::Add(Lanes::Add(Lanes::ShiftLeft(q1, 1), q0), p1));
        s[3] = Select(filter, Select(bS.strong, strongP0, normalP0), p0);
        s[4] = Select(filter, Select(bS.strong, strongQ0, normalQ0), q0);
    }

private:
    static R Abs(R v) { return Lanes::Max(v, Lanes::Sub(Lanes::Zero(), v)); }
    static R Below(R v, R limit) { return Lanes::Greater(limit, v); }
    // Works bit by bit, so each mask lane must be all ones or all zeros.
    static R Select(R mask, R yes, R no) { return Lanes::Or(Lanes::And(mask, yes), Lanes::AndNot(mask, no)); }
    static R Clamp(R v, R limit) { return Lanes::Min(Lanes::Max(v, Lanes::Sub(Lanes::Zero(), limit)), limit); }
    static R Clip255(R v) { return Lanes::Min(Lanes::Max(v, Lanes::Zero()), Lanes::All(255)); }

    // The lines that pass the tests of 8.7.2.2 (bS above 0, the three differences below alpha and beta).
    static R FilteredLines(const R* s, const Strengths& bS, int alpha, int beta)
    {
        const R p1 = s[2], p0 = s[3], q0 = s[4], q1 = s[5];
        const R betas = Lanes::All(beta);
        const R edge = Lanes::And(bS.active, Below(Abs(Lanes::Sub(p0, q0)), Lanes::All(alpha)));
        return Lanes::And(edge,
                          Lanes::And(Below(Abs(Lanes::Sub(p1, p0)), betas), Below(Abs(Lanes::Sub(q1, q0)), betas)));
    }

    // p0 and q0 of the filter for bS below 4, with the clipping value tc (8-467 to 8-469).
    static void NormalFilter(const R* s, R tc, R& p0Out, R& q0Out)
    {
        const R p1 = s[2], p0 = s[3], q0 = s[4], q1 = s[5];
        const R sum = Lanes::Add(Lanes::ShiftLeft(Lanes::Sub(q0, p0), 2), Lanes::Sub(p1, q1));
        // With p1 = 60, p0 = 64, q0 = 75, q1 = 77 the sum is 44 - 17 = 27 and delta (27 + 4) >> 3
        // = 3; tc = 2 limits it to 2, giving 66 and 73.
        const R delta = Clamp(Lanes::ShiftRight(Lanes::Add(sum, Lanes::All(4)), 3), tc);
        p0Out = Clip255(Lanes::Add(p0, delta));
        q0Out = Clip255(Lanes::Sub(q0, delta));
    }
};

} // namespace vorn::h264
