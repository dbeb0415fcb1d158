#pragma once

#include <QString>

// Turns Arduino source into the chain of single-quoted string literals that library
// generator files need. Nothing is trimmed or escaped: users splice generator values
// into their source as '+pin+', so quotes must pass through as written.
namespace conversion {

// One literal per line; lines are split only at CR LF. The first literal opens with
// "'", every following one with CR LF + "+'", every one closes with "\n'" (backslash,
// n, quote). A one-line source ends in CR LF. An empty source gives an empty result.
QString convertLines(const QString& source);

// "'+" + source + "+'": splices a value into a literal.
QString wrapValue(const QString& source);

} // namespace conversion
