/*
 * Checks the list model and view for catalogue libraries. fill() gives three libraries, one per
 * status, with versions, listing text and two status colours, and each test reads the model
 * through item-data roles or through the view's filter. roles covers display text, tooltip,
 * accessible text, status mark, colour and status for each row. filter covers search words and the
 * updatable-only switch. The last two tests cover keeping the current library by name and the
 * pinyin sort order with name matches first.
 */
#include "gui/catalogue/LibraryListModel.h"

#include "support/TestSupport.h"

#include <QIcon>
#include <QPixmap>
#include <QTest>

// Registers Status so it can be a QTest data column.
Q_DECLARE_METATYPE(libraryops::Status)

namespace {

using libraryops::Status;

// Three libraries: 舵机库 updatable, LedMatrix installed, Sensor not installed (and, when
// asked, not in the offline kit the list comes from).
void fill(LibraryListModel& model, bool sensorNotInKit = false)
{
    model.setNames(
        {QStringLiteral("舵机库"), QStringLiteral("LedMatrix"), QStringLiteral("Sensor")});
    // Each detail gives name, local version, network version and status, and Sensor's seventh
    // field carries the not-in-kit flag. Each listing gives name, author, description and boards,
    // the text the filter searches.
    model.setDetails({{QStringLiteral("舵机库"), "1.0", "1.2", Status::Updatable},
                      {QStringLiteral("LedMatrix"), "1.0", "1.0", Status::Installed},
                      {QStringLiteral("Sensor"), {}, "2.0", Status::NotInstalled, {}, {},
                       sensorNotInKit}},
                     {{QStringLiteral("舵机库"), QStringLiteral("张三"),
                       QStringLiteral("控制舵机角度"), QStringLiteral("Arduino UNO、ESP32")},
                      {QStringLiteral("LedMatrix"), QStringLiteral("li si"),
                       QStringLiteral("点阵屏显示"), QStringLiteral("ESP32")},
                      {QStringLiteral("Sensor"), {}, {}, {}}});
    // The first colour goes to installed rows and the second to updatable ones, as the roles rows
    // expect.
    model.setColours(QColor(0, 100, 0), QColor(160, 80, 0));
}

} // namespace

class TestLibraryListModel : public QObject
{
    Q_OBJECT
private slots:
    void roles_data();
    void roles();
    void filter_data();
    void filter();
    void viewKeepsItsChoice();
    void sortedByPinyinNameMatchesFirst();
};

void TestLibraryListModel::roles_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tip"); // tooltip and accessible description alike
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<Status>("status");
    QTest::addColumn<bool>("notInKit");
    // The tip of an updatable row names both versions, local first.
    QTest::newRow("updatable") << 0 << "舵机库"
                               << "可更新：本地 1.0，网络 1.2" << QColor(160, 80, 0)
                               << Status::Updatable << false;
    QTest::newRow("installed") << 1 << "LedMatrix"
                               << "已安装：版本 1.0" << QColor(0, 100, 0) << Status::Installed
                               << false;
    // An invalid QColor means no foreground is set, so the view's palette applies.
    QTest::newRow("not installed: the view's own colour")
        << 2 << "Sensor"
        << "未安装" << QColor() << Status::NotInstalled << false;
    // The not-in-kit flag replaces the status colour with grey and adds a clause to the tip.
    QTest::newRow("not in the kit in use: grey and said")
        << 2 << "Sensor"
        << "未安装；离线库包中没有" << QColor(0x80, 0x80, 0x80) << Status::NotInstalled << true;
}

void TestLibraryListModel::roles()
{
    QFETCH(int, row);
    QFETCH(QString, name);
    QFETCH(QString, tip);
    QFETCH(QColor, colour);
    QFETCH(Status, status);
    QFETCH(bool, notInKit);
    LibraryListModel model;
    fill(model, notInKit);
    const QModelIndex index = model.index(row);
    QCOMPARE(index.data(Qt::DisplayRole).toString(), name);
    // The tooltip is the full name, a newline, then the same tip as the accessible description,
    // for example "Sensor", newline, "未安装".
    QCOMPARE(index.data(Qt::ToolTipRole).toString(), name + QLatin1Char('\n') + tip); // whole name
    // A mark beside the colour, one of its own for each status.
    const QIcon mark = index.data(Qt::DecorationRole).value<QIcon>();
    QVERIFY(!mark.isNull());
    // Compares 16-pixel images of each status mark. Only the row's own status may match, which
    // also proves the three marks differ.
    for (const Status other : {Status::Installed, Status::Updatable, Status::NotInstalled}) {
        const bool same = LibraryListModel::statusMark(other).pixmap(16).toImage() ==
                          mark.pixmap(16).toImage();
        QCOMPARE(same, other == status);
    }
    QCOMPARE(index.data(Qt::AccessibleDescriptionRole).toString(), tip);
    QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(), colour);
    QCOMPARE(index.data(LibraryListModel::StatusRole).toInt(), static_cast<int>(status));
    // rowOf maps the name back to the same source row.
    QCOMPARE(model.rowOf(name), row);
}

void TestLibraryListModel::filter_data()
{
    QTest::addColumn<QString>("query");
    QTest::addColumn<bool>("onlyUpdatable");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("everything") << "" << false << QStringList{"舵机库", "LedMatrix", "Sensor"};
    QTest::newRow("only updatable") << "" << true << QStringList{"舵机库"};
    // The query is lower case while the board text is in capitals, so matching ignores case.
    QTest::newRow("by board, either spelling")
        << "esp32" << false << QStringList{"舵机库", "LedMatrix"};
    QTest::newRow("by pinyin initials") << "djk" << false << QStringList{"舵机库"};
    // Both words must match, and only LedMatrix has them, in its author.
    QTest::newRow("by author, two words") << "li si" << false << QStringList{"LedMatrix"};
    QTest::newRow("nothing matches") << "蓝牙" << false << QStringList{};
    // The text query and the updatable-only switch combine: LedMatrix matches the board but is not
    // updatable.
    QTest::newRow("both narrow") << "esp32" << true << QStringList{"舵机库"};
}

void TestLibraryListModel::filter()
{
    QFETCH(QString, query);
    QFETCH(bool, onlyUpdatable);
    QFETCH(QStringList, shown);
    LibraryListView view;
    fill(view.libraries());
    // Rows are read from view.model(), which reflects the filter, while view.count() still gives
    // all three.
    view.filter().setFilter(libraryfilter::words(query), onlyUpdatable);
    QStringList names;
    for (int row = 0; row < view.model()->rowCount(); ++row)
        names << view.model()->index(row, 0).data().toString();
    QCOMPARE(names, shown);
    QCOMPARE(view.count(), 3); // the whole list stays behind the filter
    QVERIFY(view.uniformItemSizes());
}

void TestLibraryListModel::viewKeepsItsChoice()
{
    LibraryListView view;
    fill(view.libraries());
    // Nothing is current until a row is set.
    QCOMPARE(view.currentName(), std::nullopt);
    view.setCurrentRow(2);
    QCOMPARE(view.currentName(), std::optional<QString>(QStringLiteral("Sensor")));
    // A refill and a filter keep the choice by name, not by row.
    view.libraries().setNames({QStringLiteral("New"), QStringLiteral("Sensor")});
    view.restoreCurrent(QStringLiteral("Sensor"));
    QCOMPARE(view.currentName(), std::optional<QString>(QStringLiteral("Sensor")));
    // A lower-case query still keeps Sensor visible and current.
    view.filter().setFilter({QStringLiteral("sensor")}, false);
    QCOMPARE(view.currentName(), std::optional<QString>(QStringLiteral("Sensor")));
}

// Names sort by pinyin, letters without regard to case; a search lists the libraries it
// finds by name before those it finds by description.
void TestLibraryListModel::sortedByPinyinNameMatchesFirst()
{
    LibraryListView view;
    LibraryListModel& model = view.libraries();
    // Expected order: anolog, Buzzer, 舵机驱动 read as duo, LedMatrix, then 温湿度传感器 read as wen. Latin
    // letters and pinyin sort together without regard to case.
    model.setNames({QStringLiteral("温湿度传感器"), QStringLiteral("舵机驱动"),
                    QStringLiteral("LedMatrix"), QStringLiteral("anolog"),
                    QStringLiteral("Buzzer")});
    // Listings are set without details, so only names and descriptions take part in the search.
    model.setListings({{QStringLiteral("温湿度传感器"), {}, QStringLiteral("DHT11"), {}},
                       {QStringLiteral("舵机驱动"), {}, QStringLiteral("控制舵机"), {}},
                       {QStringLiteral("LedMatrix"), {}, QStringLiteral("点阵，可接舵机"), {}},
                       {QStringLiteral("anolog"), {}, {}, {}},
                       {QStringLiteral("Buzzer"), {}, {}, {}}});
    QCOMPARE(testing::items(&view),
             (QStringList{QStringLiteral("anolog"), QStringLiteral("Buzzer"), QStringLiteral("舵机驱动"),
                          QStringLiteral("LedMatrix"), QStringLiteral("温湿度传感器")}));
    // 舵机 is in the name of 舵机驱动 but only in the description of LedMatrix, so 舵机驱动 comes first.
    view.filter().setFilter({QStringLiteral("舵机")}, false);
    QCOMPARE(testing::items(&view),
             (QStringList{QStringLiteral("舵机驱动"), QStringLiteral("LedMatrix")}));
}

CORVALEN_TEST_MAIN(TestLibraryListModel)
#include "tst_librarylistmodel.moc"
