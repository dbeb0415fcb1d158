#pragma once

#include <QByteArray>
#include <QString>

// The catalogue, the settings file and the libraries' readme.txt are GBK text
// (code page 936) on every platform.
namespace gbk {

QString decode(const QByteArray& bytes);
QByteArray encode(const QString& text);

// True when every byte sequence is a valid GBK character.
bool isValid(const QByteArray& bytes);

// Length of the longest prefix of `bytes` that is at most `maxBytes` long and does
// not end in the middle of a double-byte character.
qsizetype prefixLength(const QByteArray& bytes, qsizetype maxBytes);

} // namespace gbk
