#include "x/C.h"
#include "x/A.h"
