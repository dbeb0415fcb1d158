#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

// Everything the program reaches inside the Varnoa installation is derived from one
// path: the full path of Varnoa.exe. The separator is the platform's own ("\" on
// Windows, "/" elsewhere); the functions take it as a parameter so both forms can be
// tested anywhere.
namespace hostpath {

QChar nativeSeparator();

// Separator followed by "Varnoa.exe": the part of the host path every derivation replaces.
QString executableSuffix(QChar sep = nativeSeparator());

// Valid when the path ends with exactly separator + "Varnoa.exe" (case-sensitive).
// Nothing else is checked, not even that the file exists.
bool isValid(const QString& hostPath, QChar sep = nativeSeparator());

// The host path with every occurrence of separator + "Varnoa.exe" replaced by the
// components joined with the separator (each preceded by one). An empty last component
// gives a closing separator. A path without the executable's name comes back unchanged.
QString derive(const QString& hostPath, const QStringList& components,
               QChar sep = nativeSeparator());

// The fixed places inside the installation.
QStringList configFile();                           // resources/app/src/sw-config.json
QStringList boardsFolder();                         // resources/app/src/boards/default
QStringList thirdPartyFolder(const QString& board); // .../default/<board>/libraries/ThirdParty
QStringList examplesFolder();                       // resources/app/src/boards/Halvik_examples

} // namespace hostpath
