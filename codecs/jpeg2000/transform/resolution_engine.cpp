#include "codecs/jpeg2000/transform/resolution_engine.h"

#include "codecs/jpeg2000/codestream/codestream.h"

#include <cmath>

namespace vorn::j2k {
namespace {

// One lifting step: each sample of `target` takes from its two neighbours.
void Lift(std::span<std::int32_t> target, const std::int32_t* before, const std::int32_t* after, J2KLiftingStep step)
{
    const int rounding = 1 << (step.shift - 1);
    if (step.coefficient > 0) {
        for (std::size_t i = 0; i < target.size(); ++i)
            target[i] += (rounding + before[i] + after[i]) >> step.shift;
    } else {
        for (std::size_t i = 0; i < target.size(); ++i)
            target[i] += (rounding - before[i] - after[i]) >> step.shift;
    }
}

void Lift(std::span<float> target, const float* before, const float* after, J2KLiftingStep step)
{
    for (std::size_t i = 0; i < target.size(); ++i)
        target[i] += (before[i] + after[i]) * step.coefficient;
}

// F.4.8: a lone sample at an odd place is doubled. Irreversible subbands have half the nominal range instead.
template <typename Sample>
void DoubleLoneSamples(const J2KLineBuf& line)
{
    if constexpr (std::is_integral_v<Sample>) {
        for (Sample& sample : line.Samples<Sample>())
            sample *= 2;
    }
}

template <typename Sample>
void Deinterleave(std::span<const Sample> line, Sample* first, Sample* second)
{
    const std::size_t pairs = line.size() / 2;
    for (std::size_t i = 0; i < pairs; ++i) {
        first[i] = line[2 * i];
        second[i] = line[2 * i + 1];
    }
    if (line.size() % 2 != 0)
        first[pairs] = line.back();
}

// Lifting leaves out the kernel's normalisers; the quantiser makes up for them. A lone row or column is not lifted.
float BandScale(const J2KKernel& kernel, float scale, J2KPoint size, J2KBand band)
{
    if (size.y > 1)
        scale /= band == kLH || band == kHH ? kernel.highNormaliser : kernel.lowNormaliser;
    if (size.x > 1)
        scale /= band == kHL || band == kHH ? kernel.highNormaliser : kernel.lowNormaliser;
    return scale;
}

// How far a sample may grow through the lifting of one level before its resolution halves it on the way in.
constexpr float kLargestGrowth = 7.6F;

// The halvings that keep the lifting of this level within kLargestGrowth of a sample, bounded by the gains of the
// levels above (`scale` is where the caller already stands). In floating point they are exact, and the band scales
// that make up for them leave every quantised sample as it would be without them.
int ExtraShift(const J2KKernel& kernel, int level, J2KPoint size, float scale)
{
    const J2KGains gains = J2KKernel_StepGains(kernel, level);
    const float growth = std::ranges::max(gains.steps);
    float bound = size.y > 1 ? growth * J2KKernel_StepGains(kernel, level - 1).low * scale : scale;
    if (size.x > 1) {
        const float output = std::max(gains.low / kernel.lowNormaliser, gains.high / kernel.highNormaliser);
        bound = std::max(bound, growth * output * scale);
    }
    int shift = 0;
    for (; bound > kLargestGrowth; bound /= 2)
        ++shift;
    return shift;
}

// By a power of two, which is exact.
void Scale(const J2KLineBuf& line, float factor)
{
    for (float& sample : line.Samples<float>())
        sample *= factor;
}

} // namespace

// A decoder undoes the horizontal steps of the stream first, and rounding makes that order matter. So where the
// caller's rows are the stream's columns, they are lifted first.
J2KResEngine::J2KResEngine(const J2KResolution& resolution, J2KWorkspace& workspace, float scale)
    : m_steps(resolution.component->kernel.steps),
      m_reversible(resolution.component->reversible),
      m_rowsFirst(resolution.Codestream().orientation.transpose),
      m_region(J2KRegion_GetOriented(resolution)),
      m_nextRow(m_region.start.y)
{
    if (m_region.Empty())
        return;
    if (resolution.number == 0) {
        m_bands.emplace_back(resolution.subbands[0], workspace, scale);
        return;
    }

    const Coord lowWidth = J2KUtil_SubbandRegion(m_region, {}).size.x;
    while (m_rows.size() < m_steps.size() + 2) {
        m_rows.push_back({J2KLineBuf_Request(workspace.arena, lowWidth),
                          J2KLineBuf_Request(workspace.arena, m_region.size.x - lowWidth)});
    }

    const J2KTileComp& component = *resolution.component;
    if (!m_reversible)
        m_extraShift = ExtraShift(component.kernel, resolution.level, m_region.size, scale);
    const auto scaleOf = [&](J2KBand band) {
        return std::ldexp(BandScale(component.kernel, scale, m_region.size, band), -m_extraShift);
    };
    m_lower = std::make_unique<J2KResEngine>(component.resolutions[resolution.number - 1], workspace, scaleOf(kLL));
    for (const J2KBand band : {kHL, kLH, kHH})
        m_bands.emplace_back(J2KResolution_GetOrientedSubband(resolution, band), workspace, scaleOf(band));
}

void J2KResEngine_PushLine(J2KResEngine& engine, const J2KLineBuf& line)
{
    if (engine.m_region.Empty())
        return;
    if (!engine.m_lower)
        J2KBlockCoder_PushLine(engine.m_bands[0], line);
    else if (engine.m_reversible)
        engine.Analyse<std::int32_t>(line);
    else
        engine.Analyse<float>(line);
}

template <typename Sample>
void J2KResEngine::Analyse(const J2KLineBuf& line)
{
    const Coord y = m_nextRow++;
    const J2KLinePair& row = Row(y);
    Sample* low = row.low.Samples<Sample>().data();
    Sample* high = row.high.Samples<Sample>().data();
    const bool beginsEven = m_region.start.x % 2 == 0;
    Deinterleave<Sample>(line.Samples<Sample>(), beginsEven ? low : high, beginsEven ? high : low);
    if constexpr (std::is_floating_point_v<Sample>) {
        if (m_extraShift > 0) {
            Scale(row.low, std::ldexp(1.0F, -m_extraShift));
            Scale(row.high, std::ldexp(1.0F, -m_extraShift));
        }
    }
    if (m_rowsFirst)
        LiftHorizontal<Sample>(row);

    if (m_region.size.y == 1) {
        if (y % 2 != 0) {
            DoubleLoneSamples<Sample>(row.low);
            DoubleLoneSamples<Sample>(row.high);
        }
        return J2KResEngine_EmitRow<Sample>(*this, y);
    }
    // After the last row, rows that do not exist push the others out.
    const Coord lastTrigger = HasRow(m_nextRow) ? y : y + std::ssize(m_steps) + 1;
    for (Coord trigger = y + (y & 1); trigger <= lastTrigger; trigger += 2)
        J2KResEngine_LiftVertical<Sample>(*this, trigger);
}

// An even row lets each step go ahead by two rows, which finishes two. A missing neighbour is mirrored.
template <typename Sample>
void J2KResEngine_LiftVertical(J2KResEngine& engine, Coord evenRow)
{
    Coord y = evenRow;
    for (const J2KLiftingStep& step : engine.m_steps) {
        if (!engine.HasRow(--y))
            continue;
        const J2KLinePair& above = engine.Row(engine.HasRow(y - 1) ? y - 1 : y + 1);
        const J2KLinePair& below = engine.Row(engine.HasRow(y + 1) ? y + 1 : y - 1);
        for (const auto half : {&J2KLinePair::low, &J2KLinePair::high}) {
            Lift((engine.Row(y).*half).template Samples<Sample>(), (above.*half).template Samples<Sample>().data(),
                 (below.*half).template Samples<Sample>().data(), step);
        }
    }
    for (const Coord finished : {y - 1, y}) {
        if (engine.HasRow(finished))
            J2KResEngine_EmitRow<Sample>(engine, finished);
    }
}

template <typename Sample>
void J2KResEngine::LiftHorizontal(const J2KLinePair& row) const
{
    if (m_region.size.x == 1)
        return DoubleLoneSamples<Sample>(row.high);

    std::span<Sample> target = row.high.Samples<Sample>();
    std::span<Sample> source = row.low.Samples<Sample>();
    bool targetLeads = m_region.start.x % 2 != 0;
    for (const J2KLiftingStep& step : m_steps) {
        Sample* extended = source.data() - 1;
        extended[0] = source.front();
        extended[source.size() + 1] = source.back();
        const Sample* before = targetLeads ? extended : source.data();
        Lift(target, before, before + 1, step);
        std::swap(target, source);
        targetLeads = !targetLeads;
    }
}

template <typename Sample>
void J2KResEngine_EmitRow(J2KResEngine& engine, Coord y)
{
    const J2KLinePair& row = engine.Row(y);
    if (!engine.m_rowsFirst)
        engine.LiftHorizontal<Sample>(row);

    const auto pushTo = [&](J2KBand band, const J2KLineBuf& half) {
        if (half.width == 0)
            return;
        if (band == kLL)
            J2KResEngine_PushLine(*engine.m_lower, half);
        else
            J2KBlockCoder_PushLine(engine.m_bands[band - kHL], half);
    };
    pushTo(y % 2 == 0 ? kLL : kLH, row.low);
    pushTo(y % 2 == 0 ? kHL : kHH, row.high);
}

} // namespace vorn::j2k
