#pragma once

#include <QString>

namespace platform {

// Swaps two folders on one file system so that each path holds the other's content.
// Where the system can (Linux), this is one atomic step: nothing in between is ever seen,
// not even after a crash. Elsewhere it takes two renames.
bool exchangeFolders(const QString& a, const QString& b);

} // namespace platform
