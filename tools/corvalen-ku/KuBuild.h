#pragma once

#include <QString>
#include <QStringList>

// Builds a library server folder from library sources, correct by construction: every
// line of the catalogue is read back with Corvalen's own parser and profile reader
// before anything is written, and the folder appears only when it is complete.
//
// SOURCE holds:
//   header.txt        UTF-8 lines key=value: 版本号, 软件更新日期, 公告 (required), 库更新,
//                     and any number of 分享网址=TITLE[ADDRESS]; "#" starts a comment
//   <Library>/        one folder per library, with readme.txt (GBK, section [<Library>],
//                     at least 库名 and 库版本), <Library>.xml, block/, generator/, examples/
//   examples/<KEY>/   one folder per shared example project, holding <TITLE>.mix
// OUT must be missing, empty or a folder this tool built before; it is never SOURCE, inside
// it or above it. It is replaced whole, so a web server serving it sees the old or the new
// build, never a mixture.
// OUT receives KU.txt, <Library>.zip (top level: the library folder) and <KEY>.zip (top
// level: the project's files). Built into a previous build, it keeps the archive of each
// version it replaces as <Library>@<version>.zip (the newest `keep` per library), names them
// in the section's 历史版本 (with the 依赖库 and 适用板卡 of each), carries the withdrawals
// over, and numbers the publication (发布序号) one above the previous one.
namespace ku {

struct BuildResult
{
    bool ok = false;
    QStringList errors;   // everything that stopped the build, in plain language
    QStringList warnings; // worth a look, but Corvalen reads it as meant
    int libraries = 0;
    int examples = 0;
    bool hadSignature = false; // OUT held a KU.sha256.minisig, which the new build drops
    int keptVersions = 0;      // archives of earlier versions kept as "<name>@<version>.zip"
};

struct BuildOptions
{
    int keep = 5; // earlier versions kept per library
};

BuildResult build(const QString& source, const QString& out,
                  const BuildOptions& options = BuildOptions());

// The header keys of the catalogue, in the order they are written.
const QStringList& headerKeys();

} // namespace ku
