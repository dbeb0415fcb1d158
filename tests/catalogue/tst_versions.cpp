/*
 * Tests how a catalogue's text becomes a per-library offer of versions, how a version choice and a
 * withdrawal list are parsed, how a publication number is read from the catalogue's head, and how
 * an installed version, a board's hold and the catalogue together give each library's status and
 * update plan. Each test builds its catalogue from plain lines through testing::catalogueText. The
 * status and hold tests also build a board folder with testing::TempVarnoa, so holds are written
 * to disk and read back rather than kept in memory.
 */
#include "core/catalogue/Catalogue.h"
#include "core/catalogue/LibraryOps.h"
#include "core/catalogue/Versions.h"
#include "core/host/Holds.h"
#include "support/TestSupport.h"

#include <QTest>

// The versions a catalogue offers, the holds of a board, and the statuses they make.
class TestVersions : public QObject
{
    Q_OBJECT

private slots:
    void plainSectionOffersWhatItAlwaysDid();
    void offerFromTheNewKeys();
    void choices_data();
    void choices();
    void withdrawals_data();
    void withdrawals();
    void publicationNumber_data();
    void publicationNumber();
    void statuses_data();
    void statuses();
    void holdsBelongToTheBoard();
};

void TestVersions::plainSectionOffersWhatItAlwaysDid()
{
    const catalogue::Catalogue read(testing::catalogueText(
        {QStringLiteral("公告：x"), QStringLiteral("[舵机] "), QStringLiteral("库版本=2.0"),
         QStringLiteral("依赖库=Led")}));
    // A section with only 库版本 offers that one version with nothing withdrawn. Its archive is the
    // bare name.zip whether no version or the current one is asked for, and with no 发布序号 line in
    // the head the publication number reads as 0.
    const versions::Offer offer = versions::offer(read, QStringLiteral("舵机"));
    QCOMPARE(offer.all(), QStringList{QStringLiteral("2.0")});
    QVERIFY(offer.withdrawn.isEmpty());
    QCOMPARE(offer.archiveFor(QStringLiteral("舵机"), QString()), QStringLiteral("舵机.zip"));
    QCOMPARE(offer.archiveFor(QStringLiteral("舵机"), QStringLiteral("2.0")), QStringLiteral("舵机.zip"));
    QCOMPARE(versions::valueFor(read, QStringLiteral("舵机"), QStringLiteral("依赖库"), QString()),
             QStringLiteral("Led"));
    QCOMPARE(versions::publicationNumber(testing::catalogueText({QStringLiteral("公告：x")})), 0);
}

void TestVersions::offerFromTheNewKeys()
{
    const catalogue::Catalogue read(testing::catalogueText(
        {QStringLiteral("公告：x"), QStringLiteral("[舵机] "), QStringLiteral("库版本=1.1"),
         QStringLiteral("依赖库=Led"), QStringLiteral("历史版本=1.2,1.0，0.9"),
         QStringLiteral("依赖库@1.0=Old"), QStringLiteral("撤回版本=1.2|舵机抖动")}));
    const versions::Offer offer = versions::offer(read, QStringLiteral("舵机"));
    // all() lists the current 库版本 first, then 历史版本 in written order; the list splits on both the
    // ASCII comma and the full-width '，', as "1.0，0.9" shows.
    QCOMPARE(offer.all(), (QStringList{"1.1", "1.2", "1.0", "0.9"}));
    // A withdrawn version keeps its place in all(); 撤回版本 is read as version|reason, and only 1.2
    // is named there.
    QVERIFY(offer.isWithdrawn(QStringLiteral("1.2")));
    QVERIFY(!offer.isWithdrawn(QStringLiteral("1.1")));
    QCOMPARE(offer.reasonFor(QStringLiteral("1.2")), QStringLiteral("舵机抖动"));
    QCOMPARE(offer.archiveFor(QStringLiteral("舵机"), QStringLiteral("1.0")), QStringLiteral("舵机@1.0.zip"));
    QCOMPARE(versions::valueFor(read, QStringLiteral("舵机"), QStringLiteral("依赖库"), QStringLiteral("1.0")),
             QStringLiteral("Old"));
    // A key suffixed @version answers for that version only. 0.9 has no such key and gets an empty
    // value, not the plain 依赖库 value Led that the empty version reads.
    QCOMPARE(versions::valueFor(read, QStringLiteral("舵机"), QStringLiteral("依赖库"), QStringLiteral("0.9")),
             QString());
}

void TestVersions::choices_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("library");
    QTest::addColumn<QString>("version");
    QTest::newRow("name") << "舵机" << "舵机" << "";
    QTest::newRow("name and version") << "舵机@1.0" << "舵机" << "1.0";
    QTest::newRow("the last @ counts") << "a@b@1.0" << "a@b" << "1.0";
    // With nothing before the @, the whole text stays the library name and the version is empty.
    QTest::newRow("no name before @") << "@1.0" << "@1.0" << "";
}

void TestVersions::choices()
{
    QFETCH(QString, text);
    QFETCH(QString, library);
    QFETCH(QString, version);
    const versions::Choice choice = versions::parseChoice(text);
    QCOMPARE(choice.library, library);
    QCOMPARE(choice.version, version);
}

void TestVersions::withdrawals_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("read"); // version:reason
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("one") << "1.2|舵机抖动" << QStringList{"1.2:舵机抖动"};
    QTest::newRow("two") << "1.2|a|1.1|b" << QStringList{"1.2:a", "1.1:b"};
    // Fields alternate version|reason and are taken two at a time; a trailing version without its
    // reason gets an empty reason rather than being dropped.
    QTest::newRow("a version without its reason") << "1.2|a|1.1" << QStringList{"1.2:a", "1.1:"};
    // Each field is trimmed of blanks before use.
    QTest::newRow("blanks around") << " 1.2 | a " << QStringList{"1.2:a"};
}

void TestVersions::withdrawals()
{
    QFETCH(QString, value);
    QFETCH(QStringList, read);
    QStringList got;
    for (const versions::Withdrawal& w : versions::parseWithdrawals(value))
        got << w.version + QLatin1Char(':') + w.reason;
    QCOMPARE(got, read);
}

void TestVersions::publicationNumber_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<qint64>("number");
    // Only a 发布序号 line in the head, before the first [section], counts; a missing, non-numeric or
    // negative value reads as 0.
    QTest::newRow("in the head") << QStringList{"公告：x", "发布序号：12", "[A] "} << qint64(12);
    QTest::newRow("none") << QStringList{"公告：x", "[A] "} << qint64(0);
    QTest::newRow("inside a section it is no head line")
        << QStringList{"公告：x", "[A] ", "发布序号：12"} << qint64(0);
    QTest::newRow("not a number") << QStringList{"公告：x", "发布序号：十二"} << qint64(0);
    QTest::newRow("negative") << QStringList{"公告：x", "发布序号：-3"} << qint64(0);
}

void TestVersions::publicationNumber()
{
    QFETCH(QStringList, lines);
    QFETCH(qint64, number);
    QCOMPARE(versions::publicationNumber(testing::catalogueText(lines)), number);
}

void TestVersions::statuses_data()
{
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("toBeUpdated");
    // The catalogue: 舵机 2.0 current, 2.1 withdrawn ("舵机抖动").
    QTest::newRow("same version") << "2.0" << "" << "已安装" << false;
    QTest::newRow("older") << "1.0" << "" << "可更新" << true;
    // A hold at the installed version turns an older copy from 可更新 into 已锁定 and keeps it out of
    // the update.
    QTest::newRow("older and held") << "1.0" << "1.0" << "已锁定 1.0" << false;
    QTest::newRow("withdrawn") << "2.1" << "" << "已撤回：舵机抖动" << true;
    // A withdrawn install is reported and updated even when it is held: the withdrawal outranks
    // the hold.
    QTest::newRow("withdrawn, even when held") << "2.1" << "2.1" << "已撤回：舵机抖动" << true;
}

void TestVersions::statuses()
{
    QFETCH(QString, installed);
    QFETCH(QString, held);
    QFETCH(QString, text);
    QFETCH(bool, toBeUpdated);
    testing::TempVarnoa varnoa;
    varnoa.addBoard(QStringLiteral("uno"));
    // Each row builds its own board with 舵机 installed at that row's version.
    varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("舵机"), installed);
    const QString thirdParty = varnoa.thirdParty(QStringLiteral("uno"));
    // A hold is written only for rows that name one, and holds::set must report success.
    if (!held.isEmpty())
        QVERIFY(holds::set(thirdParty, QStringLiteral("舵机"), held));
    const catalogue::Catalogue read(testing::catalogueText(
        {QStringLiteral("公告：x"), QStringLiteral("[舵机] "), QStringLiteral("库版本=2.0"),
         QStringLiteral("历史版本=2.1"), QStringLiteral("撤回版本=2.1|舵机抖动")}));
    const QList<libraryops::Entry> entries = libraryops::entries(read, thirdParty);
    QCOMPARE(entries.size(), 1);
    QCOMPARE(libraryops::statusText(entries[0]), text);
    QCOMPARE(libraryops::isToBeUpdated(entries[0].status), toBeUpdated);
    // The plan names exactly the entries flagged for update. heldLine lists only libraries whose
    // status is 已锁定, so a held but withdrawn library goes into names and leaves heldLine empty.
    const libraryops::UpdatePlan plan = libraryops::updatePlan(entries);
    QCOMPARE(plan.names, toBeUpdated ? QStringList{QStringLiteral("舵机")} : QStringList());
    QCOMPARE(plan.heldLine(), text.startsWith(QStringLiteral("已锁定"))
                                  ? QStringLiteral("已锁定，未更新：舵机 1.0")
                                  : QString());
}

// Holds live with the board, not with the program: another spelling of the name is the
// same library (folders of Windows), and lifting one leaves the others.
void TestVersions::holdsBelongToTheBoard()
{
    testing::TempVarnoa varnoa;
    varnoa.addBoard(QStringLiteral("uno"));
    const QString thirdParty = varnoa.thirdParty(QStringLiteral("uno"));
    QVERIFY(holds::set(thirdParty, QStringLiteral("Led"), QStringLiteral("1.0")));
    QVERIFY(holds::set(thirdParty, QStringLiteral("舵机"), QStringLiteral("2.3")));
    // The hold file sits in the parent of the third-party folder, not in the program's own folder.
    QVERIFY(QFileInfo::exists(QFileInfo(thirdParty).path() + QStringLiteral("/.corvalen/holds.txt")));
    // Lookup ignores case: the hold set as "Led" is found as "LED".
    QCOMPARE(holds::heldVersion(holds::read(thirdParty), QStringLiteral("LED")), QStringLiteral("1.0"));
    // An empty version lifts the hold, here through a third spelling; 舵机's hold must be left
    // alone.
    QVERIFY(holds::set(thirdParty, QStringLiteral("led"), QString()));
    const QHash<QString, QString> left = holds::read(thirdParty);
    QCOMPARE(left.size(), 1);
    QCOMPARE(left.value(QStringLiteral("舵机")), QStringLiteral("2.3"));
}

CORVALEN_TEST_MAIN(TestVersions)
#include "tst_versions.moc"
