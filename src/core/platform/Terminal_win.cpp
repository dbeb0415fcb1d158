/*
 * Windows check: the CRT descriptor behind the stream goes to _isatty.
 */
#include "core/platform/Terminal.h"

#include <io.h>

namespace platform {

bool isTerminal(std::FILE* stream)
{
    return ::_isatty(::_fileno(stream)) != 0;
}

} // namespace platform
