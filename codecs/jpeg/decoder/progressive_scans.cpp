#include "codecs/jpeg/core/coding_mode.h"
#include "codecs/jpeg/core/coefficient_store.h"
#include "codecs/jpeg/decoder/band_decoder.h"
#include "codecs/jpeg/decoder/entropy_decoder.h"
#include "codecs/jpeg/decoder/pixel_sink.h"
#include "codecs/jpeg/decoder/scan_units.h"

namespace vorn::jpeg {

// One scan into the coefficient store. A scan of one component codes only the blocks that hold its samples
// (T.81, A.2.2), so its units are counted by that component's own blocks.
void JpegDecodeProgressiveScan(JpegState& state)
{
    const McuGrid grid(state);
    std::vector<int> rowStarts{0};
    for (int y = 0; y < grid.rows; ++y)
        rowStarts.push_back(rowStarts.back() + ScanRow(state, y * state.mcuHeight).McuCount());

    const Scan scan = state.scan;
    const bool sequential = state.Has(kSequentialScans);
    const auto decodeBlock = [&](BitUnpacker& bits, int c, std::int16_t* block) {
        const DecoderLookup* dc = scan.ss == 0 && scan.ah == 0 ? &state.installed.dc.Decoder(c) : nullptr;
        const DecoderLookup* ac = scan.ss != 0 ? &state.installed.ac.Decoder(c) : nullptr;
        if (sequential)
            JpegDecodeBlockBaseline(bits, block, state.dcPredictor[c], *dc, state.installed.ac.Decoder(c));
        else if (scan.ah == 0)
            JpegDecodeFirstScanBlock(bits, scan, block, state.dcPredictor[c], state.eobRun, dc, ac);
        else
            JpegDecodeRefineScanBlock(bits, scan, block, state.eobRun, ac);
    };
    int y = 0;
    const auto rowOf = [&](int unit) {
        while (unit >= rowStarts[y + 1])
            ++y;
        return ScanRow(state, y * state.mcuHeight);
    };
    const auto decode = [&](int unit) {
        const ScanRow row = rowOf(unit);
        std::int16_t* const coefficients = JpegMapCoefficients(state, 0, y * state.mcuHeight);
        bool decoded = true;
        row.ForEachBlock(coefficients, unit - rowStarts[y], [&](int c, std::int16_t* block) {
            decoded = decoded && JpegDecodeBits(state, [&](BitUnpacker& bits) { decodeBlock(bits, c, block); });
        });
        return decoded;
    };
    // An MCU that a scan lost any data of is shown as lost, whatever the other scans give it.
    std::vector<std::uint8_t>& lostMcus = state.decoder.work.lostMcus;
    const auto lose = [&](int unit) {
        const ScanRow row = rowOf(unit);
        lostMcus.resize(grid.Units());
        lostMcus[std::size_t(y) * grid.columns + row.McuColumn(unit - rowStarts[y])] = 1;
    };
    JpegDecodeUnits(state, rowStarts.back(), rowStarts.back(), decode, lose);
}

// The image as the store holds it, in the part of the limit rectangle that `window` is.
void JpegOutputFromCoefficients(JpegState& state, DestinationRows rows, const Rect& window)
{
    PixelSink sink(state, rows, window);
    const std::vector<std::uint8_t>& lostMcus = state.decoder.work.lostMcus;
    const int columns = DivideUp(state.width, state.mcuWidth);
    for (int y = window.top / state.mcuHeight; y < DivideUp(window.bottom, state.mcuHeight); ++y) {
        const std::int16_t* coefficients = JpegMapCoefficients(state, 0, y * state.mcuHeight);
        for (int x = window.left / state.mcuWidth; x < DivideUp(window.right, state.mcuWidth); ++x) {
            if (!lostMcus.empty() && lostMcus[std::size_t(y) * columns + x])
                sink.PutLost(x, y);
            else
                sink.Put(coefficients + x * JpegCoefficientsPerMcu(state), x, y);
        }
    }
}

// Every component needs its dequantisation for an output from the store, also one that no scan has reached yet:
// its coefficients are all zero, so any steps serve.
void JpegInstallOutputTables(JpegState& state)
{
    const StreamTables& tables = state.decoder.work.tables;
    QuantTable unit;
    unit.fill(1);
    PerComponent<std::optional<QuantTable>> quant;
    for (int c = 0; c < state.componentCount; ++c) {
        const int id = tables.quantTableOf[c];
        quant[c] = tables.quantDefined[id] ? tables.quant[id] : unit;
    }
    JpegInstallTables(state.installed.quant, quant, Direction::Decode);
}

} // namespace vorn::jpeg
