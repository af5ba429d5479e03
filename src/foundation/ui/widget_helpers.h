// Small operations on trees of controls.
#pragma once

#include <QString>

class QLineEdit;
class QWidget;

// Sets the enabled flag of every child control of the control, and of their children in turn.
// The control itself keeps its own flag.
void SetControlsEnabled(QWidget* control, bool enabled);

// Makes the edit's client area (the room for its text, inside the frame and the margins) exactly
// as wide as the text measured with the edit's font. The height is kept.
void FitEditWidthToText(QLineEdit* edit, const QString& text);
