// One locale for the whole program, taken from the environment (LC_ALL, LC_NUMERIC, LANG ...) as
// any Qt program does: the C library's (printf, strtod), the C++ global locale (the number texts
// of the foundation, streams) and Qt's default (the widgets). Numbers the user sees and types
// follow it; files and the price file use "." whatever it is.
#pragma once

#include <string>

// Call once at start-up, after the QApplication is made. Returns the name of the locale now in
// use; a locale the environment names but the system lacks leaves all three at "C".
std::string UseEnvironmentLocale();
