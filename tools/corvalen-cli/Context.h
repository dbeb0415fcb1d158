#pragma once

#include "core/install/Dependencies.h"
#include "core/install/InstallOperation.h"
#include "core/catalogue/LibraryOps.h"
#include "core/catalogue/LibrarySession.h"
#include "core/catalogue/Versions.h"
#include "core/settings/DataPaths.h"
#include "core/settings/Settings.h"

#include <QJsonValue>
#include <QNetworkAccessManager>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>

// What every verb of corvalen-cli works with: the options given, the program's data folder
// and settings, the library session (servers, catalogue, the board's libraries), the
// Varnoa installation, and the streams for results and progress.
namespace cli {

inline constexpr int kOk = 0;
inline constexpr int kSomeFailed = 1;
inline constexpr int kUsage = 2;
inline constexpr int kNoPermission = 3; // this account cannot write where the libraries go

struct Options
{
    QString command;
    QStringList names;
    QString board;
    QString host;
    QString server;
    QString to;
    QString from;
    bool force = false;
    bool prune = false;
    bool dryRun = false;
    bool noDeps = false;
    bool json = false;
    bool help = false;
    bool version = false;
};

// The command line's answers to the install operation: --force decides the board fit,
// the confirmation is taken as yes, progress goes to standard error.
class CliQuestions : public install::Questions
{
public:
    CliQuestions(bool force, QTextStream& err) : m_force(force), m_err(err) {}

    bool installDespiteBoard(const QString&, const QString&, const QString&) override
    {
        return m_force;
    }
    bool confirmInstall(const QString&, const QString&, const QStringList&) override { return true; }
    http::Result download(http::Transfer& transfer, const QString& library) override;
    foldertree::Progress unpacking(const QString& library) override
    {
        m_err << "正在解压 " << library << ".zip …\n";
        m_err.flush();
        return {};
    }

private:
    bool m_force;
    QTextStream& m_err;
};


// One library in --json output.
struct Row
{
    QString name;
    QString board;
    std::optional<libraryops::Status> status;
    QString installed;
    QString catalogue;
    QString result; // "ok", "failed", "cancelled", "skipped"; empty for list
    QString reason;
    QString code; // a failure as a stable word (install::LibraryResult::reasonCode)
    QStringList dependencies;
    QString held;                       // the version the board holds
    std::optional<versions::Offer> offer; // the versions the server holds
};

QJsonValue orNull(const QString& text);
QString toJson(const QList<Row>& rows);

class Context
{
public:
    Context(const QString& programFolder, const Options& options, QTextStream& out,
            QTextStream& err);

    // A library of the catalogue as --json shows it.
    Row row(const libraryops::Entry& entry, const QString& board);
    // A library after an install: its state in the board now.
    Row row(const QString& board, const QString& name);

    QString boardsFolder() const;
    QString thirdParty(const QString& board) const;
    // --board was given and names a board of a usable Varnoa.
    bool chosenBoardUsable();
    bool hostUsable();
    bool boardUsable(const QString& board);
    // Fetches and accepts the catalogue, saying on `err` what it does and what failed.
    bool fetchCatalogue();

    DataPaths paths;
    Settings settings;
    const Options& options;
    QTextStream& out;
    QTextStream& err;
    QNetworkAccessManager network;
    LibrarySession library; // after network and paths, which it uses
    QString host;

private:
    deps::Graph m_graph; // of the accepted catalogue, made when first needed
};

} // namespace cli
