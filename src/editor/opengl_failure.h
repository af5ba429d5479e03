// What the program does when the drawing system fails: the failure dialog of the 3D preview
// (which offers the switch to software rendering) is installed by that subsystem; until then the
// message dialog shows the failure.
#pragma once

#include <functional>

#include "foundation/types.h"

using TOpenGLFailureDialog = std::function<void(const AnsiString& message)>;
// Returns the dialog it replaces; null puts the message dialog back.
TOpenGLFailureDialog SetOpenGLFailureDialog(TOpenGLFailureDialog dialog);
void ShowOpenGLFailureDialog(const AnsiString& message);
