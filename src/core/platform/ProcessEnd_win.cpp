/*
 * Flushes every C output stream, then terminates the current process at once with the given
 * status.
 */
#include "core/platform/ProcessEnd.h"

#include <cstdio>

#include <windows.h>

namespace platform {

void endProcess(int status)
{
    std::fflush(nullptr);
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
}

} // namespace platform
