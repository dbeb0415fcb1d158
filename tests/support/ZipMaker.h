#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// Writes small ZIP archives byte by byte, so tests control every detail: names in any
// encoding with or without the UTF-8 flag, traversal names, links.
namespace zipmaker {

struct Entry
{
    enum class Type
    {
        File,
        Folder,
        Symlink
    };
    QByteArray name;    // stored as given
    QByteArray content; // file data, or the link target
    Type type = Type::File;
    bool utf8Flag = true;
    bool deflate = false; // stored compressed (method 8) instead of as is
};

Entry file(const QString& name, const QByteArray& content);
Entry folder(const QString& name); // name ends in "/"
Entry symlink(const QString& name, const QByteArray& target);
// A file of `size` zero bytes, deflated: a few kilobytes per megabyte.
Entry zeros(const QString& name, qint64 size);

QByteArray build(const std::vector<Entry>& entries);
// The bytes gzip-compressed, as a web server sends them with "Content-Encoding: gzip".
QByteArray gzip(const QByteArray& bytes);
bool write(const QString& path, const std::vector<Entry>& entries);

} // namespace zipmaker
