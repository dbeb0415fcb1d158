#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLockFile;

// Whole-folder operations for installing libraries. Both merge: files of the same name
// are replaced, other files already in the target stay.
namespace foldertree {

struct Result
{
    bool ok = false;
    QString error; // names the file or folder that failed
    bool cancelled = false;
    // installInto: the replaced versions of folders it swapped, still inside the staging
    // folder (gone with it unless moved away first).
    QStringList replaced;
};

// Called now and then during long work with the bytes and entries done so far;
// returning false cancels the work.
using Progress = std::function<bool(qint64 bytes, qint64 entries)>;

enum class Links
{
    LeaveOut, // what a user brings in from elsewhere: a link could point anywhere
    Keep      // a copy of a library as it was (kept copies): a link is copied as a link
};

// Copies the regular files and folders below `from` into `to` (created when missing),
// recursively. Pipes, sockets and devices are left out; links are left out or copied as
// links, never followed.
Result copyInto(const QString& from, const QString& to, const Progress& progress = {},
                Links links = Links::LeaveOut);

// Installs the content of the staging folder `from` into `to` (one file system). Every
// top-level target is checked before the first is touched. A folder `to` lacks is renamed
// into place; a folder `to` already has is first completed in the staging folder with the
// files only the installed copy has, then swapped with it, so the installed folder is at
// every moment either the old or the new version. Files at the top level replace files of
// the same name.
// With `merge` false a folder replaces the installed one whole (a rollback): files only the
// installed copy has are not carried over.
Result installInto(const QString& from, const QString& to, const Progress& progress = {},
                   bool merge = true);

// A staging folder for an install into `destination`: ".corvalen-<kind>-XXXXXX" inside
// the real (link-resolved) destination, which must exist, so the final moves are renames
// on one file system even when the destination is a link or a mount. The lists of the
// program leave such folders out (isStagingName). While it exists it is
// locked; on creation, the staging folders left beside it by installs that never finished
// (their program is gone) are cleaned up, putting back any library a killed swap had
// moved aside. The folder is removed when the object goes.
class Staging
{
public:
    Staging(const QString& destination, const QString& kind);
    ~Staging();
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    bool isValid() const { return !m_path.isEmpty(); }
    const QString& path() const { return m_path; }
    const QString& error() const { return m_error; }

private:
    QString m_path;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
};

// Cleans up after installs into `folder` that were killed (see Staging).
void recoverInterrupted(const QString& folder);

// Takes `lock` unless a running program holds it: a lock whose program is gone, or a lock
// file without readable content (its program was killed while writing it), is taken over.
bool takeLock(QLockFile& lock);

// True for the names of staging folders and their locks.
bool isStagingName(const QString& name);

namespace testing {
// Takes the two-rename path even where a one-step exchange exists.
extern bool forceTwoRenames;
// Called between the two renames.
extern std::function<void()> betweenRenames;
// Makes a rename of a library folder fail as Windows makes it fail while another program
// holds a file inside (true: this try fails); the retries then run as they do on Windows.
extern std::function<bool(const QString& from)> renameHeld;
} // namespace testing

// How long a rename that another program's open file blocks is tried again (Windows: a
// scanner, or Varnoa with a library open) before the install gives up with nothing moved.
inline constexpr int kHeldFileRetryMs = 3000;

// Deletes `path` and everything below it without ever following a link: a link (symbolic
// link, junction), wherever it is, even `path` itself, is removed as a link and what it
// points to stays untouched. False when something could not be deleted.
bool removeTree(const QString& path);

// True when a file can be made in `folder` (made and found there, then removed): the
// folder's permissions alone do not tell (an administrator's account, a read-only mount,
// Windows' access lists).
bool canWrite(const QString& folder);
// What to tell a user whose account cannot write `folder`: the folder and what to do.
QString noPermissionText(const QString& folder);

// True for a symbolic link, a junction or a shortcut: never a folder of our own.
bool isLink(const QString& path);

// True when `inner` is `outer` or lies below it (after resolving links and "..").
bool isInside(const QString& inner, const QString& outer);

// The absolute, link-free form of a path whose last parts may not exist yet.
QString resolved(const QString& path);

} // namespace foldertree
