#include "codecs/jpeg2000/jpeg2000.h"

namespace vorn::j2k {

std::uint32_t J2KSafeCapacity(const J2KImageDesc&)
{
    return 0;
}

J2KResult J2KCompressImage(const std::uint8_t*, std::uint8_t*, J2KImageDesc*, const std::uint8_t*,
                           std::int32_t) noexcept
{
    return kUnexpectedFailure;
}

} // namespace vorn::j2k
