// The long hints of the main window's toolbar buttons and panel controls, kept in one table and
// written into the controls whole (detailed tooltips) or cut to their first line.
#pragma once

#include <QPointer>
#include <QWidget>

#include <vector>

#include "foundation/types.h"

// One hint: by convention a title line, "\n", then the explanation.
struct TControlToolTip {
  // The container the control lives in (a toolbar, a panel or a form).
  QPointer<QWidget> Parent;
  // The control's object name; for a toolbar, the name of a tool button or of its action.
  AnsiString ControlName;
  AnsiString Hint;
};

// The hint cut at its first line break; a hint without one stays whole.
AnsiString ShortHintText(const AnsiString& hint);

class CTooltipsManager {
public:
  // The container of the hints added next.
  void SetCurrentParent(QWidget* container) { CurrentParent = container; }
  void AddControlTip(const AnsiString& controlName, const AnsiString& hint);
  // Writes every registered hint into its control, in order of registration; hints of
  // containers that are gone or controls that cannot be found are skipped.
  void ApplyTips();
  // The preference "Detailed tooltips for toolbar buttons" applied: the hints are written again
  // only when the mode changes. Returns whether it changed.
  bool ApplyTipsMode(bool detailed);

  // The control (a widget or a toolbar action) of that name in the container; null when none.
  static QObject* FindControl(QWidget* container, const AnsiString& name);

  std::vector<TControlToolTip> ControlTips;
  QPointer<QWidget> CurrentParent;
  bool ShortHints = false;
};

// The program's one tooltips manager: made and freed by the main window.
extern CTooltipsManager* TooltipsManager;
void CreateTooltipsManager();
void DestroyTooltipsManager();
