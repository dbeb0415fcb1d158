#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// What the information panel shows for one library, from its catalogue section and
// the readme.txt of its installed copy.
namespace libinfo {

// The keys read from the catalogue section, in this order.
const QStringList& catalogueKeys();
// The keys read from the installed readme.txt, in this order.
const QStringList& readmeKeys(); // 库名, 库版本

enum class Case
{
    InstalledNotListed,
    InstalledAndListed,
    ListedNotInstalled,
    Neither
};

struct Panel
{
    Case which = Case::Neither;
    QString text;           // the information box, lines joined with CR LF
    bool install = false;   // 安装库
    bool update = false;    // 更新库
    bool reinstall = false; // 重新安装
    bool openers = false;   // the five file openers
};

// `catalogue` holds the values of catalogueKeys(), `readme` those of readmeKeys();
// `dependencies`, when not empty, is the line dependencyLine() made and follows 适用板卡.
Panel compose(const QString& selectedLibrary, const QStringList& catalogue,
              const QStringList& readme, const QString& dependencies = QString());

// "依赖库：B（已安装）、C（未安装）" for names with their status texts in the chosen board
// (a name without a status stands alone); empty for no names.
QString dependencyLine(const QList<QPair<QString, QString>>& namesAndStatuses);

} // namespace libinfo
