#pragma once

#include "gui/state/WindowState.h"

#include <QStringList>

namespace testing {

// The state a handler works with, without the main window or any other handler: the
// work a handler asks of others (refreshInstalledList, ...) is recorded, not done.
class StateOnly : public WindowState
{
public:
    explicit StateOnly(const QString& programFolder);

    QStringList calls; // the work asked for, in order
};

} // namespace testing
