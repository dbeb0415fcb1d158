#pragma once

#include <QString>

// A name that comes from the network (a library or example name, an archive entry's
// component) and becomes one component of a path on disk must be exactly one component
// that every platform can hold, since the same catalogue reaches Windows: not empty, not
// "." or "..", without "/", "\", control characters or any of <>:"|?*, not ending in a
// dot or a space, and not a Windows device name (CON, PRN, AUX, NUL, COM1-COM9, LPT1-LPT9,
// also with an extension such as "aux.txt").
bool isSafePathComponent(const QString& name);

// Why the name is refused, in a few words, or empty when it is safe.
QString unsafeComponentReason(const QString& name);

// A library name also names its folder in the board's library folder: a safe path
// component that does not start with ".corvalen-", the prefix of the program's own
// staging folders.
bool isSafeLibraryName(const QString& name);

// Why the library name is refused, or empty when it may be used.
QString unsafeLibraryNameReason(const QString& name);
