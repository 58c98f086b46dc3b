#pragma once

#include "dshow/server.h"

namespace vorn {

// The COM classes that the DLL serves.
extern const ClassTable g_Templates;

} // namespace vorn
