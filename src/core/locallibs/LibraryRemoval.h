#pragma once

#include <QString>

// Removing an installed library so that it can always be undone by hand: the folder goes
// to the system trash, or where the platform has none, into a recycle folder with a time
// stamp.
namespace libraryremoval {

struct Result
{
    bool ok = false;
    QString error;
    QString movedTo; // where the folder went
};

// Removes `thirdParty`/`name`. Refused when `name` is not one safe path component or the
// folder is not directly inside `thirdParty` (a link to elsewhere, for example).
Result remove(const QString& thirdParty, const QString& name, const QString& recycleFolder);

} // namespace libraryremoval
