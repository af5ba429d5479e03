// The Qt test programs of this folder share the foundation's application set-up.
#include "foundation/ui/support/qt_application.cpp"
