#pragma once

#include <QString>

// Sizes as people read them, in one place for the window and the command line:
// "0 字节", "512 字节", "1.5 KB", "12.3 MB", "1.2 GB".
namespace sizetext {

QString of(qint64 bytes);

} // namespace sizetext
