/*
 * Declares the empty class Y, a core header that includes gui/x/W.h.
 */
#pragma once
#include "gui/x/W.h"
class Y {};
