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
    static const KernelLevel kLevels[] = {
        {"plain", &kPlainH264Kernels, true},
        {"SSE2", &kSse2H264Kernels, __builtin_cpu_supports("sse2") != 0},
        {"AVX2", &kAvx2H264Kernels, __builtin_cpu_supports("avx2") != 0},
    };
    return kLevels;
}

const H264Kernels& chosen_kernels()
{
    static const H264Kernels& chosen = []() -> const H264Kernels& {
        const H264Kernels* fastest = &kPlainH264Kernels;
        for (const KernelLevel& level : kernel_levels())
            if (level.available)
                fastest = level.kernels;
        return *fastest;
    }();
    return chosen;
}

} // namespace vorn::h264
