#include "core/platform/ProcessEnd.h"

namespace platform {

void endProcess(int)
{
}

} // namespace platform
