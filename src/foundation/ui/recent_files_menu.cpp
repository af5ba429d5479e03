#include "foundation/ui/recent_files_menu.h"

#include <QAction>
#include <QMenu>

QtRecentFilesMenu::QtRecentFilesMenu(QMenu* menu) : menu_(menu), kind_(0) {}

QtRecentFilesMenu::QtRecentFilesMenu(QAction* item) : item_(item), kind_(1) {
  if (!item->menu()) {
    // an action does not own the submenu it is given, so the submenu goes with the action
    auto* submenu = new QMenu();
    QObject::connect(item, &QObject::destroyed, submenu, [submenu] { delete submenu; });
    item->setMenu(submenu);
  }
  menu_ = item->menu();
}

void QtRecentFilesMenu::ClearEntries() {
  const auto actions = menu_->actions();
  for (QAction* action : actions) {
    menu_->removeAction(action);
    action->deleteLater();  // the list may be rebuilt from inside an entry's own click
  }
}

void QtRecentFilesMenu::AddEntry(const AnsiString& caption,
                                 std::function<void(const AnsiString&)> onClick) {
  auto* action = new QAction(QString::fromStdString(caption), menu_);
  QObject::connect(action, &QAction::triggered, action, [action, onClick] {
    if (onClick) onClick(action->text().toStdString());
  });
  menu_->addAction(action);
}

void QtRecentFilesMenu::SetEnabled(bool enabled) {
  if (item_) item_->setEnabled(enabled);
}
