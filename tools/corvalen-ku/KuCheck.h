#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Reads a catalogue as Corvalen will and reports every line Corvalen would read
// differently from what its writer meant; with an archive folder, also checks that
// each library's archive is there and has the shape Corvalen expects.
namespace ku {

struct Problem
{
    int line = 0; // 0: the file or an archive as a whole
    QString text;
    bool warning = false; // worth a look, but Corvalen reads it as meant
};

struct CheckResult
{
    bool usable = true; // false: the input could not be read at all
    QList<Problem> problems;
};

CheckResult checkCatalogue(const QByteArray& catalogue);
CheckResult checkArchives(const QByteArray& catalogue, const QString& archiveFolder);

// True when a problem is more than a warning.
bool hasErrors(const CheckResult& result);

// "第 N 行：..." lines for people; warnings begin with "提醒：".
QStringList describe(const CheckResult& result);

} // namespace ku
