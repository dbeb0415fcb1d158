#pragma once

#include "core/platform/Sha256.h"

#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QString>

#include <optional>

// The server's KU.sha256: one line per file in the format of sha256sum ("<hex>  <name>",
// or "<hex> *<name>" for binary mode), UTF-8 names.
namespace checksums {

inline const QString kFileName = QStringLiteral("KU.sha256");
inline const QString kSignatureName = QStringLiteral("KU.sha256.minisig");

struct List
{
    QHash<QString, QByteArray> sha256; // name -> lower-case hex
    bool contains(const QString& name) const { return sha256.contains(name); }
};

// Nothing, with the reason in `error`, when a line is malformed.
std::optional<List> parse(const QByteArray& text, QString* error = nullptr);

// The text of a list, sorted by name, as sha256sum writes it.
QByteArray format(const List& list);

QByteArray sha256(const QByteArray& bytes);
// Empty when the file cannot be read.
QByteArray sha256OfFile(const QString& path);
// Of an open device, from its start; empty when it cannot be read.
QByteArray sha256Of(QIODevice& device);
// Adds the next `bytes` of `device` (to its end when -1) to `hash`; false when they could
// not all be read.
bool addFromDevice(platform::Sha256& hash, QIODevice& device, qint64 bytes = -1);

// How many files or devices have been read to be hashed, by every thread since the start:
// what shows that an install reads its archive once.
quint64 filesHashed();

// Empty when `bytes`, named `name`, match their line; otherwise what is wrong.
QString mismatch(const List& list, const QString& name, const QByteArray& actualSha256);

} // namespace checksums
