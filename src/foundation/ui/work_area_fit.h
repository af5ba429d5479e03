// Keeping forms inside the screen's work area (the screen less the panels and taskbars).
#pragma once

#include "foundation/work_area.h"

class QWidget;

// The work area of the primary screen; with ignoreTaskbar, the whole screen. False when there
// is no screen to ask (the rectangle is then left as it was).
bool GetWorkArea(TRect& rect, bool ignoreTaskbar);

// The work area of the screen that shows the widget (the primary one when it shows on none).
TRect WorkAreaOf(const QWidget* widget);

// Moves a form that lies partly outside the work area back into it; a resizable form that is
// too large also shrinks. True when the form moved or changed size.
bool FitControlToWorkArea(QWidget* form);
