#pragma once

#include "core/catalogue/Catalogue.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The versions a library server holds of a library and the releases it has withdrawn, as
// its catalogue says them. A section names its current version (库版本, archive
// "<name>.zip") as always; the keys below are new, and a catalogue without them means
// what it always meant:
//   历史版本=1.1,1.0                older versions the server holds, newest first, each
//                                   as "<name>@<version>.zip"
//   依赖库@1.1=… 适用板卡@1.1=…     what an older version needs and fits, when it differs
//                                   from nothing (written by corvalen-ku for each)
//   撤回版本=1.2|原因|1.1|原因      withdrawn releases with their reasons (no "|" inside)
// A head line "发布序号：N" orders catalogues published on the same 库更新 date.
namespace versions {

QString olderKey();     // 历史版本
QString withdrawnKey(); // 撤回版本
QString publicationKey(); // 发布序号
// "依赖库@1.1": a key of one older version.
QString keyOf(const QString& key, const QString& version);

// The archive of one version: "<name>.zip" for the current one (an empty version), else
// "<name>@<version>.zip".
QString archiveName(const QString& library, const QString& version = QString());

// "1.1,1.0" (also "，" "、" and blanks) -> the versions, each once, empty ones dropped.
QStringList splitVersions(const QString& value);

struct Withdrawal
{
    QString version;
    QString reason;
    bool operator==(const Withdrawal& other) const
    {
        return version == other.version && reason == other.reason;
    }
};
QList<Withdrawal> parseWithdrawals(const QString& value);
QString formatWithdrawals(const QList<Withdrawal>& withdrawals);

// What the server offers of one library.
struct Offer
{
    QString current;             // 库版本
    QStringList older;           // 历史版本, newest first
    QList<Withdrawal> withdrawn; // 撤回版本

    // The current version first, then the older ones.
    QStringList all() const;
    bool offers(const QString& version) const;
    bool isWithdrawn(const QString& version) const;
    QString reasonFor(const QString& version) const;
    // The archive holding `version` ("<name>.zip" for the current one).
    QString archiveFor(const QString& library, const QString& version) const;
};
Offer offer(const catalogue::Catalogue& catalogue, const QString& library);

// A value of a library's section that belongs to one version: the section's own for the
// current version, "<key>@<version>" for an older one.
QString valueFor(const catalogue::Catalogue& catalogue, const QString& library,
                 const QString& key, const QString& version);

// The 发布序号 of a catalogue: 0 when it has none.
qint64 publicationNumber(const QByteArray& catalogue);

// "Name@1.0" -> Name and 1.0; a name without "@" has an empty version.
struct Choice
{
    QString library;
    QString version;
};
Choice parseChoice(const QString& text);

} // namespace versions
