#pragma once

#include "core/catalogue/Catalogue.h"
#include "core/verify/Checksums.h"
#include "core/catalogue/LibraryOps.h"
#include "core/locallibs/KeptCopies.h"

#include <QHash>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// A class set: what a board must hold for a lesson, one library per line, a plain text a
// teacher can read and edit in Notepad:
//
//   # Corvalen 课堂清单：板卡 arduino_uno
//   舵机驱动 = 2.3  sha256:9f2c…
//   LedMatrix = 1.0
//
// "name = version", then optionally the checksum of the archive it was installed from; a
// line without a checksum means the catalogue's archive of that version. "#" starts a
// comment. Read as UTF-8 (with or without a byte order mark) or, when it is not UTF-8,
// as GBK; written as UTF-8 with a byte order mark and CR LF, as Notepad keeps it.
namespace classset {

struct Entry
{
    QString name;
    QString version;
    QByteArray sha256; // lower-case hex; empty: the catalogue's archive
    int line = 0;
};

struct Set
{
    QList<Entry> entries;
    QStringList errors; // "第 3 行：…", for lines that say nothing usable
    QString board;      // from the first comment line, when it names one
};

Set parse(const QByteArray& bytes);
QByteArray format(const QString& board, const QList<Entry>& entries);

// The libraries installed in a board, as a set: each with its version and, when an
// install recorded it, the checksum of its archive.
QList<Entry> fromBoard(const QString& thirdParty);

// Writes the board's set into a kit folder as "课堂清单-<board>.txt" (left as it is when
// it already says the same). Empty when written or unchanged, else why not; `changed` tells.
QString fileName(const QString& board);
QString writeIntoKit(const QString& kitFolder, const QString& board, const QString& thirdParty,
                     bool* changed);

enum class Kind
{
    Same,         // 一致
    Missing,      // 缺少
    OtherVersion, // 版本不同
    Modified,     // 文件被修改
    Extra         // 多余
};

struct Finding
{
    QString name;
    Kind kind = Kind::Same;
    QString installed; // version on the board
    QString wanted;    // version of the set
    QString detail;    // what was modified; "未记录文件" for a library without a record
    // "一致", "缺少 2.3", "版本不同（本机 2.4，清单 2.3）", "文件被修改（…）", "多余"
    QString text() const;
    // "same", "missing", "other-version", "modified", "extra"
    QString word() const;
};

// Each library of the set in the set's order, then what the board has beyond it.
QList<Finding> check(const Set& set, const QString& thirdParty);
bool matches(const QList<Finding>& findings);
// True when every library of the set is as the set says (libraries beyond it may stay).
bool restored(const QList<Finding>& findings);

// What making a board match a set takes, decided before anything changes.
struct SyncPlan
{
    QStringList steps;   // "安装\tLed\t1.0", "改版本\t舵机\t2.0 → 1.0", "重装\t…", "移到回收站\t…"
    QStringList install; // libraries to install, each at its version in `versions`
    QHash<QString, QString> versions; // lower-case name -> version
    QStringList prune;    // libraries to move to the recycle folder
    // Libraries put back from a kept copy (the source lacks their version): name -> copy
    QHash<QString, keptcopies::Copy> fromKept;
    QStringList problems; // "舵机\t来源没有 0.5 版（有：2.0、1.0）": nothing may be done
};
// `catalogue` and `sums` are the source's (a server or a kit); with `prune`, the libraries
// beyond the set go. A version the source lacks comes from a copy the board kept of it
// (`kept`, when given) whose files are still as their install recorded and whose archive is
// the set's.
SyncPlan planSync(const Set& set, const QList<Finding>& findings,
                  const catalogue::Catalogue& catalogue,
                  const std::optional<checksums::List>& sums, bool prune,
                  const keptcopies::Owner* kept = nullptr);
struct SyncFailure
{
    QString name;
    QString reason;
};
// What a sync does besides installing (the window and corvalen-cli run the installs of
// `plan.install` as jobs of their own first): kept copies put back, libraries beyond the
// set moved to the recycle folder, then the set's versions held. What failed.
QList<SyncFailure> finishSync(const Set& set, const SyncPlan& plan,
                              const keptcopies::Owner& owner);
// Holds every library of the set that the board has at the set's version there.
void holdAtSetVersions(const Set& set, const QString& thirdParty);
// True when a plan needs the source's catalogue (something is installed).
bool needsSource(const QList<Finding>& findings);

} // namespace classset
