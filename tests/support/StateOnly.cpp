/*
 * Builds a WindowState with no window and records requests instead of carrying them out. Four of
 * its request signals are each connected to a lambda that appends a fixed name to `calls`, so
 * tests can check which work was asked for and in what order.
 */
#include "support/StateOnly.h"

namespace testing {

StateOnly::StateOnly(const QString& programFolder) : WindowState(programFolder, nullptr)
{
    const auto record = [this](const char* name) {
        return [this, name] { calls << QString::fromLatin1(name); };
    };
    connect(this, &WindowState::installedListWanted, this, record("refreshInstalledList"));
    connect(this, &WindowState::libraryInfoWanted, this, record("showLibraryInfo"));
    connect(this, &WindowState::shownPanelCloseWanted, this, record("closeShownPanel"));
    connect(this, &WindowState::examplePanelShown, this, record("examplePanelOpened"));
}

} // namespace testing
