#pragma once

#include "core/verify/CatalogueAcceptance.h"
#include "core/net/HttpTransfer.h"
#include "core/catalogue/LibraryOps.h"
#include "core/locallibs/FolderTree.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QNetworkAccessManager;

// Installing libraries from the library server into a board, one operation for the window
// (安装库, 全部更新) and the command line (install, update): the catalogue's own checks,
// the board-fit rule, the download with progress, the check against the checksums the run
// accepted, the staged unpack and swap. It asks its questions and reports through
// Questions; the window answers with message boxes, the command line with its options.
namespace install {

// How far one library got.
enum class Step
{
    Checked,    // refused before anything was downloaded: unknown, unsafe name, no board,
                // a dependency missing from the catalogue
    Permission, // refused before anything was downloaded: the board's library folder or the
                // program's download folder cannot be written by this account
    Dependency, // a library it needs was not installed
    BoardFit,   // the library is not for this board and the answer was no
    Download,
    Verify,  // the archive does not match the accepted checksums
    Confirm, // the user declined before anything was downloaded
    Unpack,
    Done
};

struct LibraryResult
{
    QString name;
    bool ok = false;
    bool cancelled = false; // the user's own cancel or "no"; never a failure
    Step step = Step::Checked;
    QString reason;        // what went wrong, for the user
    http::Result transfer; // the download, when it ended there
    QString address;       // the base address the download came from
    // Installed, but the version it replaced could not be kept for a way back: why.
    QString notKept;
    QString version; // the version installed (库版本 of what was unpacked)
    // Installed at a chosen version other than the current one and held there (see
    // holds); empty otherwise, or with `holdProblem` when the hold could not be written.
    QString heldAt;
    QString holdProblem;
    // Installed, but its files could not be recorded (see installrecord): why.
    QString notRecorded;

    // Why it was not installed as a stable word for scripts, beside `reason` for people:
    // "cancelled", "declined", "board-mismatch", "not-installable", "no-permission",
    // "dependency-failed", "download-failed", "checksum-mismatch", "unpack-failed";
    // empty when it was installed.
    QString reasonCode() const;
};

class Questions
{
public:
    virtual ~Questions() = default;
    // The library's 适用板卡 does not name the board, and it is not installed there yet.
    virtual bool installDespiteBoard(const QString& library, const QString& boards,
                                     const QString& board) = 0;
    // Before anything is downloaded; `dependencies` are the libraries installed with it.
    virtual bool confirmInstall(const QString& library, const QString& board,
                                const QStringList& dependencies) = 0;
    // Runs the download of one archive to its end, showing its progress.
    virtual http::Result download(http::Transfer& transfer, const QString& library) = 0;
    // Progress of unpacking one archive (returning false cancels).
    virtual foldertree::Progress unpacking(const QString& library) = 0;
    // Before library `index` (from 0) of `total`; false stops the run there.
    virtual bool starting(int index, int total, const QString& library)
    {
        Q_UNUSED(index);
        Q_UNUSED(total);
        Q_UNUSED(library);
        return true;
    }
};

struct Job
{
    libraryops::Place place; // data folder, server, key, download options
    QString hostPath;        // Varnoa.exe
    QString board;
    QStringList names;
    // Also install the libraries each one needs (依赖库) that the board lacks.
    bool withDependencies = true;
    // Chosen versions by lower-case name; a library not named gets the current version.
    // A chosen version is installed from its own archive ("<name>@<version>.zip"), with
    // the libraries that version needs, and the library is then held at it unless it is
    // the current one. Only a chosen version can be a withdrawn one.
    QHash<QString, QString> versions = {};
};

// One archive ("<name>.zip") downloaded into the archive folder and checked against the
// accepted checksums before it replaces the one kept there: from the place's server, then
// from the further addresses only when it is missing or damaged there. `run` runs each
// transfer to its end (with progress). `address` is the base address used last.
struct Downloaded
{
    http::Result transfer;
    QString address;
    bool triedSeveral = false; // more than one address was configured
};
Downloaded downloadChecked(QNetworkAccessManager& network, const libraryops::Place& place,
                           const acceptance::Accepted& accepted, const QString& fileName,
                           const std::function<http::Result(http::Transfer&)>& run);

// The board's library folder ("…/<board>/libraries/ThirdParty") for a host path.
QString thirdPartyFolder(const QString& hostPath, const QString& board);

// True when the board's library folder holds `library` with a readme.txt naming it.
bool isInstalled(const QString& thirdParty, const QString& library);

// Installs the libraries of the job in order, each after the libraries it needs that the
// board lacks: every question first (board fit, one confirmation), then everything is
// downloaded and checked, then unpacked, dependencies first; a dependency listed nowhere
// stops its library before any download. A
// library that fails keeps its installed copy and the others go on; a library whose
// dependency failed is not installed. One result per library started, dependencies
// included; a library already installed earlier in the run is not started again.
// The run works on its own copy of the job and of the accepted catalogue and checksums,
// taken when it starts.
QList<LibraryResult> run(QNetworkAccessManager& network, const Job& job,
                         const acceptance::Accepted& accepted, Questions& questions);

} // namespace install
