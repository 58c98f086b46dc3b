/*
 * Chooses the ordered list of scans from the coding mode, the component count and
 * progressiveDisplay. ScanCount turns the setting into a number; more scans than components lead
 * to a progressive script, and fewer or as many to a sequential one. The choice is also left in
 * state.flags as kSequentialScans, which the frame header reads, so the selection has to come
 * before the headers.
 */
#include "codecs/jpeg/encoder/scan_script.h"

namespace vorn::jpeg {
namespace {

using Script = std::vector<Scan>;

constexpr int kMaxScans = 10;
constexpr int kShortProgression = 5;
constexpr int kLast = kLastCoefficient;

Scan Interleaved(int first, int count, int se, int ah = 0, int al = 0)
{
    Scan scan{{}, count, 0, se, ah, al};
    for (int i = 0; i < count; ++i)
        scan.scanComp[i] = first + i;
    return scan;
}

Scan Dc(int components, int ah, int al)
{
    return Interleaved(0, components, 0, ah, al);
}

Scan Ac(int component, int ss, int se, int ah, int al)
{
    return {{component}, 1, ss, se, ah, al};
}

// The first components get a scan each, and the rest share the last.
Script SequentialScript(int components, int scans)
{
    Script script;
    // Three components in two scans give {0} and {1, 2}. The caller makes sure that there are no
    // more scans than components.
    for (int c = 0; c < scans; ++c)
        script.push_back(Interleaved(c, c + 1 < scans ? 1 : components - c, kLast));
    return script;
}

// DC first, then the first component in bands that grow with the frequency, then each of the others.
Script SpectralScript(int components, int scans)
{
    Script script{Dc(components, 0, 0)};
    // One scan is the DC and one goes to each component but the first, so the first component has
    // the remainder. That is at least one band, as this runs only with more scans than components.
    const int bands = scans - components;
    for (int band = 1; band <= bands; ++band) {
        const int ss = script.back().se + 1;
        // Band ends grow with the square: three bands end at 63 / 9 = 7, 252 / 9 = 28 and 63. With
        // eight bands the first end would be 63 / 64 = 0, and the maximum lifts it to ss, which is
        // 1.
        script.push_back(Ac(0, ss, std::max(ss, kLast * band * band / (bands * bands)), 0, 0));
    }
    for (int c = components - 1; c > 0; --c)
        script.push_back(Ac(c, 1, kLast, 0, 0));
    return script;
}

Script TenScanScript(int components)
{
    // Each refinement's ah equals the al of the scan before it over the same coefficients, so it
    // adds one bit. Component 0 of three goes from al 2 to 1 to 0.
    switch (components) {
    case 3:
        return {Dc(3, 0, 1),           Ac(0, 1, 5, 0, 2),     Ac(2, 1, kLast, 0, 1), Ac(1, 1, kLast, 0, 1),
                Ac(0, 6, kLast, 0, 2), Ac(0, 1, kLast, 2, 1), Dc(3, 1, 0),           Ac(0, 1, kLast, 1, 0),
                Ac(2, 1, kLast, 1, 0), Ac(1, 1, kLast, 1, 0)};
    case 4:
        return {Dc(4, 0, 1),           Ac(0, 1, kLast, 0, 1), Ac(2, 1, kLast, 0, 1), Ac(1, 1, kLast, 0, 1),
                Ac(3, 1, kLast, 0, 1), Dc(4, 1, 0),           Ac(0, 1, kLast, 1, 0), Ac(2, 1, kLast, 1, 0),
                Ac(1, 1, kLast, 1, 0), Ac(3, 1, kLast, 1, 0)};
    default:
        return {Dc(1, 0, 1),       Ac(0, 1, 5, 0, 2),    Ac(0, 6, 16, 0, 2),     Ac(0, 17, kLast, 0, 2),
                Ac(0, 1, 5, 2, 1), Ac(0, 6, 16, 2, 1),   Ac(0, 17, kLast, 2, 1), Dc(1, 1, 0),
                Ac(0, 1, 5, 1, 0), Ac(0, 6, kLast, 1, 0)};
    }
}

Script ProgressiveScript(int components, int scans)
{
    if (scans == kMaxScans)
        return TenScanScript(components);
    // The DC scan codes every bit (Al 0): the script has no DC refinement, so a point transform of 1 would lose the
    // lowest bit of every DC coefficient.
    if (scans == kShortProgression && components == 3)
        return {Dc(3, 0, 0), Ac(0, 1, kLast, 0, 1), Ac(2, 1, kLast, 0, 0), Ac(1, 1, kLast, 0, 0),
                Ac(0, 1, kLast, 1, 0)};
    return SpectralScript(components, scans);
}

int ScanCount(const JpegState& state)
{
    if (!state.Has(kProgressive))
        return 1;
    // A negative setting gives ten scans for three components and five for other counts; 0 is
    // raised to 1 below.
    if (state.progressiveDisplay < 0)
        return state.componentCount == 3 ? kMaxScans : kShortProgression;
    return std::clamp(state.progressiveDisplay, 1, kMaxScans);
}

} // namespace

std::vector<Scan> JpegSelectScanScript(JpegState& state)
{
    const int components = state.componentCount;
    const int scans = ScanCount(state);
    state.flags &= ~kSequentialScans;
    if (state.Has(kLossless)) {
        Scan scan = Interleaved(0, components, 0);
        // In a lossless scan header this field is the predictor number, not a first coefficient.
        scan.ss = 1;
        return {scan};
    }
    if (scans > components)
        return ProgressiveScript(components, scans);
    if (state.Has(kProgressive))
        state.flags |= kSequentialScans;
    return SequentialScript(components, scans);
}

} // namespace vorn::jpeg
