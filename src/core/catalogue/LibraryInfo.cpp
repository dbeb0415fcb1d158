#include "catalogue/LibraryInfo.h"

namespace libinfo {

const QStringList& catalogueKeys()
{
    static const QStringList keys = {QStringLiteral("库名"),     QStringLiteral("作者"),
                                     QStringLiteral("库版本"),   QStringLiteral("适用板卡"),
                                     QStringLiteral("更新日期"), QStringLiteral("联系方式"),
                                     QStringLiteral("网址"),     QStringLiteral("库简介")};
    return keys;
}

const QStringList& readmeKeys()
{
    static const QStringList keys = {QStringLiteral("库名"), QStringLiteral("库版本")};
    return keys;
}

Panel compose(const QString& selectedLibrary, const QStringList& catalogue,
              const QStringList& readme)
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
    const bool listed = !value(Name).isEmpty();
    const bool installed = !readme.value(0).isEmpty();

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
        lines = {nameLine, author, netVersion, date, contact, web, QString(), description};
        panel.openers = true;
    } else if (installed && listed) {
        panel.which = Case::InstalledAndListed;
        const QString localVersion = QStringLiteral("本地版本：") + readme.value(1);
        lines = {nameLine, author,  localVersion, netVersion, boards,
                 date,     contact, web,          QString(),  description};
        panel.openers = true;
        const bool same = readme.value(1) == value(Version);
        panel.reinstall = same;
        panel.update = !same;
    } else if (listed) {
        panel.which = Case::ListedNotInstalled;
        lines = {nameLine, author, netVersion, boards, date, contact, web, QString(), description};
        panel.install = true;
    } else {
        panel.which = Case::Neither;
        lines = {nameLine, author, netVersion, boards, date, contact, web, QString(), description};
        panel.openers = true;
    }
    panel.text = lines.join(QStringLiteral("\r\n"));
    return panel;
}

} // namespace libinfo
