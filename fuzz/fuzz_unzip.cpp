// The unpacker fed archive bytes: nothing may appear outside the destination, and no
// link inside it.
#include "core/archive/Unzip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <clocale>
#include <cstdint>

// Traps when unpacking the input leaves anything beside the destination or a link inside it; each
// run gets a fresh temporary folder.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Runs once per process, so every unpack sees a UTF-8 character type.
    static const bool locale = std::setlocale(LC_CTYPE, "C.UTF-8") != nullptr;
    (void)locale;
    QTemporaryDir dir;
    const QString zip = dir.filePath(QStringLiteral("a.zip"));
    {
        // Closing the file at the end of this block puts every byte on disk before unpacking reads
        // it.
        QFile file(zip);
        file.open(QIODevice::WriteOnly);
        file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const QString dest = dir.filePath(QStringLiteral("board/ThirdParty"));
    QDir().mkpath(dest);
    unzip::unzipFile(zip, dest);
    const QStringList top =
        QDir(dir.path())
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    const QStringList board =
        QDir(dir.filePath(QStringLiteral("board")))
            .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // Sorted by name, the top must be exactly a.zip and board, and board must hold only the
    // destination, so no staging folder may be left behind.
    if (top != QStringList({QStringLiteral("a.zip"), QStringLiteral("board")}) ||
        board != QStringList{QStringLiteral("ThirdParty")})
        __builtin_trap();
    QDirIterator it(dest, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileInfo().isSymLink())
            __builtin_trap();
    }
    return 0;
}
