// The program's start-up, shared by main and the test that starts the program as main does.
#pragma once

#include <functional>

// Runs Tessaline: the application object, the environment's locale as the program's one locale,
// the streamed classes and the services every subsystem installs, the main window and the event
// loop. onStarted, when given, runs once from the event loop after the window has shown; it may
// end the loop (QApplication::quit). Returns the loop's exit code.
int RunTessaline(int argc, char** argv, const std::function<void()>& onStarted = {});
