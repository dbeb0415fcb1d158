/*
 * Tests the dependency handling in steps: splitting a 依赖库 value into names, planning which
 * dependencies to install and in what order, finding cycles, listing dependents, building a graph
 * from catalogue bytes, and finally running install::run end to end against a loopback HttpServer.
 * graphOf writes small graphs as text and turns them into a deps::Graph. library builds a zip
 * holding one readme for each name. Answers stands in for the user and records each confirmation
 * and download, so the rows can compare them as ordered lists.
 */
#include "core/verify/CatalogueAcceptance.h"
#include "core/verify/Checksums.h"
#include "core/install/Dependencies.h"
#include "core/install/InstallOperation.h"
#include "core/settings/DataPaths.h"
#include "support/HttpServer.h"
#include "support/TestSupport.h"
#include "support/ZipMaker.h"

#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QTest>

namespace {

// "A:B,C;B:D" — each library with its 依赖库, libraries separated by ";" and names
// from their dependencies by ":".
deps::Graph graphOf(const QString& text)
{
    // Each ";" entry becomes a name plus the raw text after its first ":", which is handed to
    // Graph::add. value(1) gives an empty text when there is no ":", so "C" adds C with no
    // dependencies. Text after a second ":" is dropped, and empty entries are skipped.
    deps::Graph graph;
    for (const QString& entry : text.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QStringList parts = entry.split(QLatin1Char(':'));
        graph.add(parts[0], parts.value(1));
    }
    return graph;
}

QByteArray library(const QString& name)
{
    // The zip is built in memory and holds only NAME/readme.txt, in GBK, with a [NAME] header and
    // the 库名 and 库版本 keys, so it can be both served and hashed.
    return zipmaker::build({zipmaker::file(
        name + QStringLiteral("/readme.txt"),
        testing::toGbk(QStringLiteral("[%1]\r\n库名=%1\r\n库版本=1.0\r\n").arg(name)))});
}

// Records what the operation asked; answers as the command line does unless told.
struct Answers : install::Questions
{
    // This is what confirmInstall answers; install() sets it from the row's confirm column.
    bool unpack = true;
    // An empty dependency list still leaves the separator, as in "A: ".
    QStringList confirmed; // "library: dependencies"
    // Holds library names in the order their downloads were asked for.
    QStringList downloaded;
    bool installDespiteBoard(const QString&, const QString&, const QString&) override
    {
        // Answers no every time it is asked.
        return false;
    }
    bool confirmInstall(const QString& library, const QString&,
                       const QStringList& dependencies) override
    {
        // Records each question before answering, so a declined install still shows up in
        // confirmed.
        confirmed << library + QStringLiteral(": ") + dependencies.join(QLatin1Char(','));
        return unpack;
    }
    http::Result download(http::Transfer& transfer, const QString& library) override
    {
        downloaded << library;
        // Records the library before the transfer runs, so a download that later fails still
        // counts as downloaded. runBlocking waits for the transfer to finish.
        return http::runBlocking(transfer);
    }
    foldertree::Progress unpacking(const QString&) override { return {}; }
};

// 40 names of 7 bytes: far more than the profile reader keeps of a value.
QString hubNeeds()
{
    // arg(i, 4, 10, '0') pads to four digits, so i = 7 gives "Dep0007". 40 names plus 39 commas
    // make 40 × 7 + 39 = 319 bytes, more than the 254 bytes named in the Hub row's failure text.
    QStringList names;
    for (int i = 0; i < 40; ++i)
        names << QStringLiteral("Dep%1").arg(i, 4, 10, QLatin1Char('0'));
    return names.join(QLatin1Char(','));
}

} // namespace

class TestDependencies : public QObject
{
    Q_OBJECT
private slots:
    void split_data();
    void split();
    void plan_data();
    void plan();
    void cycles_data();
    void cycles();
    void deepChains();
    void dependents();
    void graphFromCatalogue();
    void install_data();
    void install();
};

void TestDependencies::split_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("empty") << "" << QStringList{};
    // Names are split on ASCII and full-width commas, 、, and ASCII and full-width semicolons, then
    // trimmed.
    QTest::newRow("every separator, blanks around")
        << " B ,C，D、E ;F；G" << QStringList{"B", "C", "D", "E", "F", "G"};
    QTest::newRow("empty names dropped") << "B,,、 ,C" << QStringList{"B", "C"};
    QTest::newRow("blank inside a name kept")
        << "Servo Lib, 舵机" << QStringList{"Servo Lib", "舵机"};
    // Duplicates are found ignoring case, and the first spelling wins.
    QTest::newRow("each once, first spelling") << "Led,led,LED" << QStringList{"Led"};
    QTest::newRow("slash is no separator") << "A/B" << QStringList{"A/B"};
}

void TestDependencies::split()
{
    QFETCH(QString, value);
    QFETCH(QStringList, names);
    QCOMPARE(deps::split(value), names);
}

void TestDependencies::plan_data()
{
    QTest::addColumn<QString>("graph");
    QTest::addColumn<QString>("library");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QString>("missing"); // "name<neededBy" joined by ","
    // extra is the install order without the library itself, deepest dependency first: "A:B,C;B:D"
    // gives D, then B, then C.
    QTest::newRow("none") << "A"
                          << "A" << QStringList{} << QStringList{} << "";
    QTest::newRow("two") << "A:B,C;B;C"
                         << "A" << QStringList{} << QStringList{"B", "C"} << "";
    QTest::newRow("transitive, deepest first")
        << "A:B,C;B:D;C;D"
        << "A" << QStringList{} << QStringList{"D", "B", "C"} << "";
    QTest::newRow("shared dependency once")
        << "A:B,C;B:D;C:D;D"
        << "A" << QStringList{} << QStringList{"D", "B", "C"} << "";
    // The installed B is not listed again, but its own dependency D is still planned.
    QTest::newRow("installed left alone, followed through")
        << "A:B;B:D;D"
        << "A" << QStringList{"B"} << QStringList{"D"} << "";
    // The walk stops when it returns to A; the root never appears in extra, not even when it
    // depends on itself.
    QTest::newRow("cycle ends") << "A:B;B:A"
                                << "A" << QStringList{} << QStringList{"B"} << "";
    QTest::newRow("self") << "A:A"
                          << "A" << QStringList{} << QStringList{} << "";
    // Names match ignoring case, and extra uses the catalogue's spelling "Servo", not the
    // dependency's spelling "servo".
    QTest::newRow("catalogue's spelling") << "A:servo;Servo"
                                          << "A" << QStringList{} << QStringList{"Servo"} << "";
    // The unknown X is reported together with the library that named it, and B is still planned.
    QTest::newRow("missing, deep") << "A:B;B:X"
                                   << "A" << QStringList{} << QStringList{"B"} << "X<B";
}

void TestDependencies::plan()
{
    QFETCH(QString, graph);
    QFETCH(QString, library);
    QFETCH(QStringList, installed);
    QFETCH(QStringList, extra);
    QFETCH(QString, missing);
    const deps::Plan plan = deps::plan(
        graphOf(graph), library, [&](const QString& name) { return installed.contains(name); });
    QCOMPARE(plan.extra, extra);
    QStringList named;
    // Each missing entry is rendered as name<neededBy, and the entries are joined by ",".
    for (const auto& m : plan.missing)
        named << m.name + QLatin1Char('<') + m.neededBy;
    QCOMPARE(named.join(QLatin1Char(',')), missing);
}

void TestDependencies::cycles_data()
{
    QTest::addColumn<QString>("graph");
    QTest::addColumn<QStringList>("cycles"); // each joined by " → "
    // Each cycle repeats its first name at the end.
    QTest::newRow("none") << "A:B,C;B:C;C" << QStringList{};
    QTest::newRow("two") << "A:B;B:A" << QStringList{"A → B → A"};
    // The path that leads into the cycle from X is not part of it.
    QTest::newRow("three, entered from outside")
        << "X:A;A:B;B:C;C:A" << QStringList{"A → B → C → A"};
    QTest::newRow("self is not a cycle here") << "A:A" << QStringList{};
    QTest::newRow("two separate") << "A:B;B:A;C:D;D:C" << QStringList{"A → B → A", "C → D → C"};
    // A dependency that has no entry of its own is not a node, so it forms no cycle.
    QTest::newRow("missing names ignored") << "A:X" << QStringList{};
}

void TestDependencies::cycles()
{
    QFETCH(QString, graph);
    QFETCH(QStringList, cycles);
    QStringList found;
    for (const QStringList& cycle : deps::cycles(graphOf(graph)))
        found << cycle.join(QStringLiteral(" → "));
    QCOMPARE(found, cycles);
}

// A chain of 30,000 libraries, closed into a cycle: walked without recursion, so neither
// the 1 MB stack of a Windows main thread nor an 8 MB one overflows.
void TestDependencies::deepChains()
{
    constexpr int kLength = 30000;
    deps::Graph graph;
    for (int i = 0; i < kLength; ++i)
        graph.add(QStringLiteral("L%1").arg(i), QStringLiteral("L%1").arg((i + 1) % kLength));
    // Every library counts as not installed, so the whole ring is planned. The walk stops when it
    // returns to L0, which leaves 29,999 names.
    const deps::Plan plan = deps::plan(graph, QStringLiteral("L0"), [](const QString&) { return false; });
    QCOMPARE(plan.extra.size(), kLength - 1);
    QCOMPARE(plan.extra.first(), QStringLiteral("L29999")); // the deepest first
    QCOMPARE(plan.extra.last(), QStringLiteral("L1"));
    const QList<QStringList> cycles = deps::cycles(graph);
    QCOMPARE(cycles.size(), 1);
    // The cycle holds 30,000 names plus L0 repeated at the end, 30,001 in all.
    QCOMPARE(cycles.first().size(), kLength + 1);
}

void TestDependencies::dependents()
{
    const deps::Graph graph = graphOf(QStringLiteral("A:B;C:b,D;B;D;E:B"));
    // Only names in the given set are reported. C counts through its lowercase b, and E depends on
    // B but is outside the set.
    QCOMPARE(deps::dependents(graph, QStringLiteral("B"),
                              {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                               QStringLiteral("D")}),
             (QStringList{"A", "C"}));
    // C depends on B and D, not on A, so A has no dependents in this set.
    QCOMPARE(deps::dependents(graph, QStringLiteral("A"), {QStringLiteral("C")}), QStringList{});
}

void TestDependencies::graphFromCatalogue()
{
    const QByteArray ku = testing::catalogueText(
        {QStringLiteral("公告：x"), QStringLiteral("[A] "), QStringLiteral("库版本=1"),
         QStringLiteral("依赖库=B、舵机"), QStringLiteral("[B] "), QStringLiteral("库版本=1"),
         QStringLiteral("[舵机] "), QStringLiteral("依赖库= ")});
    // Each section becomes a library in file order; the 公告 line adds none.
    const deps::Graph graph = deps::Graph::fromCatalogue(ku);
    QCOMPARE(graph.libraries(), (QStringList{"A", "B", "舵机"}));
    // The lookup ignores case, and the 依赖库 value is split on 、.
    QCOMPARE(graph.dependencies(QStringLiteral("a")), (QStringList{"B", "舵机"}));
    // A blank 依赖库 value gives no dependencies.
    QCOMPARE(graph.dependencies(QStringLiteral("舵机")), QStringList{});
}

// The operation over a loopback server: A needs B and C, C needs B too; Loop1 and Loop2
// need each other; Lost needs a library the catalogue does not list.
void TestDependencies::install_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("withDependencies");
    QTest::addColumn<QStringList>("alreadyInstalled");
    QTest::addColumn<bool>("confirm");
    QTest::addColumn<QStringList>("downloaded");
    QTest::addColumn<QStringList>("confirmed");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("failure"); // a reason's part, or empty
    // Dependencies are downloaded before the library, in plan order, and each named library is
    // confirmed once together with its planned dependencies.
    QTest::newRow("A brings B and C")
        << QStringList{"A"} << true << QStringList{} << true << QStringList{"B", "C", "A"}
        << QStringList{"A: B,C"} << QStringList{"B", "C", "A"} << "";
    QTest::newRow("without dependencies")
        << QStringList{"A"} << false << QStringList{} << true << QStringList{"A"}
        << QStringList{"A: "} << QStringList{"A"} << "";
    // B is already installed, so only C is offered and downloaded.
    QTest::newRow("installed dependency left alone")
        << QStringList{"A"} << true << QStringList{"B"} << true << QStringList{"C", "A"}
        << QStringList{"A: C"} << QStringList{"C", "A"} << "";
    // Declining stops before any download; the reason carries the cancel text, and the last result
    // is marked cancelled.
    QTest::newRow("declined: nothing downloaded")
        << QStringList{"A"} << true << QStringList{} << false << QStringList{}
        << QStringList{"A: B,C"} << QStringList{} << "已取消安装";
    // B, named again after it was installed as A's dependency, is neither asked about nor
    // downloaded a second time.
    QTest::newRow("named again later: once")
        << QStringList{"A", "B"} << true << QStringList{} << true << QStringList{"B", "C", "A"}
        << QStringList{"A: B,C"} << QStringList{"B", "C", "A"} << "";
    QTest::newRow("cycle: each once")
        << QStringList{"Loop1"} << true << QStringList{} << true << QStringList{"Loop2", "Loop1"}
        << QStringList{"Loop1: Loop2"} << QStringList{"Loop2", "Loop1"} << "";
    // A dependency missing from the catalogue stops the install before any confirmation or
    // download.
    QTest::newRow("missing dependency: nothing downloaded")
        << QStringList{"Lost"} << true << QStringList{} << true << QStringList{} << QStringList{}
        << QStringList{} << "依赖库不在库列表中：【Gone】（Lost 需要）";
    // Hub is refused before confirmation, which is why no zip is served for it.
    QTest::newRow("dependency list longer than the reader keeps: refused")
        << QStringList{"Hub"} << true << QStringList{} << true << QStringList{} << QStringList{}
        << QStringList{} << "【Hub】的依赖库列表超过 254 字节";
    // Damaged is downloaded but its listed sum does not match, so Needy is not installed.
    QTest::newRow("failed dependency stops its library")
        << QStringList{"Needy"} << true << QStringList{} << true << QStringList{"Damaged"}
        << QStringList{"Needy: Damaged"} << QStringList{} << "依赖库【Damaged】未安装，因此未安装【Needy】";
}

void TestDependencies::install()
{
    QFETCH(QStringList, names);
    QFETCH(bool, withDependencies);
    QFETCH(QStringList, alreadyInstalled);
    QFETCH(bool, confirm);
    QFETCH(QStringList, downloaded);
    QFETCH(QStringList, confirmed);
    QFETCH(QStringList, installed);
    QFETCH(QString, failure);

    testing::TempProgram program;
    testing::TempVarnoa varnoa;
    varnoa.addBoard(QStringLiteral("esp32"));
    // Libraries installed up front at version 1.0 on the esp32 board, which the plan then leaves
    // alone.
    for (const QString& name : alreadyInstalled)
        varnoa.addLibrary(QStringLiteral("esp32"), name, QStringLiteral("1.0"));
    HttpServer server;
    const QByteArray ku = testing::catalogueText(
        {QStringLiteral("公告：x"), QStringLiteral("[A] "), QStringLiteral("依赖库=B，C"),
         QStringLiteral("[B] "), QStringLiteral("[C] "), QStringLiteral("依赖库=B"),
         QStringLiteral("[Loop1] "), QStringLiteral("依赖库=Loop2"), QStringLiteral("[Loop2] "),
         QStringLiteral("依赖库=Loop1"), QStringLiteral("[Lost] "), QStringLiteral("依赖库=Gone"),
         QStringLiteral("[Needy] "), QStringLiteral("依赖库=Damaged"),
         QStringLiteral("[Damaged] "), QStringLiteral("[Hub] "),
         QStringLiteral("依赖库=") + hubNeeds()});
    checksums::List sums;
    // Hub has no zip and no sum; the Hub row expects it to be refused before any download.
    for (const char* const name : {"A", "B", "C", "Loop1", "Loop2", "Lost", "Needy", "Damaged"}) {
        const QString file = QString::fromLatin1(name) + QStringLiteral(".zip");
        const QByteArray zip = library(QString::fromLatin1(name));
        server.serve(QLatin1Char('/') + file, zip);
        // Sums are keyed by file name, the same name the server path uses.
        sums.sha256.insert(file, checksums::sha256(zip));
    }
    // Puts the hash of other bytes under Damaged.zip, so it no longer matches the zip the server
    // hands out; the failed-dependency row relies on this mismatch.
    sums.sha256.insert(QStringLiteral("Damaged.zip"), checksums::sha256("published"));
    const DataPaths paths(program.folder());
    const acceptance::Accepted accepted{ku, sums, false};

    Answers answers;
    answers.unpack = confirm;
    QNetworkAccessManager network;
    install::Job job{libraryops::Place{paths, server.base(), {}}, varnoa.exe(),
                     QStringLiteral("esp32"), names};
    job.withDependencies = withDependencies;
    // Blocks until every library has been handled and returns the results that the checks below
    // walk.
    const QList<install::LibraryResult> results = install::run(network, job, accepted, answers);

    QCOMPARE(answers.downloaded, downloaded);
    QCOMPARE(answers.confirmed, confirmed);
    QStringList done;
    QString reasons;
    for (const install::LibraryResult& result : results) {
        if (result.ok)
            done << result.name;
        reasons += result.reason + QLatin1Char('\n');
    }
    QCOMPARE(done, installed);
    // Each installed library's readme must be present in the board's third-party folder.
    for (const QString& name : installed)
        QVERIFY(QFileInfo::exists(varnoa.thirdParty(QStringLiteral("esp32")) + QLatin1Char('/') +
                                  name + QStringLiteral("/readme.txt")));
    // With no expected failure, every result must be ok; otherwise the joined reasons must contain
    // the row's text, and the reasons are printed if the check fails.
    QVERIFY2(failure.isEmpty() ? done.size() == results.size() : reasons.contains(failure),
             qPrintable(reasons));
    if (!confirm)
        QVERIFY(results.last().cancelled);
}

QTEST_GUILESS_MAIN(TestDependencies)
#include "tst_dependencies.moc"
