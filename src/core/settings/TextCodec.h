#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

#include <optional>

// The catalogue, the settings file and the libraries' readme.txt are GBK text
// (code page 936) on every platform, whatever the process locale. The conversion is
// ICU's where Qt has it and the Windows API's code page 936 on Windows.
namespace gbk {

// Invalid byte sequences become U+FFFD.
QString decode(const QByteArray& bytes);
// Characters GBK cannot hold become "?"; check with firstUnencodable() first.
QByteArray encode(const QString& text);

// True when every byte sequence is a valid GBK character.
bool isValid(const QByteArray& bytes);

// The first character of `text` that GBK cannot hold, if any.
std::optional<QChar> firstUnencodable(const QString& text);

// True when the last byte is the lead byte of a double-byte character that is cut off.
bool endsInsideCharacter(const QByteArray& bytes);

// Length of the longest prefix of `bytes` that is at most `maxBytes` long and does
// not end in the middle of a double-byte character.
qsizetype prefixLength(const QByteArray& bytes, qsizetype maxBytes);

} // namespace gbk
