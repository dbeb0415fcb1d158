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

// Installs the content of the staging folder `from` into `to` (one file system). A folder
// `to` lacks is renamed into place; a folder `to` already has is first completed in the
// staging folder with the files only the installed copy has, then swapped with it in one
// step, so the installed folder is at every moment either the old or the new version.
// Files at the top level replace files of the same name.
Result installInto(const QString& from, const QString& to);

// Creates a staging folder "<parent>/.corvalen-<kind>-XXXXXX" for an install into a folder
// of `parent`. Staging folders of the same kind left there by an install that never
// finished (the program was killed) are removed first once they are an hour old.
QString stagingTemplate(const QString& parent, const QString& kind);

// True when `inner` is `outer` or lies below it (after resolving links and "..").
bool isInside(const QString& inner, const QString& outer);

} // namespace foldertree
