#pragma once

#include "core/install/Mirror.h"

#include <QList>
#include <QString>

class WindowState;

// 制作离线库包…: a folder that serves as the library server of machines without internet,
// made from the catalogue this run accepted.
class OfflineKit
{
public:
    explicit OfflineKit(WindowState& state) : m_state(state) {}

    // Asks for the folder and, when a board is chosen (`thirdParty` its library folder),
    // whether only that board's libraries go in; then copies with progress and ends with
    // a summary naming what was copied and what failed. The copying runs as a job of the
    // window with its own copy of the accepted catalogue: a fetch that ends meanwhile does
    // not change what it copies.
    void make(const QString& board, const QString& thirdParty);

private:
    // The summary once the copying ended.
    void summarise(const QList<kit::FileResult>& results, const QString& folder, bool cancelled);

    WindowState& m_state;
    QString m_lastFolder;
};
