#pragma once

#include <QString>
#include <QStringList>

// Withdraws a published release from a library server folder that corvalen-ku built: the
// catalogue records the version and the reason (撤回版本), which every Corvalen acts on.
// When it was the current version, the newest older version not withdrawn becomes current:
// its archive takes the usual address "<name>.zip" (clients that know nothing of versions
// move to it too), and the withdrawn archive stays as "<name>@<version>.zip" for an exact
// choice only. The publication number is raised, so clients that accepted the release
// accept the withdrawal, even on the same 库更新 date. OUT is replaced whole.
namespace ku {

struct WithdrawResult
{
    bool ok = false;
    QStringList errors;
    QString current;           // the library's current version afterwards
    bool hadSignature = false; // OUT held a KU.sha256.minisig, which no longer fits
};

WithdrawResult withdraw(const QString& out, const QString& library, const QString& version,
                        const QString& reason);

} // namespace ku
