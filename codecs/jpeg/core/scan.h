// The parameters of one scan (T.81, B.2.3).
#pragma once

#include "codecs/jpeg/core/layouts.h"

#include <span>

namespace vorn::jpeg {

struct Scan {
    PerComponent<int> scanComp{}; // indices into the frame's components
    int scanCount = 0;
    int ss = 0; // lossless: the predictor
    int se = 63;
    int ah = 0;
    int al = 0; // lossless: the point transform

    std::span<const int> Components() const { return std::span(scanComp).first(scanCount); }
    bool IsRefinement() const { return ah != 0; }
};

} // namespace vorn::jpeg
