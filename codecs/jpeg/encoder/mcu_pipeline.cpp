#include "codecs/jpeg/encoder/mcu_pipeline.h"

#include "codecs/jpeg/core/coefficient_store.h"
#include "codecs/jpeg/core/samples.h"
#include "codecs/jpeg/encoder/block_encoder.h"
#include "codecs/jpeg/kernels/dct.h"

namespace vorn::jpeg {
namespace {

// MCUs go through the stages in runs that stay in the first-level cache.
constexpr int kRunBlocks = 120;
constexpr std::size_t kEdgeRowBytes = 4 * kMaxMcuSide;

int McusPerRun(const JpegState& state)
{
    return kRunBlocks / state.blocksPerMcu / 2 * 2; // even, for the transforms that take two blocks at a time
}

// The pixels that are added share the last pair's chroma.
void RepeatLastYuvPixel(const JpegState& state, std::uint8_t* row, int width)
{
    const int luma = state.pixelFormat == kPixelYuy2 ? 0 : 1;
    const int lastPair = (width - 1) / 2;
    for (int x = width; x < state.mcuWidth; ++x) {
        row[2 * x + luma] = row[2 * (width - 1) + luma];
        row[2 * x + 1 - luma] = row[4 * lastPair + 2 * (x % 2) + 1 - luma];
    }
}

// Copies the pixels of a row that the image's right edge cuts short, and repeats the last up to the MCU's width.
void JpegCopyInRow(const JpegState& state, std::uint8_t* edge, const std::uint8_t* source, int width)
{
    const bool yuv = state.pixelFormat == kPixelYuy2 || state.pixelFormat == kPixelUyvy;
    std::memcpy(edge, source, RowBytes(yuv ? RoundUp(width, 2) : width, state.bitsPerPixel));
    if (yuv) {
        RepeatLastYuvPixel(state, edge, width);
        return;
    }
    const int size = state.bytesPerPixel;
    for (int x = width; x < state.mcuWidth; ++x) {
        if (size == kPacked12)
            SetPacked12(edge, x, GetPacked12(edge, width - 1));
        else
            std::memcpy(edge + x * size, edge + (width - 1) * size, size);
    }
}

using EdgeRows = std::uint8_t[kMaxMcuSide][kEdgeRowBytes];

// Fills the edge rows with the MCU that lies `offset` bytes into the rows, `width` pixels of it inside the image. The
// rows below the image are copies of its last row already.
void JpegCopyInRows(const JpegState& state, const std::uint8_t* const* rows, std::size_t offset, int width,
                    EdgeRows& edge)
{
    for (int y = 0; y < state.mcuHeight; ++y)
        JpegCopyInRow(state, edge[y], rows[y] + offset, width);
}

class BandTransformer {
public:
    // Below the image's last row, that row is read again.
    BandTransformer(const JpegState& state, SourceRows rows)
        : m_state(state), m_mcuBytes(RowBytes(state.mcuWidth, state.bitsPerPixel))
    {
        m_rows.fill(rows.back());
        std::ranges::copy(rows, m_rows.begin());
    }

    void Run(int firstMcu, int count, std::int16_t* blocks) const
    {
        const int stride = JpegCoefficientsPerMcu(m_state);
        for (int i = 0; i < count; ++i)
            Convert(firstMcu + i, blocks + i * stride);

        const ForwardDct transform = JpegSelectForwardDct(m_state.simdLevel);
        for (int block = 0; block < m_state.blocksPerMcu; ++block) {
            std::int16_t* first = blocks + block * kBlockSize;
            transform({first, first, stride, count}, m_state.installed.quant.Encoder(m_state.blockComponent[block]),
                      m_state.precision == 12);
        }
    }

private:
    void Convert(int mcu, std::int16_t* blocks) const
    {
        const int widthLeft = m_state.bands.band.Width() - mcu * m_state.mcuWidth;
        if (widthLeft >= m_state.mcuWidth)
            m_state.encoder.work.converter(m_rows.data(), mcu * m_mcuBytes, blocks);
        else if (widthLeft > 0)
            ConvertEdge(mcu * m_mcuBytes, widthLeft, blocks);
        else
            std::fill_n(blocks, JpegCoefficientsPerMcu(m_state), 0);
    }

    void ConvertEdge(std::size_t offset, int width, std::int16_t* blocks) const
    {
        EdgeRows edge = {};
        JpegCopyInRows(m_state, m_rows.data(), offset, width, edge);
        std::array<const std::uint8_t*, kMaxMcuSide> edgeRows{};
        for (int y = 0; y < m_state.mcuHeight; ++y)
            edgeRows[y] = edge[y];
        m_state.encoder.work.converter(edgeRows.data(), 0, blocks);
    }

    const JpegState& m_state;
    std::size_t m_mcuBytes;
    std::array<const std::uint8_t*, kMaxMcuSide> m_rows;
};

} // namespace

void JpegEncodeMcuRow(JpegState& state, SourceRows rows, int codedWidth)
{
    const BandTransformer transformer(state, rows);
    const int mcus = DivideUp(codedWidth, state.mcuWidth);
    alignas(32) std::int16_t blocks[kRunBlocks * kBlockSize];
    for (int first = 0; first < mcus; first += McusPerRun(state)) {
        const int count = std::min(McusPerRun(state), mcus - first);
        transformer.Run(first, count, blocks);
        JpegEncodeMcus(state, blocks, count);
    }
}

void JpegConvertAndTransformBand(JpegState& state, SourceRows rows)
{
    const Rect& band = state.bands.band;
    BandTransformer(state, rows)
        .Run(0, DivideUp(band.Width(), state.mcuWidth), JpegMapCoefficients(state, band.left, band.top));
}

} // namespace vorn::jpeg
