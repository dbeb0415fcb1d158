/*
 * Defines install and update, which share one routine. Both need a usable board and an accepted
 * catalogue, then read the board's libraries. update takes its names from the update plan and
 * reports as skipped each held library that would otherwise update. install reads each word as a
 * library with an optional @version and passes the chosen versions on. Each result of install::run
 * becomes a text line on out, with notes on err, or a JSON row printed at the end. kNoPermission
 * wins over kSomeFailed, which wins over kOk.
 */
#include "Verb.h"

#include "core/install/InstallOperation.h"
#include "core/catalogue/Versions.h"

namespace cli {
namespace {

int install(Context& c, const QStringList& words)
{
    // A failed catalogue fetch also returns kUsage, as a board problem does.
    if (!c.chosenBoardUsable() || !c.fetchCatalogue())
        return kUsage;
    c.library.readBoard(c.thirdParty(c.options.board));
    QStringList names;
    QHash<QString, QString> chosen; // Name@1.0: by lower-case name
    QHash<QString, QString> change; // of an update: "2.3 → 2.4"
    QList<Row> rows;
    if (c.options.command == QLatin1String("update")) {
        const libraryops::UpdatePlan plan = libraryops::updatePlan(c.library.statuses());
        names = plan.names;
        for (int i = 0; i < plan.names.size(); ++i)
            change.insert(plan.names[i], plan.changes[i].section(QStringLiteral("："), 1));
        if (names.isEmpty())
            c.err << "没有可更新的库。\n";
        // Held libraries are skipped, and said so.
        for (const libraryops::Entry& entry : c.library.statuses()) {
            // Only held entries whose installed and catalogue versions would otherwise count as
            // Updatable are reported.
            if (entry.status != libraryops::Status::Held ||
                libraryops::statusOf(entry.localVersion, entry.remoteVersion) !=
                    libraryops::Status::Updatable)
                continue;
            if (c.options.json) {
                Row skipped = c.row(entry, c.options.board);
                skipped.result = QStringLiteral("skipped");
                skipped.reason = libraryops::statusText(entry);
                rows << skipped;
            } else {
                c.out << "跳过\t" << entry.name << '\t' << libraryops::statusText(entry)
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
            const versions::Offer offer = versions::offer(c.library.catalogue(), choice.library);
            // The withdrawn version is still installed; the warning goes to err.
            if (offer.isWithdrawn(choice.version))
                c.err << "警告：" << choice.library << " 的 " << choice.version
                      << " 版已被库服务器撤回（" << offer.reasonFor(choice.version)
                      << "），仍按指定安装\n";
        }
    }
    CliQuestions questions(c.options.force, c.err);
    install::Job job{c.library.place(), c.host, c.options.board, names};
    job.withDependencies = !c.options.noDeps;
    job.versions = chosen;
    int failed = 0;
    bool noPermission = false;
    for (const install::LibraryResult& result :
         install::run(c.network, job, c.library.accepted(), questions)) {
        // One result that failed at the Permission step turns the exit code into kNoPermission,
        // whatever the other results were.
        noPermission = noPermission || result.step == install::Step::Permission;
        // Unpack failures that were not cancelled get a prefix that names the unpack step.
        QString reason = result.step == install::Step::Unpack && !result.cancelled
                             ? QStringLiteral("解压失败：") + result.reason
                             : result.reason;
        // Newlines are flattened so each result stays one tab-separated line.
        reason.replace(QLatin1Char('\n'), QLatin1Char(' '));
        if (!result.ok)
            ++failed;
        if (c.options.json) {
            // The row is read again from the board, so it shows the state after this install.
            Row done = c.row(c.options.board, result.name);
            done.result = result.ok          ? QStringLiteral("ok")
                          : result.cancelled ? QStringLiteral("cancelled")
                                             : QStringLiteral("failed");
            done.reason = result.ok ? result.notKept : reason;
            done.code = result.reasonCode();
            rows << done;
            continue;
        }
        // An update's change is shown first; a result held at a version says so; otherwise a plain
        // installed or failed line.
        if (result.ok && change.contains(result.name))
            c.out << "已更新\t" << result.name << '\t' << change.value(result.name) << '\n';
        else if (result.ok && !result.heldAt.isEmpty())
            c.out << "已安装\t" << result.name << '\t' << result.version
                  << "（已锁定；解除锁定后可再次更新）\n";
        else if (result.ok)
            c.out << "已安装\t" << result.name << '\n';
        else
            c.out << "失败\t" << result.name << '\t' << reason << '\n';
        if (!result.notKept.isEmpty())
            c.err << "注意：" << result.notKept << '\n';
        if (!result.holdProblem.isEmpty())
            c.err << "注意：未能锁定 " << result.name << "：" << result.holdProblem << '\n';
        // Flushed after each result so a script sees each line as it is written.
        c.out.flush();
    }
    if (c.options.json)
        c.out << toJson(rows);
    return noPermission ? kNoPermission : failed == 0 ? kOk : kSomeFailed;
}

} // namespace

QList<Verb> installVerbs()
{
    const VerbOption force{QStringLiteral("force"), {}, QStringLiteral("安装适用板卡不符的库")};
    const VerbOption noDeps{QStringLiteral("no-deps"), {}, QStringLiteral("不安装依赖库")};
    return {{QStringLiteral("install"), QStringLiteral("install 库名... --board 板卡"),
             QStringLiteral("下载、校验并安装这些库（连同它们的依赖库）；\n"
                            "库名@版本 安装库服务器保存的该版本并锁定它"),
             Verb::Names::Some,
             QStringLiteral("install 缺少库名，例如：corvalen-cli install 舵机驱动"),
             {force, noDeps},
             [](Context& c, const QStringList& names) { return install(c, names); }},
            {QStringLiteral("update"), QStringLiteral("update --board 板卡"),
             QStringLiteral("更新该板卡中所有可更新的库，替换已撤回的版本；\n跳过已锁定的库"),
             Verb::Names::None, {}, {force, noDeps},
             [](Context& c, const QStringList&) { return install(c, {}); }}};
}

} // namespace cli
