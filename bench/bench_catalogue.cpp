// Parsing a 10,000-library catalogue into the network list with the status of each
// library in a board holding 1,000 of them, one keystroke of the search box, and the
// information panel for the last library, in the real main window (offscreen).
#include "BenchUtil.h"
#include "gui/catalogue/CatalogueActions.h"
#include "gui/catalogue/LibraryInfoPanel.h"
#include "gui/catalogue/LibraryListModel.h"
#include "gui/catalogue/LibraryManager.h"
#include "gui/locallibs/BoardLibraries.h"
#include "gui/mainwindow/Form1.h"
#include "core/settings/TextCodec.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    QDir().mkpath(dir.filePath(QStringLiteral("Halvik/ku")));
    QString text = QStringLiteral("版本号：1.0\r\n公告：性能测试\r\n库更新：2026年12月1日\r\n");
    for (int i = 0; i < 10000; ++i) {
        text += QStringLiteral(
                    "[库%1] \r\n库名=库%1\r\n作者=作者%1\r\n库版本=1.%1\r\n适用板卡=Arduino "
                    "UNO、ESP32、micro:bit\r\n"
                    "更新日期=2026-12-01\r\n联系方式=author%1@corvalen.example\r\n网址=http://"
                    "www.corvalen.example/lib/%1\r\n"
                    "库简介=这是第%1个库的简介，用来测试解析速度，长度和真实的库简介差不多。\r\n")
                    .arg(i);
    }
    const QByteArray bytes = gbk::encode(text);
    QFile cache(dir.filePath(QStringLiteral("Halvik/ku/Ku.txt")));
    cache.open(QIODevice::WriteOnly);
    cache.write(bytes);
    cache.close();
    std::printf("catalogue: 10000 libraries, %.1f MB GBK\n", bytes.size() / 1e6);

    // 1,000 of them installed in the board, every other one in an older version.
    const QString thirdParty =
        dir.filePath(QStringLiteral("V/resources/app/src/boards/default/uno/libraries/ThirdParty"));
    for (int i = 0; i < 1000; ++i) {
        const QString name = QStringLiteral("库%1").arg(i * 10);
        QDir().mkpath(thirdParty + QLatin1Char('/') + name);
        QFile readme(thirdParty + QLatin1Char('/') + name + QStringLiteral("/readme.txt"));
        readme.open(QIODevice::WriteOnly);
        readme.write(gbk::encode(QStringLiteral("[%1]\r\n库名=%1\r\n库版本=1.%2\r\n")
                                     .arg(name)
                                     .arg(i % 2 ? i * 10 : 0)));
    }

    Form1 form(dir.path());
    form.state().currentVersion = QStringLiteral("1.0");
    form.Text8->setText(QDir::toNativeSeparators(dir.filePath(QStringLiteral("V/Varnoa.exe"))));
    form.Combo2->addItem(QStringLiteral("uno"));
    form.resize(form.sizeHint());
    form.show();
    const auto paint = [&] {
        form.List2->viewport()->repaint();
        form.List3->viewport()->repaint();
    };
    // As after start-up: the board's libraries have been listed.
    form.boardLibraries().Combo2_Click();
    const double parse = bench::medianMs(11, [&] {
        form.catalogue().reloadFromCache();
        paint();
    });
    bench::report("read, fill the list, statuses of 1,000 installed, painted (median of 11)", parse,
                  "<= 30 ms");
    // The board's folder read again (1,000 readme files), both lists and their statuses.
    const double refill = bench::medianMs(11, [&] {
        form.boardLibraries().Combo2_Click();
        paint();
    });
    bench::report("statuses again after a board change or install, painted (median of 11)", refill,
                  "<= 30 ms");
    int key = 0;
    const double filter = bench::medianMs(21, [&] {
        form.SearchBox->setText(++key % 2 ? QStringLiteral("库99") : QStringLiteral("库9"));
        paint();
    });
    bench::report("one keystroke in the search box, painted (median of 21)", filter, "<= 8 ms");
    form.SearchBox->clear();
    form.List2->setCurrentRow(form.List2->count() - 1);
    const double info = bench::medianMs(21, [&] { form.libraryManager().List2_Click(); });
    bench::report("ShowLibraryInfo, last library (median of 21)", info, "< 10 ms");
    return form.List2->count() == 10000 ? 0 : 1;
}
