#pragma once

#include <QtGlobal>

// Bounds on the work one download or archive may cause, in one place. No real library
// comes near them; a hostile or broken server does.
namespace limits {

inline constexpr qint64 kMaxDownloadBytes = 512LL * 1024 * 1024;  // one library or example archive
inline constexpr qint64 kMaxCatalogueBytes = 64LL * 1024 * 1024;  // KU.txt
inline constexpr qint64 kMaxUnpackedBytes = 1024LL * 1024 * 1024; // all entries of one archive
inline constexpr qint64 kMaxEntries = 100000;                     // entries of one archive
inline constexpr qint64 kMaxRatio = 1000;                         // unpacked : packed, per entry
inline constexpr qint64 kRatioFloorBytes = 1024 * 1024; // entries below this are never judged
inline constexpr qint64 kMaxReadmeBytes = 64 * 1024;    // what is read of a readme.txt
inline constexpr int kMaxLibraries = 100000;            // libraries of one catalogue
inline constexpr qint64 kMaxCatalogueLines = 1000000;   // lines of one catalogue

} // namespace limits
