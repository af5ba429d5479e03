// The Qt test programs of this folder share the editor's application set-up (the bender's panel
// previews its bend in an editor on the screen).
#include "editor/ui/support/qt_application.cpp"
