/*
 * Provides shared helpers for the GUI tests: reading and writing files, GBK text, widget overlap
 * checks, waits on asynchronous work, and ending the process. Several classes replace a platform
 * hook in their constructor and clear it in their destructor, recording what the program asked
 * for. TempVarnoa and TempProgram lay out the folder trees the program expects. WindowFixture
 * combines them with the HTTP server into a ready Form1. Files the program reads, such as
 * settings, readmes and catalogues, are written through the GBK encoder.
 */
#include "support/TestSupport.h"

#include <cstdio>
#include <cstdlib>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

#include "gui/catalogue/CatalogueActions.h"
#include "gui/catalogue/LibraryListModel.h"
#include "gui/mainwindow/Form1.h"
#include "gui/platform/OpenFileDialog.h"
#include "core/settings/Settings.h"
#include "core/settings/TextCodec.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTest>

namespace testing {

QByteArray toGbk(const QString& text)
{
    return gbk::encode(text);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Parent folders are made first, so nested paths work. A failed QVERIFY2 records a test
    // failure and returns from this helper only.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(bytes);
}

// Reports each pair of visible direct children whose geometries intersect, as "A / B". The name is
// the accessible name, otherwise label or button text, otherwise the class name.
QStringList overlapping(const QWidget* frame)
{
    const auto name = [](const QWidget* w) {
        if (!w->accessibleName().isEmpty())
            return w->accessibleName();
        if (const auto* label = qobject_cast<const QLabel*>(w))
            return label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(w))
            return button->text();
        return QString::fromLatin1(w->metaObject()->className());
    };
    QStringList pairs;
    const auto children = frame->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (qsizetype i = 0; i < children.size(); ++i) {
        // j starts after i, so each pair is listed once and no widget is paired with itself.
        for (qsizetype j = i + 1; j < children.size(); ++j) {
            const QWidget* a = children[i];
            const QWidget* b = children[j];
            if (!a->isHidden() && !b->isHidden() && a->geometry().intersects(b->geometry()))
                pairs << name(a) + QStringLiteral(" / ") + name(b);
        }
    }
    return pairs;
}

void waitForCatalogue(Form1& form)
{
    // The condition is polled while events are processed, for up to 120000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(!form.catalogue().isFetching(), 120000);
}

void waitForInstall(Form1& form)
{
    QTRY_VERIFY_WITH_TIMEOUT(!form.state().runningJob(), 120000);
}

QString visibleProgressText(Form1& form)
{
    // The label of the first visible JobProgress dialog is returned; an empty string means none is
    // showing.
    for (QDialog* dialog : form.findChildren<QDialog*>(QStringLiteral("JobProgress"))) {
        if (dialog->isVisible())
            return dialog->findChild<QLabel*>()->text();
    }
    return {};
}

void endTestProgram(int status)
{
    // Output is flushed by hand because TerminateProcess skips the C library's cleanup.
    std::fflush(stdout);
    std::fflush(stderr);
#ifdef Q_OS_WIN
    // The output handles are closed first: Wine otherwise keeps them open for a process
    // ended this way, and the test runner waits for their end.
    for (const DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE}) {
        const HANDLE handle = ::GetStdHandle(which);
        if (handle && handle != INVALID_HANDLE_VALUE)
            ::CloseHandle(handle);
    }
    ::TerminateProcess(::GetCurrentProcess(), UINT(status));
#endif
    // std::exit ends the process on the other platforms.
    std::exit(status);
}

bool runsAsRoot()
{
#ifdef Q_OS_WIN
    return false;
#else
    return ::geteuid() == 0;
#endif
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QStringList windowsUnsafeNames()
{
    // These are reserved device names in any case and with extensions, names ending in a dot or a
    // space, and the characters Windows rejects in names.
    return {QStringLiteral("CON"),        QStringLiteral("prn"),    QStringLiteral("Aux.txt"),
            QStringLiteral("nul.tar.gz"), QStringLiteral("COM1"),   QStringLiteral("com9.js"),
            QStringLiteral("LPT1"),       QStringLiteral("lpt9.h"), QStringLiteral("name."),
            QStringLiteral("name "),      QStringLiteral("a<b"),    QStringLiteral("a>b"),
            QStringLiteral("a:b"),        QStringLiteral("a\"b"),   QStringLiteral("a|b"),
            QStringLiteral("a?b"),        QStringLiteral("a*b")};
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file gives an empty array, the same as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

ScriptedMessages::ScriptedMessages()
{
    // Every message is recorded. Ok-only messages are answered Ok without using the queue. Others
    // take the next queued answer; when the queue is empty, they get No for YesNo and Cancel
    // otherwise.
    platform::setMessageHandler([this](const platform::Message& message) {
        m_shown.push_back(message);
        if (message.buttons == platform::MsgButtons::Ok)
            return platform::MsgAnswer::Ok;
        if (!m_answers.isEmpty())
            return m_answers.dequeue();
        return message.buttons == platform::MsgButtons::YesNo ? platform::MsgAnswer::No
                                                              : platform::MsgAnswer::Cancel;
    });
}

ScriptedMessages::~ScriptedMessages()
{
    // The handler is cleared so that nothing calls into this object after it is gone.
    platform::setMessageHandler({});
}

QStringList ScriptedMessages::texts() const
{
    QStringList result;
    for (const auto& message : m_shown)
        result << message.text;
    return result;
}

RecordingLauncher::RecordingLauncher()
{
    // Each launch is recorded and reported as successful without anything being started.
    platform::setLaunchHandler([this](const platform::Launch& launch) {
        m_launched.push_back(launch);
        return true;
    });
}

RecordingLauncher::~RecordingLauncher()
{
    platform::setLaunchHandler({});
}

QStringList RecordingLauncher::opened() const
{
    QStringList result;
    for (const auto& launch : m_launched) {
        if (launch.kind == platform::Launch::Kind::Open)
            result << launch.target;
    }
    return result;
}

FakeFileDialog::FakeFileDialog()
{
    platform::OpenFileDialog::setBackend(
        [this](const QString& filter, const QString&, const QString& startFolder) {
            m_filters << filter;
            m_startFolders << startFolder;
            if (m_choices.isEmpty())
                return std::optional<QString>();
            // As the real dialog: the platform's own separators.
            const std::optional<QString> choice = m_choices.dequeue();
            return choice ? std::optional<QString>(native(*choice)) : choice;
        });
}

FakeFileDialog::~FakeFileDialog()
{
    platform::OpenFileDialog::setBackend({});
}

TempVarnoa::TempVarnoa(const QByteArray& configText)
{
    // A stub shell script stands in for the executable, next to the config text and an empty
    // boards folder.
    writeFile(exe(), "#!/bin/sh\n");
    writeFile(root() + QStringLiteral("/resources/app/src/sw-config.json"), configText);
    QDir().mkpath(boardsFolder());
}

QString TempVarnoa::boardsFolder() const
{
    return native(root() + QStringLiteral("/resources/app/src/boards/default"));
}

QString TempVarnoa::thirdParty(const QString& board) const
{
    return native(boardsFolder() + QLatin1Char('/') + board +
                  QStringLiteral("/libraries/ThirdParty"));
}

void TempVarnoa::addBoard(const QString& board, bool withThirdParty)
{
    // With withThirdParty set, the whole ThirdParty path is created; otherwise only the board
    // folder is.
    QDir().mkpath(withThirdParty ? thirdParty(board) : boardsFolder() + QLatin1Char('/') + board);
}

void TempVarnoa::addLibrary(const QString& board, const QString& library, const QString& version)
{
    const QString folder = thirdParty(board) + QLatin1Char('/') + library;
    // For library "Foo" and version "1.2", a GBK file with CRLF line ends holds a section [Foo]
    // and two key lines carrying "Foo" and "1.2".
    writeFile(folder + QStringLiteral("/readme.txt"),
              toGbk(QStringLiteral("[%1]\r\n库名=%1\r\n库版本=%2\r\n").arg(library, version)));
}

TempProgram::TempProgram(const QString& banben)
{
    QDir().mkpath(archiveFolder());
    QDir().mkpath(folder() + QStringLiteral("/Halvik/SkinH"));
    // A null banben writes no settings file, while an empty one writes the key with an empty
    // value.
    if (!banben.isNull())
        writeFile(settingsFile(), toGbk(QStringLiteral("[Halvik]\r\nbanben=%1\r\n").arg(banben)));
}

QString TempProgram::settingsFile() const
{
    return folder() + QStringLiteral("/Halvik/config.ini");
}
QString TempProgram::cacheFile() const
{
    return folder() + QStringLiteral("/Halvik/ku/Ku.txt");
}
QString TempProgram::archiveFolder() const
{
    return folder() + QStringLiteral("/Halvik/ku/Wenjian");
}

void TempProgram::setSetting(const QString& key, const QString& value) const
{
    WriteIniString(QStringLiteral("Halvik"), key, value, settingsFile());
}

QString TempProgram::setting(const QString& key) const
{
    return MK::GetIniString(QStringLiteral("Halvik"), key, settingsFile());
}

// Each line becomes GBK followed by CRLF, and an empty list gives an empty array.
QByteArray catalogueText(const QStringList& lines)
{
    QByteArray out;
    for (const QString& line : lines)
        out += toGbk(line) + "\r\n";
    return out;
}

QByteArray content(qint64 size, char seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // The bytes repeat predictably: with seed 'a' they start 'a', 'h', 'o' (97, 104, 111),
    // wrapping every 251 bytes.
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char(seed + (i * 7) % 251);
    return bytes;
}

void setCatalogue(Form1& form, const QByteArray& catalogue)
{
    // This replaces the whole accepted state with one holding only the catalogue.
    acceptance::Accepted accepted;
    accepted.catalogue = catalogue;
    form.state().setAccepted(accepted);
}

void offerLibrary(Form1& form, const QString& library)
{
    acceptance::Accepted accepted = form.state().accepted();
    // An empty catalogue first gets a fixed opening line, before the bracketed library line is
    // appended.
    if (accepted.catalogue.isEmpty())
        accepted.catalogue = catalogueText({QStringLiteral("公告：x")});
    accepted.catalogue += catalogueText({QLatin1Char('[') + library + QStringLiteral("] ")});
    form.state().setAccepted(accepted); // the network list follows
    // The new library is the last catalogue entry, so the last row of List2 is selected.
    form.List2->setCurrentRow(form.List2->count() - 1);
}

QStringList items(const QAbstractItemView* view)
{
    QStringList result;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        result << view->model()->index(row, 0).data().toString();
    return result;
}

QString roleText(const QAbstractItemView* view, int row, int role)
{
    return view->model()->index(row, 0).data(role).toString();
}

QString installQuestion(const QString& library, const QString& board)
{
    // The library and board fill the two placeholders of the fixed question text.
    return QStringLiteral("是否确定将【%1】加入到【%2】库中？").arg(library, board);
}

QStringList items(const QListWidget* list)
{
    QStringList result;
    for (int i = 0; i < list->count(); ++i)
        result << list->item(i)->text();
    return result;
}

WindowFixture::WindowFixture(const QStringList& boards)
{
    for (const QString& board : boards)
        varnoa.addBoard(board);
    // The server's address is stored in kuDizhi before the Form1 is constructed.
    program.setSetting(QStringLiteral("kuDizhi"), server.base());
    form = std::make_unique<Form1>(program.folder());
    form->Text8->setText(varnoa.exe());
    // Only the first board is added to Combo2.
    if (!boards.isEmpty())
        form->Combo2->addItem(boards.first());
}

WindowFixture::~WindowFixture() = default;

TmpfsMount::TmpfsMount(const QString& folder, int kilobytes) : m_folder(folder)
{
    QDir().mkpath(folder);
#ifdef Q_OS_LINUX
    // Mounting is tried only on Linux and only as root. Otherwise m_mounted stays false,
    // makeReadOnly() returns false and the destructor does nothing.
    m_mounted = runsAsRoot() &&
                QProcess::execute(QStringLiteral("mount"),
                                  {"-t", "tmpfs", "-o", QStringLiteral("size=%1k").arg(kilobytes),
                                   "tmpfs", folder}) == 0;
#else
    Q_UNUSED(kilobytes);
#endif
}

TmpfsMount::~TmpfsMount()
{
    if (m_mounted)
        QProcess::execute(QStringLiteral("umount"), {m_folder});
}

bool TmpfsMount::makeReadOnly() const
{
    // Remounting read-only needs the earlier tmpfs mount to have succeeded.
    return m_mounted &&
           QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", m_folder}) == 0;
}

} // namespace testing
