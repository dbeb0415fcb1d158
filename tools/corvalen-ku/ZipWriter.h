#pragma once

#include <QString>

// Writes a folder into a ZIP archive the same way every time: entries sorted by path,
// names in UTF-8 with the UTF-8 flag, fixed time stamps and permissions.
namespace zipwriter {

struct Result
{
    bool ok = false;
    QString error;
};

// Every file and folder below `folder` goes into `zipFile`; each entry name is `prefix`
// followed by the path below `folder` (an empty prefix puts the content at the top level).
Result writeFolder(const QString& folder, const QString& prefix, const QString& zipFile);

} // namespace zipwriter
