/*
 * Runs the progress callback for work done on the calling thread. A step is skipped during the
 * first 300 ms and within 50 ms of the last repaint. After that, one modal progress dialog is
 * made, its label is updated, and pending events are processed so the windows repaint and a Cancel
 * click is seen. Once a cancel is seen, every later step returns false.
 */
#include "platform/BusyWork.h"

#include "catalogue/SizeText.h"

#include <QCoreApplication>
#include <QLocale>
#include <QProgressDialog>

namespace platform {
namespace {

constexpr qint64 kQuietMs = 300; // no dialog for work that ends within this
constexpr qint64 kPaintEveryMs = 50;
// Set by cancelNextForTests and cleared by the next BusyWork constructed, so it affects only that
// one object.
bool g_cancelNext = false;

} // namespace

BusyWork::BusyWork(QWidget* owner, QString label) : m_owner(owner), m_label(std::move(label))
{
    m_clock.start();
    if (g_cancelNext) {
        g_cancelNext = false;
        m_cancelled = true;
    }
}

BusyWork::~BusyWork()
{
    finish();
}

void BusyWork::cancelNextForTests()
{
    g_cancelNext = true;
}

foldertree::Progress BusyWork::progress()
{
    // The lambda captures this, so the callback must not be called after this object is destroyed.
    return [this](qint64 bytes, qint64 entries) { return step(bytes, entries); };
}

void BusyWork::finish()
{
    m_dialog.reset();
}

bool BusyWork::step(qint64 bytes, qint64 entries)
{
    if (m_cancelled)
        return false;
    const qint64 now = m_clock.elapsed();
    if (now < kQuietMs || now - m_lastPaint < kPaintEveryMs)
        return true;
    m_lastPaint = now;
    if (!m_dialog) {
        m_dialog =
            std::make_unique<QProgressDialog>(m_label, QStringLiteral("取消"), 0, 0, m_owner);
        m_dialog->setWindowTitle(QStringLiteral("Corvalen"));
        m_dialog->setWindowModality(Qt::ApplicationModal);
        m_dialog->setMinimumDuration(0);
        m_dialog->setAutoClose(false);
        m_dialog->setAutoReset(false);
        m_dialog->show();
    }
    m_dialog->setLabelText(
        QStringLiteral("%1\n%2 个文件，%3").arg(m_label).arg(entries).arg(sizetext::of(bytes)));
    QCoreApplication::processEvents();
    // wasCanceled is read after processEvents, so a Cancel click handled in this step takes effect
    // at once.
    m_cancelled = m_dialog->wasCanceled();
    return !m_cancelled;
}

} // namespace platform
