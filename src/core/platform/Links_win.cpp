#include "platform/Links.h"

namespace platform {

// Making a symbolic link on Windows needs a privilege a student account lacks, and a
// junction is made by a tool, not by a library: links are not copied there.
bool copyLink(const QString&, const QString&)
{
    return false;
}

} // namespace platform
