#pragma once

#include "core/catalogue/Limits.h"
#include "core/locallibs/FolderTree.h"

#include <QIODevice>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// Unpacks a library or example archive into a folder, in-process. The whole archive is
// first extracted into a staging folder inside the destination; only when that worked
// is it installed: files of the same name are overwritten, other files stay, and an
// existing library folder is replaced by its merged version in one step. A damaged,
// empty, oversized or unsafe archive leaves the destination as it was.
namespace unzip {

struct Result
{
    bool ok = false;
    QString error; // what went wrong, for the second line of the message
    bool cancelled = false;
    QString notKept; // installed, but a replaced version could not be kept: why
    // Each file unpacked, by its path in the archive ("Lib/block/a.js"), with the SHA-256
    // of its bytes, taken as they were written.
    QHash<QString, QByteArray> written = {};
};

struct Options
{
    // A library archive holds exactly one top-level folder, named exactly like the
    // library; anything else installs nothing. Empty for example archives, which keep
    // their own layout.
    QString libraryName;
    qint64 maxUnpackedBytes = limits::kMaxUnpackedBytes;
    qint64 maxEntries = limits::kMaxEntries;
    qint64 maxRatio = limits::kMaxRatio;
    qint64 ratioFloorBytes = limits::kRatioFloorBytes;
    foldertree::Progress progress; // may cancel
    // Given each replaced folder's old version before it goes with the staging folder,
    // to move it elsewhere (kept copies for a rollback); returns why it could not.
    std::function<QString(const QString& oldCopy)> keepReplaced;
};

// Creates the last level of `extractPath` when it is missing (never more).
Result unzipFile(const QString& zipFile, const QString& extractPath, const Options& options = {});
// The same from an archive file opened (and checked) before: exactly those bytes are
// unpacked, whatever happens meanwhile to the file's name.
Result unzipDevice(QIODevice& archiveFile, const QString& extractPath,
                   const Options& options = {});

// The components of an archive entry name, or nothing when the name is unsafe: empty,
// absolute ("/x", "\x", "C:x"), with an empty, "." or ".." component, with a control
// character, or with a component Windows cannot hold (see isSafePathComponent). "\"
// counts as a separator. A trailing separator is allowed.
std::optional<QStringList> safeEntryPath(const QString& name);

} // namespace unzip
