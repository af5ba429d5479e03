// The sheet tests' runnable expert helper, as the sheet fixtures this subsystem borrows include it.
#pragma once

#include "sheet/support/runnable_expert.h"
