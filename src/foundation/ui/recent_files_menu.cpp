#include "foundation/ui/recent_files_menu.h"

#include <QAction>
#include <QFile>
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
  // The shown text is for the eyes only: a file name need not be UTF-8, so the click hands back
  // the caption's own bytes, never the text re-encoded from what the menu shows.
  auto* action = new QAction(EntryText(caption), menu_);
  QObject::connect(action, &QAction::triggered, action, [caption, onClick] {
    if (onClick) onClick(caption);
  });
  menu_->addAction(action);
}

QString QtRecentFilesMenu::EntryText(const AnsiString& caption) {
  // "&1 name": the number keeps its mnemonic; an ampersand of the file name is shown as itself.
  const std::size_t space = caption.find(' ');
  const AnsiString number = space == AnsiString::npos ? caption : caption.substr(0, space + 1);
  const AnsiString name = space == AnsiString::npos ? AnsiString() : caption.substr(space + 1);
  QString shown = QFile::decodeName(QByteArray(name.data(), static_cast<qsizetype>(name.size())));
  shown.replace(QLatin1Char('&'), QLatin1String("&&"));
  return QString::fromStdString(number) + shown;
}

void QtRecentFilesMenu::SetEnabled(bool enabled) {
  if (item_) item_->setEnabled(enabled);
}
