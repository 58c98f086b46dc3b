// A picture in the layout that the JPEG 2000 encoder takes.
#pragma once

#include "codecs/jpeg2000/jpeg2000.h"
#include "tests/support/image.h"

namespace vorn::j2k {

// A ratio that asks for lossless coding.
inline constexpr double kLossless = 0;

struct Frame {
    test::Bytes pixels;
    J2KImageDesc desc;

    // The buffer ends with its last row, and the padding between the rows is not zero.
    explicit Frame(const test::Image& image, double ratio = kLossless, int padding = 0);

    // Throws when the encoder fails.
    test::Bytes Compress() const;
};

} // namespace vorn::j2k
