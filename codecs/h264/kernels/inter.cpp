/*
 * Builds inter predictions from a reference plane: the public functions split, clamp and dispatch,
 * while the plain functions do the arithmetic sample by sample. To interpolate, a block over 16
 * samples is cut into pieces and its position split into whole samples and a fraction. The kernel
 * then reads the plane itself if the filter's reach stays inside the margin, and a clamped copy
 * otherwise. Averaging and weighting work in place on the int16 results, and the POC functions at
 * the end derive weights for bi-prediction.
 */
#include "codecs/h264/kernels/inter.h"
#include "codecs/h264/kernels/kernels.h"

#include <algorithm>
#include <cstdlib>

namespace vorn::h264 {
namespace {

constexpr int kMaxBlock = 16;
constexpr int kUnitScale = 256; // (256 mv + 128) >> 8 is mv
// The 6-tap filter reaches two samples before a position and three after it.
constexpr int kTapsBefore = 2;
constexpr int kTapsAfter = 3;

int Clip1(int value)
{
    return std::clamp(value, 0, 255);
}

int Average(int a, int b)
{
    return (a + b + 1) >> 1;
}

// 1, -5, 20, 20, -5, 1 over the samples at p - 2 step .. p + 3 step.
template <class Sample>
int SixTap(const Sample* p, std::ptrdiff_t step)
{
    // The taps add up to 32: a flat area of 100 gives 3200, and (3200 + 16) >> 5 is 100 again. The
    // sum can be negative or exceed 32 * 255, so callers clip after the shift.
    return p[-2 * step] - 5 * p[-step] + 20 * p[0] + 20 * p[step] - 5 * p[2 * step] + p[3 * step];
}

// Whether the samples from `first` to `last` along one axis lie inside the plane and its margin.
bool Within(int first, int last, int size)
{
    return first >= -kPlaneMargin && last < size + kPlaneMargin;
}

// A position far outside the picture moved nearer: every sample that a block needs is an edge sample from either
// position, and no sum of coordinates can overflow.
int Near(int position, int size)
{
    // 21 samples is the widest support. A 16-wide block moved to -21 reads up to -21 + 15 + 3 =
    // -3, and one moved to size + 21 starts reading at size + 19, so both see edge samples only.
    constexpr int kFar = kMaxBlock + kTapsBefore + kTapsAfter;
    return std::clamp(position, -kFar, size + kFar);
}

// A copy of the window [x0, x0 + columns) x [y0, y0 + rows) with every coordinate clamped into the picture (8-228,
// 8-229, 8-264, 8-265).
struct ClampedWindow {
    static constexpr int kSide = kMaxBlock + kTapsBefore + kTapsAfter;
    std::uint8_t samples[kSide * kSide];

    // columns and rows must not exceed kSide. Rows stay kSide apart even in a smaller window, so
    // kernels get kSide as the pitch.
    ClampedWindow(const ReferencePlane& ref, int x0, int y0, int columns, int rows)
    {
        for (int r = 0; r < rows; ++r) {
            const int y = std::clamp(y0 + r, 0, ref.height - 1);
            for (int c = 0; c < columns; ++c)
                samples[r * kSide + c] = ref.origin[y * ref.pitch + std::clamp(x0 + c, 0, ref.width - 1)];
        }
    }
};

// Larger blocks than the kernels take go through them in pieces of 16 x 16 samples at most.
template <class Piece>
void InPieces(int width, int height, const Piece& piece)
{
    for (int py = 0; py < height; py += kMaxBlock)
        for (int px = 0; px < width; px += kMaxBlock)
            piece(px, py, std::min(kMaxBlock, width - px), std::min(kMaxBlock, height - py));
}

} // namespace

void interpolate_chroma_plain(const std::uint8_t* ref, std::ptrdiff_t pitch, int dx, int dy, int width, int height,
                              std::int16_t* dst, std::ptrdiff_t dstStride)
{
    // The weights add up to 64, so the result is a mean of bytes and needs no clipping: dx 2 and
    // dy 4 give 24, 8, 24 and 8. Right and lower neighbours are read even at weight 0, so one more
    // column and row must be readable.
    const int wA = (8 - dx) * (8 - dy);
    const int wB = dx * (8 - dy);
    const int wC = (8 - dx) * dy;
    const int wD = dx * dy;
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* row = ref + y * pitch;
        for (int x = 0; x < width; ++x)
            dst[y * dstStride + x] = static_cast<std::int16_t>(
                (wA * row[x] + wB * row[x + 1] + wC * row[x + pitch] + wD * row[x + pitch + 1] + 32) >> 6);
    }
}

void interpolate_luma_plain(const std::uint8_t* ref, std::ptrdiff_t pitch, int dx, int dy, int width, int height,
                            std::int16_t* dst, std::ptrdiff_t dstStride)
{
    auto full = [&](int x, int y) { return static_cast<int>(ref[y * pitch + x]); };
    // b and h: the half samples right of and below (x, y); j: the one right of and below it, from unclipped sums.
    auto b = [&](int x, int y) { return Clip1((SixTap(ref + y * pitch + x, 1) + 16) >> 5); };
    auto h = [&](int x, int y) { return Clip1((SixTap(ref + y * pitch + x, pitch) + 16) >> 5); };
    // Filters six rows horizontally, from two above to three below, then filters those sums
    // vertically. Rounding or clipping the sums in between would change the result.
    auto j = [&](int x, int y) {
        int sums[6];
        for (int i = 0; i < 6; ++i)
            sums[i] = SixTap(ref + (y + i - kTapsBefore) * pitch + x, 1);
        return Clip1((SixTap(sums + kTapsBefore, 1) + 512) >> 10);
    };
    auto sample = [&](int x, int y) {
        // Odd quarters average the two nearest whole or half samples. dx / 2 and dy / 2 are 0 for
        // 1 and 1 for 3, which picks the nearer neighbour: dx 3, dy 0 averages b with the full
        // sample at x + 1, and dx 3, dy 1 averages b of row y with h of column x + 1.
        if (dy == 0)
            return dx == 0 ? full(x, y) : dx == 2 ? b(x, y) : Average(b(x, y), full(x + dx / 2, y));
        if (dx == 0)
            return dy == 2 ? h(x, y) : Average(h(x, y), full(x, y + dy / 2));
        if (dx == 2)
            return dy == 2 ? j(x, y) : Average(j(x, y), b(x, y + dy / 2));
        if (dy == 2)
            return Average(j(x, y), h(x + dx / 2, y));
        return Average(b(x, y + dy / 2), h(x + dx / 2, y));
    };
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            dst[y * dstStride + x] = static_cast<std::int16_t>(sample(x, y));
}

void interpolate_luma(const ReferencePlane& ref, int x, int y, int width, int height, std::int16_t* dst,
                      std::ptrdiff_t dstStride)
{
    if (width > kMaxBlock || height > kMaxBlock) {
        // Pieces are at most 16 on a side, so the recursion goes one level deep. Offsets are
        // scaled to quarter samples: a piece at px 16 starts at x + 64.
        InPieces(width, height, [&](int px, int py, int w, int h) {
            interpolate_luma(ref, x + 4 * px, y + 4 * py, w, h, dst + py * dstStride + px, dstStride);
        });
        return;
    }
    // The shift rounds down for negative positions too, which keeps the fraction in 0..3: x = -3
    // gives -1 and x & 3 = 1, as -4 + 1 = -3.
    const int xi = Near(x >> 2, ref.width);
    const int yi = Near(y >> 2, ref.height);
    const auto kernel = chosen_kernels().lumaInterpolation;
    if (Within(xi - kTapsBefore, xi + width - 1 + kTapsAfter, ref.width) &&
        Within(yi - kTapsBefore, yi + height - 1 + kTapsAfter, ref.height)) {
        kernel(ref.origin + yi * ref.pitch + xi, ref.pitch, x & 3, y & 3, width, height, dst, dstStride);
        return;
    }
    const ClampedWindow window(ref, xi - kTapsBefore, yi - kTapsBefore, width + kTapsBefore + kTapsAfter,
                               height + kTapsBefore + kTapsAfter);
    // Skips the two extra rows and columns in front, so that the kernel can reach back to them.
    kernel(window.samples + kTapsBefore * ClampedWindow::kSide + kTapsBefore, ClampedWindow::kSide, x & 3, y & 3, width,
           height, dst, dstStride);
}

void interpolate_chroma(const ReferencePlane& ref, int x, int y, int width, int height, std::int16_t* dst,
                        std::ptrdiff_t dstStride)
{
    if (width > kMaxBlock || height > kMaxBlock) {
        InPieces(width, height, [&](int px, int py, int w, int h) {
            interpolate_chroma(ref, x + 8 * px, y + 8 * py, w, h, dst + py * dstStride + px, dstStride);
        });
        return;
    }
    const int xi = Near(x >> 3, ref.width);
    const int yi = Near(y >> 3, ref.height);
    const auto kernel = chosen_kernels().chromaInterpolation;
    // The bilinear filter needs one sample past the block and none before it, so the window below
    // starts at the block itself.
    if (Within(xi, xi + width, ref.width) && Within(yi, yi + height, ref.height)) {
        kernel(ref.origin + yi * ref.pitch + xi, ref.pitch, x & 7, y & 7, width, height, dst, dstStride);
        return;
    }
    const ClampedWindow window(ref, xi, yi, width + 1, height + 1);
    kernel(window.samples, ClampedWindow::kSide, x & 7, y & 7, width, height, dst, dstStride);
}

void average_predictions_plain(std::int16_t* dst, std::ptrdiff_t dstStride, const std::int16_t* other,
                               std::ptrdiff_t otherStride, int width, int height)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            dst[y * dstStride + x] =
                static_cast<std::int16_t>(Average(dst[y * dstStride + x], other[y * otherStride + x]));
}

void weight_prediction_plain(std::int16_t* pred, std::ptrdiff_t stride, int width, int height,
                             const PredictionWeight& w)
{
    // A shift by -1 would be undefined, so logWD 0 adds no rounding. With logWD 5, weight 40 and
    // offset 3, a sample of 100 becomes (4000 + 16) >> 5 = 125, plus 3 = 128.
    const int round = w.logWD >= 1 ? 1 << (w.logWD - 1) : 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::int16_t& p = pred[y * stride + x];
            p = static_cast<std::int16_t>(Clip1(((p * w.weight + round) >> w.logWD) + w.offset));
        }
}

void weight_bi_prediction_plain(std::int16_t* pred0, std::ptrdiff_t stride0, const std::int16_t* pred1,
                                std::ptrdiff_t stride1, int width, int height, const PredictionWeight& w0,
                                const PredictionWeight& w1)
{
    const int offset = (w0.offset + w1.offset + 1) >> 1;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::int16_t& p = pred0[y * stride0 + x];
            // The extra bit of shift halves the sum of the two weighted samples. With logWD 5 and
            // both weights 32, samples 100 and 50 give (4800 + 32) >> 6 = 75, the same as
            // average_predictions.
            const int sum = p * w0.weight + pred1[y * stride1 + x] * w1.weight + (1 << w0.logWD);
            p = static_cast<std::int16_t>(Clip1((sum >> (w0.logWD + 1)) + offset));
        }
}

void average_predictions(std::int16_t* dst, std::ptrdiff_t dstStride, const std::int16_t* other,
                         std::ptrdiff_t otherStride, int width, int height)
{
    chosen_kernels().averagePredictions(dst, dstStride, other, otherStride, width, height);
}

void weight_prediction(std::int16_t* pred, std::ptrdiff_t stride, int width, int height, const PredictionWeight& w)
{
    chosen_kernels().weightPrediction(pred, stride, width, height, w);
}

void weight_bi_prediction(std::int16_t* pred0, std::ptrdiff_t stride0, const std::int16_t* pred1,
                          std::ptrdiff_t stride1, int width, int height, const PredictionWeight& w0,
                          const PredictionWeight& w1)
{
    chosen_kernels().weightBiPrediction(pred0, stride0, pred1, stride1, width, height, w0, w1);
}

int dist_scale_factor(int tb, int td)
{
    if (td == 0)
        return kUnitScale;
    tb = std::clamp(tb, -128, 127);
    td = std::clamp(td, -128, 127);
    // The rounded fixed-point inverse of td: tb 1 and td 2 give tx 8192 and a result of 128, half
    // the unit scale. Clipping cannot turn a nonzero td into 0, so the division is defined.
    const int tx = (16384 + std::abs(td / 2)) / td;
    return std::clamp((tb * tx + 32) >> 6, -1024, 1023);
}

ImplicitWeights implicit_weights(int currentPoc, int poc0, int poc1, bool anyLongTerm)
{
    if (poc1 == poc0 || anyLongTerm)
        return {};
    // Scales 256 down to 64, the sum of both weights. POCs 2, 0 and 8 give 64 >> 2 = 16 and so
    // {48, 16}: the nearer reference weighs more.
    const int w1 = dist_scale_factor(currentPoc - poc0, poc1 - poc0) >> 2;
    if (w1 < -64 || w1 > 128)
        return {};
    return {64 - w1, w1};
}

} // namespace vorn::h264
