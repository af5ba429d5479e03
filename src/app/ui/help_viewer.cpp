#include "app/ui/help_viewer.h"

#include <QDesktopServices>
#include <QUrl>

bool OpenHelpPage(const AnsiString& path) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path)));
}

std::unique_ptr<CDocsManager> MakeDesktopHelpManager() { return std::make_unique<CDocsManager>(OpenHelpPage); }
