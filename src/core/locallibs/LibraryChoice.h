#pragma once

#include <QChar>
#include <QString>

#include "core/host/HostPath.h"

// How the install from disk reads the chosen ".xml" file: the tail is the choice from
// its last separator on (separator included), the library folder is the choice with
// every occurrence of the tail removed, and the display name is the tail without
// separators and without every ".xml".
namespace librarychoice {

struct Parts
{
    QString tail;
    QString libraryFolder;
    QString displayName;
};

bool isXmlFile(const QString& choice); // ends in exactly ".xml"
Parts split(const QString& choice, QChar sep = hostpath::nativeSeparator());

// True when the folder is usable as a library folder: not empty and not just a drive
// designation such as "D:".
bool isLibraryFolder(const QString& folder);

} // namespace librarychoice
