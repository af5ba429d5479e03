// Every Qt test program of this folder runs inside one QApplication, made before the first test
// and destroyed after the last. A test file whose tests need the foundation's Qt services asks
// for them once, at namespace scope:
//   const bool kFoundationUi = UseFoundationUi();
#pragma once

#include <source_location>

// Asks for a FoundationUi beside the application while the tests of the calling file run (the
// other files of the program keep running without it); returns true so that it can initialise
// a constant.
bool UseFoundationUi(std::source_location caller = std::source_location::current());
