// The preferences dialog's controls for the options: finds them by object name below a form.
#pragma once

#include <memory>
#include <vector>

#include "foundation/preferences.h"

class QWidget;

// Set while the preferences dialog lives: SetPreferencesDialogControls(&controls) on opening,
// SetPreferencesDialogControls(nullptr) on closing.
class QtOptionControls : public IOptionControls {
public:
  explicit QtOptionControls(QWidget* form) : form_(form) {}
  IOptionControl* FindControl(const AnsiString& name) override;

private:
  QWidget* form_;
  std::vector<std::unique_ptr<IOptionControl>> made_;
};
