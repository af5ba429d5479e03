// The Qt test programs of this folder share the editor's application set-up.
#include "editor/ui/support/qt_application.cpp"
