#pragma once

#include "locallibs/FolderTree.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

namespace platform {

// Keeps the windows painted during long work done on the calling thread (unpacking,
// copying) and lets the user cancel it. The work calls progress() now and then; after a
// moment a modal dialog with the amount done and a Cancel button appears.
class BusyWork
{
public:
    BusyWork(QWidget* owner, QString label);
    ~BusyWork();
    BusyWork(const BusyWork&) = delete;
    BusyWork& operator=(const BusyWork&) = delete;

    // The callback for the work: false once the user cancelled.
    foldertree::Progress progress();
    // Closes the dialog (the destructor does too).
    void finish();

    // Tests: the next BusyWork cancels at its first progress call.
    static void cancelNextForTests();

private:
    bool step(qint64 bytes, qint64 entries);

    QPointer<QWidget> m_owner;
    QString m_label;
    QElapsedTimer m_clock;
    qint64 m_lastPaint = 0;
    bool m_cancelled = false;
    std::unique_ptr<QProgressDialog> m_dialog;
};

} // namespace platform
