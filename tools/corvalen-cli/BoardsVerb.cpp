/*
 * Defines the boards verb, which checks the host and then prints each subfolder of the boards
 * folder on its own line; an unusable host returns kUsage.
 */
#include "Verb.h"

#include "core/host/Folders.h"

namespace cli {
namespace {

int boards(Context& c)
{
    if (!c.hostUsable())
        return kUsage;
    for (const QString& board : folders::subFolders(c.boardsFolder()))
        c.out << board << '\n';
    return kOk;
}

} // namespace

Verb boardsVerb()
{
    return {QStringLiteral("boards"), QStringLiteral("boards"),
            QStringLiteral("列出 Varnoa 安装中的板卡"), Verb::Names::None, {}, {},
            [](Context& c, const QStringList&) { return boards(c); }};
}

} // namespace cli
