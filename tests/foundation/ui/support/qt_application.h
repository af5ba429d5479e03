// Every Qt test program of this folder runs inside one QApplication, made before the first test
// and destroyed after the last. A program whose tests need the foundation's Qt services asks
// for them once, at namespace scope:
//   const bool kFoundationUi = UseFoundationUi();
#pragma once

// Asks for a FoundationUi beside the application; returns true so that it can initialise a
// constant.
bool UseFoundationUi();
