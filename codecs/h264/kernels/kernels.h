// The kernels that have vector forms, and the table through which the library calls them. The plain forms define the
// results; the others give the same bits on any input.
#pragma once

#include "codecs/h264/kernels/inter.h"
#include "codecs/h264/kernels/plane.h"
#include "trace/system/processor_features.h"

#include <span>

namespace vorn::h264 {

// One full set of kernels, called through pointers. The dispatching functions in inter.cpp call
// them without a null check, so a table has to fill the members it is called through. The tables
// must also agree bit for bit: predicted pictures serve as references for later ones, so a small
// difference would grow from picture to picture.
struct H264Kernels {
    // pred comes without a stride, so the caller and all implementations must agree on one row
    // spacing.
    void (*inverseTransform4x4)(const std::int16_t coeffs[16], const std::int16_t* pred, std::uint8_t* dst,
                                std::ptrdiff_t pitch);
    // The 6-tap luma interpolation of a block that lies inside the plane's margin, without any clamping.
    void (*lumaInterpolation)(const std::uint8_t* ref, std::ptrdiff_t pitch, int dx, int dy, int width, int height,
                              std::int16_t* dst, std::ptrdiff_t dstStride);
    // The bilinear chroma interpolation of a block inside the margin, at fraction (dx, dy) in eighths.
    void (*chromaInterpolation)(const std::uint8_t* ref, std::ptrdiff_t pitch, int dx, int dy, int width, int height,
                                std::int16_t* dst, std::ptrdiff_t dstStride);
    // dst holds the first prediction on entry and the average on return.
    void (*averagePredictions)(std::int16_t* dst, std::ptrdiff_t dstStride, const std::int16_t* other,
                               std::ptrdiff_t otherStride, int width, int height);
    void (*weightPrediction)(std::int16_t* pred, std::ptrdiff_t stride, int width, int height,
                             const PredictionWeight& w);
    // The plain form reads logWD from w0 only, so w1 has to be given on the same scale.
    void (*weightBiPrediction)(std::int16_t* pred0, std::ptrdiff_t stride0, const std::int16_t* pred1,
                               std::ptrdiff_t stride1, int width, int height, const PredictionWeight& w0,
                               const PredictionWeight& w1);
    // With two separate steps one function can serve both directions: for a vertical edge, across
    // is 1 and along is the pitch; for a horizontal edge it is the reverse.
    void (*lumaEdge)(std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along, const std::uint8_t strength[16],
                     int indexA, int indexB);
    void (*chromaEdge)(std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along, const std::uint8_t strength[16],
                       int indexA, int indexB);
};

void inverse_transform_4x4_plain(const std::int16_t coeffs[16], const std::int16_t* pred, std::uint8_t* dst,
                                 std::ptrdiff_t pitch);
// interpolate_luma provides two samples before the block and three after it on both axes, whatever
// the fraction, so an implementation may read them all. dx and dy are 0..3.
void interpolate_luma_plain(const std::uint8_t* ref, std::ptrdiff_t pitch, int dx, int dy, int width, int height,
                            std::int16_t* dst, std::ptrdiff_t dstStride);
// Here the callers provide one column right of the block and one row below it, and dx and dy are
// 0..7.
void interpolate_chroma_plain(const std::uint8_t* ref, std::ptrdiff_t pitch, int dx, int dy, int width, int height,
                              std::int16_t* dst, std::ptrdiff_t dstStride);
void average_predictions_plain(std::int16_t* dst, std::ptrdiff_t dstStride, const std::int16_t* other,
                               std::ptrdiff_t otherStride, int width, int height);
// Works in place and clips to 0..255 after adding the offset.
void weight_prediction_plain(std::int16_t* pred, std::ptrdiff_t stride, int width, int height,
                             const PredictionWeight& w);
void weight_bi_prediction_plain(std::int16_t* pred0, std::ptrdiff_t stride0, const std::int16_t* pred1,
                                std::ptrdiff_t stride1, int width, int height, const PredictionWeight& w0,
                                const PredictionWeight& w1);
void filter_luma_edge_plain(std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along,
                            const std::uint8_t strength[16], int indexA, int indexB);
void filter_chroma_edge_plain(std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along,
                              const std::uint8_t strength[16], int indexA, int indexB);

// These share the signatures of the plain forms, so that either can fill a table, and must run
// only on a processor with SSE2. Through inter.cpp the interpolation kernels get blocks of at most
// 16 x 16, while the averaging and weighting ones get the caller's size unchanged.
void inverse_transform_4x4_sse2(const std::int16_t coeffs[16], const std::int16_t* pred, std::uint8_t* dst,
                                std::ptrdiff_t pitch);
void interpolate_luma_sse2(const std::uint8_t* ref, std::ptrdiff_t pitch, int dx, int dy, int width, int height,
                           std::int16_t* dst, std::ptrdiff_t dstStride);
void interpolate_chroma_sse2(const std::uint8_t* ref, std::ptrdiff_t pitch, int dx, int dy, int width, int height,
                             std::int16_t* dst, std::ptrdiff_t dstStride);
void average_predictions_sse2(std::int16_t* dst, std::ptrdiff_t dstStride, const std::int16_t* other,
                              std::ptrdiff_t otherStride, int width, int height);
void weight_prediction_sse2(std::int16_t* pred, std::ptrdiff_t stride, int width, int height,
                            const PredictionWeight& w);
void weight_bi_prediction_sse2(std::int16_t* pred0, std::ptrdiff_t stride0, const std::int16_t* pred1,
                               std::ptrdiff_t stride1, int width, int height, const PredictionWeight& w0,
                               const PredictionWeight& w1);
void filter_luma_edge_sse2(std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along,
                           const std::uint8_t strength[16], int indexA, int indexB);
void filter_chroma_edge_sse2(std::uint8_t* q0, std::ptrdiff_t across, std::ptrdiff_t along,
                             const std::uint8_t strength[16], int indexA, int indexB);

// Using a table by name skips the processor check, so ordinary callers should go through
// chosen_kernels().
extern const H264Kernels kPlainH264Kernels;
extern const H264Kernels kSse2H264Kernels;
extern const H264Kernels kAvx2H264Kernels;

// Every table, what it needs of the processor, and whether this processor runs it.
struct KernelLevel {
    const char* name;
    // A plain pointer that owns nothing; the table has to outlive the entry.
    const H264Kernels* kernels;
    bool available;
    ProcessorFeatures needs;
};
// The span only views the entries, so they must outlive its users. Check an entry's available flag
// before calling its kernels, since the list also holds tables that this processor cannot run.
std::span<const KernelLevel> kernel_levels();

// The fastest table that runs with the probe's answer.
const H264Kernels& kernels_for(ProcessorFeatures offered);

// The fastest table that this processor runs, chosen once.
const H264Kernels& chosen_kernels();

} // namespace vorn::h264
