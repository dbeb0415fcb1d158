#pragma once

#include "gui/platform/Launcher.h"
#include "gui/platform/MessageBox.h"
#include "support/HttpServer.h"

#include <QApplication>
#include <QByteArray>
#include <QTest>
#include <QQueue>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>
#include <vector>

class Form1;
class QAbstractItemView;
class QListWidget;
class QWidget;

namespace testing {

QByteArray toGbk(const QString& text);
// The path with the platform's own separators ("\" on Windows).
QString native(const QString& path);
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

// Names Windows cannot hold as one path component: device names, a trailing dot or
// space, and the characters <>:"|?*. Shared by the install, examples and publishing tests.
QStringList windowsUnsafeNames();

// The pairs of visible controls directly inside `frame` that overlap, by accessible name
// or text; empty when none do.
QStringList overlapping(const QWidget* frame);

// Runs the event loop until the window's catalogue fetch has ended.
void waitForCatalogue(Form1& form);
// Waits until the window's job (安装库, 全部更新, an example, a kit) has ended and reported.
void waitForInstall(Form1& form);
// The text of the window's visible progress dialog; a null string when none is shown.
QString visibleProgressText(Form1& form);

// True when the tests run as root on a POSIX system: file permissions do not bind them,
// but they may mount file systems.
bool runsAsRoot();

// A small tmpfs mounted over `folder` while it lives (as root on Linux; elsewhere nothing is
// mounted): a full disk, or a folder no account may write once it is made read-only.
class TmpfsMount
{
public:
    TmpfsMount(const QString& folder, int kilobytes);
    ~TmpfsMount();
    bool mounted() const { return m_mounted; }
    bool makeReadOnly() const;

private:
    QString m_folder;
    bool m_mounted = false;
};

// Answers every message box and records it. Boxes with only OK are answered OK; the
// others take the next scripted answer, or Cancel / No when none is left.
class ScriptedMessages
{
public:
    ScriptedMessages();
    ~ScriptedMessages();
    void answer(platform::MsgAnswer next) { m_answers.enqueue(next); }
    const std::vector<platform::Message>& shown() const { return m_shown; }
    QStringList texts() const;
    void clear() { m_shown.clear(); }

private:
    std::vector<platform::Message> m_shown;
    QQueue<platform::MsgAnswer> m_answers;
};

// Records what would have been opened or started.
class RecordingLauncher
{
public:
    RecordingLauncher();
    ~RecordingLauncher();
    const std::vector<platform::Launch>& launched() const { return m_launched; }
    QStringList opened() const; // targets of shell opens
    void clear() { m_launched.clear(); }

private:
    std::vector<platform::Launch> m_launched;
};

// Answers the open-file dialog: each use takes the next scripted choice (nothing means
// cancel) and the filter it was shown with is recorded.
class FakeFileDialog
{
public:
    FakeFileDialog();
    ~FakeFileDialog();
    void choose(const QString& path) { m_choices.enqueue(path); }
    void cancel() { m_choices.enqueue(std::nullopt); }
    const QStringList& filters() const { return m_filters; }
    const QStringList& startFolders() const { return m_startFolders; }

private:
    QQueue<std::optional<QString>> m_choices;
    QStringList m_filters;
    QStringList m_startFolders;
};

// A Varnoa installation in a temporary folder: Varnoa.exe, the configuration file and
// board folders.
class TempVarnoa
{
public:
    explicit TempVarnoa(const QByteArray& configText = "{\"name\": \"Varnoa 3.0 rc0\"}");
    // Paths with the platform's own separators, as the program derives and shows them.
    QString root() const { return native(m_dir.path()); }
    QString exe() const { return native(m_dir.path() + QStringLiteral("/Varnoa.exe")); }
    QString boardsFolder() const;
    QString thirdParty(const QString& board) const;
    void addBoard(const QString& board, bool withThirdParty = true);
    // A library folder with readme.txt (section named like the library).
    void addLibrary(const QString& board, const QString& library, const QString& version);

private:
    QTemporaryDir m_dir;
};

// A program folder with its data folder, as the installation lays it out.
class TempProgram
{
public:
    explicit TempProgram(const QString& banben = QStringLiteral("1.0"));
    QString folder() const { return m_dir.path(); }
    QString settingsFile() const;
    QString cacheFile() const;
    QString archiveFolder() const;
    void setSetting(const QString& key, const QString& value) const;
    QString setting(const QString& key) const;

private:
    QTemporaryDir m_dir;
};

// A catalogue in GBK with CR LF line ends.
QByteArray catalogueText(const QStringList& lines);
// `size` bytes of a pattern that `seed` shifts: a file's content no other seed gives.
QByteArray content(qint64 size, char seed);

// Makes `catalogue` the window's accepted catalogue, as a fetch does: the lists follow.
void setCatalogue(Form1& form, const QByteArray& catalogue);

// Puts a library into the window's accepted catalogue (a section of its own) and the
// network list, and selects it: what a fetched catalogue listing it would do.
void offerLibrary(Form1& form, const QString& library);

// The install dialogue shared by the network install and the install from disk.
inline const QString kInstalled = QStringLiteral("安装成功");
inline const QString kOpenVarnoa = QStringLiteral("是否打开Varnoa？");
QString installQuestion(const QString& library, const QString& board);

// The texts of a list's entries.
QStringList items(const QListWidget* list);
// The texts of the rows a view shows (after its filter).
QStringList items(const QAbstractItemView* view);
// What a role of a view's row holds, as text.
QString roleText(const QAbstractItemView* view, int row, int role);

// A main window on a temporary program folder and Varnoa installation, talking to a
// loopback library server, with scripted message boxes and a recording launcher.
struct WindowFixture
{
    TempProgram program;
    TempVarnoa varnoa;
    HttpServer server;
    ScriptedMessages boxes;
    RecordingLauncher launcher;
    std::unique_ptr<Form1> form;

    // Adds the boards (with their library folders), then opens the window with the
    // host path set; the first board, if any, is the chosen one.
    explicit WindowFixture(const QStringList& boards = {});
    ~WindowFixture();
};

} // namespace testing

namespace testing {
// Ends a test program with its result. Under Wine, a window test process that ran a job on a
// worker thread does not finish exiting (its last thread waits in the loader's shutdown; the
// cause lies below the program): once everything is written, a Windows test ends at once.
[[noreturn]] void endTestProgram(int status);
} // namespace testing

// QTEST_MAIN for the tests of this program: the same, ending through endTestProgram().
#define CORVALEN_TEST_MAIN(TestObject)                                                        \
    int main(int argc, char* argv[])                                                          \
    {                                                                                         \
        int status = 0;                                                                       \
        QTest::Internal::callInitMain<TestObject>();                                          \
        {                                                                                     \
            QApplication app(argc, argv);                                                     \
            app.setAttribute(Qt::AA_Use96Dpi, true);                                          \
            TestObject test;                                                                  \
            QTEST_SET_MAIN_SOURCE_PATH                                                        \
            status = QTest::qExec(&test, argc, argv);                                         \
        }                                                                                     \
        testing::endTestProgram(status);                                                      \
    }

