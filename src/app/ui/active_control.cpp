/*
 * Gives the focus to the dialog's child whose object name the appearance manager holds, and uses
 * that name up.
 */
#include "app/ui/active_control.h"

#include <QString>
#include <QWidget>

#include "app/appearance_manager.h"

void ActivateControl(QWidget* dialog) {
  CZOVAppearenceManager* manager = ZOVAppearenceManager;
  if (manager == nullptr || manager->ActiveControlName.empty()) return;
  const QString name = QString::fromStdString(manager->ActiveControlName);
  // Emptied before the dialog is tested, so one request cannot carry over to a later dialog.
  manager->ActiveControlName.clear();
  if (dialog == nullptr) return;
  QWidget* control = dialog->findChild<QWidget*>(name);
  // A hidden or disabled control keeps the focus where it is.
  if (control != nullptr && control->isEnabled() && control->isVisibleTo(dialog) && control->focusPolicy() != Qt::NoFocus)
    control->setFocus();
}
