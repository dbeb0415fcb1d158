/*
 * Runs an http::Transfer inside a local event loop that the transfer's finished signal quits. It
 * first waits up to kQuietMs with user input held back. Only a transfer still running after that
 * gets a modal QProgressDialog, whose label and bar follow the progress and retrying signals and
 * whose cancel button aborts the transfer. The result is read from the transfer once the loop
 * ends.
 */
#include "platform/ProgressTransfer.h"

#include "catalogue/ProgressMeter.h"
#include <QEventLoop>

#include <QLocale>
#include <QProgressDialog>
#include <QTimer>

namespace platform {
namespace {

constexpr int kQuietMs = 300;

} // namespace

http::Result runWithProgress(QWidget* owner, http::Transfer& transfer, const QString& label)
{
    QEventLoop loop;
    QObject::connect(&transfer, &http::Transfer::finished, &loop, &QEventLoop::quit);
    transfer.start();
    // A transfer can end inside start(), before exec runs; its finished signal would then already
    // be spent and the loop would wait for it.
    if (transfer.isFinished())
        return transfer.result();

    // Most transfers from a nearby server end within a moment: no dialog for those.
    QTimer quiet;
    quiet.setSingleShot(true);
    QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
    quiet.start(kQuietMs);
    // Returns on whichever comes first: finished or the quiet timer.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (transfer.isFinished())
        return transfer.result();

    // A continued part counts as there from the start: the bar starts where it left off.
    ProgressMeter meter(transfer.continuedFrom());
    QProgressDialog dialog(label + QLatin1Char('\n') + meter.line(transfer.continuedFrom(), 0),
                           QStringLiteral("取消"), 0, 0, owner);
    dialog.setWindowTitle(QStringLiteral("Corvalen"));
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.setMinimumDuration(0);
    dialog.setAutoClose(false);
    dialog.setAutoReset(false);
    QObject::connect(
        &transfer, &http::Transfer::progress, &dialog, [&](qint64 received, qint64 total) {
            // An unknown total (zero or less) sets the maximum to 0, which makes the bar a busy
            // indicator. Counts are clamped to INT_MAX because the dialog takes int values.
            dialog.setMaximum(total > 0 ? static_cast<int>(qMin<qint64>(total, INT_MAX)) : 0);
            if (total > 0)
                dialog.setValue(static_cast<int>(qMin<qint64>(received, INT_MAX)));
            dialog.setLabelText(label + QLatin1Char('\n') + meter.line(received, total));
        });
    QObject::connect(&transfer, &http::Transfer::retrying, &dialog, [&](int retry, int of, int waitMs, int code) {
        dialog.setLabelText(label + QLatin1Char('\n') + http::retryText(retry, of, waitMs, code));
    });
    QObject::connect(&dialog, &QProgressDialog::canceled, &transfer, &http::Transfer::abort);
    dialog.show();
    // Only the finished connection quits the loop now, since the quiet timer has already fired.
    loop.exec();
    return transfer.result();
}

} // namespace platform
