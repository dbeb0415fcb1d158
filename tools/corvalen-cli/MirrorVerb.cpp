/*
 * Makes an offline library kit in the --to folder. kit::chooseLibraries picks the libraries from
 * the names, the board's third-party folder when --board is set, and whether dependencies are
 * wanted; with a board, the archive list follows the versions installed there. Every outcome
 * becomes a kit::FileResult: an unknown name, an unavailable version, a copied archive or the
 * board's class set. All of them are printed at the end as tab-separated lines or JSON rows. The
 * verb's run lambda calls mirror only when --to is given.
 */
#include "Verb.h"

#include "core/install/Mirror.h"
#include "core/catalogue/Versions.h"
#include "core/classset/ClassSet.h"

#include <QDir>
#include <QFileInfo>

namespace cli {
namespace {

int mirror(Context& c, const QStringList& named)
{
    // The host and board are checked only when --board is given; a kit of named libraries needs
    // neither.
    if (!c.options.board.isEmpty() && (!c.hostUsable() || !c.boardUsable(c.options.board)))
        return kUsage;
    // The catalogue is needed before any library can be chosen, so failing to fetch it ends the
    // verb as a usage error rather than a failed file.
    if (!c.fetchCatalogue())
        return kUsage;
    QStringList unknown;
    // Names the catalogue lacks are collected in unknown instead of stopping the verb, so the
    // known ones are still mirrored.
    const QStringList libraries = kit::chooseLibraries(
        c.library.catalogue(), named,
        c.options.board.isEmpty() ? QString() : c.thirdParty(c.options.board), !c.options.noDeps,
        &unknown);
    QList<kit::FileResult> results;
    // Each unknown name becomes a failed "<name>.zip" row and so counts toward the kSomeFailed
    // exit code.
    for (const QString& name : unknown)
        results << kit::FileResult{name + QStringLiteral(".zip"), kit::Outcome::Failed,
                                   QStringLiteral("库列表中没有这个库")};
    // A kit of a board carries the versions installed there; a version the server no
    // longer holds is named and left out, unless --force (then the current one).
    QStringList files = kit::archiveFiles(c.library.catalogue(), libraries);
    if (!c.options.board.isEmpty()) {
        const kit::BoardArchives board =
            kit::boardArchives(c.library.catalogue(), libraries, c.thirdParty(c.options.board));
        // With a board, the board's file list replaces the plain list computed just above.
        files = board.files;
        for (const kit::VersionDifference& difference : board.unavailable) {
            if (c.options.force) {
                // The forced archive goes to the front of the list and gets no failed row.
                files.prepend(versions::archiveName(difference.library));
                continue;
            }
            results << kit::FileResult{difference.library + QStringLiteral(".zip"),
                                       kit::Outcome::Failed,
                                       kit::describe(difference) +
                                           QStringLiteral("，未复制（用 --force 仍可复制）")};
        }
        // The summary of the kit's libraries goes to standard error, so standard output holds only
        // the per-file rows.
        if (!board.described.isEmpty())
            c.err << "离线库包中的库：" << board.described.join(QStringLiteral("、")) << '\n';
    }
    kit::Hooks hooks;
    CliQuestions progress(false, c.err);
    hooks.download = [&](http::Transfer& transfer, const QString& file) {
        // Progress shows the file name without its last four characters, the extension of the .zip
        // names.
        return progress.download(transfer, file.chopped(4));
    };
    results << kit::make(c.network, c.library.place(), c.library.accepted(), files,
                         c.options.to, hooks);
    // The board's class set goes with its kit: `set sync` restores a PC from both.
    if (!c.options.board.isEmpty() && QFileInfo(c.options.to).isDir()) {
        bool changed = false;
        const QString problem = classset::writeIntoKit(
            c.options.to, c.options.board, c.thirdParty(c.options.board), &changed);
        // The class set row is Failed when writeIntoKit returns a problem text, Copied when it
        // sets changed, and Unchanged otherwise.
        results << kit::FileResult{classset::fileName(c.options.board),
                                   !problem.isEmpty() ? kit::Outcome::Failed
                                   : changed          ? kit::Outcome::Copied
                                                      : kit::Outcome::Unchanged,
                                   problem};
    }
    int failed = 0;
    QList<Row> rows;
    for (const kit::FileResult& file : results) {
        // word is used only by the text output; JSON rows carry "ok", "unchanged" or "failed"
        // instead.
        const QString word = file.outcome == kit::Outcome::Copied ? QStringLiteral("已复制")
                             : file.outcome == kit::Outcome::Unchanged ? QStringLiteral("未变")
                                                                       : QStringLiteral("失败");
        if (file.outcome == kit::Outcome::Failed)
            ++failed;
        if (c.options.json) {
            Row row;
            row.name = file.file;
            row.result = file.outcome == kit::Outcome::Copied      ? QStringLiteral("ok")
                         : file.outcome == kit::Outcome::Unchanged ? QStringLiteral("unchanged")
                                                                   : QStringLiteral("failed");
            row.reason = file.reason;
            rows << row;
        } else {
            c.out << word << '\t' << file.file;
            // Newlines in a reason become spaces, so each file stays on one tab-separated line.
            if (!file.reason.isEmpty())
                c.out << '\t'
                      << QString(file.reason).replace(QLatin1Char('\n'), QLatin1Char(' '));
            c.out << '\n';
        }
    }
    if (c.options.json)
        c.out << toJson(rows);
    c.err << "离线库包：" << QDir::toNativeSeparators(c.options.to) << '\n';
    // One failed row from any stage makes the exit code kSomeFailed, even when every other file
    // was copied.
    return failed == 0 ? kOk : kSomeFailed;
}

} // namespace

Verb mirrorVerb()
{
    return {QStringLiteral("mirror"), QStringLiteral("mirror --to 文件夹 [库名...] [--board 板卡]"),
            QStringLiteral("制作离线库包：库列表、校验文件和签名原样复制，\n"
                           "这些库（不写库名时为全部库，用 --board 时为该板卡\n"
                           "已安装的库）及其依赖库和示例的压缩包校验后复制"),
            Verb::Names::Any, {},
            {{QStringLiteral("to"), QStringLiteral("文件夹"), QStringLiteral("离线库包的文件夹")},
             {QStringLiteral("force"), {}, QStringLiteral("--board：复制本机版本与库列表不同的库")},
             {QStringLiteral("no-deps"), {}, QStringLiteral("不复制依赖库")}},
            [](Context& c, const QStringList& names) {
                // Without --to nothing is built and the verb ends with kUsage.
                if (!c.options.to.isEmpty())
                    return mirror(c, names);
                c.err << "请用 --to 指定离线库包的文件夹。\n";
                return kUsage;
            }};
}

} // namespace cli
