#include "settings/AtomicWrite.h"
#include "settings/Settings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

class TestSettingsFile : public QObject
{
    Q_OBJECT
private slots:
    void missingFileReadsEmptyAndFirstWriteCreatesIt();
    void writeNeverCreatesTheFolder();
    void unwritableFolderChangesNothing();
    void valueWithLineBreakIsRefused();
    void writeLeavesNoTemporaryFiles();
};

void TestSettingsFile::missingFileReadsEmptyAndFirstWriteCreatesIt()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.ini"));
    const Settings settings(file);
    QCOMPARE(settings.read(keys::kVarnoa), QString());
    QVERIFY(settings.write(keys::kVarnoa, QStringLiteral("/v/Varnoa.exe")));
    QCOMPARE(testing::readFile(file), QByteArray("[Halvik]\r\nvarnoa=/v/Varnoa.exe\r\n"));
    QCOMPARE(settings.read(keys::kVarnoa), QStringLiteral("/v/Varnoa.exe"));
}

void TestSettingsFile::writeNeverCreatesTheFolder()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Halvik/config.ini"));
    QVERIFY(!Settings(file).write(keys::kPifu, QStringLiteral("x")));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Halvik"))));
}

void TestSettingsFile::unwritableFolderChangesNothing()
{
    if (::geteuid() == 0)
        QSKIP("file permissions do not bind root");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.ini"));
    testing::writeFile(file, "[Halvik]\r\nbanben=1.0\r\n");
    QFile::setPermissions(file, QFileDevice::ReadOwner);
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QVERIFY(!Settings(file).write(keys::kPifu, QStringLiteral("x")));
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(testing::readFile(file), QByteArray("[Halvik]\r\nbanben=1.0\r\n"));
}

void TestSettingsFile::valueWithLineBreakIsRefused()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.ini"));
    testing::writeFile(file, "[Halvik]\r\nbanben=1.0\r\n");
    QVERIFY(!Settings(file).write(keys::kKuliebiao, QStringLiteral("a\r\nbanben=9")));
    QCOMPARE(Settings(file).read(keys::kBanben), QStringLiteral("1.0"));
}

void TestSettingsFile::writeLeavesNoTemporaryFiles()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.ini"));
    for (int i = 0; i < 5; ++i)
        QVERIFY(Settings(file).write(keys::kPifu, QString::number(i)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("config.ini")});
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
