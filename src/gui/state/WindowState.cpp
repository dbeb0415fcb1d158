/*
 * Implements WindowState's setters and helpers. Each setter stores its value and emits its change
 * signal only when the value differs, so listeners never refresh for a repeated value. The
 * session's catalogue and board-library signals are forwarded as this object's own. Path checks
 * and derived paths go through the hostpath functions applied to the stored path.
 */
#include "gui/state/WindowState.h"

#include "core/host/HostPath.h"
#include "gui/platform/MessageBox.h"

#include <QWidget>

WindowState::WindowState(const QString& programFolder, QWidget* window)
    : m_window(window), m_paths(programFolder)
{
    // Signal-to-signal connections re-emit the session's changes, so handlers connect only to
    // WindowState.
    connect(&m_session, &LibrarySession::catalogueChanged, this, &WindowState::catalogueChanged);
    connect(&m_session, &LibrarySession::boardLibrariesChanged, this,
            &WindowState::boardLibrariesChanged);
}

WindowState::~WindowState() = default;

void WindowState::setBoard(const QString& board)
{
    if (board == m_board)
        return;
    m_board = board;
    emit boardChanged();
}

void WindowState::setHostPath(const QString& path)
{
    if (path == m_hostPath)
        return;
    m_hostPath = path;
    emit hostPathChanged();
}

bool WindowState::hostValid() const
{
    return hostpath::isValid(m_hostPath);
}

QString WindowState::derived(const QStringList& components) const
{
    return hostpath::derive(m_hostPath, components);
}

QString WindowState::thirdPartyFolder() const
{
    // Both the board and a valid path are needed to build the folder; without either the result is
    // an empty string.
    if (m_board.isEmpty() || !hostValid())
        return {};
    return derived(hostpath::thirdPartyFolder(m_board));
}

void WindowState::showPathError() const
{
    platform::notify(m_window, QStringLiteral("Varnoa程序路径选择错误,请重新选择！"),
                     platform::MsgIcon::Error);
}

void WindowState::chooseLibrary(const QString& name, ChosenIn list)
{
    m_selectedLibrary = name;
    // Cleared before the signal, so listeners reacting to libraryChosen already see no chosen
    // version, which means the current one.
    m_chosenVersion.clear();
    emit libraryChosen(list);
}

void WindowState::setStatusInstalled(const QColor& colour)
{
    if (colour == m_statusInstalled)
        return;
    m_statusInstalled = colour;
    // Both colour setters share one signal; a skin that changes both colours makes it fire twice.
    emit statusColoursChanged();
}

void WindowState::setStatusUpdatable(const QColor& colour)
{
    if (colour == m_statusUpdatable)
        return;
    m_statusUpdatable = colour;
    emit statusColoursChanged();
}
