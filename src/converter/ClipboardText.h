#pragma once

#include <QString>

// Line breaks between the converter and the clipboard. The converter works with CR LF
// as its one line break; a Windows clipboard uses CR LF too, so text passes unchanged
// and a bare CR or LF stays inside its line. Elsewhere the clipboard's line break is
// LF: an LF becomes CR LF on the way in and CR LF becomes LF on the way out, while a
// bare CR stays a bare CR.
namespace clipboardtext {

enum class Style
{
    Windows,
    Unix
};
Style platformStyle();

QString toSource(const QString& clipboard, Style style = platformStyle());
QString toClipboard(const QString& text, Style style = platformStyle());

} // namespace clipboardtext
