#include "x/B.h"
#include "x/C.h"
