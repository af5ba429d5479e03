// The program's message dialog as the experts' tests see it: what was shown, with which
// correction buttons or choices, on which thread; the answers the test gives.
#pragma once

#include <vector>

#include "foundation/adv_thread.h"
#include "foundation/message_dialog.h"

// Stands in for the message dialog: each call is noted together with whether it came on the main
// thread, and the answer set beforehand is returned at once. Messages and choices share one list
// in the order shown, while yes/no questions go to their own. ScopedDialogs installs the service,
// which must outlive that scope.
class ExpertDialogs : public MessageDialogService {
public:
  struct Shown {
    TMessageKind Kind = mkExpertNotice;
    AnsiString Text;
    bool HasAuto = false;
    TCorrectButtonInfo Auto;
    bool HasManual = false;
    TCorrectButtonInfo Manual;
    std::vector<AnsiString> Choices;
    bool OnMainThread = false;
  };

  int ShowMessage(TMessageKind kind, const AnsiString& text, const TCorrectButtonInfo* autoInfo,
                  const TCorrectButtonInfo* manualInfo) override {
    Shown shown;
    shown.Kind = kind;
    shown.Text = text;
    shown.HasAuto = autoInfo != nullptr;
    // Copied, so the record doesn't depend on the caller's object after the call.
    if (autoInfo != nullptr) shown.Auto = *autoInfo;
    shown.HasManual = manualInfo != nullptr;
    if (manualInfo != nullptr) shown.Manual = *manualInfo;
    shown.OnMainThread = IsMainThread();
    Messages.push_back(shown);
    return Answer;
  }
  int ShowChoices(const AnsiString& text, const std::vector<AnsiString>& captions) override {
    Shown shown;
    shown.Text = text;
    shown.Choices = captions;
    shown.OnMainThread = IsMainThread();
    Messages.push_back(shown);
    return Choice;
  }
  bool Confirm(const AnsiString& text) override {
    Questions.push_back(text);
    // Kept in step with Questions: the same index belongs to the same question.
    QuestionsOnMainThread.push_back(IsMainThread());
    return Yes;
  }

  std::vector<Shown> Messages;
  std::vector<AnsiString> Questions;
  std::vector<bool> QuestionsOnMainThread;
  int Answer = crNone;
  int Choice = -1;
  bool Yes = true;
};

// Installs the dialogs for the life of the scope.
class ScopedDialogs {
public:
  explicit ScopedDialogs(MessageDialogService* dialogs) { SetMessageDialogService(dialogs); }
  // Sets null and not an earlier service, so an inner scope would leave the outer one without its
  // dialogs.
  ~ScopedDialogs() { SetMessageDialogService(nullptr); }
  ScopedDialogs(const ScopedDialogs&) = delete;
  ScopedDialogs& operator=(const ScopedDialogs&) = delete;
};
