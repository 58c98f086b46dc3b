// Copies parameters for a stream that shows the same picture with fewer components or levels, or turned over.
#pragma once

#include "codecs/jpeg2000/params/store.h"

namespace vorn::j2k {

struct J2KCopyTransform {
    int firstComponent = 0;
    int discardedLevels = 0;
    J2KOrientation orientation;
};

// Copies the source's own values into an object of the same kind. A SIZ source has to be finalised.
void J2KParams_CopyDispatch(J2KParams& target, const J2KParams& source, const J2KCopyTransform& transform);

// Fills each pristine object of the target from its counterpart, where the source has one.
void J2KParams_CopyCluster(J2KParamCluster& target, J2KParamCluster& source, const J2KCopyTransform& transform);

// The same for the main header alone, and without a transform.
void J2KParams_LinkCopy(J2KParamCluster& target, J2KParamCluster& source);

void J2KCrgParams_ClearOffsets(J2KParams& crg);

} // namespace vorn::j2k
