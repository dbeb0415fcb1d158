#pragma once

#include "catalogue/LibraryOps.h"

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

// Every library section of the catalogue in one pass, by library name.
QHash<QString, Listing> listings(const QByteArray& catalogue, const QStringList& names);

// True when every word of `query` (split at blanks) occurs, without regard to case, in the
// name, author, description or boards. An empty query matches everything.
bool matches(const Listing& listing, const QString& query);

// True when `boards` (适用板卡) is empty or names `board` as a whole word, without regard
// to case; ",", "，", "、", ";", "；", "/" and blanks separate the names.
bool fitsBoard(const QString& boards, const QString& board);

} // namespace libraryfilter
