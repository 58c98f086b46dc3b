// The embedded block coder of ISO/IEC 15444-1 annex D: sample words in; passes, their lengths and their slopes out.
#pragma once

#include "codecs/jpeg2000/block/mq_coder.h"
#include "codecs/jpeg2000/block/pass_modeller.h"

namespace vorn::j2k {

// The bits that a sample word has for its magnitude.
inline constexpr int kMagnitudeBits = 31;

struct J2KBlockCoding {
    int planes;      // of the magnitude, from its top, that hold the quantised sample
    bool reversible; // the last of them makes it exact
    // The squared error in the picture that a magnitude of 2^31 stands for. With 0 the block will not be cut, and
    // only its last pass gets a slope.
    double weight;
    int slopeThreshold = 1; // above 1: passes far below this slope are not wanted
};

// Keeps its buffers from block to block.
struct J2KBlockCoder {
    const J2KBlockKernels& kernels = FastestKernels();
    J2KPassModeller modeller{kernels};
    J2KMqCoder coder{kernels};
    std::vector<double> gains{}; // of each pass
};

// Fills in the job's missing planes, passes and bytes.
void J2KBlockCoder_EncodeBlock(J2KBlockCoder& state, J2KBlockJob& job, J2KSampleWords samples,
                               const J2KBlockCoding& coding);

} // namespace vorn::j2k
