#include "gui/x/B.h"
#include "gui/x/C.h"
