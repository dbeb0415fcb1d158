#pragma once

#include <QString>

// Line breaks between the converter and the clipboard. The converter works with CR LF
// as its one line break. Qt hands clipboard text over with LF line breaks on every
// platform (on Windows it turns the clipboard's CR LF into LF and back), so one rule
// holds everywhere: an LF becomes CR LF on the way in and CR LF becomes LF on the way
// out, while a bare CR stays a bare CR.
namespace clipboardtext {

QString toSource(const QString& clipboard);
QString toClipboard(const QString& text);

} // namespace clipboardtext
