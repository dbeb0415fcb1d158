#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

// File-system steps the platforms do differently.
namespace platform {

// Makes at `at` a symbolic link with the same target text as the link `link` (a relative
// target stays relative). False where the platform cannot, or when it failed.
bool copyLink(const QString& link, const QString& at);

// Renames `from` over `to` in one step: `to` is at every moment the old or the new file,
// never missing. False when it failed (on Windows, for example, while another program
// holds `to` open); nothing changed then.
bool replaceFile(const QString& from, const QString& to);

// What tells an open file from every other file on the machine (its device and inode; on
// Windows its volume and file index), kept across a rename; empty when unknown.
QByteArray fileIdentity(const QFile& open);

struct TreeFile
{
    QString path;       // relative to the folder listed, with "/"
    qint64 size = 0;
    qint64 mtimeMs = 0; // last modification, milliseconds since 1970 (UTC)
};

// The regular files under `folder`, in no particular order, each with its size and time,
// read with one system call per entry (listing a library of thousands of files is what a
// class set's check costs when nothing changed). Links, and whatever they lead to, are
// left out. Empty for a folder that is a link or cannot be read.
QList<TreeFile> regularFiles(const QString& folder);

} // namespace platform
