/*
 * Tests Settings, which reads and writes keys of the Halvik section in a real settings file inside
 * a temporary folder per test. A write must either succeed fully or leave the file byte for byte
 * as it was. Missing folders are not created; unwritable folders, values with line breaks and
 * characters outside GBK are refused; and no temporary files are left behind. Files saved as
 * UTF-8, with or without a byte order mark, are read correctly and rewritten as GBK. The last case
 * runs the CMake layout script and checks how it sets banben in an existing file.
 */
#include "core/settings/AtomicWrite.h"
#include "core/settings/Settings.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestSettingsFile : public QObject
{
    Q_OBJECT
private slots:
    void missingFileReadsEmptyAndFirstWriteCreatesIt();
    void writeNeverCreatesTheFolder();
    void unwritableFolderChangesNothing();
    void valueWithLineBreakIsRefused();
    void writeLeavesNoTemporaryFiles();
    void valueOutsideGbkIsRefused_data();
    void valueOutsideGbkIsRefused();
    void folderWithoutRoomRewritesInPlace();
    void fileSavedAsUtf8IsReadAsSuch_data();
    void fileSavedAsUtf8IsReadAsSuch();
    void layoutUpdatesBanbenAndKeepsTheRest_data();
    void layoutUpdatesBanbenAndKeepsTheRest();
};

void TestSettingsFile::missingFileReadsEmptyAndFirstWriteCreatesIt()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.ini"));
    const Settings settings(file);
    // Reading a file that does not exist gives an empty value rather than an error, and the first
    // write creates the file with its section header.
    QCOMPARE(settings.read(keys::kVarnoa), QString());
    QVERIFY(settings.write(keys::kVarnoa, QStringLiteral("/v/Varnoa.exe")));
    // Settings writes into the Halvik section with CRLF line ends.
    QCOMPARE(testing::readFile(file), QByteArray("[Halvik]\r\nvarnoa=/v/Varnoa.exe\r\n"));
    QCOMPARE(settings.read(keys::kVarnoa), QStringLiteral("/v/Varnoa.exe"));
}

void TestSettingsFile::writeNeverCreatesTheFolder()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Halvik/config.ini"));
    // The parent folder Halvik does not exist; the write fails and must not create it.
    QVERIFY(!Settings(file).write(keys::kPifu, QStringLiteral("x")));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("Halvik"))));
}

void TestSettingsFile::unwritableFolderChangesNothing()
{
#ifdef Q_OS_WIN
    QSKIP("POSIX permissions; Wine does not model Windows ACLs");
#endif
    if (testing::runsAsRoot())
        QSKIP("file permissions do not bind root");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.ini"));
    testing::writeFile(file, "[Halvik]\r\nbanben=1.0\r\n");
    // With the file read-only and the folder without write permission, neither an in-place rewrite
    // nor a new file beside it can succeed.
    QFile::setPermissions(file, QFileDevice::ReadOwner);
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QVERIFY(!Settings(file).write(keys::kPifu, QStringLiteral("x")));
    // Write permission is restored so QTemporaryDir can delete the folder afterwards.
    QFile::setPermissions(dir.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QCOMPARE(testing::readFile(file), QByteArray("[Halvik]\r\nbanben=1.0\r\n"));
}

void TestSettingsFile::valueWithLineBreakIsRefused()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.ini"));
    testing::writeFile(file, "[Halvik]\r\nbanben=1.0\r\n");
    // The value holds CRLF plus a key line; stored as is, it would break into a new banben=9 line
    // inside the section. The write is therefore refused and banben stays 1.0.
    QVERIFY(!Settings(file).write(keys::kKuliebiao, QStringLiteral("a\r\nbanben=9")));
    QCOMPARE(Settings(file).read(keys::kBanben), QStringLiteral("1.0"));
}

void TestSettingsFile::writeLeavesNoTemporaryFiles()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.ini"));
    // Five successive writes through fresh Settings objects must leave only config.ini; hidden
    // files are included in the listing, so no temporary or backup file may survive a write.
    for (int i = 0; i < 5; ++i)
        QVERIFY(Settings(file).write(keys::kPifu, QString::number(i)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("config.ini")});
}

void TestSettingsFile::valueOutsideGbkIsRefused_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("named"); // the character the message names
    QTest::newRow("umlaut") << QStringLiteral("/home/jörg/Varnoa.exe") << QStringLiteral("ö");
    // An emoji is a surrogate pair, so only its first UTF-16 unit is expected in the message.
    QTest::newRow("emoji") << QStringLiteral("D:\\😀\\Varnoa.exe") << QStringLiteral("😀").left(1);
}

void TestSettingsFile::valueOutsideGbkIsRefused()
{
    QFETCH(QString, value);
    QFETCH(QString, named);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.ini"));
    testing::writeFile(file, "[Halvik]\r\nvarnoa=D:\\Varnoa.exe\r\n");
    QString error;
    // A refused write reports through error and leaves the file byte for byte unchanged.
    QVERIFY(!Settings(file).write(keys::kVarnoa, value, &error));
    QVERIFY2(error.contains(named), qPrintable(error));
    QCOMPARE(testing::readFile(file), QByteArray("[Halvik]\r\nvarnoa=D:\\Varnoa.exe\r\n"));
    // Characters GBK holds are stored and read back unchanged.
    QVERIFY(Settings(file).write(keys::kVarnoa, QStringLiteral("D:\\舵机ü\\Varnoa.exe")));
    QCOMPARE(Settings(file).read(keys::kVarnoa), QStringLiteral("D:\\舵机ü\\Varnoa.exe"));
}

void TestSettingsFile::fileSavedAsUtf8IsReadAsSuch_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QString text = QStringLiteral("[Halvik]\r\nkuDizhi=D:\\课堂\\ku\\\r\nKuliebiao=舵机板\r\n");
    QTest::newRow("GBK") << testing::toGbk(text);
    QTest::newRow("UTF-8 from an editor") << text.toUtf8();
    // The same text in three encodings; EF BB BF is the UTF-8 byte order mark.
    QTest::newRow("UTF-8 with a byte order mark") << QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

// Notepad saves as UTF-8: the values read as written, and the next write keeps the file
// GBK, the values the user wrote intact.
void TestSettingsFile::fileSavedAsUtf8IsReadAsSuch()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.ini"));
    testing::writeFile(file, bytes);
    const Settings settings(file);
    QCOMPARE(settings.read(QStringLiteral("Kuliebiao")), QStringLiteral("舵机板"));
    QCOMPARE(settings.read(QStringLiteral("kuDizhi")), QStringLiteral("D:\\课堂\\ku\\"));
    // After this write the whole file is GBK: the UTF-8 values are converted rather than copied as
    // bytes, and the byte order mark is gone.
    QVERIFY(settings.write(QStringLiteral("pifu"), QStringLiteral("暗夜黑.she")));
    QCOMPARE(testing::readFile(file),
             testing::toGbk(QStringLiteral("[Halvik]\r\nkuDizhi=D:\\课堂\\ku\\\r\nKuliebiao=舵机板\r\n"
                                           "pifu=暗夜黑.she\r\n")));
}

void TestSettingsFile::folderWithoutRoomRewritesInPlace()
{
    // A folder where no file may be created, holding a writable settings file. The
    // immutable attribute binds root too; without it there is nothing to test here.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("config.ini"));
    testing::writeFile(file, "[Halvik]\r\nbanben=1.0\r\n");
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), dir.path()}) != 0)
        QSKIP("chattr +i is not available on this file system");
    // The write must succeed by rewriting the existing file, since no new file can be created in
    // the folder.
    const bool written = Settings(file).write(keys::kPifu, QStringLiteral("x"));
    // The attribute is removed before any check, so the temporary folder can still be deleted when
    // a check fails.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), dir.path()});
    QVERIFY(written);
    QCOMPARE(testing::readFile(file), QByteArray("[Halvik]\r\nbanben=1.0\r\npifu=x\r\n"));
}

void TestSettingsFile::layoutUpdatesBanbenAndKeepsTheRest_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QByteArray>("after");
    // banben becomes the VERSION passed to the script, 7.5 here, whatever it held before. Other
    // lines stay as they are, and a missing banben is put at the top of the section.
    QTest::newRow("older banben")
        << QByteArray("[Halvik]\r\nbanben=0.9\r\nvarnoa=D:\\x\\Varnoa.exe\r\n")
        << QByteArray("[Halvik]\r\nbanben=7.5\r\nvarnoa=D:\\x\\Varnoa.exe\r\n");
    QTest::newRow("no banben") << QByteArray("[Halvik]\r\npifu=a.css\r\n")
                               << QByteArray("[Halvik]\r\nbanben=7.5\r\npifu=a.css\r\n");
    QTest::newRow("same banben") << QByteArray("[Halvik]\r\nbanben=7.5\r\n")
                                 << QByteArray("[Halvik]\r\nbanben=7.5\r\n");
    // With no file at all, the script creates one holding only banben.
    QTest::newRow("no file") << QByteArray() << QByteArray("[Halvik]\r\nbanben=7.5\r\n");
}

void TestSettingsFile::layoutUpdatesBanbenAndKeepsTheRest()
{
    QFETCH(QByteArray, before);
    QFETCH(QByteArray, after);
#ifdef Q_OS_WIN
    QSKIP("the layout script runs with the build machine's CMake, not on Windows");
#endif
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Halvik/config.ini"));
    // before is written as GBK inside the folder the script gets as DEST; an empty before means no
    // file exists.
    if (!before.isEmpty())
        testing::writeFile(file, testing::toGbk(QString::fromUtf8(before)));
    // CORVALEN_CMAKE, CORVALEN_HALVIK_SOURCE and CORVALEN_LAYOUT_SCRIPT come from the build; the
    // script runs in CMake's -P script mode with SOURCE, DEST and VERSION defined.
    const int status =
        QProcess::execute(QStringLiteral(CORVALEN_CMAKE),
                          {QStringLiteral("-DSOURCE=") + QStringLiteral(CORVALEN_HALVIK_SOURCE),
                           QStringLiteral("-DDEST=") + dir.filePath(QStringLiteral("Halvik")),
                           QStringLiteral("-DVERSION=7.5"), QStringLiteral("-P"),
                           QStringLiteral(CORVALEN_LAYOUT_SCRIPT)});
    // A zero exit status is required before the resulting file is compared.
    QCOMPARE(status, 0);
    QCOMPARE(testing::readFile(file), after);
}

QTEST_GUILESS_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
