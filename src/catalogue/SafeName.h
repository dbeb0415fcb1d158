#pragma once

#include <QString>

// A name that comes from the network (a library or example name) and becomes one
// component of a path on disk must be exactly one component: not empty, not "." or
// "..", without "/", "\", ":" or control characters.
bool isSafePathComponent(const QString& name);
