#pragma once

#include "catalogue/HttpTransfer.h"

class QWidget;

namespace platform {

// Runs a transfer to its end. When it takes longer than a moment, a modal progress
// dialog with the bytes received appears, so the windows stay painted and the user
// can cancel; until then user input is held back.
http::Result runWithProgress(QWidget* owner, http::Transfer& transfer, const QString& label);

} // namespace platform
