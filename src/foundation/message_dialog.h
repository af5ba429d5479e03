// The program's messages to the user: one modal dialog in four kinds, "Error",
// "Expert Notice", "Warning" and "Information", with optional correction buttons.
//
// These functions may be called from any registered thread; the dialog always runs on the main
// thread and a worker waits for the answer. The GUI installs the real dialog
// (foundation/ui); until then a headless one writes the messages to standard error and answers
// as if the user pressed "OK" (or closed the choices).
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"

// One correction button an expert offers with its error.
struct TCorrectButtonInfo {
  AnsiString Caption;
  AnsiString Hint;
};

enum TMessageKind : std::uint8_t { mkError = 0, mkExpertNotice = 1, mkWarning = 2, mkInformation = 3 };

// What a correction dialog returns.
enum TCorrectionResult : std::uint8_t { crNone = 0, crAutoCorrect = 1, crManualCorrect = 2 };

// The caption of each kind: "Error", "Expert Notice", "Warning", "Information".
const char* MessageKindCaption(TMessageKind kind);

// Every "\r\n" becomes "\n"; each line is trimmed of blanks and control characters; every line
// ended by "\n" is kept, even when empty; the rest after the last "\n" only when not empty.
std::vector<AnsiString> SplitMessageLines(const AnsiString& text);

// Shows the dialog. Runs on the main thread only; the functions below take care of that.
class MessageDialogService {
public:
  virtual ~MessageDialogService();
  // Kinds 0 and 1 may carry correction buttons (null: none). Returns a TCorrectionResult.
  virtual int ShowMessage(TMessageKind kind, const AnsiString& text, const TCorrectButtonInfo* autoInfo,
                          const TCorrectButtonInfo* manualInfo) = 0;
  // An expert notice with a row of named choices; the index chosen, or -1.
  virtual int ShowChoices(const AnsiString& text, const std::vector<AnsiString>& captions) = 0;
  // A Yes/No question; true for Yes.
  virtual bool Confirm(const AnsiString& text) = 0;
};

// The service in use; installing null puts the headless one back.
MessageDialogService& GetMessageDialogService();
void SetMessageDialogService(MessageDialogService* service);

int ShowError(const AnsiString& text, const TCorrectButtonInfo* autoInfo = nullptr,
              const TCorrectButtonInfo* manualInfo = nullptr);
int ShowExpertNotice(const AnsiString& text, const TCorrectButtonInfo* autoInfo = nullptr,
                     const TCorrectButtonInfo* manualInfo = nullptr);
int ShowExpertNoticeWithChoices(const AnsiString& text, const std::vector<AnsiString>& captions);
void ShowWarning(const AnsiString& text);
void ShowInformation(const AnsiString& text);
// A Yes/No confirmation; true for Yes.
bool ShowConfirmation(const AnsiString& text);
