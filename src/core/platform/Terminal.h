#pragma once

#include <cstdio>

namespace platform {

// True when the stream goes to a terminal (not a file or a pipe).
bool isTerminal(std::FILE* stream);

} // namespace platform
