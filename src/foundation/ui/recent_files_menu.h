// Shows the recent-files list in a Qt menu: a popup menu (its own items are the entries) or a
// menu item with a submenu, such as File | Reopen (its sub-items are the entries).
#pragma once

#include <QString>

#include "foundation/recent_files.h"

class QAction;
class QMenu;

class QtRecentFilesMenu : public IRecentFilesMenu {
public:
  explicit QtRecentFilesMenu(QMenu* menu);    // kind 0
  explicit QtRecentFilesMenu(QAction* item);  // kind 1; the item gets a submenu when it has none
  std::uint8_t Kind() const override { return kind_; }
  void ClearEntries() override;
  void AddEntry(const AnsiString& caption, std::function<void(const AnsiString&)> onClick) override;
  void SetEnabled(bool enabled) override;
  QMenu* Menu() const { return menu_; }
  // What the menu shows for an entry's caption.
  static QString EntryText(const AnsiString& caption);

private:
  QMenu* menu_;
  QAction* item_ = nullptr;
  std::uint8_t kind_;
};
