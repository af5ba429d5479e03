// A message service for tests: it notes what the program tells the user and answers its
// Yes/No questions as the test says.
#pragma once

#include <utility>
#include <vector>

#include "foundation/message_dialog.h"

class RecordingDialogs : public MessageDialogService {
public:
  int ShowMessage(TMessageKind kind, const AnsiString& text, const TCorrectButtonInfo*,
                  const TCorrectButtonInfo*) override {
    Messages.push_back({kind, text});
    return crNone;
  }
  int ShowChoices(const AnsiString&, const std::vector<AnsiString>&) override { return -1; }
  bool Confirm(const AnsiString& text) override {
    Questions.push_back(text);
    return Answer;
  }
  std::vector<std::pair<TMessageKind, AnsiString>> Messages;
  std::vector<AnsiString> Questions;
  bool Answer = true;
};
