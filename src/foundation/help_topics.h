// The program's help as the dialogs reach it: a topic of the help file opened beside a window,
// and every help window closed when a dialog closes. The help manager of the shell installs
// itself at start-up; without one nothing opens.
#pragma once

#include "foundation/types.h"

// Folders of the help file the editor's dialogs open topics in.
inline constexpr const char* kDrawingHelpFolder = "04 Drawing/";
inline constexpr const char* kManipulatingLinesHelpFolder = "04 Drawing/8 Manipulating lines/";
inline constexpr const char* kWindowsInterfaceHelpFolder = "02 Windows interface/";
inline constexpr const char* kMiscellaneousHelpFolder = "09 Miscellaneous/";

class IHelpTopics {
public:
  virtual ~IHelpTopics() = default;
  // A topic by its path in the help file ("04 Drawing/8 Manipulating lines/13 Dividing.htm").
  virtual void ShowTopic(const AnsiString& path) = 0;
  virtual void CloseAll() = 0;
  // The help file's table of contents; a help without one opens nothing.
  virtual void ShowContents() {}
};

// The installed help, or null; installing returns the one before.
IHelpTopics* GetHelpTopics();
IHelpTopics* SetHelpTopics(IHelpTopics* help);

// The topic folder + name + ".htm", when help is installed.
void ShowHelpTopic(const AnsiString& folder, const AnsiString& name);
void CloseAllHelp();
void ShowHelpContents();
