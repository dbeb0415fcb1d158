#pragma once

#include <QString>
#include <QStringList>

// The server folder OUT as corvalen-ku writes it: recognised by what it wrote there,
// replaced whole so that a web server serving it sees the old or the new one.
namespace ku::outfolder {

// A build killed between its two renames left OUT missing and the previous build aside:
// the previous build goes back, so OUT is whole again before anything else happens.
void finishInterruptedReplace(const QString& out);

// Puts the finished folder in place of `out` so that `out` is at every moment a complete
// server folder, the old or the new one.
bool replaceFolder(const QString& finished, const QString& out, QString* problem);

// What OUT holds that this tool did not write there: empty when OUT is missing, empty or
// a previous build (KU.txt, KU.sha256 naming every other file, its signature).
QStringList foreignEntries(const QString& out);

// Why OUT may not be written (SOURCE itself, inside or above it, a link, a file, foreign
// files); empty when it may. `source` may be empty (no source folder involved).
QString refusedOutput(const QString& source, const QString& out);

// A fresh folder beside OUT, with the usual modes, for the new build.
QString makeBuildingFolder(const QString& parent, QString* problem);

// Writes KU.sha256 (sha256sum format) for KU.txt and every archive of `folder`; empty when
// written, else why not.
QString writeChecksums(const QString& folder);

} // namespace ku::outfolder
