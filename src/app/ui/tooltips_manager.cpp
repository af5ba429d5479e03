/*
 * Collects hints in a table and later writes them into the controls as tooltips. A container is
 * set first, and the hints added after it are stored with that container and a control name, not
 * with the control itself. The control is looked up by object name each time the tips are applied,
 * so controls may be created after their hints are registered.
 */
#include "app/ui/tooltips_manager.h"

#include <QAction>
#include <QToolBar>

CTooltipsManager* TooltipsManager = nullptr;

void CreateTooltipsManager() {
  if (TooltipsManager == nullptr) TooltipsManager = new CTooltipsManager;
}

void DestroyTooltipsManager() {
  delete TooltipsManager;
  TooltipsManager = nullptr;
}

AnsiString ShortHintText(const AnsiString& hint) {
  const std::size_t br = hint.find('\n');
  return br == AnsiString::npos ? hint : hint.substr(0, br);
}

void CTooltipsManager::AddControlTip(const AnsiString& controlName, const AnsiString& hint) {
  ControlTips.push_back(TControlToolTip{CurrentParent, controlName, hint});
}

QObject* CTooltipsManager::FindControl(QWidget* container, const AnsiString& name) {
  if (container == nullptr || name.empty()) return nullptr;
  const QString objectName = QString::fromStdString(name);
  if (auto* toolbar = qobject_cast<QToolBar*>(container)) {
    // A tool button's hint lives on its action; the button shows it.
    for (QAction* action : toolbar->actions())
      if (action->objectName() == objectName) return action;
  }
  return container->findChild<QWidget*>(objectName);
}

void CTooltipsManager::ApplyTips() {
  for (const TControlToolTip& tip : ControlTips) {
    QWidget* container = tip.Parent.data();
    if (container == nullptr) continue;
    QObject* control = FindControl(container, tip.ControlName);
    // A control that is not inside its container may sit beside it, so the parent is searched
    // next; a top-level container has a null parent, which FindControl answers with null.
    if (control == nullptr) control = FindControl(container->parentWidget(), tip.ControlName);
    if (control == nullptr) continue;
    const QString text = QString::fromStdString(ShortHints ? ShortHintText(tip.Hint) : tip.Hint);
    if (auto* action = qobject_cast<QAction*>(control)) action->setToolTip(text);
    else if (auto* widget = qobject_cast<QWidget*>(control)) widget->setToolTip(text);
  }
}

bool CTooltipsManager::ApplyTipsMode(bool detailed) {
  // ShortHints starts false, so a first call with detailed true returns here and writes nothing;
  // the initial tips need a call of ApplyTips.
  if (ShortHints == !detailed) return false;
  ShortHints = !detailed;
  ApplyTips();
  return true;
}
