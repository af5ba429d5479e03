// The Qt test programs of this folder share the editor's application set-up (the cut-order
// marker is photographed in an editor on the screen).
#include "editor/ui/support/qt_application.cpp"
