#include "companions/dicom/standard/transfer_syntax.h"

#include <algorithm>
#include <charconv>

namespace vorn::dicom::syntax {
namespace {

constexpr std::string_view kDeflated[] = {"1.2.840.10008.1.2.1.99", "1.2.840.10008.1.2.4.95",
                                          "1.2.840.10008.1.2.4.205"};

// The compressed syntaxes are numbered under one root.
constexpr std::string_view kCompressedRoot = "1.2.840.10008.1.2.4.";

struct NumberRange {
    int first;
    int last;
};

constexpr NumberRange kLossy[] = {
    {50, 56},   // JPEG by DCT
    {59, 64},   // the same, hierarchical
    {81, 81},   // JPEG-LS near-lossless
    {91, 91},   // JPEG 2000
    {93, 93},   // JPEG 2000 multi-component
    {100, 108}, // MPEG-2, H.264 and HEVC
    {203, 203}, // high-throughput JPEG 2000
};

} // namespace

bool IsDeflated(std::string_view uid)
{
    return std::ranges::find(kDeflated, uid) != std::end(kDeflated);
}

bool IsEncapsulated(std::string_view uid)
{
    return !uid.empty() && uid != kImplicitLittleEndian && uid != kExplicitLittleEndian && uid != kExplicitBigEndian &&
           !IsDeflated(uid);
}

bool IsLossy(std::string_view uid)
{
    if (!uid.starts_with(kCompressedRoot))
        return false;
    int number = 0;
    std::from_chars(uid.data() + kCompressedRoot.size(), uid.data() + uid.size(), number);
    return std::ranges::any_of(kLossy,
                               [number](NumberRange range) { return number >= range.first && number <= range.last; });
}

} // namespace vorn::dicom::syntax
