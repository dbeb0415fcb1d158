#include "gui/x/C.h"
#include "gui/x/A.h"
