// Writes the same things over and over until it is killed: the crash-safety test kills
// it with a hard kill at random moments and checks what it leaves behind.
//   crashhelper settings FILE        alternates a settings value between two long texts
//   crashhelper cache FILE           alternates the catalogue cache between two bodies
//   crashhelper install A.zip B.zip DEST   alternates installing two versions of a library
//   crashhelper install-renames A.zip B.zip DEST   the same, swapping by two renames
//   crashhelper rollback PROGRAM DEST   rolls the library Lib of board uno back and forth
#include "core/archive/Unzip.h"
#include "core/locallibs/KeptCopies.h"
#include "core/settings/AtomicWrite.h"
#include "core/settings/Settings.h"

#include <QCoreApplication>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    for (long i = 0;; ++i) {
        const bool even = i % 2 == 0;
        if (args.value(0) == QLatin1String("settings")) {
            WriteIniString(QStringLiteral("Halvik"), QStringLiteral("pifu"),
                           QString(4000, even ? 'a' : 'b'), args[1]);
        } else if (args.value(0) == QLatin1String("cache")) {
            writeFileAtomically(args[1], QByteArray(2 * 1024 * 1024, even ? 'a' : 'b'));
        } else if (args.value(0) == QLatin1String("rollback")) {
            keptcopies::rollback({DataPaths(args[1]), args[2], QStringLiteral("uno")},
                                 QStringLiteral("Lib"));
        } else if (args.value(0).startsWith(QLatin1String("install"))) {
            foldertree::testing::forceTwoRenames = args[0] == QLatin1String("install-renames");
            unzip::unzipFile(even ? args[2] : args[1], args[3]);
        } else {
            return 2;
        }
    }
}
