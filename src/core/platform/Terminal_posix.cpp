/*
 * POSIX check: the stream's descriptor is tested with isatty.
 */
#include "core/platform/Terminal.h"

#include <unistd.h>

namespace platform {

bool isTerminal(std::FILE* stream)
{
    return ::isatty(::fileno(stream)) != 0;
}

} // namespace platform
