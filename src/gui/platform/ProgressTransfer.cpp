#include "platform/ProgressTransfer.h"

#include "catalogue/SizeText.h"
#include <QEventLoop>

#include <QLocale>
#include <QProgressDialog>
#include <QTimer>

namespace platform {
namespace {

constexpr int kQuietMs = 300;

QString receivedText(const QString& label, qint64 received, qint64 total)
{
    QString text = label + QStringLiteral("\n已接收 ") + sizetext::of(received);
    if (total > 0)
        text += QStringLiteral(" / ") + sizetext::of(total);
    return text;
}

} // namespace

http::Result runWithProgress(QWidget* owner, http::Transfer& transfer, const QString& label)
{
    QEventLoop loop;
    QObject::connect(&transfer, &http::Transfer::finished, &loop, &QEventLoop::quit);
    transfer.start();
    if (transfer.isFinished())
        return transfer.result();

    // Most transfers from a nearby server end within a moment: no dialog for those.
    QTimer quiet;
    quiet.setSingleShot(true);
    QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
    quiet.start(kQuietMs);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (transfer.isFinished())
        return transfer.result();

    QProgressDialog dialog(receivedText(label, 0, 0), QStringLiteral("取消"), 0, 0, owner);
    dialog.setWindowTitle(QStringLiteral("Corvalen"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    QObject::connect(
        &transfer, &http::Transfer::progress, &dialog, [&](qint64 received, qint64 total) {
            dialog.setMaximum(total > 0 ? static_cast<int>(qMin<qint64>(total, INT_MAX)) : 0);
            if (total > 0)
                dialog.setValue(static_cast<int>(qMin<qint64>(received, INT_MAX)));
            dialog.setLabelText(receivedText(label, received, total));
        });
    QObject::connect(&dialog, &QProgressDialog::canceled, &transfer, &http::Transfer::abort);
    dialog.show();
    loop.exec();
    return transfer.result();
}

} // namespace platform
