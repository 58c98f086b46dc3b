// Motion-compensated prediction of one block (H.264, 8.4.2.2 and 8.4.2.3): luma and chroma sample interpolation, the
// average of two predictions, and weighted prediction. Predictions are int16 samples 0..255.
//
// Reference coordinates are clamped to the picture where a block's support leaves the plane's margin, as the standard
// clamps them; inside the margin the edge copies give the same samples.
#pragma once

#include "codecs/h264/kernels/plane.h"

namespace vorn::h264 {

// The width x height block whose top-left sample lies at (x, y) in quarter luma samples, that is 4 * sample position +
// vector (8.4.2.2.1). Sizes are multiples of 2; the fast forms take multiples of 4 up to 16.
void interpolate_luma(const ReferencePlane& ref, int x, int y, int width, int height, std::int16_t* dst,
                      std::ptrdiff_t dstStride);

// The same for chroma at (x, y) in eighth chroma samples (8.4.2.2.2); the caller adds any field offset to y.
void interpolate_chroma(const ReferencePlane& ref, int x, int y, int width, int height, std::int16_t* dst,
                        std::ptrdiff_t dstStride);

// Default bi-prediction: dst = (dst + other + 1) >> 1.
void average_predictions(std::int16_t* dst, std::ptrdiff_t dstStride, const std::int16_t* other,
                         std::ptrdiff_t otherStride, int width, int height);

// The weights of one reference for one colour component (8.4.2.3): logWD, w and o. The offset is in 8-bit units.
struct PredictionWeight {
    int logWD = 0;
    int weight = 1;
    int offset = 0;
};

// Weighted prediction from one list, in place.
void weight_prediction(std::int16_t* pred, std::ptrdiff_t stride, int width, int height, const PredictionWeight& w);

// Weighted bi-prediction into `pred0`: both weights share logWD (that of w0).
void weight_bi_prediction(std::int16_t* pred0, std::ptrdiff_t stride0, const std::int16_t* pred1,
                          std::ptrdiff_t stride1, int width, int height, const PredictionWeight& w0,
                          const PredictionWeight& w1);

// The implicit weights w0, w1 of a reference pair (8.4.2.3.1), from the POCs of the current picture (or field) and of
// the two references. Returns {32, 32} where the standard falls back to them. logWD is 5 and the offsets are 0.
struct ImplicitWeights {
    int w0 = 32;
    int w1 = 32;
};
ImplicitWeights implicit_weights(int currentPoc, int poc0, int poc1, bool anyLongTerm);

// DistScaleFactor of temporal direct and implicit weights (8.4.1.2.3), from tb and td before their clipping. With td
// 0 it is 256, which scales a vector to itself.
int dist_scale_factor(int tb, int td);

} // namespace vorn::h264
