#include "Cli.h"

#include "catalogue/CatalogueAcceptance.h"
#include "catalogue/CatalogueParser.h"
#include "catalogue/Dependencies.h"
#include "catalogue/InstallOperation.h"
#include "catalogue/LibraryOps.h"
#include "catalogue/Versions.h"
#include "classset/ClassSet.h"
#include "settings/AtomicWrite.h"
#include "host/Holds.h"
#include "catalogue/LibrarySession.h"
#include "catalogue/Limits.h"
#include "catalogue/Mirror.h"
#include "catalogue/ProgressMeter.h"
#include "catalogue/SafeName.h"
#include "catalogue/ServerAddress.h"
#include "catalogue/Unzip.h"
#include "config/Addresses.h"
#include "host/Folders.h"
#include "host/HostPath.h"
#include "locallibs/KeptCopies.h"
#include "locallibs/LibraryRemoval.h"
#include "platform/Terminal.h"
#include "settings/DataPaths.h"
#include "settings/ProfileFile.h"
#include "settings/Settings.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>

#include <optional>

namespace cli {
namespace {

constexpr int kOk = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsage = 2;
constexpr int kNoPermission = 3; // this account cannot write where the libraries go

QString help()
{
    return QStringLiteral(
               "用法：corvalen-cli 命令 [选项]\n"
               "  list [--board 板卡]            "
               "列出网络库及其在该板卡中的状态（已安装/可更新/未安装）\n"
               "  install 库名... --board 板卡   下载、校验并安装这些库（连同它们的依赖库）；\n"
               "                                 库名@版本 安装库服务器保存的该版本并锁定它\n"
               "  update --board 板卡            更新该板卡中所有可更新的库，替换已撤回的版本；\n"
               "                                 跳过已锁定的库\n"
               "  hold 库名 --board 板卡         锁定该库已安装的版本（update 不再更新它）\n"
               "  unhold 库名 --board 板卡       解除锁定\n"
               "  remove 库名... --board 板卡    卸载这些库（移到回收站，或 %1）\n"
               "  rollback 库名 --board 板卡     把库回退到更新前保留的版本并锁定（可再次回退）\n"
               "  mirror --to 文件夹 [库名...] [--board 板卡]\n"
               "                                 制作离线库包：库列表、校验文件和签名原样复制，\n"
               "                                 这些库（不写库名时为全部库，用 --board "
               "时为该板卡\n"
               "                                 已安装的库）及其依赖库和示例的压缩包校验后复制\n"
               "  boards                         列出 Varnoa 安装中的板卡\n"
               "  set export --board 板卡 [--to 文件]\n"
               "                                 导出课堂清单：该板卡中的库、版本和压缩包校验值\n"
               "  set check 清单 [--board 板卡]  按课堂清单检查板卡：一致、缺少、版本不同、\n"
               "                                 文件被修改、多余；一致时退出码为 0，否则为 1\n"
               "  set sync 清单 [--board 板卡] [--from 地址] [--prune] [--dry-run]\n"
               "                                 按课堂清单恢复：安装缺少的库、改为清单的版本、\n"
               "                                 重装被修改的库并锁定；--prune 把多余的库移到回收站；\n"
               "                                 --dry-run 只列出要做的事\n"
               "选项：\n"
               "  --host 路径      Varnoa.exe 的路径（默认用设置文件中的路径）\n"
               "  --server 地址    库服务器地址或文件夹（默认用设置文件或程序中的地址）\n"
               "  --force          安装适用板卡不符的库；卸载其他库依赖的库；mirror --board：\n"
               "                   复制本机版本与库列表不同的库\n"
               "  --no-deps        不安装依赖库（mirror：不复制依赖库）\n"
               "  --to 文件夹      mirror 写入的文件夹；set export 写入的文件\n"
               "  --from 地址      set sync 的来源：库服务器地址或离线库包文件夹（默认同 --server）\n"
               "  --prune          set sync：把清单以外的库移到回收站\n"
               "  --dry-run        set sync：只列出要做的事，不做改动\n"
               "  --json           结果以 JSON 数组写到标准输出（name、board、status、installed、\n"
               "                   catalogue、held、versions、withdrawn、result、reason、\n"
               "                   dependencies）\n"
               "  --help           显示本说明\n"
               "  --version        显示版本\n"
               "结果每个库一行写到标准输出（--json 时为一个 JSON 数组），进度写到标准错误。\n"
               "退出码：0 全部成功，1 有库失败，2 用法错误或 Varnoa、库服务器、板卡不可用，\n"
               "        3 没有写入库文件夹或下载文件夹的权限\n")
        .arg(QDir::toNativeSeparators(QStringLiteral("Halvik/ku/Huishou")));
}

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
    http::Result download(http::Transfer& transfer, const QString& library) override
    {
        m_err << "正在下载 " << library << ".zip …\n";
        m_err.flush();
        // One line rewritten in place on a terminal; a line now and then into a log.
        ProgressMeter meter; // starts counting at the first report, a continued part included
        QElapsedTimer sinceLine;
        sinceLine.start();
        const bool terminal = platform::isTerminal(stderr);
        QObject::connect(&transfer, &http::Transfer::progress, [&](qint64 received, qint64 total) {
            if (terminal) {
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
            m_err << (terminal ? "\r" : "") << http::retryText(retry, of, waitMs, code) << '\n';
            m_err.flush();
        });
        const http::Result result = http::runBlocking(transfer);
        if (terminal)
            m_err << '\n';
        return result;
    }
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
    QStringList dependencies;
    QString held;                       // the version the board holds
    std::optional<versions::Offer> offer; // the versions the server holds
};

QJsonValue orNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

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
        object.insert(QStringLiteral("dependencies"), QJsonArray::fromStringList(row.dependencies));
        array.append(object);
    }
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
}

class Session
{
public:
    Session(const QString& programFolder, const Options& options, QTextStream& out,
            QTextStream& err)
        : m_paths(programFolder), m_settings(m_paths.settingsFile()), m_options(options),
          m_out(out), m_err(err), m_library(m_network, m_paths)
    {
        // set sync --from: the kit or server the board is restored from.
        const QString servers = options.from.isEmpty() ? options.server : options.from;
        if (!servers.isEmpty())
            m_library.useServers(server::baseAddresses(servers, QString()));
        m_host = options.host.isEmpty() ? m_settings.read(keys::kVarnoa) : options.host;
    }

    int boards()
    {
        if (!hostUsable())
            return kUsage;
        for (const QString& board : folders::subFolders(boardsFolder()))
            m_out << board << '\n';
        return kOk;
    }

    int list()
    {
        const QString board =
            m_options.board.isEmpty() ? m_settings.read(keys::kKuliebiao) : m_options.board;
        if (!fetchCatalogue())
            return kUsage;
        const bool withBoard = !board.isEmpty();
        if (withBoard && (!hostUsable() || !boardUsable(board)))
            return kUsage;
        const QString folder = withBoard ? thirdParty(board) : QString();
        QList<Row> rows;
        if (!m_options.json)
            m_out << (withBoard ? QStringLiteral("库名\t网络版本\t状态\t本机版本\n")
                                : QStringLiteral("库名\t网络版本\n"));
        m_library.readBoard(folder);
        for (const libraryops::Entry& entry : m_library.statuses()) {
            if (m_options.json) {
                rows << row(entry, withBoard ? board : QString());
                continue;
            }
            m_out << entry.name << '\t' << entry.remoteVersion;
            if (withBoard)
                m_out << '\t' << libraryops::statusText(entry) << '\t' << entry.localVersion;
            m_out << '\n';
        }
        if (m_options.json)
            m_out << toJson(rows);
        return kOk;
    }

    int install(const QStringList& words)
    {
        if (!chosenBoardUsable() || !fetchCatalogue())
            return kUsage;
        m_library.readBoard(thirdParty(m_options.board));
        QStringList names;
        QHash<QString, QString> chosen; // Name@1.0: by lower-case name
        QHash<QString, QString> change; // of an update: "2.3 → 2.4"
        QList<Row> rows;
        if (m_options.command == QLatin1String("update")) {
            const libraryops::UpdatePlan plan = libraryops::updatePlan(m_library.statuses());
            names = plan.names;
            for (int i = 0; i < plan.names.size(); ++i)
                change.insert(plan.names[i], plan.changes[i].section(QStringLiteral("："), 1));
            if (names.isEmpty())
                m_err << "没有可更新的库。\n";
            // Held libraries are skipped, and said so.
            for (const libraryops::Entry& entry : m_library.statuses()) {
                if (entry.status != libraryops::Status::Held ||
                    libraryops::statusOf(entry.localVersion, entry.remoteVersion) !=
                        libraryops::Status::Updatable)
                    continue;
                if (m_options.json) {
                    Row skipped = row(entry, m_options.board);
                    skipped.result = QStringLiteral("skipped");
                    skipped.reason = libraryops::statusText(entry);
                    rows << skipped;
                } else {
                    m_out << "跳过\t" << entry.name << '\t' << libraryops::statusText(entry)
                          << "（解除锁定后可更新）\n";
                }
            }
        } else {
            for (const QString& word : words) {
                const versions::Choice choice = versions::parseChoice(word);
                names << choice.library;
                if (choice.version.isEmpty())
                    continue;
                chosen.insert(choice.library.toLower(), choice.version);
                // An exact choice of a withdrawn release is the user's; it is warned of.
                const versions::Offer offer = versions::offer(m_library.catalogue(), choice.library);
                if (offer.isWithdrawn(choice.version))
                    m_err << "警告：" << choice.library << " 的 " << choice.version
                          << " 版已被库服务器撤回（" << offer.reasonFor(choice.version)
                          << "），仍按指定安装\n";
            }
        }
        CliQuestions questions(m_options.force, m_err);
        install::Job job{m_library.place(), m_host, m_options.board, names};
        job.withDependencies = !m_options.noDeps;
        job.versions = chosen;
        int failed = 0;
        bool noPermission = false;
        for (const install::LibraryResult& result :
             install::run(m_network, job, m_library.accepted(), questions)) {
            noPermission = noPermission || result.step == install::Step::Permission;
            QString reason = result.step == install::Step::Unpack && !result.cancelled
                                 ? QStringLiteral("解压失败：") + result.reason
                                 : result.reason;
            reason.replace(QLatin1Char('\n'), QLatin1Char(' '));
            if (!result.ok)
                ++failed;
            if (m_options.json) {
                Row done = row(m_options.board, result.name);
                done.result = result.ok          ? QStringLiteral("ok")
                              : result.cancelled ? QStringLiteral("cancelled")
                                                 : QStringLiteral("failed");
                done.reason = result.ok ? result.notKept : reason;
                rows << done;
                continue;
            }
            if (result.ok && change.contains(result.name))
                m_out << "已更新\t" << result.name << '\t' << change.value(result.name) << '\n';
            else if (result.ok && !result.heldAt.isEmpty())
                m_out << "已安装\t" << result.name << '\t' << result.version
                      << "（已锁定；解除锁定后可再次更新）\n";
            else if (result.ok)
                m_out << "已安装\t" << result.name << '\n';
            else
                m_out << "失败\t" << result.name << '\t' << reason << '\n';
            if (!result.notKept.isEmpty())
                m_err << "注意：" << result.notKept << '\n';
            if (!result.holdProblem.isEmpty())
                m_err << "注意：未能锁定 " << result.name << "：" << result.holdProblem << '\n';
            m_out.flush();
        }
        if (m_options.json)
            m_out << toJson(rows);
        return noPermission ? kNoPermission : failed == 0 ? kOk : kSomeFailed;
    }

    int remove(const QStringList& names)
    {
        if (!chosenBoardUsable())
            return kUsage;
        const QString folder = thirdParty(m_options.board);
        int failed = 0;
        QList<Row> rows;
        for (const QString& name : names) {
            libraryremoval::Result removed;
            // What the installed copies need, as their readme.txt says: no catalogue needed.
            const QStringList needing = deps::installedDependents(folder, name);
            if (!needing.isEmpty() && !m_options.force)
                removed.error = QStringLiteral("【%1】依赖【%2】，未卸载（用 --force 仍可卸载）")
                                    .arg(needing.join(QStringLiteral("、")), name);
            else
                removed = libraryremoval::remove(folder, name, m_paths.recycleFolder());
            if (!removed.ok)
                ++failed;
            if (m_options.json) {
                Row done;
                done.name = name;
                done.board = m_options.board;
                done.status = install::isInstalled(folder, name) ? libraryops::Status::Installed
                                                                 : libraryops::Status::NotInstalled;
                done.result = removed.ok ? QStringLiteral("ok") : QStringLiteral("failed");
                done.reason = removed.ok ? removed.movedTo : removed.error;
                rows << done;
            } else if (removed.ok) {
                m_out << "已卸载\t" << name << '\t' << removed.movedTo << '\n';
            } else {
                m_out << "失败\t" << name << '\t' << removed.error << '\n';
            }
        }
        if (m_options.json)
            m_out << toJson(rows);
        return failed == 0 ? kOk : kSomeFailed;
    }

    int rollback(const QString& name)
    {
        if (!chosenBoardUsable())
            return kUsage;
        const keptcopies::Rollback done =
            keptcopies::rollback({m_paths, thirdParty(m_options.board), m_options.board}, name);
        if (m_options.json) {
            Row row;
            row.name = name;
            row.board = m_options.board;
            row.installed = done.ok ? done.version : QString();
            row.result = done.ok ? QStringLiteral("ok") : QStringLiteral("failed");
            row.reason = done.error;
            m_out << toJson({row});
        } else if (done.ok) {
            m_out << "已回退\t" << name << '\t' << done.version << '\n';
            m_err << name << done.doneText() << '\n';
        } else {
            m_out << "失败\t" << name << '\t' << done.error << '\n';
        }
        return done.ok ? kOk : kSomeFailed;
    }

    // Holds the installed version of a library, or lifts its hold.
    int hold(const QString& name, bool on)
    {
        if (!chosenBoardUsable())
            return kUsage;
        const QString folder = thirdParty(m_options.board);
        const std::optional<QString> version = libraryops::installedVersion(folder, name);
        QString problem;
        if (on && !version)
            problem = QStringLiteral("【%1】没有安装在板卡【%2】中").arg(name, m_options.board);
        else if (on && version->isEmpty())
            problem = QStringLiteral("【%1】的 readme.txt 没有写版本（库版本），无法锁定").arg(name);
        else
            holds::set(folder, name, on ? *version : QString(), &problem);
        if (m_options.json) {
            Row done;
            done.name = name;
            done.board = m_options.board;
            done.installed = version.value_or(QString());
            done.held = on && problem.isEmpty() ? *version : QString();
            done.result = problem.isEmpty() ? QStringLiteral("ok") : QStringLiteral("failed");
            done.reason = problem;
            m_out << toJson({done});
        } else if (!problem.isEmpty()) {
            m_out << "失败\t" << name << '\t' << problem << '\n';
        } else if (on) {
            m_out << "已锁定\t" << name << '\t' << *version << '\n';
        } else {
            m_out << "已解除锁定\t" << name << '\n';
        }
        return problem.isEmpty() ? kOk : kSomeFailed;
    }

    // set export: the board's libraries as a class set, to --to or standard output.
    int exportSet()
    {
        if (!chosenBoardUsable())
            return kUsage;
        const QList<classset::Entry> entries = classset::fromBoard(thirdParty(m_options.board));
        const QByteArray text = classset::format(m_options.board, entries);
        if (m_options.to.isEmpty()) {
            m_out << QString::fromUtf8(text.mid(3)).remove(QLatin1Char('\r'));
            return kOk;
        }
        if (!writeFileAtomically(m_options.to, text)) {
            m_err << "无法写入 " << QDir::toNativeSeparators(m_options.to)
                  << "：请检查该文件夹的写入权限\n";
            return kSomeFailed;
        }
        m_out << "已导出\t" << QDir::toNativeSeparators(m_options.to) << '\t' << entries.size()
              << " 个库\n";
        return kOk;
    }

    // set check / set sync: the board against a class set.
    int classSet(const QString& file, bool sync)
    {
        QFile setFile(file);
        if (!setFile.open(QIODevice::ReadOnly)) {
            m_err << "无法读取课堂清单 " << QDir::toNativeSeparators(file) << "：" << setFile.errorString()
                  << '\n';
            return kUsage;
        }
        const classset::Set set = classset::parse(setFile.read(limits::kMaxCatalogueBytes));
        if (!set.errors.isEmpty()) {
            for (const QString& error : set.errors)
                m_err << "课堂清单 " << QDir::toNativeSeparators(file) << " " << error << '\n';
            return kUsage;
        }
        Options options = m_options;
        if (options.board.isEmpty())
            options.board = set.board;
        if (options.board.isEmpty()) {
            m_err << "请用 --board 指定板卡。\n";
            return kUsage;
        }
        if (!hostUsable() || !boardUsable(options.board))
            return kUsage;
        const QString folder = thirdParty(options.board);
        QList<classset::Finding> findings = classset::check(set, folder);
        if (!sync) {
            printFindings(findings, options.board);
            return classset::matches(findings) ? kOk : kSomeFailed;
        }
        return syncToSet(set, findings, options.board);
    }

    void printFindings(const QList<classset::Finding>& findings, const QString& board)
    {
        if (m_options.json) {
            QJsonArray array;
            for (const classset::Finding& f : findings)
                array.append(QJsonObject{{QStringLiteral("name"), f.name},
                                         {QStringLiteral("board"), board},
                                         {QStringLiteral("result"), f.word()},
                                         {QStringLiteral("installed"), orNull(f.installed)},
                                         {QStringLiteral("wanted"), orNull(f.wanted)},
                                         {QStringLiteral("reason"), f.text()}});
            m_out << QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
            return;
        }
        for (const classset::Finding& f : findings)
            m_out << f.name << '\t' << f.text() << '\n';
        const qsizetype differing = std::count_if(findings.begin(), findings.end(),
            [](const classset::Finding& f) { return f.kind != classset::Kind::Same; });
        m_err << (differing == 0 ? QStringLiteral("板卡【%1】与课堂清单一致。").arg(board)
                                 : QStringLiteral("板卡【%1】有 %2 个库与课堂清单不同。").arg(board).arg(differing))
              << '\n';
    }

    int syncToSet(const classset::Set& set, const QList<classset::Finding>& findings,
                  const QString& board)
    {
        // Without the source a plan can still be made from the copies the board kept.
        const bool sourceRead = !classset::needsSource(findings) || fetchCatalogue();
        const keptcopies::Owner owner{m_paths, thirdParty(board), board};
        const classset::SyncPlan plan =
            classset::planSync(set, findings, m_library.catalogue(), m_library.accepted().sums,
                               m_options.prune, &owner);
        if (!plan.problems.isEmpty()) {
            for (const QString& problem : plan.problems)
                m_out << "无法恢复\t" << problem << '\n';
            m_err << "来源不能提供课堂清单中的这些版本，未做任何改动。\n";
            return sourceRead ? kSomeFailed : kUsage;
        }
        for (const QString& step : plan.steps)
            m_out << (m_options.dryRun ? QStringLiteral("将") : QString()) << step << '\n';
        if (m_options.dryRun || plan.steps.isEmpty()) {
            m_err << (plan.steps.isEmpty()
                          ? QStringLiteral("板卡【%1】与课堂清单一致，无需改动。").arg(board)
                          : QStringLiteral("（--dry-run：未做任何改动）"))
                  << '\n';
            return kOk;
        }
        const QString folder = thirdParty(board);
        int failed = 0;
        bool noPermission = false;
        if (!plan.install.isEmpty()) {
            CliQuestions questions(m_options.force, m_err);
            install::Job job{m_library.place(), m_host, board, plan.install};
            job.withDependencies = !m_options.noDeps;
            job.versions = plan.versions;
            for (const install::LibraryResult& result :
                 install::run(m_network, job, m_library.accepted(), questions)) {
                noPermission = noPermission || result.step == install::Step::Permission;
                if (!result.ok) {
                    ++failed;
                    m_out << "失败\t" << result.name << '\t'
                          << QString(result.reason).replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\n';
                }
            }
        }
        for (const QString& failure : classset::finishSync(set, plan, owner)) {
            ++failed;
            m_out << "失败\t" << failure << '\n';
        }
        const QList<classset::Finding> after = classset::check(set, folder);
        printFindings(after, board);
        if (noPermission)
            return kNoPermission;
        return failed == 0 && classset::restored(after) ? kOk : kSomeFailed;
    }

    int mirror(const QStringList& named)
    {
        if (!m_options.board.isEmpty() && (!hostUsable() || !boardUsable(m_options.board)))
            return kUsage;
        if (!fetchCatalogue())
            return kUsage;
        QStringList unknown;
        const QStringList libraries = kit::chooseLibraries(
            m_library.catalogue(), named,
            m_options.board.isEmpty() ? QString() : thirdParty(m_options.board), !m_options.noDeps,
            &unknown);
        QList<kit::FileResult> results;
        for (const QString& name : unknown)
            results << kit::FileResult{name + QStringLiteral(".zip"), kit::Outcome::Failed,
                                       QStringLiteral("库列表中没有这个库")};
        // A kit of a board carries the versions installed there; a version the server no
        // longer holds is named and left out, unless --force (then the current one).
        QStringList files = kit::archiveFiles(m_library.catalogue(), libraries);
        if (!m_options.board.isEmpty()) {
            const kit::BoardArchives board =
                kit::boardArchives(m_library.catalogue(), libraries, thirdParty(m_options.board));
            files = board.files;
            for (const kit::VersionDifference& difference : board.unavailable) {
                if (m_options.force) {
                    files.prepend(versions::archiveName(difference.library));
                    continue;
                }
                results << kit::FileResult{difference.library + QStringLiteral(".zip"),
                                           kit::Outcome::Failed,
                                           kit::describe(difference) +
                                               QStringLiteral("，未复制（用 --force 仍可复制）")};
            }
            if (!board.described.isEmpty())
                m_err << "离线库包中的库：" << board.described.join(QStringLiteral("、")) << '\n';
        }
        kit::Hooks hooks;
        CliQuestions progress(false, m_err);
        hooks.download = [&](http::Transfer& transfer, const QString& file) {
            return progress.download(transfer, file.chopped(4));
        };
        results << kit::make(m_network, m_library.place(), m_library.accepted(), files,
                             m_options.to, hooks);
        // The board's class set goes with its kit: `set sync` restores a PC from both.
        if (!m_options.board.isEmpty() && QFileInfo(m_options.to).isDir()) {
            bool changed = false;
            const QString problem = classset::writeIntoKit(
                m_options.to, m_options.board, thirdParty(m_options.board), &changed);
            results << kit::FileResult{classset::fileName(m_options.board),
                                       !problem.isEmpty() ? kit::Outcome::Failed
                                       : changed          ? kit::Outcome::Copied
                                                          : kit::Outcome::Unchanged,
                                       problem};
        }
        int failed = 0;
        QList<Row> rows;
        for (const kit::FileResult& file : results) {
            const QString word = file.outcome == kit::Outcome::Copied ? QStringLiteral("已复制")
                                 : file.outcome == kit::Outcome::Unchanged ? QStringLiteral("未变")
                                                                           : QStringLiteral("失败");
            if (file.outcome == kit::Outcome::Failed)
                ++failed;
            if (m_options.json) {
                Row row;
                row.name = file.file;
                row.result = file.outcome == kit::Outcome::Copied      ? QStringLiteral("ok")
                             : file.outcome == kit::Outcome::Unchanged ? QStringLiteral("unchanged")
                                                                       : QStringLiteral("failed");
                row.reason = file.reason;
                rows << row;
            } else {
                m_out << word << '\t' << file.file;
                if (!file.reason.isEmpty())
                    m_out << '\t'
                          << QString(file.reason).replace(QLatin1Char('\n'), QLatin1Char(' '));
                m_out << '\n';
            }
        }
        if (m_options.json)
            m_out << toJson(rows);
        m_err << "离线库包：" << QDir::toNativeSeparators(m_options.to) << '\n';
        return failed == 0 ? kOk : kSomeFailed;
    }

private:
    // A library of the catalogue as --json shows it.
    Row row(const libraryops::Entry& entry, const QString& board)
    {
        Row listed;
        listed.name = entry.name;
        listed.board = board;
        if (!board.isEmpty())
            listed.status = entry.status;
        listed.installed = entry.localVersion;
        listed.catalogue = entry.remoteVersion;
        listed.held = entry.heldVersion;
        listed.offer = versions::offer(m_library.catalogue(), entry.name);
        if (entry.status == libraryops::Status::Withdrawn)
            listed.reason = entry.withdrawnReason;
        if (m_graph.isEmpty())
            m_graph = deps::Graph::fromCatalogue(m_library.catalogue());
        listed.dependencies = m_graph.dependencies(entry.name);
        return listed;
    }

    // A library after an install: its state in the board now.
    Row row(const QString& board, const QString& name)
    {
        const auto entries = libraryops::entries(
            m_library.catalogue(), {name}, libraryops::Installed::read(thirdParty(board), {name}));
        return row(entries.value(0, libraryops::Entry{name, {}, {}, {}}), board);
    }

    QString boardsFolder() const { return hostpath::derive(m_host, hostpath::boardsFolder()); }
    QString thirdParty(const QString& board) const
    {
        return hostpath::derive(m_host, hostpath::thirdPartyFolder(board));
    }

    // --board was given and names a board of a usable Varnoa.
    bool chosenBoardUsable()
    {
        if (m_options.board.isEmpty()) {
            m_err << "请用 --board 指定板卡。\n";
            return false;
        }
        return hostUsable() && boardUsable(m_options.board);
    }

    bool hostUsable()
    {
        if (hostpath::isValid(m_host) && QFileInfo(boardsFolder()).isDir())
            return true;
        m_err << "Varnoa 路径无效：" << (m_host.isEmpty() ? QStringLiteral("（未设置）") : m_host)
              << "\n请用 --host 指定 Varnoa.exe 的完整路径。\n";
        return false;
    }

    bool boardUsable(const QString& board)
    {
        const QString folder = QDir(boardsFolder()).filePath(board);
        if (isSafePathComponent(board) && QFileInfo(folder).isDir())
            return true;
        m_err << "找不到板卡：" << board << "（可用 boards 命令列出板卡）\n";
        return false;
    }

    bool fetchCatalogue()
    {
        using Outcome = LibrarySession::Outcome;
        const QString first = m_library.serverBases().first();
        m_err << "正在获取库列表：" << first << "KU.txt\n";
        m_err.flush();
        QObject::connect(&m_library, &LibrarySession::retrying, [this](const QString& text) {
            m_err << text << '\n';
            m_err.flush();
        });
        QObject::connect(&m_library, &LibrarySession::addressFailed,
                         [this](const QUrl& url, const QString& reason) {
                             m_err << "库服务器 " << url.toString() << " 无法使用（" << reason
                                   << "），改用下一个地址\n";
                             m_err.flush();
                         });
        QEventLoop loop;
        QObject::connect(&m_library, &LibrarySession::fetchFinished, &loop, &QEventLoop::quit);
        m_library.fetchCatalogue();
        if (m_library.isFetching())
            loop.exec();
        const LibrarySession::Fetched& done = m_library.lastFetch();
        switch (done.outcome) {
        case Outcome::Accepted:
            // Archives come from the server whose catalogue was taken, then from the others.
            if (m_library.activeServerBase() != first)
                m_err << "使用库服务器：" << m_library.activeServerBase() << '\n';
            if (!done.notStored.isEmpty())
                m_err << "注意：" << done.notStored << '\n'; // the run goes on with it
            return true;
        case Outcome::Cancelled:
            m_err << "已取消更新库列表\n";
            return false;
        case Outcome::NoAnswer:
        case Outcome::HttpError: {
            const QString certificate = http::certificateProblem(done.transfer);
            m_err << "库文件更新失败！请检查网络后重试！" << http::errorLine(done.transfer)
                  << "，地址：" << server::shown(done.url) << '\n';
            if (!certificate.isEmpty())
                m_err << certificate << '\n';
            return false;
        }
        case Outcome::MissingInFolder:
            m_err << done.reason << '\n';
            return false;
        case Outcome::NotCatalogue:
            m_err << "库文件更新失败！" << done.reason << '\n';
            return false;
        case Outcome::Refused:
            m_err << "库列表校验失败：" << done.reason << '\n';
            return false;
        }
        return false;
    }

    DataPaths m_paths;
    Settings m_settings;
    const Options& m_options;
    QTextStream& m_out;
    QTextStream& m_err;
    QNetworkAccessManager m_network;
    LibrarySession m_library; // after m_network and m_paths, which it uses
    QString m_host;
    deps::Graph m_graph; // of the accepted catalogue, made when first needed
};

} // namespace

// The last line of every usage error.
const char* const kSeeHelp = "见 corvalen-cli --help\n";

int run(const QStringList& arguments, const QString& programFolder, QTextStream& out,
        QTextStream& err)
{
    // Every word is read first: a mistake is named even when --help comes after it.
    QCommandLineParser parser;
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption versionOption(QStringLiteral("version"));
    const QCommandLineOption forceOption(QStringLiteral("force"));
    const QCommandLineOption noDepsOption(QStringLiteral("no-deps"));
    const QCommandLineOption jsonOption(QStringLiteral("json"));
    const QCommandLineOption boardOption(QStringLiteral("board"), {}, QStringLiteral("板卡"));
    const QCommandLineOption hostOption(QStringLiteral("host"), {}, QStringLiteral("路径"));
    const QCommandLineOption serverOption(QStringLiteral("server"), {}, QStringLiteral("地址"));
    const QCommandLineOption toOption(QStringLiteral("to"), {}, QStringLiteral("文件夹"));
    const QCommandLineOption fromOption(QStringLiteral("from"), {}, QStringLiteral("地址"));
    const QCommandLineOption pruneOption(QStringLiteral("prune"));
    const QCommandLineOption dryRunOption(QStringLiteral("dry-run"));
    parser.addOptions({helpOption, versionOption, forceOption, noDepsOption, jsonOption,
                       boardOption, hostOption, serverOption, toOption, fromOption, pruneOption,
                       dryRunOption});
    // An option's value may not be the next option: "--board --force" lacks its board.
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments[i];
        const bool takesValue = a == QLatin1String("--board") || a == QLatin1String("--host") ||
                                a == QLatin1String("--server") || a == QLatin1String("--to") ||
                                a == QLatin1String("--from");
        if (takesValue &&
            (i + 1 >= arguments.size() || arguments[i + 1].startsWith(QLatin1String("--")))) {
            err << "选项缺少值：" << a << '\n' << kSeeHelp;
            return kUsage;
        }
    }
    if (!parser.parse(QStringList{QStringLiteral("corvalen-cli")} + arguments)) {
        const QStringList unknown = parser.unknownOptionNames();
        QStringList named;
        for (const QString& name : unknown)
            named << (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
        err << "无法识别的参数："
            << (named.isEmpty() ? parser.errorText() : named.join(QLatin1Char(' '))) << '\n'
            << kSeeHelp;
        return kUsage;
    }
    Options options;
    options.help = parser.isSet(helpOption);
    options.version = parser.isSet(versionOption);
    options.force = parser.isSet(forceOption);
    options.noDeps = parser.isSet(noDepsOption);
    options.json = parser.isSet(jsonOption);
    options.board = parser.value(boardOption);
    options.host = parser.value(hostOption);
    options.server = parser.value(serverOption);
    options.to = parser.value(toOption);
    options.from = parser.value(fromOption);
    options.prune = parser.isSet(pruneOption);
    options.dryRun = parser.isSet(dryRunOption);
    const QStringList words = parser.positionalArguments();
    options.command = words.value(0);
    options.names = words.mid(1);
    if (options.help) {
        out << help();
        return kOk;
    }
    if (options.version) {
        out << "corvalen-cli " << config::kVersionText << '\n';
        return kOk;
    }
    Session session(programFolder, options, out, err);
    if (options.command == QLatin1String("boards") && options.names.isEmpty())
        return session.boards();
    if (options.command == QLatin1String("list") && options.names.isEmpty())
        return session.list();
    if (options.command == QLatin1String("install") && !options.names.isEmpty())
        return session.install(options.names);
    if (options.command == QLatin1String("update") && options.names.isEmpty())
        return session.install({});
    if (options.command == QLatin1String("remove") && !options.names.isEmpty())
        return session.remove(options.names);
    if (options.command == QLatin1String("mirror")) {
        if (!options.to.isEmpty())
            return session.mirror(options.names);
        err << "请用 --to 指定离线库包的文件夹。\n";
        return kUsage;
    }
    if (options.command == QLatin1String("rollback") && options.names.size() == 1)
        return session.rollback(options.names.first());
    if (options.command == QLatin1String("set")) {
        const QString verb = options.names.value(0);
        if (verb == QLatin1String("export") && options.names.size() == 1)
            return session.exportSet();
        if ((verb == QLatin1String("check") || verb == QLatin1String("sync")) &&
            options.names.size() == 2)
            return session.classSet(options.names[1], verb == QLatin1String("sync"));
        err << "set 的用法：set export --board 板卡 [--to 文件]、set check 清单、set sync 清单\n"
            << kSeeHelp;
        return kUsage;
    }
    if ((options.command == QLatin1String("hold") || options.command == QLatin1String("unhold")) &&
        options.names.size() == 1)
        return session.hold(options.names.first(), options.command == QLatin1String("hold"));
    // One line that says what is wrong, and where the rest is.
    static const QHash<QString, QString> needsNames{
        {QStringLiteral("install"), QStringLiteral("install 缺少库名，例如：corvalen-cli install 舵机驱动")},
        {QStringLiteral("remove"), QStringLiteral("remove 缺少库名，例如：corvalen-cli remove 舵机驱动")},
        {QStringLiteral("rollback"), QStringLiteral("rollback 需要一个库名，例如：corvalen-cli rollback 舵机驱动")},
        {QStringLiteral("hold"), QStringLiteral("hold 需要一个库名，例如：corvalen-cli hold 舵机驱动 --board 板卡")},
        {QStringLiteral("unhold"), QStringLiteral("unhold 需要一个库名，例如：corvalen-cli unhold 舵机驱动 --board 板卡")}};
    static const QStringList takesNoNames{QStringLiteral("boards"), QStringLiteral("list"),
                                          QStringLiteral("update")};
    if (needsNames.contains(options.command))
        err << needsNames.value(options.command) << '\n';
    else if (takesNoNames.contains(options.command))
        err << options.command << " 不接受库名：" << options.names.join(QLatin1Char(' ')) << '\n';
    else
        err << (options.command.isEmpty() ? QStringLiteral("缺少命令。")
                                          : QStringLiteral("无法识别的命令：") + options.command)
            << '\n';
    err << kSeeHelp;
    return kUsage;
}

} // namespace cli
