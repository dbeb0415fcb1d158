/*
 * Uninstalls each named library from the chosen board's third-party folder, one name after
 * another, going on after a failure. A library that other installed libraries depend on, as their
 * readme.txt files say, is left in place unless --force is given. Otherwise libraryremoval::remove
 * moves it into the recycle folder. The exit code is kSomeFailed when any name failed.
 */
#include "Verb.h"

#include "core/install/Dependencies.h"
#include "core/install/InstallOperation.h"
#include "core/locallibs/LibraryRemoval.h"

#include <QDir>

namespace cli {
namespace {

int remove(Context& c, const QStringList& names)
{
    // The board is checked once, before any name; an unusable board stops the verb with kUsage and
    // nothing is removed.
    if (!c.chosenBoardUsable())
        return kUsage;
    const QString folder = c.thirdParty(c.options.board);
    int failed = 0;
    QList<Row> rows;
    for (const QString& name : names) {
        libraryremoval::Result removed;
        // What the installed copies need, as their readme.txt says: no catalogue needed.
        const QStringList needing = deps::installedDependents(folder, name);
        // On refusal only the error text is filled in and libraryremoval::remove is never called
        // for this name.
        if (!needing.isEmpty() && !c.options.force)
            removed.error = QStringLiteral("【%1】依赖【%2】，未卸载（用 --force 仍可卸载）")
                                .arg(needing.join(QStringLiteral("、")), name);
        else
            removed = libraryremoval::remove(folder, name, c.paths.recycleFolder());
        if (!removed.ok)
            ++failed;
        if (c.options.json) {
            Row done;
            done.name = name;
            done.board = c.options.board;
            // The status is read back from the folder after the attempt, so it shows what is
            // installed now, not what was asked.
            done.status = install::isInstalled(folder, name) ? libraryops::Status::Installed
                                                             : libraryops::Status::NotInstalled;
            done.result = removed.ok ? QStringLiteral("ok") : QStringLiteral("failed");
            // reason holds the place the library was moved to on success and the error text
            // otherwise.
            done.reason = removed.ok ? removed.movedTo : removed.error;
            rows << done;
        } else if (removed.ok) {
            c.out << "已卸载\t" << name << '\t' << removed.movedTo << '\n';
        } else {
            c.out << "失败\t" << name << '\t' << removed.error << '\n';
        }
    }
    if (c.options.json)
        c.out << toJson(rows);
    return failed == 0 ? kOk : kSomeFailed;
}

} // namespace

Verb removeVerb()
{
    return {QStringLiteral("remove"), QStringLiteral("remove 库名... --board 板卡"),
            QStringLiteral("卸载这些库（移到回收站，或 %1）")
                .arg(QDir::toNativeSeparators(QStringLiteral("Halvik/ku/Huishou"))),
            Verb::Names::Some,
            QStringLiteral("remove 缺少库名，例如：corvalen-cli remove 舵机驱动"),
            {{QStringLiteral("force"), {}, QStringLiteral("卸载其他库依赖的库")}},
            [](Context& c, const QStringList& names) { return remove(c, names); }};
}

} // namespace cli
