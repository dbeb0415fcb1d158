// The library manager's removal and rollback, built with its state object alone: its
// own controls, the Varnoa location and board as facts of the state, and a record of
// the work the handler asked of the others afterwards.
#include "gui/catalogue/LibraryListModel.h"
#include "gui/catalogue/LibraryManager.h"
#include "core/locallibs/KeptCopies.h"
#include "core/settings/DataPaths.h"
#include "support/StateOnly.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace {

// Each test builds its own Fixture, so every case starts from an empty temporary program folder
// and a Varnoa install holding only the board uno. Members are constructed in declaration order,
// which is why program comes before state (state takes program.folder()) and the manager comes
// last, after the state and the five controls it is given.
struct Fixture
{
    Fixture() : state(program.folder())
    {
        // The board is added to the temporary Varnoa and then named as the state's board, so every
        // library the tests add or remove lives under thirdParty("uno").
        varnoa.addBoard(QStringLiteral("uno"));
        state.setHostPath(varnoa.exe());
        state.setBoard(QStringLiteral("uno"));
    }

    QString thirdParty() const { return varnoa.thirdParty(QStringLiteral("uno")); }

    testing::TempProgram program;
    testing::TempVarnoa varnoa;
    testing::ScriptedMessages boxes;
    testing::StateOnly state;
    LibraryListView list;
    QLineEdit search;
    QCheckBox onlyUpdatable;
    QLabel noMatch;
    QLabel count;
    LibraryManager manager{state, {&list, &search, &onlyUpdatable, &noMatch, &count}};
};

} // namespace

class TestLibraryManagerHandler : public QObject
{
    Q_OBJECT
private slots:
    void uninstall_data();
    void uninstall();
    void rollback();
};

// Led has no dependent, so the plain 是否 question is asked; Bus is named in Sensor's 依赖库 line, so
// the dependency question is asked instead, and only its answer decides whether Bus goes.
void TestLibraryManagerHandler::uninstall_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<int>("answer"); // 1: yes / OK
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("removed");
    QTest::newRow("nothing needs it") << "Led" << 1 << "是否确定从【uno】中卸载【Led】？" << true;
    QTest::newRow("needed, kept on no")
        << "Bus" << 0 << "【Sensor】依赖【Bus】，仍要卸载吗？" << false;
    QTest::newRow("needed, removed on yes")
        << "Bus" << 1 << "【Sensor】依赖【Bus】，仍要卸载吗？" << true;
}

void TestLibraryManagerHandler::uninstall()
{
    QFETCH(QString, library);
    QFETCH(int, answer);
    QFETCH(QString, question);
    QFETCH(bool, removed);
    QTemporaryDir home; // the trash of a test, never the user's
    // Set before the Fixture is built and cleared only after the last check.
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    Fixture f;
    f.varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Led"), QStringLiteral("1.0"));
    f.varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Bus"), QStringLiteral("1.0"));
    // Sensor is written by hand so that its readme carries the 依赖库=Bus line that makes Bus needed.
    testing::writeFile(f.thirdParty() + QStringLiteral("/Sensor/readme.txt"),
                       testing::toGbk(QStringLiteral("[Sensor]\r\n库名=Sensor\r\n库版本=1.0\r\n"
                                                     "依赖库=Bus\r\n")));
    f.state.chooseLibrary(library, WindowState::ChosenIn::Installed);
    const bool yes = answer == 1;
    // The plain question takes Ok or Cancel and the dependency question Yes or No; for the row
    // "needed, kept on no" the answer 0 and a question without 是否 give No.
    f.boxes.answer(question.startsWith(QStringLiteral("是否"))
                       ? (yes ? platform::MsgAnswer::Ok : platform::MsgAnswer::Cancel)
                       : (yes ? platform::MsgAnswer::Yes : platform::MsgAnswer::No));
    f.manager.uninstall();
    // Removal runs as a job of the state, so the checks wait until no job is running, for up to 60
    // seconds.
    QTRY_VERIFY_WITH_TIMEOUT(!f.state.runningJob(), 60000);
    QCOMPARE(f.boxes.texts().first(), question);
    QCOMPARE(QFileInfo::exists(f.thirdParty() + QLatin1Char('/') + library), !removed);
    // The lists and the panel follow through the window's services, nothing else.
    const QStringList followed{"refreshInstalledList", "showLibraryInfo"};
    // A removal leaves exactly these two calls, in this order; a kept library leaves none.
    QCOMPARE(f.state.calls, removed ? followed : QStringList());
    qunsetenv("XDG_DATA_HOME");
}

void TestLibraryManagerHandler::rollback()
{
    Fixture f;
    f.varnoa.addLibrary(QStringLiteral("uno"), QStringLiteral("Led"), QStringLiteral("2.0"));
    const QString old = f.program.folder() + QStringLiteral("/old");
    testing::writeFile(old + QStringLiteral("/readme.txt"),
                       testing::toGbk(QStringLiteral("[Led]\r\n库名=Led\r\n库版本=1.0\r\n")));
    const DataPaths paths(f.program.folder());
    // keep files the old folder as uno's kept copy of Led, the copy the rollback below puts back;
    // an empty return is what this test takes as success.
    QCOMPARE(keptcopies::keep({paths, f.thirdParty(), QStringLiteral("uno")}, QStringLiteral("Led"),
                              old),
             QString());
    f.state.chooseLibrary(QStringLiteral("Led"), WindowState::ChosenIn::Installed);

    // The first rollback stops at its question: the text is shown, but nothing is restored and no
    // call is recorded.
    f.boxes.answer(platform::MsgAnswer::Cancel);
    f.manager.rollback();
    QTRY_VERIFY_WITH_TIMEOUT(!f.state.runningJob(), 60000);
    QCOMPARE(f.boxes.texts(), QStringList{QStringLiteral("是否确定将【Led】回退到 1.0 版？")});
    QVERIFY(f.state.calls.isEmpty());

    // Clearing the boxes drops the first run's question, so the texts below come from the second
    // run alone.
    f.boxes.clear();
    f.boxes.answer(platform::MsgAnswer::Ok);
    f.manager.rollback();
    QTRY_VERIFY_WITH_TIMEOUT(!f.state.runningJob(), 60000);
    QCOMPARE(f.boxes.texts().last(),
             QStringLiteral("【Led】已回退到 1.0 版并锁定；解除锁定后可再次更新"));
    QVERIFY(testing::readFile(f.thirdParty() + QStringLiteral("/Led/readme.txt")).contains("1.0"));
    QCOMPARE(f.state.calls, (QStringList{"refreshInstalledList", "showLibraryInfo"}));
}

CORVALEN_TEST_MAIN(TestLibraryManagerHandler)
#include "tst_librarymanagerhandler.moc"
