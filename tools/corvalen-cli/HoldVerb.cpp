/*
 * Defines hold and unhold, which set or clear a library's hold in the chosen board's third-party
 * folder through holds::set. The outcome is one tab-separated line, or a one-row JSON array with
 * --json; any problem returns kSomeFailed.
 */
#include "Verb.h"

#include "core/host/Holds.h"

namespace cli {
namespace {

// Holds the installed version of a library, or lifts its hold.
int hold(Context& c, const QString& name, bool on)
{
    if (!c.chosenBoardUsable())
        return kUsage;
    const QString folder = c.thirdParty(c.options.board);
    const std::optional<QString> version = libraryops::installedVersion(folder, name);
    QString problem;
    // Hold stops before holds::set when the library is not installed or its installed version is
    // empty; unhold skips both checks and passes an empty version.
    if (on && !version)
        problem = QStringLiteral("【%1】没有安装在板卡【%2】中").arg(name, c.options.board);
    else if (on && version->isEmpty())
        problem = QStringLiteral("【%1】的 readme.txt 没有写版本（库版本），无法锁定").arg(name);
    else
        holds::set(folder, name, on ? *version : QString(), &problem);
    if (c.options.json) {
        Row done;
        done.name = name;
        done.board = c.options.board;
        done.installed = version.value_or(QString());
        // A held version is reported only for a hold that succeeded.
        done.held = on && problem.isEmpty() ? *version : QString();
        done.result = problem.isEmpty() ? QStringLiteral("ok") : QStringLiteral("failed");
        done.reason = problem;
        c.out << toJson({done});
    } else if (!problem.isEmpty()) {
        c.out << "失败\t" << name << '\t' << problem << '\n';
    } else if (on) {
        c.out << "已锁定\t" << name << '\t' << *version << '\n';
    } else {
        c.out << "已解除锁定\t" << name << '\n';
    }
    return problem.isEmpty() ? kOk : kSomeFailed;
}

} // namespace

QList<Verb> holdVerbs()
{
    return {{QStringLiteral("hold"), QStringLiteral("hold 库名 --board 板卡"),
             QStringLiteral("锁定该库已安装的版本（update 不再更新它）"), Verb::Names::One,
             QStringLiteral("hold 需要一个库名，例如：corvalen-cli hold 舵机驱动 --board 板卡"), {},
             [](Context& c, const QStringList& names) { return hold(c, names.first(), true); }},
            {QStringLiteral("unhold"), QStringLiteral("unhold 库名 --board 板卡"),
             QStringLiteral("解除锁定"), Verb::Names::One,
             QStringLiteral("unhold 需要一个库名，例如：corvalen-cli unhold 舵机驱动 --board 板卡"), {},
             [](Context& c, const QStringList& names) { return hold(c, names.first(), false); }}};
}

} // namespace cli
