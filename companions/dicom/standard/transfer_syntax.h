// The transfer syntaxes (PS3.5 10 and annex A), by their UIDs.
#pragma once

#include <string_view>

namespace vorn::dicom::syntax {

inline constexpr std::string_view kImplicitLittleEndian = "1.2.840.10008.1.2";
inline constexpr std::string_view kExplicitLittleEndian = "1.2.840.10008.1.2.1";
inline constexpr std::string_view kExplicitBigEndian = "1.2.840.10008.1.2.2";

bool IsDeflated(std::string_view uid);

// Whether Pixel Data holds fragments. No syntax at all counts as a native one.
bool IsEncapsulated(std::string_view uid);

bool IsLossy(std::string_view uid);

} // namespace vorn::dicom::syntax
