#pragma once

#include <QString>

// The text a fresh helper window shows: the line "示例代码" and a small Arduino sketch,
// 36 lines, each ending in CR LF.
QString sampleSketch();
