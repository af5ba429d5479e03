#include "app/ui/help_viewer.h"

#include <QUrl>

#include "foundation/common.h"

bool OpenHelpPage(const AnsiString& path) {
  // Through the desktop's opener as every page of the program is, so that a desktop without a
  // web browser is told so, with the page it could not show.
  ShellOpen(QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded().toStdString());
  return true;
}

std::unique_ptr<CDocsManager> MakeDesktopHelpManager() { return std::make_unique<CDocsManager>(OpenHelpPage); }
