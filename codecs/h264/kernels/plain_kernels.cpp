// The plain forms of the kernels, and the choice of the fastest table.
#include "codecs/h264/kernels/kernels.h"

namespace vorn::h264 {

const H264Kernels kPlainH264Kernels = {
    .inverseTransform4x4 = inverse_transform_4x4_plain,
    .lumaInterpolation = interpolate_luma_plain,
    .chromaInterpolation = interpolate_chroma_plain,
    .averagePredictions = average_predictions_plain,
    .weightPrediction = weight_prediction_plain,
    .weightBiPrediction = weight_bi_prediction_plain,
    .lumaEdge = filter_luma_edge_plain,
    .chromaEdge = filter_chroma_edge_plain,
};

std::span<const KernelLevel> kernel_levels()
{
    // The levels are built on the first call and keep what the processor offered then; the
    // returned span refers to static storage and stays valid.
    const ProcessorFeatures offered = OfferedProcessorFeatures();
    static const KernelLevel kLevels[] = {
        {"plain", &kPlainH264Kernels, true, 0},
        {"SSE2", &kSse2H264Kernels, Runs(kSse2Forms, offered), kSse2Forms},
        {"AVX2", &kAvx2H264Kernels, Runs(kAvx2Forms, offered), kAvx2Forms},
    };
    return kLevels;
}

const H264Kernels& kernels_for(ProcessorFeatures offered)
{
    const H264Kernels* fastest = &kPlainH264Kernels;
    // The last level whose needs are met wins, so the table has to run from slowest to fastest.
    // The plain kernels remain when no other level fits.
    for (const KernelLevel& level : kernel_levels())
        if (Runs(level.needs, offered))
            fastest = level.kernels;
    return *fastest;
}

const H264Kernels& chosen_kernels()
{
    // Selected once, on the first call, with initialisation that is thread-safe in C++; later
    // calls return the same table.
    static const H264Kernels& chosen = kernels_for(OfferedProcessorFeatures());
    return chosen;
}

} // namespace vorn::h264
