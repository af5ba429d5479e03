// The windows the job validator opens: the "Warnings" of an analysis (the incompatible
// machines window's list layout) and the "Validation log" (the information window). Installed
// into the validation services at start-up; the validator's other services stay as they are.
#pragma once

void InstallValidationWindows();
void RemoveValidationWindows();
