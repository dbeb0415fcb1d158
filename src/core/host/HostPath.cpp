/*
 * Builds paths inside the host installation by replacing the executable's trailing name with a
 * list of fixed folder components.
 */
#include "core/host/HostPath.h"

#include <QDir>

namespace hostpath {

QChar nativeSeparator()
{
    return QDir::separator();
}

QString executableSuffix(QChar sep)
{
    return sep + QStringLiteral("Varnoa.exe");
}

bool isValid(const QString& hostPath, QChar sep)
{
    return hostPath.endsWith(executableSuffix(sep), Qt::CaseSensitive);
}

// Example: "C:\V\Varnoa.exe" with {"resources","app"} and "\" gives "C:\V\resources\app"; every
// occurrence of the suffix is replaced.
QString derive(const QString& hostPath, const QStringList& components, QChar sep)
{
    QString replacement;
    for (const QString& component : components)
        replacement += sep + component;
    QString result = hostPath;
    return result.replace(executableSuffix(sep), replacement, Qt::CaseSensitive);
}

QStringList configFile()
{
    return {QStringLiteral("resources"), QStringLiteral("app"), QStringLiteral("src"),
            QStringLiteral("sw-config.json")};
}

QStringList boardsFolder()
{
    return {QStringLiteral("resources"), QStringLiteral("app"), QStringLiteral("src"),
            QStringLiteral("boards"), QStringLiteral("default")};
}

QStringList thirdPartyFolder(const QString& board)
{
    // Example: board "uno" gives resources/app/src/boards/default/uno/libraries/ThirdParty.
    return boardsFolder() << board << QStringLiteral("libraries") << QStringLiteral("ThirdParty");
}

QStringList examplesFolder()
{
    return {QStringLiteral("resources"), QStringLiteral("app"), QStringLiteral("src"),
            QStringLiteral("boards"), QStringLiteral("Halvik_examples")};
}

} // namespace hostpath
