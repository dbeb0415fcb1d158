/*
 * Splits a chosen ".xml" path into its parts and refuses folder values that cannot hold a library.
 */
#include "core/locallibs/LibraryChoice.h"

namespace librarychoice {

bool isXmlFile(const QString& choice)
{
    return choice.endsWith(QStringLiteral(".xml"), Qt::CaseSensitive);
}

Parts split(const QString& choice, QChar sep)
{
    Parts parts;
    const qsizetype last = choice.lastIndexOf(sep);
    // With sep '\\', "D:\libs\foo.xml" gives tail "\foo.xml", folder "D:\libs" and name "foo";
    // with no separator the whole choice is the tail and the folder is empty.
    parts.tail = last < 0 ? choice : choice.mid(last);
    parts.libraryFolder = choice;
    parts.libraryFolder.remove(parts.tail, Qt::CaseSensitive);
    parts.displayName = parts.tail;
    parts.displayName.remove(sep).remove(QStringLiteral(".xml"), Qt::CaseSensitive);
    return parts;
}

bool isLibraryFolder(const QString& folder)
{
    if (folder.isEmpty())
        return false;
    // "D:\foo.xml" splits to the folder "D:", which is refused here.
    return !(folder.size() == 2 && folder[1] == QLatin1Char(':'));
}

} // namespace librarychoice
