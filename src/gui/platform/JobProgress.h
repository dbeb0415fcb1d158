#pragma once

#include "core/net/ProgressMeter.h"

#include <QObject>
#include <QPointer>
#include <QDialog>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace jobs {
class Job;
}
class QLabel;
class QProgressBar;
class QWidget;

namespace platform {

// How the window shows a job, every job alike: after a moment, one window-modal dialog
// with what is under way (a download with bytes, speed and time left; a busy server's next
// try; unpacking or copying with files and bytes) and 取消, which cancels the job at
// whatever stage it is. The window's thread does not wait for it.
class JobProgress : public QObject
{
    Q_OBJECT
public:
    // The dialog's first line for each report of the job; an unset one leaves it as it is.
    struct Headings
    {
        QString initial; // until a report says more
        std::function<QString(int index, int total, const QString& item)> starting;
        std::function<QString(const QString& name)> downloading;
        std::function<QString(const QString& name)> unpacking;
        // The bar runs over all items of the job (each download moving it within its
        // item's share); otherwise it follows the download under way.
        bool overall = false;
    };

    // A child of the job: it goes with it, and its dialog with it.
    JobProgress(jobs::Job& job, QWidget* owner, Headings headings);
    ~JobProgress() override;

    // The dialog (object name "JobProgress"), once it is shown.
    QDialog* dialog() const { return m_dialog; }

private:
    void show(const QString& line);
    void setBar(qint64 done, qint64 total);

    jobs::Job& m_job;
    QPointer<QWidget> m_owner;
    const Headings m_headings;
    // A child of the owner. Not a QProgressDialog: a modal one runs the event loop inside
    // each setValue(), which would let the job's end be handled in the middle of a report.
    QPointer<QDialog> m_dialog;
    QLabel* m_label = nullptr;
    QProgressBar* m_bar = nullptr;
    QTimer m_quiet; // no dialog for work that ends within a moment
    QString m_heading;
    QString m_line;
    std::optional<ProgressMeter> m_meter;
    int m_index = 0;
    int m_total = 1;
    bool m_asking = false; // a question of the job is open
};

} // namespace platform
