#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Unpacks a library or example archive into a folder, in-process. The whole archive is
// first extracted into a staging folder beside the destination; only when that worked
// is it installed: files of the same name are overwritten, other files stay, and an
// existing library folder is replaced by its merged version in one step. A damaged or
// unsafe archive leaves the destination as it was.
namespace unzip {

struct Result
{
    bool ok = false;
    QString error; // what went wrong, for the second line of the message
};

// Creates the last level of `extractPath` when it is missing (never more).
Result unzipFile(const QString& zipFile, const QString& extractPath);

// The components of an archive entry name, or nothing when the name is unsafe: empty,
// absolute ("/x", "\x", "C:x"), with an empty, "." or ".." component, or with a
// control character. "\" counts as a separator. A trailing separator is allowed.
std::optional<QStringList> safeEntryPath(const QString& name);

} // namespace unzip
