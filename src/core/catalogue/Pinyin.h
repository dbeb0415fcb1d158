#pragma once

#include <QString>
#include <QStringList>

// Finding Chinese names by their pinyin: "duoji" and "dj" find 舵机驱动. The readings come
// from a table generated from Unicode's Unihan data at build time.
namespace pinyin {

// The readings of a character in plain lower-case letters without tones ("ji", "wei" for
// 机), or none.
QStringList readings(QChar c);

// True when `query` (letters) matches a run of `text`'s characters by their readings: as
// whole readings one after another (the last may be a beginning: "duoj"), or as their
// first letters ("dj"). A character with several readings matches by any of them; a
// letter or digit in the text stands for itself.
bool matches(const QString& text, const QString& query);

} // namespace pinyin
