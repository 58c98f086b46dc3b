/*
 * Takes each scan of the script through CodeScan twice, with the building and installing of its
 * Huffman tables in between. Headers can go out only after the first pass, since they carry those
 * tables. Both passes must meet the same symbols, or the second would need a code that its table
 * lacks.
 */
#include "codecs/jpeg/encoder/stored_scans.h"

#include "codecs/jpeg/core/coefficient_store.h"
#include "codecs/jpeg/encoder/entropy_segment.h"
#include "codecs/jpeg/encoder/lossless_encoder.h"
#include "codecs/jpeg/encoder/marker_writer.h"
#include "codecs/jpeg/encoder/progressive_encoder.h"
#include "codecs/jpeg/encoder/scan_script.h"
#include "codecs/jpeg/tables/builtin_tables.h"

namespace vorn::jpeg {
namespace {

void JpegEncodeProgressiveBand(JpegState& state, std::int16_t* blocks, int y)
{
    const ScanRow row(state, y);
    for (int mcu = 0; mcu < row.McuCount(); ++mcu) {
        // Comes before the MCU, as a restart may lie only between MCUs. It runs in the counting
        // pass too, because a restart changes the symbols that follow.
        JpegRestartIfDue(state);
        row.ForEachBlock(blocks, mcu,
                         [&](int c, const std::int16_t* block) { JpegEncodeProgressiveBlock(state, c, block); });
    }
}

void CodeScan(JpegState& state)
{
    JpegBeginEntropySegment(state);
    for (int y = 0; y < state.height; y += state.mcuHeight) {
        // For a lossless image the store holds sample differences instead of coefficients.
        std::int16_t* stored = JpegMapCoefficients(state, 0, y);
        if (state.Has(kLossless))
            JpegEncodeDifferenceRow(state, stored, state.width);
        else
            JpegEncodeProgressiveBand(state, stored, y);
    }
    JpegEndEntropySegment(state);
}

void CountSymbols(JpegState& state)
{
    EncoderWork& work = state.encoder.work;
    // Counts left from the previous scan would give codes to symbols that this one does not have.
    work.symbolStatistics = {};
    work.countSymbols = true;
    CodeScan(state);
    work.countSymbols = false;
}

// A component gets no table of a class that the scan does not use.
PerComponent<std::optional<HuffmanTable>> OptimalTables(const JpegState& state,
                                                        const std::array<SymbolCounts, 2>& counts)
{
    PerComponent<std::optional<HuffmanTable>> tables;
    for (const int c : state.scan.Components()) {
        // In lossless coding each component takes its table from the first set of counts, chroma
        // included.
        const HuffmanTable table = JpegBuildOptimalTable(counts[IsChroma(c) && !state.Has(kLossless)]);
        if (JpegHuffmanCodeCount(table) != 0)
            tables[c] = table;
    }
    return tables;
}

void JpegOptimiseTables(JpegState& state)
{
    const SymbolStatistics& statistics = state.encoder.work.symbolStatistics;
    JpegInstallTables(state.installed.dc, OptimalTables(state, statistics.dc), Direction::Encode);
    JpegInstallTables(state.installed.ac, OptimalTables(state, statistics.ac), Direction::Encode);
}

} // namespace

void JpegEncodeStoredScans(JpegState& state, void (*writeHeaders)(JpegState&))
{
    const std::vector<Scan> script = JpegSelectScanScript(state);
    for (const Scan& scan : script) {
        state.scan = scan;
        CountSymbols(state);
        JpegOptimiseTables(state);
        // The address identifies the first scan, so the loop must go by reference; a copy would
        // match no element.
        if (&scan == &script.front()) {
            writeHeaders(state);
        } else {
            // The frame header is sent once. A later scan needs just its own tables, which replace
            // earlier ones with the same id, and its scan header.
            JpegWriteHuffmanTables(state);
            JpegWriteScanHeader(state);
        }
        CodeScan(state);
    }
}

} // namespace vorn::jpeg
