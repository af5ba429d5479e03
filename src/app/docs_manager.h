// The program's help: a folder of HTML pages beside the program's data ("help"), one page per
// topic, the topic's path in the folder + ".htm". A page opens in the user's web browser (the
// viewer opener, installed by app/ui). Topic paths come from the program itself, but a path is
// still never let out of the help folder.
#pragma once

#include <functional>

#include "app/shell_services.h"
#include "foundation/types.h"

inline constexpr const char* kHelpFolderName = "help";
// The table of contents and the index of the help.
inline constexpr const char* kHelpContentsPage = "index.htm";
inline constexpr const char* kHelpIndexPage = "keywords.htm";
// Shown when the help folder is missing; %s is the folder looked for.
inline constexpr const char* kHelpFileMissingMessage =
    "Cannot find the %s help file. Check to see the file exists on your disk. If it doesn't, please reistall "
    "the application.";

// The chapters the dialogs name their topics in (the others are in foundation/help_topics.h
// and app/shell_services.h).
inline constexpr const char* kHelpTipsChapter = "08 Tips/";
inline constexpr const char* kHelpOrderingPartsChapter = "07 Ordering parts/";
inline constexpr const char* kHelpPreferencesChapter = "10 Preferences/";

// Opens a page (an absolute path) in the user's viewer; false when no viewer took it.
using THelpPageOpener = std::function<bool(const AnsiString& path)>;

class CDocsManager : public IHelpManager {
public:
  explicit CDocsManager(THelpPageOpener opener);

  // The help folder is "help" in the folder, when it is there; looked for once.
  void SetHelpFolder(const AnsiString& folder) override;
  // False, after the missing-help message, without a help folder.
  bool CheckHelpFile();
  void ShowContents() override;
  void ShowIndex() override;
  // A topic path inside the help folder ("04 Drawing/1 Introduction.htm"); a path that leaves
  // the folder opens nothing.
  void ShowTopic(const AnsiString& path) override;
  // Help pages belong to the browser, which closes them itself.
  void CloseAll() override {}

  // The page of a topic path, or empty when the path leaves the folder (or no folder).
  AnsiString TopicFile(const AnsiString& path) const;

  AnsiString HelpFolder;   // with a trailing '/'; empty when missing
  AnsiString SoughtFolder; // where it was looked for

private:
  void OpenPage(const AnsiString& relative);
  THelpPageOpener FOpener;
};
