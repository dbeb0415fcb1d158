#pragma once
#include "gui/x/B.h"
