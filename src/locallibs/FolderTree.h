#pragma once

#include <QString>

// Whole-folder operations for installing libraries. Both merge: files of the same name
// are replaced, other files already in the target stay.
namespace foldertree {

struct Result
{
    bool ok = false;
    QString error; // names the file or folder that failed
};

// Copies the content of `from` into `to` (created when missing), recursively.
Result copyInto(const QString& from, const QString& to);

// Moves the content of `from` into `to`: folders the target lacks are renamed into place
// whole, existing folders are merged, files replace files of the same name. Both must lie
// on one file system.
Result moveInto(const QString& from, const QString& to);

// True when `inner` is `outer` or lies below it (after resolving links and "..").
bool isInside(const QString& inner, const QString& outer);

} // namespace foldertree
