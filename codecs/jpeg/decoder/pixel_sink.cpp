/*
 * Turns one MCU of coefficients at a time into pixels in the caller's rows: the inverse transform
 * fills a sample buffer, and the colour converter makes pixels from it. Decoded and lost MCUs are
 * cut to the same window, so either kind may be painted at any position and in any order. The
 * sample and edge buffers belong to the sink and are overwritten by the next decoded MCU, so one
 * sink cannot serve two threads at once.
 */
#include "codecs/jpeg/decoder/pixel_sink.h"

#include "codecs/jpeg/core/samples.h"
#include "codecs/jpeg/kernels/converters.h"
#include "codecs/jpeg/kernels/dct.h"

namespace vorn::jpeg {
namespace {

constexpr int kCheckerSide = 4;
constexpr int kAllOnes12 = 0xFFF;

} // namespace

// The state is kept by reference and must outlive the sink. The transform and converter are chosen
// once, here, so a later change of precision or SIMD level would not reach them.
PixelSink::PixelSink(const JpegState& state, DestinationRows rows, const Rect& window)
    : m_state(state),
      m_rows(rows),
      m_window(Intersection(window, state.Image())),
      m_idct(JpegSelectInverseDct(state.simdLevel, state.precision)),
      m_convert(JpegSelectDecodeConverter(state))
{}

Rect PixelSink::McuRect(int mcuX, int mcuY) const
{
    const int left = mcuX * m_state.mcuWidth;
    const int top = mcuY * m_state.mcuHeight;
    return {left, top, left + m_state.mcuWidth, top + m_state.mcuHeight};
}

void PixelSink::Put(const std::int16_t* coefficients, int mcuX, int mcuY)
{
    const JpegState& state = m_state;
    const Rect mcu = McuRect(mcuX, mcuY);
    const Rect visible = Intersection(mcu, m_window);
    if (visible.Empty())
        return; // its data was decoded to keep in step, and nothing more is needed of it
    for (int c = 0; c < state.componentCount; ++c) {
        // The same offset serves coefficients and samples, so both buffers keep the MCU's block
        // order: with firstBlock at 4 and blocks of 64, a component starts at 256 in each.
        const std::ptrdiff_t first = state.firstBlock[c] * kBlockSize;
        m_idct({coefficients + first, m_samples + first, kBlockSize, state.hSamp[c] * state.vSamp[c]},
               state.installed.quant.Decoder(c));
    }

    const int bits = state.bitsPerPixel;
    if (visible == mcu) {
        m_convert(state, m_samples, m_rows.data() + (mcu.top - m_window.top), RowBytes(mcu.left - m_window.left, bits));
        return;
    }
    // The converter writes whole MCUs only, and the window may cut one on its left or top side
    // too, so the pixels go through m_edge to keep the caller's memory outside the window
    // untouched.
    std::uint8_t* edge[kMaxMcuSide];
    for (int y = 0; y < kMaxMcuSide; ++y)
        edge[y] = m_edge[y];
    m_convert(state, m_samples, edge, 0);
    for (int y = visible.top; y < visible.bottom; ++y) {
        // With the MCU at column 16 and the window at 20, column 4 of the edge row goes to column
        // 0 of the caller's.
        JpegCopyPixels(Row(y), visible.left - m_window.left, edge[y - mcu.top], visible.left - mcu.left,
                       visible.Width(), bits);
    }
}

void PixelSink::PutLost(int mcuX, int mcuY)
{
    const Rect mcu = McuRect(mcuX, mcuY);
    const Rect visible = Intersection(mcu, m_window);
    for (int y = visible.top; y < visible.bottom; ++y)
        JpegFillChecker(m_state, Row(y), m_window.left, visible.left, visible.right, mcu.left, y - mcu.top);
}

void JpegFillChecker(const JpegState& state, std::uint8_t* row, int rowLeft, int left, int right, int x0, int dy)
{
    const int bytes = state.bytesPerPixel;
    const bool packed = bytes == kPacked12;
    if (!packed && (bytes < 1 || bytes > 3))
        return;
    // Rows 0 to 3 have phase 0 and rows 4 to 7 phase 1. Pixel 5 of row 6 gives 1 + 1, which is
    // even, so it is 0xFF. Columns must not lie left of `x0`, as the division rounds towards zero.
    const int rowPhase = dy / kCheckerSide % 2;
    const auto isFirst = [&](int x) { return ((x - x0) / kCheckerSide + rowPhase) % 2 == 0; };
    if (packed) {
        for (int x = left; x < right; ++x)
            SetPacked12(row, x - rowLeft, isFirst(x) ? kAllOnes12 : 0);
        return;
    }
    // The part of a square before the first whole one, the whole ones, and the part after them.
    const auto fill = [&](int from, int runs, int pixels) {
        if (runs > 0 && pixels > 0)
            JpegFillCheckerRows(row + std::size_t(from - rowLeft) * bytes, runs, std::size_t(pixels) * bytes,
                                isFirst(from) ? 0xFF : 0x00);
    };
    // For `left` 6, `right` 19 and `x0` 0, the head is pixels 6 and 7, two whole squares cover 8
    // to 15, and the tail is 16 to 18. The minimum keeps a span that ends inside its first square
    // from being overrun.
    const int head = std::min(right, x0 + DivideUp(left - x0, kCheckerSide) * kCheckerSide);
    fill(left, 1, head - left);
    const int squares = std::max(right - head, 0) / kCheckerSide;
    fill(head, squares, kCheckerSide);
    const int tail = head + squares * kCheckerSide;
    fill(tail, 1, right - tail);
}

void JpegFillCheckerRows(std::uint8_t* first, int runCount, std::size_t runBytes, std::uint8_t firstValue)
{
    for (int run = 0; run < runCount; ++run, first += runBytes, firstValue ^= 0xFF)
        std::memset(first, firstValue, runBytes);
}

void JpegCopyPixels(std::uint8_t* to, int toX, const std::uint8_t* from, int fromX, int count, int bitsPerPixel)
{
    if (bitsPerPixel != 12) {
        std::memcpy(to + RowBytes(toX, bitsPerPixel), from + RowBytes(fromX, bitsPerPixel),
                    RowBytes(count, bitsPerPixel));
        return;
    }
    // A pixel of a packed pair may have its neighbour outside the part copied.
    for (int x = 0; x < count; ++x)
        SetPacked12(to, toX + x, GetPacked12(from, fromX + x));
}

} // namespace vorn::jpeg
