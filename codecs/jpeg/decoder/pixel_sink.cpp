#include "codecs/jpeg/decoder/pixel_sink.h"

#include "codecs/jpeg/kernels/converters.h"
#include "codecs/jpeg/kernels/dct.h"

namespace vorn::jpeg {
namespace {

constexpr int kCheckerSide = 4;

} // namespace

PixelSink::PixelSink(const JpegState& state, DestinationRows rows, int firstLine)
    : m_state(state),
      m_rows(rows),
      m_firstLine(firstLine),
      m_idct(JpegSelectInverseDct(state.simdLevel, state.precision)),
      m_convert(JpegSelectDecodeConverter(state))
{}

void PixelSink::Put(const std::int16_t* coefficients, int mcuX, int mcuY)
{
    const JpegState& state = m_state;
    for (int c = 0; c < state.componentCount; ++c) {
        const std::ptrdiff_t first = state.firstBlock[c] * kBlockSize;
        m_idct({coefficients + first, m_samples + first, kBlockSize, state.hSamp[c] * state.vSamp[c]},
               state.installed.quant.Decoder(c));
    }

    const int left = mcuX * state.mcuWidth;
    const int top = mcuY * state.mcuHeight;
    const int width = std::min(state.mcuWidth, state.width - left);
    const int height = std::min(state.mcuHeight, state.height - top);
    const std::size_t offset = RowBytes(left, state.bitsPerPixel);
    std::uint8_t* const* rows = m_rows.data() + (top - m_firstLine);
    if (width == state.mcuWidth && height == state.mcuHeight) {
        m_convert(state, m_samples, rows, offset);
        return;
    }
    std::uint8_t* edge[kMaxMcuSide];
    for (int y = 0; y < kMaxMcuSide; ++y)
        edge[y] = m_edge[y];
    m_convert(state, m_samples, edge, 0);
    for (int y = 0; y < height; ++y)
        std::memcpy(rows[y] + offset, edge[y], RowBytes(width, state.bitsPerPixel));
}

void PixelSink::PutLost(int mcuX, int mcuY)
{
    const JpegState& state = m_state;
    const int left = mcuX * state.mcuWidth;
    const int top = mcuY * state.mcuHeight;
    const int width = std::min(state.mcuWidth, state.width - left);
    const int height = std::min(state.mcuHeight, state.height - top);
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = m_rows[top - m_firstLine + y];
        for (int x = 0; x < width; ++x) {
            const std::uint8_t value = (x / kCheckerSide + y / kCheckerSide) % 2 ? 0x00 : 0xFF;
            const std::size_t first = RowBytes(left + x, state.bitsPerPixel);
            const std::size_t end = RowBytes(left + x + 1, state.bitsPerPixel);
            std::fill(row + first, row + end, value);
        }
    }
}

} // namespace vorn::jpeg
