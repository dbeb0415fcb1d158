/*
 * Tests the helpers that check a Varnoa program path, derive install folders from it, detect the
 * release from config text and list folders. Every helper takes its separator or input as an
 * argument, so the tests need no GUI, and only the folder test touches the disk, inside a
 * temporary directory.
 */
#include "core/host/Folders.h"
#include "core/host/HostPath.h"
#include "core/host/HostRelease.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

class TestHostPath : public QObject
{
    Q_OBJECT
private slots:
    void check_data();
    void check();
    void derive_data();
    void derive();
    void release_data();
    void release();
    void foldersSortedWithoutRegardToCase();
};

void TestHostPath::check_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<bool>("valid");
    QTest::newRow("windows") << "D:\\Varnoa\\Varnoa.exe" << QChar('\\') << true;
    QTest::newRow("posix") << "/opt/varnoa/Varnoa.exe" << QChar('/') << true;
    // The file name is checked case-sensitively and must follow the given separator.
    QTest::newRow("small letters") << "D:\\Varnoa\\varnoa.exe" << QChar('\\') << false;
    QTest::newRow("other separator") << "/opt/varnoa/Varnoa.exe" << QChar('\\') << false;
    QTest::newRow("name only") << "Varnoa.exe" << QChar('\\') << false;
    QTest::newRow("empty") << "" << QChar('/') << false;
    QTest::newRow("hint text") << QStringLiteral("获取Varnoa路径") << QChar('/') << false;
    // Trailing blanks are not trimmed, so they fail the check.
    QTest::newRow("trailing blank") << "/v/Varnoa.exe " << QChar('/') << false;
    // Only the text is checked; the file does not need to exist.
    QTest::newRow("missing file is fine") << "/nowhere/Varnoa.exe" << QChar('/') << true;
}

void TestHostPath::check()
{
    QFETCH(QString, path);
    QFETCH(QChar, sep);
    QFETCH(bool, valid);
    QCOMPARE(hostpath::isValid(path, sep), valid);
}

void TestHostPath::derive_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QChar>("sep");
    QTest::addColumn<QStringList>("components");
    QTest::addColumn<QString>("expected");
    // Built once for the esp32 board and used by the third-party row.
    const QStringList thirdParty = hostpath::thirdPartyFolder(QStringLiteral("esp32"));
    QTest::newRow("windows boards")
        << "D:\\V\\Varnoa.exe" << QChar('\\') << hostpath::boardsFolder()
        << "D:\\V\\resources\\app\\src\\boards\\default";
    QTest::newRow("windows third party")
        << "D:\\V\\Varnoa.exe" << QChar('\\') << thirdParty
        << "D:\\V\\resources\\app\\src\\boards\\default\\esp32\\libraries\\ThirdParty";
    QTest::newRow("posix config") << "/v/Varnoa.exe" << QChar('/') << hostpath::configFile()
                                  << "/v/resources/app/src/sw-config.json";
    // An empty last component leaves a closing separator.
    QTest::newRow("closing separator")
        << "/v/Varnoa.exe" << QChar('/') << QStringList{"x", "examples", ""} << "/v/x/examples/";
    // Every "Varnoa.exe" in the host is replaced, so "D:\Varnoa.exe\Varnoa.exe" with "a" gives
    // "D:\a\a".
    QTest::newRow("every occurrence")
        << "D:\\Varnoa.exe\\Varnoa.exe" << QChar('\\') << QStringList{"a"} << "D:\\a\\a";
    // With no exact "Varnoa.exe" the host comes back unchanged, and an empty host stays empty.
    QTest::newRow("no occurrence")
        << "/v/varnoa.exe" << QChar('/') << hostpath::boardsFolder() << "/v/varnoa.exe";
    QTest::newRow("empty host") << "" << QChar('/') << hostpath::boardsFolder() << "";
}

void TestHostPath::derive()
{
    QFETCH(QString, host);
    QFETCH(QChar, sep);
    QFETCH(QStringList, components);
    QFETCH(QString, expected);
    QCOMPARE(hostpath::derive(host, components, sep), expected);
}

void TestHostPath::release_data()
{
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("expected");
    QTest::newRow("3.0") << QByteArray("{\"v\":\"Varnoa 3.0 rc0\"}") << hostrelease::kRelease3;
    QTest::newRow("2.0") << QByteArray("Varnoa 2.0 rc4\r\n") << hostrelease::kRelease2;
    // Release 2.0 takes priority when both names appear.
    QTest::newRow("both: 2.0 wins")
        << QByteArray("Varnoa 2.0 rc4 Varnoa 3.0 rc0") << hostrelease::kRelease2;
    QTest::newRow("neither") << QByteArray("Varnoa 1.0") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
    // Release names are matched case-sensitively.
    QTest::newRow("case matters") << QByteArray("varnoa 3.0 rc0") << QString();
}

void TestHostPath::release()
{
    QFETCH(QByteArray, config);
    QFETCH(QString, expected);
    QCOMPARE(hostrelease::detect(config), expected);
}

void TestHostPath::foldersSortedWithoutRegardToCase()
{
    QTemporaryDir dir;
    for (const char* name : {"esp32", "Arduino", "b", "ARM", ".hidden"})
        QDir(dir.path()).mkdir(QString::fromLatin1(name));
    QFile(dir.filePath(QStringLiteral("file.txt"))).open(QIODevice::WriteOnly);
    bool ok = false;
    // Hidden folders are listed and files are not, sorted ignoring case, so "Arduino" comes before
    // "ARM" because 'd' sorts before 'm'.
    QCOMPARE(folders::subFolders(dir.path(), &ok),
             QStringList({".hidden", "Arduino", "ARM", "b", "esp32"}));
    QVERIFY(ok);
    QCOMPARE(folders::files(dir.path()), QStringList{"file.txt"});
    // A missing folder gives an empty list and clears ok.
    QCOMPARE(folders::subFolders(dir.filePath(QStringLiteral("missing")), &ok), QStringList());
    QVERIFY(!ok);
    // A relative path also gives an empty list.
    QCOMPARE(folders::subFolders(QStringLiteral("relative"), &ok), QStringList());
}

QTEST_GUILESS_MAIN(TestHostPath)
#include "tst_hostpath.moc"
