/*
 * Tests the integrity checks on downloads: the SHA-256 helpers in checksums, minisign signature
 * checks against both a test signer and, when it is installed, the minisign command-line tool, and
 * full runs through the main-window fixture. In those runs the window fetches the catalogue from a
 * local HTTP server, a plain folder or an HTTPS server, then installs the library. The Tamper and
 * Key values pick what is changed on the served site and which public key the settings hold. Each
 * run checks the message boxes shown, the catalogue cache file and the installed files.
 */
#include "gui/catalogue/CatalogueActions.h"
#include "core/verify/Checksums.h"
#include "gui/catalogue/LibraryListModel.h"
#include "core/verify/Minisign.h"
#include "gui/catalogue/NetworkInstall.h"
#include "gui/mainwindow/Form1.h"
#include "gui/platform/ClickableLabel.h"
#include "support/HttpServer.h"
#include "support/TestSigner.h"
#include "support/TestSupport.h"
#include "support/TlsFixture.h"
#include "support/ZipMaker.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Written to the cache before a fetch; a refused catalogue must leave these bytes unchanged.
const QByteArray kOldCache = "old cache\r\n";

// A library server, either on 127.0.0.1 or as a folder read from disk.
struct Site
{
    // Serves the files when folder is false; otherwise they go into dir.
    HttpServer http;
    QTemporaryDir dir;
    bool folder = false;

    // Publishes one file under the given name, either as a file in dir or as "/name" on the HTTP
    // server.
    void put(const QString& name, const QByteArray& bytes)
    {
        if (folder)
            testing::writeFile(dir.filePath(name), bytes);
        else
            http.serve(QLatin1Char('/') + name, bytes);
    }
    QString base() const
    {
        // The folder form is a native path with a trailing separator, so it can serve as the
        // catalogue address setting.
        return folder ? testing::native(dir.path() + QLatin1Char('/')) : http.base();
    }
};

enum class Tamper
{
    None,
    NoNewFiles,  // an older server: no KU.sha256, no signature
    NoSignature, // KU.sha256 without its signature
    // The served catalogue gets an extra section after its checksum was taken.
    CatalogueChanged,
    // A different archive is served in place of the one that was summed and signed.
    ArchiveSwapped,
    // The served archive loses its last 40 bytes.
    ArchiveTruncated,
    // The checksum list has no entry for the archive at all.
    ArchiveUnlisted
};

enum class Key
{
    // No public key is set, so only the checksums can be checked.
    None,
    Right,
    // The key of a second signer, which did not make the signature.
    Wrong
};

} // namespace

Q_DECLARE_METATYPE(Tamper)
Q_DECLARE_METATYPE(Key)

class TestVerify : public QObject
{
    Q_OBJECT
private slots:
    void digests_data();
    void digests();
    void server_data();
    void server();
    void installChecksTheListItStartedWith();
    void signatures_data();
    void signatures();
    void minisignToolInterop();
    void https_data();
    void https();
};

void TestVerify::digests_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("sha256");
    // The well-known SHA-256 test vectors for the empty input, "abc" and one million 'a' bytes,
    // written in lowercase hex.
    QTest::newRow("nothing") << QByteArray()
                             << QByteArray("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    QTest::newRow("abc") << QByteArray("abc")
                         << QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    QTest::newRow("a million a") << QByteArray(1000000, 'a')
                                 << QByteArray("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    // Longer than one read of a file, and not a whole number of them.
    QTest::newRow("3 MiB and 7 bytes of a") << QByteArray(3 * 1024 * 1024 + 7, 'a')
                                            << QByteArray("7d8aedf62548b6943c912ca5192d7a2c13322cd689d7a47d4b3944b4bb2e30c6");
}

// The system's SHA-256 gives the standard digests, of bytes, of a file and of an open file
// read from its start.
void TestVerify::digests()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, sha256);
    QCOMPARE(checksums::sha256(bytes), sha256);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    testing::writeFile(path, bytes);
    QCOMPARE(checksums::sha256OfFile(path), sha256);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Three bytes are read first, so sha256Of must hash the whole file from its start rather than
    // from the current position.
    file.read(3);
    QCOMPARE(checksums::sha256Of(file), sha256);
    // A missing file gives an empty digest, not an error.
    QCOMPARE(checksums::sha256OfFile(dir.filePath(QStringLiteral("missing.zip"))), QByteArray());
}

void TestVerify::server_data()
{
    QTest::addColumn<bool>("folder");
    QTest::addColumn<Key>("key");
    QTest::addColumn<Tamper>("tamper");
    QTest::addColumn<bool>("catalogueAccepted");
    // Empty on rows where the catalogue is refused, because no install is attempted.
    QTest::addColumn<QString>("installMessage"); // start of the message after the install
    const QString ok = QStringLiteral("安装成功");
    const QString refusedArchive = QStringLiteral("压缩包校验失败");
    // Each case runs twice, once over HTTP and once from a folder, so both sources must apply the
    // same checks.
    for (const bool folder : {false, true}) {
        const char* kind = folder ? "folder" : "http";
        QTest::addRow("%s: signed server installs", kind)
            << folder << Key::Right << Tamper::None << true << ok;
        QTest::addRow("%s: checksums without key install", kind)
            << folder << Key::None << Tamper::None << true << ok;
        QTest::addRow("%s: older server without the files", kind)
            << folder << Key::None << Tamper::NoNewFiles << true << ok;
        QTest::addRow("%s: catalogue changed after signing", kind)
            << folder << Key::Right << Tamper::CatalogueChanged << false << QString();
        // Even without a key the checksum list is checked, so a changed catalogue is still
        // refused.
        QTest::addRow("%s: catalogue changed, no key", kind)
            << folder << Key::None << Tamper::CatalogueChanged << false << QString();
        QTest::addRow("%s: wrong key", kind)
            << folder << Key::Wrong << Tamper::None << false << QString();
        // Once a key is set, a missing signature or a missing checksum list is refused, whereas
        // the keyless older-server row installs.
        QTest::addRow("%s: signature missing with a key", kind)
            << folder << Key::Right << Tamper::NoSignature << false << QString();
        QTest::addRow("%s: no checksums with a key", kind)
            << folder << Key::Right << Tamper::NoNewFiles << false << QString();
        // These rows accept the catalogue but expect the install to report that the archive check
        // failed.
        QTest::addRow("%s: archive swapped after signing", kind)
            << folder << Key::Right << Tamper::ArchiveSwapped << true << refusedArchive;
        QTest::addRow("%s: truncated archive", kind)
            << folder << Key::None << Tamper::ArchiveTruncated << true << refusedArchive;
        QTest::addRow("%s: archive the checksums do not list", kind)
            << folder << Key::Right << Tamper::ArchiveUnlisted << true << refusedArchive;
    }
}

void TestVerify::server()
{
    QFETCH(bool, folder);
    QFETCH(Key, key);
    QFETCH(Tamper, tamper);
    QFETCH(bool, catalogueAccepted);
    QFETCH(QString, installMessage);

    const QByteArray catalogue =
        testing::catalogueText({QStringLiteral("公告：x"), QStringLiteral("[Lib] "),
                                QStringLiteral("库名=Lib"), QStringLiteral("库版本=1.0")});
    const QByteArray zip =
        zipmaker::build({zipmaker::file("Lib/readme.txt", "[Lib]\r\n库名=Lib\r\n"),
                         zipmaker::file("Lib/Lib.xml", "<xml/>")});
    // The list sums the catalogue as it was before any change, so CatalogueChanged makes its sum
    // mismatch.
    checksums::List sums;
    sums.sha256.insert(QStringLiteral("KU.txt"), checksums::sha256(catalogue));
    if (tamper != Tamper::ArchiveUnlisted)
        sums.sha256.insert(QStringLiteral("Lib.zip"), checksums::sha256(zip));
    const QByteArray sumsText = checksums::format(sums);
    // stranger supplies the public key for the Wrong rows.
    testing::TestSigner signer, stranger;

    Site site;
    site.folder = folder;
    site.put(QStringLiteral("KU.txt"), tamper == Tamper::CatalogueChanged
                                           ? catalogue + testing::catalogueText({"[Evil] "})
                                           : catalogue);
    QByteArray served = zip;
    if (tamper == Tamper::ArchiveSwapped)
        served = zipmaker::build({zipmaker::file("Lib/readme.txt", "evil")});
    if (tamper == Tamper::ArchiveTruncated)
        served.chop(40);
    site.put(QStringLiteral("Lib.zip"), served);
    if (tamper != Tamper::NoNewFiles) {
        // NoNewFiles serves neither the checksum list nor its signature; NoSignature serves the
        // list alone.
        site.put(checksums::kFileName, sumsText);
        if (tamper != Tamper::NoSignature)
            site.put(checksums::kSignatureName, signer.sign(sumsText));
    }

    testing::WindowFixture f({QStringLiteral("uno")});
    testing::writeFile(f.program.cacheFile(), kOldCache);
    // Points the catalogue address at the site, and sets the public key only when the row asks for
    // one.
    f.program.setSetting(QStringLiteral("kuDizhi"), site.base());
    if (key != Key::None)
        f.program.setSetting(QStringLiteral("kuGongyao"),
                             (key == Key::Right ? signer : stranger).publicKey());
    f.form->catalogue().fetchAtStartup();
    testing::waitForCatalogue(*f.form);

    if (!catalogueAccepted) {
        // A refused catalogue shows exactly one box, which starts with the catalogue-check-failed
        // text. The old cache stays as it was and Label2 stays visible.
        QCOMPARE(f.boxes.texts().size(), 1);
        QVERIFY2(f.boxes.texts().first().startsWith(QStringLiteral("库列表校验失败")),
                 qPrintable(f.boxes.texts().first()));
        QCOMPARE(testing::readFile(f.program.cacheFile()), kOldCache);
        QVERIFY(!f.form->Label2->isHidden());
        return;
    }
    QVERIFY2(f.boxes.texts().isEmpty(), qPrintable(f.boxes.texts().join('|')));
    QCOMPARE(testing::items(f.form->List2), QStringList{QStringLiteral("Lib")});

    f.form->List2->setCurrentRow(0);
    // Queues an OK answer for the confirmation box the install shows before it downloads.
    f.boxes.answer(platform::MsgAnswer::Ok); // the install question
    f.form->networkInstall().Command6_Click();
    testing::waitForInstall(*f.form);
    const QStringList texts = f.boxes.texts();
    // An install asks first, then downloads and reports.
    QVERIFY2(texts.value(0).startsWith(QStringLiteral("是否确定将【Lib】加入到")),
             qPrintable(texts.join('|')));
    // The second box carries the result; it must start with the row's expected message.
    const QString outcome = texts.value(1);
    QVERIFY2(outcome.startsWith(installMessage), qPrintable(texts.join('|')));
    const QString installed = f.varnoa.thirdParty(QStringLiteral("uno")) + QStringLiteral("/Lib");
    // The library folder and the saved copy of the archive must exist exactly when the install
    // succeeded.
    const bool ok = installMessage == QStringLiteral("安装成功");
    QCOMPARE(QFileInfo::exists(installed), ok);
    QCOMPARE(QFileInfo::exists(f.program.archiveFolder() + QStringLiteral("/Lib.zip")), ok);
}

// A catalogue fetched while an install's download is held does not change what the
// install checks its archive against: the list it started with.
void TestVerify::installChecksTheListItStartedWith()
{
    const auto catalogueOf = [](const QString& version) {
        return testing::catalogueText({QStringLiteral("公告：x"), QStringLiteral("[Lib] "),
                                       QStringLiteral("库名=Lib"),
                                       QStringLiteral("库版本=") + version});
    };
    const auto zipOf = [](const QByteArray& version) {
        return zipmaker::build(
            {zipmaker::file("Lib/readme.txt", "[Lib]\r\n库名=Lib\r\n库版本=" + version + "\r\n"),
             zipmaker::file("Lib/Lib.xml", "<xml/>")});
    };
    const auto publish = [](HttpServer& http, const QByteArray& catalogue, const QByteArray& zip) {
        checksums::List sums;
        sums.sha256.insert(QStringLiteral("KU.txt"), checksums::sha256(catalogue));
        sums.sha256.insert(QStringLiteral("Lib.zip"), checksums::sha256(zip));
        http.serve(QStringLiteral("/KU.txt"), catalogue);
        http.serve(QLatin1Char('/') + checksums::kFileName, checksums::format(sums));
    };
    const QByteArray first = zipOf("1.0");
    HttpServer http;
    publish(http, catalogueOf(QStringLiteral("1.0")), first);
    // Hold keeps the archive request open until release() is called, so a catalogue fetch can
    // happen while the install waits.
    HttpServer::Response held{200, first, HttpServer::Response::Behaviour::Hold, {}};
    http.route(QStringLiteral("/Lib.zip"), held);

    testing::WindowFixture f({QStringLiteral("uno")});
    f.program.setSetting(QStringLiteral("kuDizhi"), http.base());
    f.form->catalogue().fetchAtStartup();
    testing::waitForCatalogue(*f.form);
    f.form->List2->setCurrentRow(0);

    // While the archive is held, the server publishes 2.0 and the window fetches it; then
    // the held answer (the 1.0 archive the install asked for) is let through.
    bool refreshed = false;
    QTimer step;
    // Every 10 ms: once one request is held and no fetch is running, the 2.0 catalogue and sums
    // are published and a refresh starts. After that refresh ends, the timer stops, sets the 1.0
    // archive as the answer for /Lib.zip and lets the held request go.
    connect(&step, &QTimer::timeout, this, [&] {
        if (http.held() == 1 && !refreshed && !f.form->catalogue().isFetching()) {
            publish(http, catalogueOf(QStringLiteral("2.0")), zipOf("2.0"));
            f.form->catalogue().refreshCatalogue();
            refreshed = true;
        } else if (refreshed && !f.form->catalogue().isFetching()) {
            step.stop();
            http.serve(QStringLiteral("/Lib.zip"), first);
            http.release();
        }
    });
    step.start(10);
    f.boxes.answer(platform::MsgAnswer::Ok); // the install question
    f.form->networkInstall().Command6_Click();
    testing::waitForInstall(*f.form);

    QVERIFY(refreshed);
    // The window now holds the 2.0 catalogue, yet the install succeeded with the 1.0 archive and
    // no checksum mismatch. The archive was therefore checked against the 1.0 sums taken when the
    // install started.
    QCOMPARE(f.form->state().accepted().contents().value(QStringLiteral("Lib"),
                                                          QStringLiteral("库版本")),
             QStringLiteral("2.0"));
    const QString texts = f.boxes.texts().join(QLatin1Char('|'));
    QVERIFY2(texts.contains(QStringLiteral("库列表已更新为最新版")), qPrintable(texts));
    QVERIFY2(texts.contains(QStringLiteral("安装成功")), qPrintable(texts));
    QVERIFY2(!texts.contains(QStringLiteral("校验值不符")), qPrintable(texts));
    QVERIFY(testing::readFile(f.varnoa.thirdParty(QStringLiteral("uno")) +
                              QStringLiteral("/Lib/readme.txt"))
                .contains("库版本=1.0"));
}

void TestVerify::signatures_data()
{
    QTest::addColumn<bool>("prehashed");
    QTest::addColumn<QString>("change"); // what is changed after signing
    QTest::addColumn<QString>("error");  // empty: accepted
    for (const bool prehashed : {true, false}) {
        // "ED" is minisign's prehashed signature form and "Ed" the legacy form; every change is
        // tried with both.
        const char* mode = prehashed ? "ED" : "Ed";
        QTest::addRow("%s: valid", mode) << prehashed << ""
                                         << "";
        QTest::addRow("%s: message", mode) << prehashed << "message"
                                           << "签名与内容不符";
        QTest::addRow("%s: trusted comment", mode) << prehashed << "comment"
                                                   << "可信注释";
        QTest::addRow("%s: key id", mode) << prehashed << "keyid"
                                          << "公钥";
        QTest::addRow("%s: garbage", mode) << prehashed << "garbage"
                                           << "格式不正确";
        // Trailing blanks in the trusted comment are signed as they stand and must be accepted.
        QTest::addRow("%s: comment ending in blanks", mode) << prehashed << "blanks"
                                                            << "";
        // Trimming those blanks after signing changes the signed comment, so it must be rejected.
        QTest::addRow("%s: blanks cut from the comment", mode) << prehashed << "cut blanks"
                                                               << "可信注释";
    }
}

void TestVerify::signatures()
{
    QFETCH(bool, prehashed);
    QFETCH(QString, change);
    QFETCH(QString, error);
    testing::TestSigner signer;
    QByteArray message = "abc  KU.txt\n";
    // Rows whose change mentions blanks sign a comment that ends in spaces and a tab.
    const QByteArray comment = change.contains(QLatin1String("blanks"))
                                   ? QByteArray("timestamp:1767268800 lesson  \t ")
                                   : QByteArray("timestamp:1767268800");
    QByteArray signature = signer.sign(message, prehashed, comment);
    if (change == QLatin1String("cut blanks"))
        signature.replace(comment, comment.trimmed());
    QString key = signer.publicKey();
    if (change == QLatin1String("message"))
        message += "x";
    // Puts a 9 after "timestamp:", which alters the trusted comment after it was signed.
    if (change == QLatin1String("comment"))
        signature.replace("timestamp:", "timestamp:9");
    if (change == QLatin1String("keyid"))
        key = testing::TestSigner().publicKey();
    if (change == QLatin1String("garbage"))
        signature = "not a signature";
    // The key must still parse as a public key, so a failure comes from the signature check and
    // not from the key's format.
    QVERIFY(minisign::isPublicKey(key));
    const minisign::Verdict verdict = minisign::verify(message, signature, key);
    QCOMPARE(verdict.ok, error.isEmpty());
    // An empty expected error matches any message; otherwise the verdict's message must contain
    // it.
    QVERIFY2(verdict.error.contains(error), qPrintable(verdict.error));
}

void TestVerify::minisignToolInterop()
{
#ifdef Q_OS_WIN
    QSKIP("the minisign tool runs on the build machine, not under Windows");
#endif
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("minisign"));
    if (tool.isEmpty())
        QSKIP("minisign is not installed (scripts/test installs it)");
    QTemporaryDir dir;
    const QString pub = dir.filePath(QStringLiteral("k.pub"));
    const QString sec = dir.filePath(QStringLiteral("k.key"));
    // -G makes a key pair, -W without a password, writing the public key to pub and the secret key
    // to sec.
    QCOMPARE(QProcess::execute(tool, {"-G", "-W", "-p", pub, "-s", sec}), 0);
    const QString sums = dir.filePath(QStringLiteral("KU.sha256"));
    testing::writeFile(sums, "0123  KU.txt\n");
    for (const bool legacy : {false, true}) {
        // A trusted comment ending in blanks is signed as it stands.
        QStringList args = {"-S", "-s", sec, "-m", sums, "-t", "lesson 3  "};
        // -l makes the legacy, non-prehashed form, so both forms from the tool are checked.
        if (legacy)
            args << "-l";
        QCOMPARE(QProcess::execute(tool, args), 0);
        // The tool writes the signature beside the signed file with ".minisig" appended.
        const QByteArray signature = testing::readFile(sums + QStringLiteral(".minisig"));
        const QString key = QString::fromLatin1(testing::readFile(pub));
        QVERIFY(minisign::verify(testing::readFile(sums), signature, key).ok);
        // The same signature must fail for a different message.
        QVERIFY(!minisign::verify("changed", signature, key).ok);
    }
    // And the other way: what the program accepts, the tool accepts.
    testing::TestSigner signer;
    testing::writeFile(sums + QStringLiteral(".minisig"), signer.sign(testing::readFile(sums)));
    // -V verifies the file against the public key string given by -P, and -q keeps it quiet; exit
    // code 0 means the tool accepted the signature.
    QCOMPARE(QProcess::execute(tool, {"-V", "-q", "-P", signer.publicKey(), "-m", sums}), 0);
}

void TestVerify::https_data()
{
    // The subject names written into the test certificate.
    QTest::addColumn<QStringList>("hostNames");
    QTest::addColumn<bool>("trusted");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("trusted") << QStringList{"IP:127.0.0.1", "DNS:localhost"} << true << true;
    QTest::newRow("untrusted authority") << QStringList{"IP:127.0.0.1"} << false << false;
    QTest::newRow("wrong host") << QStringList{"DNS:other.example"} << true << false;
}

void TestVerify::https()
{
    QFETCH(QStringList, hostNames);
    QFETCH(bool, trusted);
    QFETCH(bool, accepted);
#ifdef Q_OS_WIN
    QSKIP("the test authority is made with the openssl tool of the build machine");
#endif
    if (!QSslSocket::supportsSsl())
        QSKIP("this Qt has no TLS backend");
    testing::TestAuthority authority(hostNames);
    if (!authority.isValid())
        QSKIP("the openssl tool is missing (scripts/test installs it)");
    testing::HttpsServer server(authority, testing::catalogueText({QStringLiteral("公告：安全"),
                                                                   QStringLiteral("[Lib] ")}));
    // The process-wide default TLS configuration is saved so that it can be put back once the
    // fetch has run.
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    if (trusted) {
        QSslConfiguration withTestAuthority = before;
        withTestAuthority.addCaCertificate(authority.authority());
        // The window's requests use the default configuration, so adding the test authority here
        // makes the server's certificate trusted.
        QSslConfiguration::setDefaultConfiguration(withTestAuthority);
    }
    testing::WindowFixture f;
    testing::writeFile(f.program.cacheFile(), kOldCache);
    f.program.setSetting(QStringLiteral("kuDizhi"), server.base());
    f.form->catalogue().fetchAtStartup();
    testing::waitForCatalogue(*f.form);
    // Restored before the checks, so a failing check does not leave the test authority trusted for
    // later rows.
    QSslConfiguration::setDefaultConfiguration(before);
    if (accepted) {
        QVERIFY2(f.boxes.texts().isEmpty(), qPrintable(f.boxes.texts().join('|')));
        QCOMPARE(testing::items(f.form->List2), QStringList{QStringLiteral("Lib")});
    } else {
        // A rejected certificate shows one box that mentions the certificate, and the old cache is
        // kept.
        QCOMPARE(f.boxes.texts().size(), 1);
        QVERIFY2(f.boxes.texts().first().contains(QStringLiteral("证书")),
                 qPrintable(f.boxes.texts().first()));
        QCOMPARE(testing::readFile(f.program.cacheFile()), kOldCache);
    }
}

CORVALEN_TEST_MAIN(TestVerify)
#include "tst_verify.moc"
