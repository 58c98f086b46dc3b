// Reads any bytes as CAVLC residual blocks and as CABAC bins, and holds both readers to the data: no read outside it,
// a bounded amount of work, and a refusal (not a wrong value) for codes that the syntax forbids.
#include "codecs/h264/entropy/cabac.h"
#include "codecs/h264/entropy/cavlc.h"

#include <cstdlib>

using namespace vorn::h264;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr int kMaxCoeffs[] = {16, 15, 4};

void ReadCavlc(const std::uint8_t* data, int size, int nC, int maxCoeff)
{
    Bitstream bits;
    bits.Load(data, size);
    try {
        while (!bits.Overrun()) {
            int levels[16];
            int runs[16];
            const int total = readCoeff4x4_CAVLC(bits, nC, maxCoeff, levels, runs);
            Require(total >= 0 && total <= maxCoeff);
            int position = -1;
            for (int k = 0; k < total; ++k) {
                position += runs[k] + 1;
                Require(levels[k] != 0 && runs[k] >= 0);
            }
            Require(position < maxCoeff);
        }
    } catch (const Refusal&) {
    }
}

void ReadCabac(const std::uint8_t* data, int size, int qp)
{
    MotionInfoContexts motion;
    TextureInfoContexts texture;
    init_cabac_contexts(motion, texture, qp % 2 == 0, qp % 3, qp);
    DecodingEnvironment dep;
    arideco_start(dep, data, 0, size);
    // A slice may not start with an offset of 510 or 511; from any other start the offset stays below the range.
    const bool conforming = dep.value < dep.range;
    for (int bins = 0; !arideco_exhausted(dep) && bins < 64 * size + 64; ++bins) {
        if (bins % 7 == 0) {
            if (decode_terminate(dep))
                break;
        } else {
            const int bin =
                bins % 5 == 0 ? decode_bypass(dep) : decode_bin(dep, texture.map_contexts[bins % 8][bins % 15]);
            Require(bin == 0 || bin == 1);
        }
        Require(dep.range >= 256 && dep.range <= 510 && (!conforming || dep.value < dep.range));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    const int nC = data[0] % 18 - 1;
    ReadCavlc(data + 1, static_cast<int>(size - 1), nC, nC < 0 ? 4 : kMaxCoeffs[data[0] % 2]);
    ReadCabac(data + 1, static_cast<int>(size - 1), data[0] % 52);
    return 0;
}
