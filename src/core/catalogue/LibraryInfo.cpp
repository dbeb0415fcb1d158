/*
 * Builds the information panel's text and buttons for one library from value lists read elsewhere.
 * compose() picks one of four cases by whether the catalogue's and the readme's 库名 values are
 * empty. It then chooses the lines and buttons for that case, inserts the line that
 * dependencyLine() made, and joins the lines with CR LF. The enum in compose() indexes the
 * catalogue values in catalogueKeys() order.
 */
#include "core/catalogue/LibraryInfo.h"

namespace libinfo {

const QStringList& catalogueKeys()
{
    // compose() relies on this order for its indexes; 依赖库 comes last and is not read there by
    // index.
    static const QStringList keys = {
        QStringLiteral("库名"),     QStringLiteral("作者"),     QStringLiteral("库版本"),
        QStringLiteral("适用板卡"), QStringLiteral("更新日期"), QStringLiteral("联系方式"),
        QStringLiteral("网址"),     QStringLiteral("库简介"),   QStringLiteral("依赖库")};
    return keys;
}

const QStringList& readmeKeys()
{
    static const QStringList keys = {QStringLiteral("库名"), QStringLiteral("库版本")};
    return keys;
}

QString dependencyLine(const QList<QPair<QString, QString>>& namesAndStatuses)
{
    if (namesAndStatuses.isEmpty())
        return {};
    QStringList parts;
    // Example: {("B", "已安装"), ("C", "")} gives "依赖库：B（已安装）、C".
    for (const auto& [name, status] : namesAndStatuses)
        parts << (status.isEmpty() ? name : QStringLiteral("%1（%2）").arg(name, status));
    return QStringLiteral("依赖库：") + parts.join(QStringLiteral("、"));
}

Panel compose(const QString& selectedLibrary, const QStringList& catalogue,
              const QStringList& readme, const QString& dependencies)
{
    enum
    {
        Name,
        Author,
        Version,
        Boards,
        Date,
        Contact,
        Web,
        Description
    };
    const auto value = [&](int index) { return catalogue.value(index); };
    // Listed and installed are decided only by whether a 库名 value exists; neither value is
    // compared with selectedLibrary.
    const bool listed = !value(Name).isEmpty();
    const bool installed = !readme.value(0).isEmpty();

    // Without a catalogue 库名, the selected name stands in the name line.
    const QString nameLine = QStringLiteral("库名：") + (listed ? value(Name) : selectedLibrary);
    const QString author = QStringLiteral("作者：") + value(Author);
    const QString netVersion = QStringLiteral("网络库版本：") + value(Version);
    const QString boards = QStringLiteral("适用板卡：") + value(Boards);
    const QString date = QStringLiteral("更新日期：") + value(Date);
    const QString contact = QStringLiteral("联系方式：") + value(Contact);
    const QString web = QStringLiteral("网址：") + value(Web);
    const QString description = QStringLiteral("库简介：") + value(Description);

    Panel panel;
    QStringList lines;
    if (installed && !listed) {
        panel.which = Case::InstalledNotListed;
        // Without a catalogue section there is no 适用板卡 line; the other catalogue lines stay, empty
        // after their labels, and the empty string becomes a blank line before the description.
        lines = {nameLine, author, netVersion, date, contact, web, QString(), description};
        panel.openers = true;
    } else if (installed && listed) {
        panel.which = Case::InstalledAndListed;
        const QString localVersion = QStringLiteral("本地版本：") + readme.value(1);
        lines = {nameLine, author,  localVersion, netVersion, boards,
                 date,     contact, web,          QString(),  description};
        panel.openers = true;
        // The versions are compared as plain text, so "1.0" against "1.0.0" offers 更新库 rather than
        // 重新安装.
        const bool same = readme.value(1) == value(Version);
        panel.reinstall = same;
        panel.update = !same;
    } else if (listed) {
        panel.which = Case::ListedNotInstalled;
        lines = {nameLine, author, netVersion, boards, date, contact, web, QString(), description};
        panel.install = true;
    } else {
        panel.which = Case::Neither;
        // All catalogue values are empty here, so only the labels and the selected name show; the
        // file openers are the only buttons.
        lines = {nameLine, author, netVersion, boards, date, contact, web, QString(), description};
        panel.openers = true;
    }
    if (!dependencies.isEmpty()) {
        // The dependency line goes after 适用板卡, or after 网络库版本 in the installed-not-listed case,
        // which has no boards line.
        const int boardsLine = int(lines.indexOf(boards));
        lines.insert(boardsLine >= 0 ? boardsLine + 1 : int(lines.indexOf(netVersion)) + 1,
                     dependencies);
    }
    panel.text = lines.join(QStringLiteral("\r\n"));
    return panel;
}

} // namespace libinfo
