#include "app/docs_manager.h"

#include <filesystem>

#include "foundation/common.h"
#include "foundation/message_dialog.h"
#include "foundation/system_helpers.h"

namespace fs = std::filesystem;

CDocsManager::CDocsManager(THelpPageOpener opener) : FOpener(std::move(opener)) {}

void CDocsManager::SetHelpFolder(const AnsiString& folder) {
  fs::path sought = fs::path(folder) / kHelpFolderName;
  SoughtFolder = sought.lexically_normal().string();
  std::error_code ec;
  const fs::path real = fs::canonical(sought, ec);
  HelpFolder = !ec && fs::is_directory(real, ec) ? real.string() + "/" : AnsiString();
}

bool CDocsManager::CheckHelpFile() {
  if (!HelpFolder.empty()) return true;
  // The folder looked for, not the empty stored path: the user can see where to put it.
  ShowInformation(FormatMessageText(kHelpFileMissingMessage, SoughtFolder));
  return false;
}

AnsiString CDocsManager::TopicFile(const AnsiString& path) const {
  if (HelpFolder.empty() || path.empty()) return AnsiString();
  const fs::path relative(path);
  if (relative.is_absolute()) return AnsiString();
  for (const fs::path& part : relative)
    if (part == "..") return AnsiString();
  // A link inside the folder must not lead out of it either.
  std::error_code ec;
  const fs::path page = fs::weakly_canonical(fs::path(HelpFolder) / relative, ec);
  if (ec) return AnsiString();
  const AnsiString text = page.string();
  return text.rfind(HelpFolder, 0) == 0 ? text : AnsiString();
}

void CDocsManager::OpenPage(const AnsiString& relative) {
  if (!CheckHelpFile()) return;
  const AnsiString page = TopicFile(relative);
  if (page.empty() || !FOpener) return;
  FOpener(page);  // a page the viewer cannot show is the viewer's business
}

void CDocsManager::ShowContents() { OpenPage(kHelpContentsPage); }
void CDocsManager::ShowIndex() { OpenPage(kHelpIndexPage); }
void CDocsManager::ShowTopic(const AnsiString& path) { OpenPage(path); }
