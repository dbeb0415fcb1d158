// A group box painted from an image of itself looks like a plain one (to a level of
// rounding), also after what it draws from has changed.
#include "gui/platform/StillGroupBox.h"

#include <QApplication>
#include <QImage>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <functional>

using Change = std::function<void(QGroupBox&)>;
Q_DECLARE_METATYPE(Change)

class TestStillGroupBox : public QObject
{
    Q_OBJECT
private slots:
    void looksLikeAGroupBox_data();
    void looksLikeAGroupBox();
};

void TestStillGroupBox::looksLikeAGroupBox_data()
{
    QTest::addColumn<Change>("change");
    QTest::newRow("as made") << Change([](QGroupBox&) {});
    QTest::newRow("new title") << Change(
        [](QGroupBox& box) { box.setTitle(QStringLiteral("本地库信息")); });
    QTest::newRow("resized") << Change([](QGroupBox& box) { box.resize(260, 90); });
    QTest::newRow("style sheet") << Change([](QGroupBox& box) {
        box.setStyleSheet(
            QStringLiteral("QGroupBox { border: 2px solid #c00000; margin-top: 12px; }"
                           "QGroupBox::title { color: #0000c0; }"));
    });
    QTest::newRow("disabled") << Change([](QGroupBox& box) { box.setEnabled(false); });
    QTest::newRow("palette") << Change([](QGroupBox& box) {
        QPalette palette = box.palette();
        palette.setColor(QPalette::WindowText, Qt::darkGreen);
        box.setPalette(palette);
    });
}

void TestStillGroupBox::looksLikeAGroupBox()
{
    QFETCH(Change, change);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* plain = new QGroupBox(QStringLiteral("公告"));
    auto* still = new StillGroupBox(QStringLiteral("公告"));
    layout->addWidget(plain);
    layout->addWidget(still);
    window.resize(300, 240);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    still->grab(); // the image is made
    for (QGroupBox* box : {plain, static_cast<QGroupBox*>(still)})
        change(*box);
    const QImage a = still->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage b = plain->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(a.size(), b.size());
    int worst = 0, differing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q))});
            worst = std::max(worst, d);
            differing += d > 0;
        }
    // Drawn into an image and then onto the window, a half-transparent edge may round one
    // level apart; an image left over from before the change differs by far more.
    QVERIFY2(worst <= 2,
             qPrintable(QStringLiteral("%1 pixels differ, by up to %2").arg(differing).arg(worst)));
}

QTEST_MAIN(TestStillGroupBox)
#include "tst_stillgroupbox.moc"
