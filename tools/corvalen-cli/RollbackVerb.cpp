/*
 * Rolls one library on the chosen board back to the copy keptcopies kept from before its last
 * update. The outcome is reported as one JSON row or one tab-separated line. On success the
 * rollback's own done text also goes to standard error.
 */
#include "Verb.h"

#include "core/locallibs/KeptCopies.h"

namespace cli {
namespace {

int rollback(Context& c, const QString& name)
{
    if (!c.chosenBoardUsable())
        return kUsage;
    const keptcopies::Rollback done =
        keptcopies::rollback({c.paths, c.thirdParty(c.options.board), c.options.board}, name);
    if (c.options.json) {
        Row row;
        row.name = name;
        row.board = c.options.board;
        // installed is filled only when the rollback succeeded; a failed row carries just the
        // error.
        row.installed = done.ok ? done.version : QString();
        row.result = done.ok ? QStringLiteral("ok") : QStringLiteral("failed");
        row.reason = done.error;
        c.out << toJson({row});
    } else if (done.ok) {
        c.out << "已回退\t" << name << '\t' << done.version << '\n';
        c.err << name << done.doneText() << '\n';
    } else {
        c.out << "失败\t" << name << '\t' << done.error << '\n';
    }
    return done.ok ? kOk : kSomeFailed;
}

} // namespace

Verb rollbackVerb()
{
    return {QStringLiteral("rollback"), QStringLiteral("rollback 库名 --board 板卡"),
            QStringLiteral("把库回退到更新前保留的版本并锁定（可再次回退）"), Verb::Names::One,
            QStringLiteral("rollback 需要一个库名，例如：corvalen-cli rollback 舵机驱动"), {},
            [](Context& c, const QStringList& names) { return rollback(c, names.first()); }};
}

} // namespace cli
