#pragma once

#include <QString>

// Where the program keeps its own things: the data folder "Halvik" beside the
// executable. The program never creates these folders; the installation brings them.
class DataPaths
{
public:
    explicit DataPaths(QString programFolder);

    const QString& programFolder() const { return m_programFolder; }
    QString dataFolder() const;                     // <program>/Halvik
    QString settingsFile() const;                   // <program>/Halvik/config.ini
    QString catalogueCache() const;                 // <program>/Halvik/ku/Ku.txt
    QString checksumCache() const;                  // <program>/Halvik/ku/KU.sha256
    QString recycleFolder() const;                  // <program>/Halvik/ku/Huishou
    QString archiveFolder() const;                  // <program>/Halvik/ku/Wenjian
    QString archiveFile(const QString& name) const; // <archive folder>/<name>.zip
    QString skinFolder() const; // <program>/Halvik/SkinH/ (with the closing separator)

private:
    QString m_programFolder;
};
