/*
 * Builds every data path by joining strings onto the trimmed program folder with forward slashes;
 * nothing here touches the disk.
 */
#include "core/settings/DataPaths.h"

DataPaths::DataPaths(QString programFolder) : m_programFolder(std::move(programFolder))
{
    // Trailing slashes are dropped, but one character is always kept: "/opt/app//" becomes
    // "/opt/app", while "/" stays "/" and gives "//Halvik".
    while (m_programFolder.size() > 1 && m_programFolder.endsWith(QLatin1Char('/')))
        m_programFolder.chop(1);
}

QString DataPaths::dataFolder() const
{
    return m_programFolder + QStringLiteral("/Halvik");
}
QString DataPaths::settingsFile() const
{
    return dataFolder() + QStringLiteral("/config.ini");
}
QString DataPaths::catalogueCache() const
{
    return dataFolder() + QStringLiteral("/ku/Ku.txt");
}

QString DataPaths::recycleFolder() const
{
    return dataFolder() + QStringLiteral("/ku/Huishou");
}

QString DataPaths::checksumCache() const
{
    return dataFolder() + QStringLiteral("/ku/KU.sha256");
}
QString DataPaths::archiveFolder() const
{
    return dataFolder() + QStringLiteral("/ku/Wenjian");
}
QString DataPaths::archiveFile(const QString& name) const
{
    // The name is appended as it is, with no check for separators.
    return archiveFolder() + QLatin1Char('/') + name + QStringLiteral(".zip");
}
QString DataPaths::skinFolder() const
{
    return dataFolder() + QStringLiteral("/SkinH/");
}
