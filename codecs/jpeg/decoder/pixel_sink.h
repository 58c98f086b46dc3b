// The inverse transform and colour conversion of whole MCUs into the caller's rows. An MCU that the image's right or
// bottom edge cuts is converted aside and only its visible part is copied.
#pragma once

#include "codecs/jpeg/core/row_table.h"
#include "codecs/jpeg/core/state.h"
#include "codecs/jpeg/kernels/kernels.h"

namespace vorn::jpeg {

class PixelSink {
public:
    // The rows hold the pixels of `window`: rows[0] is its top line, and each row starts at its left edge. Nothing
    // outside the window and the image is written.
    PixelSink(const JpegState& state, DestinationRows rows, const Rect& window);

    // `coefficients` are the MCU's blocks in MCU order.
    void Put(const std::int16_t* coefficients, int mcuX, int mcuY);

    // Paints an MCU whose data was lost with the checker pattern of JpegFillChecker, from its top left corner,
    // so that the damage shows.
    void PutLost(int mcuX, int mcuY);

private:
    static constexpr std::size_t kEdgeRowBytes = kMaxMcuSide * 4;

    Rect McuRect(int mcuX, int mcuY) const;
    std::uint8_t* Row(int line) const { return m_rows[line - m_window.top]; }

    const JpegState& m_state;
    DestinationRows m_rows;
    Rect m_window; // cut to the image
    InverseDct m_idct;
    BlocksToRows m_convert;
    alignas(32) std::int16_t m_samples[kMaxBlocksPerMcu * kBlockSize];
    std::uint8_t m_edge[kMaxMcuSide][kEdgeRowBytes];
};

// Paints pixels [left, right) of `row`, whose first byte holds pixel `rowLeft`, as lost: squares of 4 pixels by 4
// rows, 0xFF and 0x00 by turns along a row and from one run of 4 rows to the next. A square that begins at column
// `x0` of the run's first row is 0xFF; `dy` is the row's place in the run. Pixels of 1, 2 or 3 whole bytes and
// packed 12-bit pixels are painted (squares of 4, 8, 12 and 6 bytes); the other pixel sizes are left as they are.
void JpegFillChecker(const JpegState& state, std::uint8_t* row, int rowLeft, int left, int right, int x0, int dy);

// The runs of a row of the pattern: `runCount` runs of `runBytes` from `first`, the first `firstValue` and each next
// its complement.
void JpegFillCheckerRows(std::uint8_t* first, int runCount, std::size_t runBytes, std::uint8_t firstValue);

// Copies `count` pixels of a row to another row; also pixels of 12 bits, which share bytes.
void JpegCopyPixels(std::uint8_t* to, int toX, const std::uint8_t* from, int fromX, int count, int bitsPerPixel);

} // namespace vorn::jpeg
