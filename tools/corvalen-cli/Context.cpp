/*
 * Implements what the verbs share. CliQuestions::download reports a transfer's progress on err
 * until runBlocking returns its result, and toJson turns Rows into the --json array. Context picks
 * the servers and the host at construction and checks the host and board folders, writing the
 * reason to err on failure. fetchCatalogue runs the session's fetch in a local event loop and
 * turns each outcome into a message. The row methods build Rows from catalogue entries, using a
 * dependency graph kept per Context.
 */
#include "Context.h"

#include "core/verify/CatalogueAcceptance.h"
#include "core/net/ProgressMeter.h"
#include "core/archive/SafeName.h"
#include "core/net/ServerAddress.h"
#include "core/host/HostPath.h"
#include "core/platform/Terminal.h"
#include "core/settings/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace cli {

http::Result CliQuestions::download(http::Transfer& transfer, const QString& library)
{
    m_err << "正在下载 " << library << ".zip …\n";
    m_err.flush();
    // One line rewritten in place on a terminal; a line now and then into a log.
    ProgressMeter meter; // starts counting at the first report, a continued part included
    QElapsedTimer sinceLine;
    sinceLine.start();
    // On a terminal the progress line is redrawn on every report; otherwise a line is written at
    // most every 2000 ms, the first only after 2 s have passed.
    const bool terminal = platform::isTerminal(stderr);
    QObject::connect(&transfer, &http::Transfer::progress, [&](qint64 received, qint64 total) {
        if (terminal) {
            // \r returns to the start of the line, and ESC[K clears what a longer earlier line
            // left behind.
            m_err << '\r' << meter.line(received, total) << "\x1b[K";
            m_err.flush();
        } else if (sinceLine.elapsed() >= 2000) {
            m_err << meter.line(received, total) << '\n';
            m_err.flush();
            sinceLine.restart();
        }
    });
    QObject::connect(&transfer, &http::Transfer::retrying,
                     [&](int retry, int of, int waitMs, int code) {
        // On a terminal the \r writes the retry text over the progress line, and its newline keeps
        // the text there.
        m_err << (terminal ? "\r" : "") << http::retryText(retry, of, waitMs, code) << '\n';
        m_err.flush();
    });
    const http::Result result = http::runBlocking(transfer);
    // Ends the line that was redrawn in place, so later messages start on a fresh line.
    if (terminal)
        m_err << '\n';
    return result;
}

QJsonValue orNull(const QString& text)
{
    // An empty text becomes JSON null, so a library with no installed version shows "installed":
    // null.
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

namespace {

QString statusWord(libraryops::Status status)
{
    switch (status) {
    case libraryops::Status::Installed:
        return QStringLiteral("installed");
    case libraryops::Status::Updatable:
        return QStringLiteral("updatable");
    case libraryops::Status::Held:
        return QStringLiteral("held");
    case libraryops::Status::Withdrawn:
        return QStringLiteral("withdrawn");
    case libraryops::Status::NotInstalled:
        break;
    }
    return QStringLiteral("not-installed");
}

} // namespace

// Every object has every key except versions and withdrawn, which appear only when the row has an
// offer; status is null when unset, while reason is always a string and dependencies always an
// array.
QString toJson(const QList<Row>& rows)
{
    QJsonArray array;
    for (const Row& row : rows) {
        QJsonObject object;
        object.insert(QStringLiteral("name"), row.name);
        object.insert(QStringLiteral("board"), orNull(row.board));
        object.insert(QStringLiteral("status"),
                      row.status ? QJsonValue(statusWord(*row.status)) : QJsonValue());
        object.insert(QStringLiteral("installed"), orNull(row.installed));
        object.insert(QStringLiteral("catalogue"), orNull(row.catalogue));
        object.insert(QStringLiteral("held"), orNull(row.held));
        if (row.offer) {
            object.insert(QStringLiteral("versions"), QJsonArray::fromStringList(row.offer->all()));
            QJsonArray withdrawn;
            for (const versions::Withdrawal& w : row.offer->withdrawn)
                withdrawn.append(QJsonObject{{QStringLiteral("version"), w.version},
                                             {QStringLiteral("reason"), w.reason}});
            object.insert(QStringLiteral("withdrawn"), withdrawn);
        }
        object.insert(QStringLiteral("result"), orNull(row.result));
        object.insert(QStringLiteral("reason"), row.reason);
        object.insert(QStringLiteral("code"), orNull(row.code));
        object.insert(QStringLiteral("dependencies"), QJsonArray::fromStringList(row.dependencies));
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}


// Members are built in their declaration order: settings reads the file that paths names, and
// library uses network and paths.
Context::Context(const QString& programFolder, const Options& options, QTextStream& out,
        QTextStream& err)
    : paths(programFolder), settings(paths.settingsFile()), options(options),
      out(out), err(err), library(network, paths)
{
    // set sync --from: the kit or server the board is restored from.
    const QString servers = options.from.isEmpty() ? options.server : options.from;
    if (!servers.isEmpty())
        library.useServers(server::baseAddresses(servers, QString()));
    // --host wins; otherwise the Varnoa path from the settings file is used, which may be empty.
    host = options.host.isEmpty() ? settings.read(keys::kVarnoa) : options.host;
}

// A library of the catalogue as --json shows it.
Row Context::row(const libraryops::Entry& entry, const QString& board)
{
    Row listed;
    listed.name = entry.name;
    listed.board = board;
    // Without a board, status stays unset, so list without a board shows status null.
    if (!board.isEmpty())
        listed.status = entry.status;
    listed.installed = entry.localVersion;
    listed.catalogue = entry.remoteVersion;
    listed.held = entry.heldVersion;
    listed.offer = versions::offer(library.catalogue(), entry.name);
    if (entry.status == libraryops::Status::Withdrawn)
        listed.reason = entry.withdrawnReason;
    // The graph is built from the catalogue when first needed and reused by later rows of this
    // Context.
    if (m_graph.isEmpty())
        m_graph = deps::Graph::fromCatalogue(library.catalogue());
    listed.dependencies = m_graph.dependencies(entry.name);
    return listed;
}

// A library after an install: its state in the board now.
Row Context::row(const QString& board, const QString& name)
{
    // The installed version is read from the board again for this one name, so the row shows the
    // state after the install; a name missing from the catalogue falls back to an entry that holds
    // only its name.
    const auto entries = libraryops::entries(
        library.catalogue(), {name}, libraryops::Installed::read(thirdParty(board), {name}));
    return row(entries.value(0, libraryops::Entry{name, {}, {}, {}}), board);
}

QString Context::boardsFolder() const { return hostpath::derive(host, hostpath::boardsFolder()); }
QString Context::thirdParty(const QString& board) const
{
    return hostpath::derive(host, hostpath::thirdPartyFolder(board));
}

// --board was given and names a board of a usable Varnoa.
bool Context::chosenBoardUsable()
{
    if (options.board.isEmpty()) {
        err << "请用 --board 指定板卡。\n";
        return false;
    }
    return hostUsable() && boardUsable(options.board);
}

bool Context::hostUsable()
{
    // The host counts as usable only if hostpath accepts it and its derived boards folder exists.
    if (hostpath::isValid(host) && QFileInfo(boardsFolder()).isDir())
        return true;
    err << "Varnoa 路径无效：" << (host.isEmpty() ? QStringLiteral("（未设置）") : host)
          << "\n请用 --host 指定 Varnoa.exe 的完整路径。\n";
    return false;
}

bool Context::boardUsable(const QString& board)
{
    const QString folder = QDir(boardsFolder()).filePath(board);
    // The name must pass isSafePathComponent and also name an existing folder under the boards
    // folder.
    if (isSafePathComponent(board) && QFileInfo(folder).isDir())
        return true;
    err << "找不到板卡：" << board << "（可用 boards 命令列出板卡）\n";
    return false;
}

bool Context::fetchCatalogue()
{
    using Outcome = LibrarySession::Outcome;
    // The first server address is announced here and compared after the fetch to tell whether
    // another server answered.
    const QString first = library.serverBases().first();
    err << "正在获取库列表：" << first << "KU.txt\n";
    err.flush();
    QObject::connect(&library, &LibrarySession::retrying, [this](const QString& text) {
        err << text << '\n';
        err.flush();
    });
    QObject::connect(&library, &LibrarySession::addressFailed,
                     [this](const QUrl& url, const QString& reason) {
                         err << "库服务器 " << url.toString() << " 无法使用（" << reason
                               << "），改用下一个地址\n";
                         err.flush();
                     });
    QEventLoop loop;
    QObject::connect(&library, &LibrarySession::fetchFinished, &loop, &QEventLoop::quit);
    library.fetchCatalogue();
    // A fetch can finish inside fetchCatalogue() after it has already emitted fetchFinished;
    // exec() is entered only while the fetch still runs, or it would wait for a quit that never
    // comes.
    if (library.isFetching())
        loop.exec();
    const LibrarySession::Fetched& done = library.lastFetch();
    // Only Accepted returns true; each failing outcome writes its own line to err.
    switch (done.outcome) {
    case Outcome::Accepted:
        // Archives come from the server whose catalogue was taken, then from the others.
        if (library.activeServerBase() != first)
            err << "使用库服务器：" << library.activeServerBase() << '\n';
        if (!done.notStored.isEmpty())
            err << "注意：" << done.notStored << '\n'; // the run goes on with it
        return true;
    case Outcome::Cancelled:
        err << "已取消更新库列表\n";
        return false;
    case Outcome::NoAnswer:
    case Outcome::HttpError: {
        const QString certificate = http::certificateProblem(done.transfer);
        err << "库文件更新失败！请检查网络后重试！" << http::errorLine(done.transfer)
              << "，地址：" << server::shown(done.url) << '\n';
        if (!certificate.isEmpty())
            err << certificate << '\n';
        return false;
    }
    case Outcome::MissingInFolder:
        err << done.reason << '\n';
        return false;
    case Outcome::NotCatalogue:
        err << "库文件更新失败！" << done.reason << '\n';
        return false;
    case Outcome::Refused:
        err << "库列表校验失败：" << done.reason << '\n';
        return false;
    }
    return false;
}


} // namespace cli
