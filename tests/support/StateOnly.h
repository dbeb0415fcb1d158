#pragma once

#include "host/HostLocation.h"
#include "mainwindow/WindowState.h"

#include <QStringList>

namespace testing {

// The state a handler works with, without the main window: only the controls a test
// makes, the Varnoa location (its path box Text8 is made here), and services that record
// that they were asked for instead of calling other handlers.
class StateOnly : public WindowState
{
public:
    explicit StateOnly(const QString& programFolder);

    HostLocation& host() override { return m_host; }
    void refreshInstalledList() override { calls << QStringLiteral("refreshInstalledList"); }
    void showLibraryInfo() override { calls << QStringLiteral("showLibraryInfo"); }
    void refreshStatuses() override { calls << QStringLiteral("refreshStatuses"); }
    void closeShownPanel() override { calls << QStringLiteral("closeShownPanel"); }
    void prepareExamplesFolder() override { calls << QStringLiteral("prepareExamplesFolder"); }
    void completeInstall() override { calls << QStringLiteral("completeInstall"); }
    bool downloadArchive(const QString& name) override
    {
        calls << QStringLiteral("downloadArchive ") + name;
        return false;
    }
    bool unzipWithProgress(const QString& zipFile, const QString&) override
    {
        calls << QStringLiteral("unzipWithProgress ") + zipFile;
        return false;
    }
    void openHelpPage() override { calls << QStringLiteral("openHelpPage"); }

    QStringList calls; // the services asked for, in order

private:
    HostLocation m_host{*this};
};

} // namespace testing
