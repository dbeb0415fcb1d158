#pragma once

#include "core/catalogue/Catalogue.h"

#include "core/verify/CatalogueAcceptance.h"
#include "core/catalogue/CatalogueFetch.h"
#include "core/net/HttpTransfer.h"
#include "core/settings/DataPaths.h"

#include <QHash>
#include <QSet>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The steps of installing libraries from the library server, shared by the window and the
// command line: storing a fetched catalogue, downloading and verifying an archive,
// unpacking it into a board, and what the catalogue says about the libraries of a board.
namespace libraryops {

// Where the steps work.
struct Place
{
    DataPaths paths;
    QString serverBase; // ends in "/": a web address or a file: URL
    QString publicKey;  // empty: no signature required
    http::Options options = downloadOptions();
    // Further base addresses, tried in order for an archive the server above lacks or
    // serves damaged.
    QStringList mirrors;

    // Archives may be as large as limits::kMaxDownloadBytes.
    static http::Options downloadOptions();
};

// Keeps a verified catalogue and its checksums as the cache; false when they could not be
// written (the cache then stays as it was).
bool storeCatalogue(const DataPaths& paths, const CatalogueFetch::Result& fetched);

// What a board has of a library listed in the catalogue.
enum class Status
{
    Installed, // same version
    Updatable, // another version
    NotInstalled,
    Held,     // installed and held at its version: not updated until the hold is lifted
    Withdrawn // the installed version was withdrawn by the server: 全部更新 replaces it
};

struct Entry
{
    QString name;
    QString localVersion;  // from the installed readme.txt
    QString remoteVersion; // from the catalogue
    Status status = Status::NotInstalled;
    QString heldVersion = {};     // the board holds the library at this version
    QString withdrawnReason = {}; // Withdrawn: why the server withdrew the installed version
    bool notInKit = false; // the library server is an offline kit without this library's archive
};

// True for what 全部更新 and `update` change: an updatable library, and a withdrawn
// version (held or not).
bool isToBeUpdated(Status status);

// The version of a library installed in a board's library folder: installed when the
// readme.txt of its folder names it (库名), the version is its 库版本 (may be empty).
// Nothing when it is not installed.
std::optional<QString> installedVersion(const QString& thirdPartyFolder, const QString& library);

// What a board's library folder holds, read once: its sub-folders, and the versions of
// those installed as installedVersion() decides.
struct Installed
{
    QString folder;                   // the folder read; empty: none
    QStringList folders;              // every sub-folder, as the installed list shows them
    QHash<QString, QString> versions; // by folder name, of the installed ones
    QHash<QString, QString> held;     // the board's holds (holds::read)

    static Installed read(const QString& thirdPartyFolder);
    // Only the sub-folders named in `only` (a few libraries of a large board).
    static Installed read(const QString& thirdPartyFolder, const QStringList& only);
};

// Compares two versions written as dotted numbers ("1.10" > "1.9"; missing parts count as
// 0): negative, 0 or positive; nothing when either is not made of dotted numbers.
std::optional<int> compareVersions(const QString& a, const QString& b);

// The status of an installed version against the catalogue's: 可更新 when they differ,
// unless both are dotted numbers and the catalogue's is older.
Status statusOf(const QString& localVersion, const QString& remoteVersion);

// What 全部更新 and `update` do with a board's libraries, the same for both.
struct UpdatePlan
{
    QStringList names;   // to update or replace, in list order
    QStringList changes; // one per name: "舵机驱动：2.3 → 2.4", "X：1.2（已撤回：原因）→ 1.1"
    QStringList held;    // skipped: "舵机驱动 2.3"
    QSet<QString> withdrawn; // names whose installed version was withdrawn
    // "已锁定，未更新：舵机驱动 2.3、…", or empty when nothing is held back.
    QString heldLine() const;
};
UpdatePlan updatePlan(const QList<Entry>& entries);

// The text shown for a status: "已安装", "可更新", "未安装", "已锁定", "已撤回".
QString statusText(Status status);
// The text shown for a library's status: statusText(), "已锁定 1.0", "已撤回：原因".
QString statusText(const Entry& entry);

// The catalogue's libraries, in catalogue order, with their state in `thirdPartyFolder`.
QList<Entry> entries(const QByteArray& catalogue, const QString& thirdPartyFolder);
QList<Entry> entries(const catalogue::Catalogue& catalogue, const QString& thirdPartyFolder);

// The same for libraries known by name against a folder already read, with the catalogue
// versions by lower-case name
// (catalogue::Catalogue::column) and the withdrawals (the 撤回版本 column).
QList<Entry> entries(const QStringList& names, const QHash<QString, QString>& versions,
                     const Installed& installed,
                     const QHash<QString, QString>& withdrawals = QHash<QString, QString>());
// The same against the whole catalogue already read.
QList<Entry> entries(const catalogue::Catalogue& catalogue, const QStringList& names,
                     const Installed& installed);

} // namespace libraryops
