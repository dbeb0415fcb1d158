#pragma once

#include <QByteArray>
#include <QString>

// The skin library: a skin file is a Qt style sheet applied to the whole application.
namespace skin {

// Back to the default look.
void SkinH_Attach();

// Applies the style sheet in `path`. A file that cannot be read or parsed leaves the
// current look and reports nothing. The password is accepted for the callers' sake and
// not used.
void SkinH_AttachEx(const QString& path, const QString& password);

// The text of a skin file: UTF-8, or GBK when it is not valid UTF-8.
QString decodeSkin(const QByteArray& bytes);

// True when the text parses as a style sheet.
bool isStyleSheet(const QString& text);

} // namespace skin
