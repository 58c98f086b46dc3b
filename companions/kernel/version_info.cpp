// The kernel library. The binder asks it for the version of the whole set.
#include "companions/include/vorn_companions.h"

#include <cstring>

static_assert(sizeof(VVersionInfo) == V_VERSION_INFO_SIZE && offsetof(VVersionInfo, majorVersion) == 68);

int32_t VORN_CALL V_VersionInfo(VVersionInfo* info, uint32_t size)
{
    static constexpr VVersionInfo kInfo = {"VORNSUITE", VORN_COMPANIONS_MAJOR, VORN_COMPANIONS_MINOR, {}};
    if (!info || (size != V_VERSION_INFO_SHORT_SIZE && size != V_VERSION_INFO_SIZE))
        return 0;
    std::memcpy(info, &kInfo, size);
    return 1;
}
