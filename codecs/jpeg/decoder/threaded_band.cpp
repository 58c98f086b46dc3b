#include "codecs/jpeg/core/coding_mode.h"
#include "codecs/jpeg/decoder/band_decoder.h"
#include "codecs/jpeg/decoder/pixel_sink.h"
#include "codecs/jpeg/decoder/scan_units.h"
#include "codecs/jpeg/platform/processor.h"

namespace vorn::jpeg {
namespace {

// What a worker does with one MCU row: the inverse transform and the conversion of the coefficients that the
// caller's thread decoded.
void JpegIdctAndConvertBand(JpegState& state, const JpegBand& band, std::span<const std::int16_t> coefficients)
{
    PixelSink sink(state, DestinationRows(band.rows.data(), std::max(band.rect.Height(), 0)), band.rect);
    for (int x = band.firstMcu; x < band.endMcu; ++x)
        sink.Put(coefficients.data() + std::size_t(x) * JpegCoefficientsPerMcu(state), x, band.mcuRow);
    // The tracker holds the caller's image, of which a tile is a part. A row whose decode stopped short is entered
    // once, by the band that ends it.
    JpegRegionTracker* tracker = state.decoder.regionTracker.get();
    if (tracker != nullptr && !band.rect.Empty() && band.endMcu == DivideUp(state.width, state.mcuWidth))
        tracker->Add(band.rowOffset, band.columnOffset, band.rect);
}

JpegWorkerPool& StartWorkers(JpegState& state)
{
    constexpr int kProcessorsForOneWorker = 2;
    constexpr int kMostWorkers = 2;
    auto& pool = state.decoder.workerPool;
    if (!pool) {
        pool = std::make_unique<JpegWorkerPool>(state);
        Check(pool->Start(JpegGetProcessorCount() == kProcessorsForOneWorker ? 1 : kMostWorkers));
        state.decoder.regionTracker = state.Has(kTrackRegions) ? std::make_unique<JpegRegionTracker>() : nullptr;
    }
    return *pool;
}

} // namespace

bool JpegWantsWorkers(const JpegState& state)
{
    constexpr int kFewestProcessors = 2;
    return state.Has(kUseThreads) && !state.Has(kProgressive) && !state.Has(kLossless) &&
           JpegGetProcessorCount() >= kFewestProcessors;
}

// The same with the transforms and conversions on worker threads: this thread decodes each MCU row into a task. The
// limit's rows are the caller's to reuse once the call returns, so every task of the limit ends before it does, and
// what was lost is painted after them: the pixels are those of the single-threaded path.
void JpegDecodeThreadedBand(JpegState& state, DestinationRows rows, const Rect& window)
{
    JpegWorkerPool& pool = StartWorkers(state);
    const McuGrid grid(state);
    const std::size_t rowCoefficients = std::size_t(grid.columns) * JpegCoefficientsPerMcu(state);
    std::unique_ptr<CIDCTAndConvertTask> task;
    int taskRow = -1;
    const auto queue = [&] {
        if (task)
            pool.AddTask(std::move(task));
    };
    // Makes sure that the task in hand is the one of the unit's MCU row.
    const auto reach = [&](int unit) {
        const int row = unit / grid.columns;
        if (row == taskRow)
            return;
        queue();
        const Rect mcuRow{0, row * state.mcuHeight, state.width, (row + 1) * state.mcuHeight};
        JpegBand band{.rowOffset = state.decoder.work.originTop,
                      .columnOffset = state.decoder.work.originLeft,
                      .mcuRow = row,
                      .rect = Intersection(mcuRow, Intersection(window, state.Image())),
                      .firstMcu = unit % grid.columns,
                      .endMcu = grid.columns};
        for (int y = band.rect.top; y < band.rect.bottom; ++y)
            band.rows[y - band.rect.top] =
                rows[y - window.top] + RowBytes(band.rect.left - window.left, state.bitsPerPixel);
        task = pool.TaskFreeList().Get(JpegIdctAndConvertBand, band, rowCoefficients);
        Require(task != nullptr, kOutOfMemory);
        taskRow = row;
    };
    std::vector<int> lost;
    const auto decode = [&](int unit) {
        reach(unit);
        std::int16_t* mcu =
            task->Coefficients().data() + std::size_t(unit % grid.columns) * JpegCoefficientsPerMcu(state);
        return JpegDecodeMcu(state, mcu);
    };
    const auto lose = [&](int unit) {
        reach(unit);
        lost.push_back(unit);
    };
    const int result =
        Guarded([&] { JpegDecodeUnits(state, grid.Units(), grid.EndOf(state, state.bands.limit), decode, lose); });
    const ScanCursor& cursor = state.decoder.work.cursor;
    if (task && cursor.lostStep != LostStep::None && cursor.resumeMcu / grid.columns == taskRow)
        task->EndAt(cursor.resumeMcu % grid.columns); // the rest of its row comes with the call that resumes
    queue();
    pool.WaitQueued();
    // Also when the decode stopped for a resynchronisation: the rows are the caller's once the call returns.
    PixelSink sink(state, rows, window);
    for (const int unit : lost)
        sink.PutLost(unit % grid.columns, unit / grid.columns);
    Check(result);
    Check(pool.FirstTaskError());
}

} // namespace vorn::jpeg
