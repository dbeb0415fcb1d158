#pragma once

#include <QString>

namespace platform {

// Makes at `at` a symbolic link with the same target text as the link `link` (a relative
// target stays relative). False where the platform cannot, or when it failed.
bool copyLink(const QString& link, const QString& at);

} // namespace platform
