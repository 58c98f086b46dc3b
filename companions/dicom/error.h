// Inside the library a failure is thrown; the export layer turns it into the call's result.
#pragma once

#include "companions/include/vorn_companions.h"

#include <exception>

namespace vorn::dicom {

struct Error : std::exception {
    explicit Error(VDicomResult code) : code(code) {}

    VDicomResult code;
};

inline void Require(bool condition, VDicomResult otherwise = V_DICOM_ERROR_PARAMETER)
{
    if (!condition)
        throw Error(otherwise);
}

} // namespace vorn::dicom
