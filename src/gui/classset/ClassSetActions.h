#pragma once

#include "core/classset/ClassSet.h"

#include <QPointer>
#include <QString>

class WindowState;
class QCheckBox;
class QDialog;
class QLabel;
class QListWidget;
class QPushButton;

// 功能 → 导出课堂清单… and 按课堂清单检查…: the board's libraries written as a class set, a
// set chosen and the board checked against it in a window of differences, and from there
// 按清单恢复 (the install operation, the libraries held at the set's versions, with the
// choice to move libraries beyond the set to the recycle folder).
class ClassSetActions
{
public:
    explicit ClassSetActions(WindowState& state) : m_state(state) {}

    void exportSet();
    void checkSet();
    // The window of the last check, while it is open (tests).
    QDialog* checkWindow() const { return m_window; }

private:
    bool boardReady() const;
    void showFindings();
    void restore();

    WindowState& m_state;
    QString m_lastFolder;
    QString m_setPath;
    classset::Set m_set;
    QPointer<QDialog> m_window;
    QListWidget* m_list = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_restore = nullptr;
    QCheckBox* m_prune = nullptr;
};
