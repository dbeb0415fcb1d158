#pragma once

#include "catalogue/ProgressMeter.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QTimer>

#include <optional>

class InstallJob;
class QWidget;

// How the window shows an install job, the single install's and 全部更新's alike: after a
// moment, one window-modal dialog with what is under way (downloading with bytes, speed
// and time left; a busy server's next try; unpacking with files and bytes) and 取消, which
// cancels the job at whatever stage it is. The window's thread does not wait for it.
class InstallProgress : public QObject
{
    Q_OBJECT
public:
    // `overall`: the bar runs over all libraries of the job, each heading naming its place
    // ("正在更新 2/5：舵机"); otherwise it follows the archive under way.
    // A child of the job: it goes with it.
    InstallProgress(InstallJob& job, QWidget* owner, bool overall);
    ~InstallProgress() override;

    // The dialog, once it is shown (tests).
    QProgressDialog* dialog() const { return m_dialog; }

private:
    void show(const QString& line);
    void setBar(qint64 done, qint64 total);

    InstallJob& m_job;
    QPointer<QWidget> m_owner;
    const bool m_overall;
    QPointer<QProgressDialog> m_dialog; // a child of the owner, deleted with this
    QTimer m_quiet; // no dialog for work that ends within a moment
    QString m_heading;
    QString m_line;
    std::optional<ProgressMeter> m_meter;
    int m_index = 0;
    int m_total = 1;
};
