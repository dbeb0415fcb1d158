/*
 * Implements the three class-set verbs: export writes the board's libraries as a class set, check
 * compares a board with a class set file, and sync brings the board into line with one. check and
 * sync share classSet, which reads and parses the file, settles the board and computes findings
 * with classset::check. sync then passes them to syncToSet, which plans with classset::planSync
 * and stops untouched on any plan problem. It installs through install::run, finishes with
 * classset::finishSync and prints a fresh check of the board.
 */
#include "Verb.h"

#include "core/install/InstallOperation.h"
#include "core/catalogue/Limits.h"
#include "core/classset/ClassSet.h"
#include "core/locallibs/KeptCopies.h"
#include "core/settings/AtomicWrite.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace cli {
namespace {

// set export: the board's libraries as a class set, to --to or standard output.
int exportSet(Context& c)
{
    if (!c.chosenBoardUsable())
        return kUsage;
    const QList<classset::Entry> entries = classset::fromBoard(c.thirdParty(c.options.board));
    const QByteArray text = classset::format(c.options.board, entries);
    if (c.options.to.isEmpty()) {
        // Standard output gets the text from its fourth byte on, with carriage returns removed; a
        // --to file gets the bytes exactly as classset::format made them.
        c.out << QString::fromUtf8(text.mid(3)).remove(QLatin1Char('\r'));
        return kOk;
    }
    // A write failure is reported as a permission problem and ends with kSomeFailed.
    if (!writeFileAtomically(c.options.to, text)) {
        c.err << "无法写入 " << QDir::toNativeSeparators(c.options.to)
              << "：请检查该文件夹的写入权限\n";
        return kSomeFailed;
    }
    c.out << "已导出\t" << QDir::toNativeSeparators(c.options.to) << '\t' << entries.size()
          << " 个库\n";
    return kOk;
}

void printFindings(Context& c, const QList<classset::Finding>& findings, const QString& board)
{
    // In JSON mode only the array is printed; the summary line below belongs to the text output
    // alone.
    if (c.options.json) {
        QJsonArray array;
        for (const classset::Finding& f : findings)
            array.append(QJsonObject{{QStringLiteral("name"), f.name},
                                     {QStringLiteral("board"), board},
                                     {QStringLiteral("result"), f.word()},
                                     {QStringLiteral("installed"), orNull(f.installed)},
                                     {QStringLiteral("wanted"), orNull(f.wanted)},
                                     {QStringLiteral("reason"), f.text()}});
        c.out << QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
        return;
    }
    for (const classset::Finding& f : findings)
        c.out << f.name << '\t' << f.text() << '\n';
    // The summary counts every finding whose kind is not Same: for example, two missing libraries
    // and one extra give 3.
    const qsizetype differing = std::count_if(findings.begin(), findings.end(),
        [](const classset::Finding& f) { return f.kind != classset::Kind::Same; });
    c.err << (differing == 0 ? QStringLiteral("板卡【%1】与课堂清单一致。").arg(board)
                             : QStringLiteral("板卡【%1】有 %2 个库与课堂清单不同。").arg(board).arg(differing))
          << '\n';
}

int syncToSet(Context& c, const classset::Set& set, const QList<classset::Finding>& findings,
              const QString& board)
{
    // Without the source a plan can still be made from the copies the board kept.
    const bool sourceRead = !classset::needsSource(findings) || c.fetchCatalogue();
    // owner points planSync at the copies this board kept, and finishSync uses the same owner
    // later.
    const keptcopies::Owner owner{c.paths, c.thirdParty(board), board};
    const classset::SyncPlan plan =
        classset::planSync(set, findings, c.library.catalogue(), c.library.accepted().sums,
                           c.options.prune, &owner);
    if (!plan.problems.isEmpty()) {
        for (const QString& problem : plan.problems)
            c.out << "无法恢复\t" << problem << '\n';
        c.err << "来源不能提供课堂清单中的这些版本，未做任何改动。\n";
        // When the catalogue was read, a version it cannot supply is a failure; when it could not
        // be fetched, the source itself was unusable, so the result is kUsage.
        return sourceRead ? kSomeFailed : kUsage;
    }
    for (const QString& step : plan.steps)
        c.out << (c.options.dryRun ? QStringLiteral("将") : QString()) << step << '\n';
    // A dry run, or a plan with no steps, ends here with kOk before anything is installed or
    // moved.
    if (c.options.dryRun || plan.steps.isEmpty()) {
        c.err << (plan.steps.isEmpty()
                      ? QStringLiteral("板卡【%1】与课堂清单一致，无需改动。").arg(board)
                      : QStringLiteral("（--dry-run：未做任何改动）"))
              << '\n';
        return kOk;
    }
    const QString folder = c.thirdParty(board);
    int failed = 0;
    bool noPermission = false;
    if (!plan.install.isEmpty()) {
        CliQuestions questions(c.options.force, c.err);
        // The job carries the plan's versions along with its library list, and --no-deps turns off
        // its dependency handling.
        install::Job job{c.library.place(), c.host, board, plan.install};
        job.withDependencies = !c.options.noDeps;
        job.versions = plan.versions;
        for (const install::LibraryResult& result :
             install::run(c.network, job, c.library.accepted(), questions)) {
            // A permission failure on any library is remembered, so the exit code can report
            // kNoPermission ahead of ordinary failures.
            noPermission = noPermission || result.step == install::Step::Permission;
            if (!result.ok) {
                ++failed;
                c.out << "失败\t" << result.name << '\t'
                      << QString(result.reason).replace(QLatin1Char('\n'), QLatin1Char(' ')) << '\n';
            }
        }
    }
    // finishSync runs after the installs and sees the board as they left it; each failure it
    // returns counts like a failed install.
    for (const classset::SyncFailure& failure : classset::finishSync(set, plan, owner)) {
        ++failed;
        c.out << "失败\t" << failure.name << '\t' << failure.reason << '\n';
    }
    // The board is checked again, so the printed findings and the exit code describe the result
    // rather than the plan.
    const QList<classset::Finding> after = classset::check(set, folder);
    printFindings(c, after, board);
    if (noPermission)
        return kNoPermission;
    // Success needs both no failed step and classset::restored accepting the fresh findings.
    return failed == 0 && classset::restored(after) ? kOk : kSomeFailed;
}

// set check / set sync: the board against a class set.
int classSet(Context& c, const QString& file, bool sync)
{
    QFile setFile(file);
    if (!setFile.open(QIODevice::ReadOnly)) {
        c.err << "无法读取课堂清单 " << QDir::toNativeSeparators(file) << "：" << setFile.errorString()
              << '\n';
        return kUsage;
    }
    // At most limits::kMaxCatalogueBytes of the set file are read.
    const classset::Set set = classset::parse(setFile.read(limits::kMaxCatalogueBytes));
    // Any parse error is printed with the file's name and stops with kUsage before the board is
    // looked at.
    if (!set.errors.isEmpty()) {
        for (const QString& error : set.errors)
            c.err << "课堂清单 " << QDir::toNativeSeparators(file) << " " << error << '\n';
        return kUsage;
    }
    // A copy is changed so that c.options stays as given; the board chosen here is passed on
    // explicitly.
    Options options = c.options;
    // --board wins over the board named in the set; when both are empty the verb cannot go on.
    if (options.board.isEmpty())
        options.board = set.board;
    if (options.board.isEmpty()) {
        c.err << "请用 --board 指定板卡。\n";
        return kUsage;
    }
    if (!c.hostUsable() || !c.boardUsable(options.board))
        return kUsage;
    const QString folder = c.thirdParty(options.board);
    QList<classset::Finding> findings = classset::check(set, folder);
    if (!sync) {
        printFindings(c, findings, options.board);
        // check exits 0 only when classset::matches accepts the findings, and kSomeFailed
        // otherwise.
        return classset::matches(findings) ? kOk : kSomeFailed;
    }
    return syncToSet(c, set, findings, options.board);
}

} // namespace

QList<Verb> setVerbs()
{
    return {{QStringLiteral("set export"), QStringLiteral("set export --board 板卡 [--to 文件]"),
             QStringLiteral("导出课堂清单：该板卡中的库、版本和压缩包校验值"), Verb::Names::None, {},
             {{QStringLiteral("to"), QStringLiteral("文件"), QStringLiteral("写入的文件（默认写到标准输出）")}},
             [](Context& c, const QStringList&) { return exportSet(c); }},
            {QStringLiteral("set check"), QStringLiteral("set check 清单 [--board 板卡]"),
             QStringLiteral("按课堂清单检查板卡：一致、缺少、版本不同、\n"
                            "文件被修改、多余；一致时退出码为 0，否则为 1"),
             Verb::Names::One, {}, {},
             [](Context& c, const QStringList& names) { return classSet(c, names.first(), false); }},
            {QStringLiteral("set sync"),
             QStringLiteral("set sync 清单 [--board 板卡] [--from 地址] [--prune] [--dry-run]"),
             QStringLiteral("按课堂清单恢复：安装缺少的库、改为清单的版本、\n"
                            "重装被修改的库并锁定；清单的版本来源没有时，\n"
                            "用本机保留的、未被改动的副本"),
             Verb::Names::One, {},
             {{QStringLiteral("from"), QStringLiteral("地址"),
               QStringLiteral("来源：库服务器地址或离线库包文件夹（默认同 --server）")},
              {QStringLiteral("prune"), {}, QStringLiteral("把清单以外的库移到回收站")},
              {QStringLiteral("dry-run"), {}, QStringLiteral("只列出要做的事，不做改动")}},
             [](Context& c, const QStringList& names) { return classSet(c, names.first(), true); }}};
}

} // namespace cli
