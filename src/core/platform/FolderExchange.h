#pragma once

#include <QString>

namespace platform {

enum class Exchange
{
    Done,        // each path now holds the other's content
    Unsupported, // the system or file system has no one-step exchange; nothing changed
    Failed       // nothing changed
};

// Swaps two folders on one file system in one atomic step, so that each path holds the
// other's content and nothing in between is ever seen, not even after a crash.
Exchange exchangeFolders(const QString& a, const QString& b);

// Writes everything written below `folder` to the disk, so that a folder swapped into
// place after this call is complete even after a power cut.
void flushToDisk(const QString& folder);

} // namespace platform
