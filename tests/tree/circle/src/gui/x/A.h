#pragma once
#include "x/B.h"
