#pragma once

#include "catalogue/CatalogueAcceptance.h"
#include "catalogue/LibraryOps.h"

#include <QString>

class QNetworkAccessManager;
class QWidget;

// 制作离线库包…: a folder that serves as the library server of machines without internet,
// made from the catalogue this run accepted. It needs no more of the window than its
// owner widget and the facts it is given.
class OfflineKit
{
public:
    OfflineKit(QWidget* owner, QNetworkAccessManager& network) : m_owner(owner), m_network(network)
    {
    }

    // Asks for the folder and, when a board is chosen (`thirdParty` its library folder),
    // whether only that board's libraries go in; then copies with progress and ends with
    // a summary naming what was copied and what failed. It works on its own copy of the
    // accepted catalogue: a fetch that ends meanwhile does not change what it copies.
    void make(const libraryops::Place& place, acceptance::Accepted accepted,
              const QString& board, const QString& thirdParty);

private:
    QWidget* m_owner;
    QNetworkAccessManager& m_network;
    QString m_lastFolder;
};
