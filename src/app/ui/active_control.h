// The job-settings dialog focuses the control a job command named (an expert's manual
// correction names the edit to correct).
#pragma once

class QWidget;

// When the appearance manager holds a control name, the dialog's child of that object name
// (if any) takes the focus; a control that cannot take it is passed over. The name is emptied
// either way.
void ActivateControl(QWidget* dialog);
