/*
 * Routes messages and questions from the calling thread to a replaceable dialog service on the
 * main thread and returns its answer. The Show functions wrap the service call in RunOnMainThread,
 * and the service is looked up inside that call. With none installed, a headless service prints to
 * standard error and gives the answer that changes nothing. SplitMessageLines stands apart and
 * only prepares text.
 */
#include "foundation/message_dialog.h"

#include <atomic>
#include <cstdio>

#include "foundation/adv_thread.h"

namespace {

class HeadlessMessageDialog : public MessageDialogService {
public:
  int ShowMessage(TMessageKind kind, const AnsiString& text, const TCorrectButtonInfo*,
                  const TCorrectButtonInfo*) override {
    std::fprintf(stderr, "%s: %s\n", MessageKindCaption(kind), text.c_str());
    // No correction is chosen, even when the caller offered buttons.
    return crNone;
  }
  int ShowChoices(const AnsiString& text, const std::vector<AnsiString>&) override {
    std::fprintf(stderr, "%s: %s\n", MessageKindCaption(mkExpertNotice), text.c_str());
    return -1;
  }
  bool Confirm(const AnsiString& text) override {
    std::fprintf(stderr, "%s\n", text.c_str());
    // Unattended, a question counts as answered No, so an action that needs a Yes does not go
    // ahead.
    return false;
  }
};

HeadlessMessageDialog& Headless() {
  static HeadlessMessageDialog headless;
  return headless;
}
std::atomic<MessageDialogService*>& Installed() {
  static std::atomic<MessageDialogService*> installed{nullptr};
  return installed;
}

// Takes an unsigned char because, where char is signed, bytes from 0x80 up would be negative and
// be trimmed as if they were control characters.
bool IsTrimmed(unsigned char c) { return c <= ' ' || c == 0x7f; }

}  // namespace

MessageDialogService::~MessageDialogService() = default;

MessageDialogService& GetMessageDialogService() {
  // Loaded once, so the null test and the use see the same pointer even if another thread installs
  // a service in between.
  MessageDialogService* s = Installed().load();
  return s ? *s : Headless();
}

void SetMessageDialogService(MessageDialogService* service) { Installed().store(service); }

const char* MessageKindCaption(TMessageKind kind) {
  switch (kind) {
    case mkError: return "Error";
    case mkExpertNotice: return "Expert Notice";
    case mkWarning: return "Warning";
    case mkInformation: return "Information";
  }
  // Reached only by a value outside the four kinds, which is then captioned as an error.
  return "Error";
}

std::vector<AnsiString> SplitMessageLines(const AnsiString& text) {
  AnsiString t;
  t.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Only a "\r" directly before "\n" is dropped here; a lone one stays inside a line, though
    // trimming removes it at either end.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    t += text[i];
  }
  auto trim = [](const AnsiString& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && IsTrimmed(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && IsTrimmed(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
  };
  std::vector<AnsiString> lines;
  std::size_t start = 0;
  for (std::size_t nl = t.find('\n'); nl != AnsiString::npos; nl = t.find('\n', start)) {
    lines.push_back(trim(t.substr(start, nl - start)));
    start = nl + 1;
  }
  // After a final "\n" start equals the size, which substr accepts and answers with an empty text.
  // So "A \r\n\r\n B" gives "A", "" and "B", "A\n" gives just "A", and an empty text gives no
  // lines.
  const AnsiString rest = trim(t.substr(start));
  if (!rest.empty()) lines.push_back(rest);
  return lines;
}

namespace {
int ShowOnMain(TMessageKind kind, const AnsiString& text, const TCorrectButtonInfo* autoInfo,
               const TCorrectButtonInfo* manualInfo) {
  int result = crNone;
  // Captures locals by reference, which relies on RunOnMainThread returning only after the call
  // has run.
  RunOnMainThread([&] { result = GetMessageDialogService().ShowMessage(kind, text, autoInfo, manualInfo); });
  return result;
}
}  // namespace

int ShowError(const AnsiString& text, const TCorrectButtonInfo* autoInfo, const TCorrectButtonInfo* manualInfo) {
  return ShowOnMain(mkError, text, autoInfo, manualInfo);
}

int ShowExpertNotice(const AnsiString& text, const TCorrectButtonInfo* autoInfo,
                     const TCorrectButtonInfo* manualInfo) {
  return ShowOnMain(mkExpertNotice, text, autoInfo, manualInfo);
}

int ShowExpertNoticeWithChoices(const AnsiString& text, const std::vector<AnsiString>& captions) {
  // Starts as the "nothing chosen" answer, since 0 would mean the first caption.
  int result = -1;
  RunOnMainThread([&] { result = GetMessageDialogService().ShowChoices(text, captions); });
  return result;
}

void ShowWarning(const AnsiString& text) { ShowOnMain(mkWarning, text, nullptr, nullptr); }

void ShowInformation(const AnsiString& text) { ShowOnMain(mkInformation, text, nullptr, nullptr); }

bool ShowConfirmation(const AnsiString& text) {
  bool yes = false;
  RunOnMainThread([&] { yes = GetMessageDialogService().Confirm(text); });
  return yes;
}
