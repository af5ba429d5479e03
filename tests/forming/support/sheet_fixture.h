// The sheet tests' sheet fixture helper, as the sheet fixtures this subsystem borrows include it.
#pragma once

#include "sheet/support/sheet_fixture.h"
