/*
 * Defines list, which prints the catalogue's libraries and, when a board is given or read from the
 * settings under keys::kKuliebiao, each library's status and installed version in that board. The
 * catalogue is fetched before the board is checked. Without a board, readBoard gets an empty
 * folder and only names and catalogue versions are shown. Output is tab-separated under a header
 * line, or a JSON array with --json.
 */
#include "Verb.h"


namespace cli {
namespace {

int list(Context& c)
{
    const QString board =
        c.options.board.isEmpty() ? c.settings.read(keys::kKuliebiao) : c.options.board;
    if (!c.fetchCatalogue())
        return kUsage;
    const bool withBoard = !board.isEmpty();
    if (withBoard && (!c.hostUsable() || !c.boardUsable(board)))
        return kUsage;
    const QString folder = withBoard ? c.thirdParty(board) : QString();
    QList<Row> rows;
    if (!c.options.json)
        c.out << (withBoard ? QStringLiteral("库名\t网络版本\t状态\t本机版本\n")
                            : QStringLiteral("库名\t网络版本\n"));
    c.library.readBoard(folder);
    for (const libraryops::Entry& entry : c.library.statuses()) {
        if (c.options.json) {
            rows << c.row(entry, withBoard ? board : QString());
            continue;
        }
        c.out << entry.name << '\t' << entry.remoteVersion;
        if (withBoard)
            c.out << '\t' << libraryops::statusText(entry) << '\t' << entry.localVersion;
        c.out << '\n';
    }
    if (c.options.json)
        c.out << toJson(rows);
    return kOk;
}

} // namespace

Verb listVerb()
{
    return {QStringLiteral("list"), QStringLiteral("list [--board 板卡]"),
            QStringLiteral("列出网络库及其在该板卡中的状态（已安装/可更新/未安装）"),
            Verb::Names::None, {}, {},
            [](Context& c, const QStringList&) { return list(c); }};
}

} // namespace cli
