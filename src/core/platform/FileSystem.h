#pragma once

#include <QString>

// File-system steps the platforms do differently.
namespace platform {

// Makes at `at` a symbolic link with the same target text as the link `link` (a relative
// target stays relative). False where the platform cannot, or when it failed.
bool copyLink(const QString& link, const QString& at);

// Renames `from` over `to` in one step: `to` is at every moment the old or the new file,
// never missing. False when it failed (on Windows, for example, while another program
// holds `to` open); nothing changed then.
bool replaceFile(const QString& from, const QString& to);

} // namespace platform
