#pragma once

#include "core/catalogue/LibraryOps.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

// Finding libraries in the network list and matching them to the chosen board.
namespace libraryfilter {

// What the search looks at for one library, from its catalogue section.
struct Listing
{
    QString name;
    QString author;
    QString description; // 库简介
    QString boards;      // 适用板卡
};

// The keys a listing is made of, in the order listing() expects them.
const QStringList& listingKeys(); // 作者, 库简介, 适用板卡

// Every library section of the catalogue in one pass, by library name.
QHash<QString, Listing> listings(const QByteArray& catalogue, const QStringList& names);

// A listing from the values of listingKeys(), starting at `first`.
Listing listing(const QString& name, const QStringList& values, int first = 0);

// The words of a query: split at blanks.
QStringList words(const QString& query);

// True when every word occurs, without regard to case, in the name, author, description
// or boards, or names a board as boardKey() compares them, or (letters only) matches the
// name by pinyin or pinyin initials. No words match everything.
bool matches(const Listing& listing, const QStringList& words);

// True when every word finds the name itself (as text, or by pinyin or its initials): the
// search lists such libraries before those found by author, description or board.
bool matchesName(const QString& name, const QStringList& words);

// What names sort by: Chinese characters by their pinyin ("舵机" among the d's), letters
// without regard to case.
QString sortKey(const QString& name);

// True when `boards` (适用板卡) is empty or names `board`; ",", "，", "、", ";", "；" and
// "/" separate the names, which compare as boardKey() gives them ("Arduino UNO" fits the
// board folder "arduino_uno").
bool fitsBoard(const QString& boards, const QString& board);

// A board name as compared: lower case, without blanks, "_" and "-".
QString boardKey(const QString& name);

// The names of a 适用板卡 value that do not look like board names (letters and digits,
// with blanks, "_", "-", ".", "+" or ":" inside): "UNO和Nano", "全部".
QStringList unusualBoardNames(const QString& boards);

} // namespace libraryfilter
