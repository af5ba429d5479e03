// The windows' side of a validation on a worker thread: the active window is disabled and the
// main thread keeps handling events until the worker ends.
#pragma once

void InstallQtValidationWaitHost();
void RemoveQtValidationWaitHost();
