#!/usr/bin/env python3
"""Writes the pinyin readings of the Chinese characters from Unicode's Unihan data.

Usage: pinyin_table.py Unihan_Readings.txt[.bz2] OUT

One line per character of the Basic Multilingual Plane that has a Mandarin reading:
"<hex code point> <reading>[,<reading>...]", readings in plain letters without tone
marks (ü as v), from kMandarin and every reading of kHanyuPinyin and kXHC1983 (the
latter holds the readings of simplified characters that kHanyuPinyin lists only under
their traditional forms, such as 长 cháng). The program's search
matches library names by these readings and their initials.
"""
import bz2
import sys
import unicodedata


def plain(reading):
    reading = reading.replace("ü", "v").replace("Ü", "v")
    decomposed = unicodedata.normalize("NFD", reading)
    letters = "".join(c for c in decomposed if not unicodedata.combining(c))
    return letters.lower()


def main():
    source, target = sys.argv[1], sys.argv[2]
    opener = bz2.open if source.endswith(".bz2") else open
    readings = {}
    with opener(source, "rt", encoding="utf-8") as lines:
        for line in lines:
            if not line.startswith("U+"):
                continue
            code, field, value = line.rstrip("\n").split("\t", 2)
            point = int(code[2:], 16)
            if point > 0xFFFF or field not in ("kMandarin", "kHanyuPinyin", "kXHC1983"):
                continue
            if field != "kMandarin":  # "<location>:<reading>,<reading> ..."
                values = [r for entry in value.split() for r in entry.split(":", 1)[1].split(",")]
            else:
                values = value.split()
            found = readings.setdefault(point, [])
            for reading in values:
                reading = plain(reading)
                if reading.isalpha() and reading not in found:
                    found.append(reading)
    with open(target, "w", encoding="ascii", newline="\n") as out:
        for point in sorted(readings):
            if readings[point]:
                out.write("%04x %s\n" % (point, ",".join(readings[point])))


if __name__ == "__main__":
    main()
