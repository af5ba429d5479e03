/*
 * Connects a run with the program that started it: it reads the window handle from an option,
 * tells the run's mode, builds the paths of the two exchange files and passes texts and messages
 * to the installed channel. The channel and the question on saving are replaceable hooks; the
 * first is swapped atomically, the second is guarded by a mutex. Without a channel, texts are
 * dropped and messages answer NoHandle.
 */
#include "foundation/parent_program.h"

#include <pwd.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <mutex>
#include <strings.h>

#include "foundation/internal_error.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"

bool ParsePzovoWindowHandle(const AnsiString& argument, TPzovoWindowHandle& handle) {
  constexpr std::size_t kPrefix = 5;  // "/H=0X"
  // The size test demands one to eight digits, which is as many as fit the 32 bits of a handle.
  if (argument.size() <= kPrefix || argument.size() > kPrefix + 8 ||
      strncasecmp(argument.c_str(), "/H=0X", kPrefix) != 0)
    return false;
  TPzovoWindowHandle value = 0;
  for (std::size_t i = kPrefix; i < argument.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(argument[i]);
    if (!std::isxdigit(c)) return false;
    // "/H=0X1aF" runs through 1, 26 and 431. The result stays in a local until every digit has
    // passed, so a bad text leaves the caller's handle alone.
    value = value * 16 + static_cast<TPzovoWindowHandle>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  handle = value;
  return true;
}

namespace {
bool RunsInMode(std::uint8_t mode) {
  // A mode counts only together with a parent's handle.
  return PzovoWindowHandle.load() != 0 && RunFromPzovoSettings.RunMode == mode;
}
}  // namespace

bool IsRunFromPzovoInMode1() { return RunsInMode(prmGenerateFabInfo); }
bool IsRunFromPzovoInMode3() { return RunsInMode(prmGenerateFabInfoTextFiles); }
bool IsRunFromPzovoInMode6() { return RunsInMode(prmFabInfoDuringOrdering); }

// ---------------------------------------------------------------- files

AnsiString GetPzovoFolder() {
  AnsiString folder;
  try {
    TRegistry registry;
    if (registry.OpenKeyReadOnly(kAppSettingsKey) && registry.ValueExists(kPzovoFolderSetting))
      folder = registry.ReadString(kPzovoFolderSetting);
  } catch (const ERegistryException&) {
    folder.clear();  // a value of another type: the default folder serves
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // Without a stored folder the order is HOME if it is an absolute path, then the home directory
  // of the effective user, then the root.
  if (!folder.empty()) return folder;
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) return pw->pw_dir;
  return "/";
}

AnsiString GetPzovoOrderFileName() { return GetPzovoFolder() + "/zov.ord"; }
AnsiString GetPzovoDesignImageFileName() { return GetPzovoFolder() + "/zov_design.jpg"; }

// ---------------------------------------------------------------- channel

IPzovoChannel::~IPzovoChannel() = default;

namespace {
std::atomic<IPzovoChannel*> TheChannel{nullptr};

std::mutex& QuestionMutex() {
  static std::mutex mutex;
  return mutex;
}
TPzovoTransferQuestion& TheQuestion() {
  static TPzovoTransferQuestion question;
  return question;
}
}  // namespace

IPzovoChannel* SetPzovoChannel(IPzovoChannel* channel) { return TheChannel.exchange(channel); }

void WithdrawPzovoChannel(IPzovoChannel* channel) {
  // Clears the pointer only while it still names this channel, so a channel that goes late cannot
  // remove its successor.
  TheChannel.compare_exchange_strong(channel, nullptr);
}

void SendTextToPzovo(TPzovoWindowHandle handle, const AnsiString& text) {
  if (IPzovoChannel* channel = TheChannel.load()) channel->SendText(handle, text);
}

TPzovoSendResult SendPzovoMessage(TPzovoWindowHandle handle, std::uint32_t message,
                                  std::uint32_t wParam, std::uint32_t lParam) {
  IPzovoChannel* channel = TheChannel.load();
  if (handle == 0 || channel == nullptr) return TPzovoSendResult::NoHandle;
  return channel->SendMessage(handle, message, wParam, lParam);
}

TPzovoSendResult SendMessageToPzovo(TPzovoWindowHandle handle, std::uint32_t wParam,
                                    std::uint32_t lParam) {
  return SendPzovoMessage(handle, kPzovoTextMessage, wParam, lParam);
}

TPzovoSendResult SendFabInfoErrorToPzovo(TPzovoWindowHandle handle) {
  // The text goes first; if sending it throws, the message is not sent.
  SendTextToPzovo(handle, kPzovoFabInfoErrorText);
  return SendPzovoMessage(handle, kPzovoFabInfoErrorMessage, kPzovoFabInfoErrorWParam, 0);
}

// ---------------------------------------------------------------- question

TPzovoTransferQuestion SetPzovoTransferQuestion(TPzovoTransferQuestion question) {
  std::lock_guard lock(QuestionMutex());
  // After the swap the parameter holds the old question, which goes back to the caller.
  std::swap(TheQuestion(), question);
  return question;
}

int AskTransferToPzovo(bool& price, bool& design) {
  TPzovoTransferQuestion question;
  {
    std::lock_guard lock(QuestionMutex());
    // Copied under the lock but called without it: a dialog can stay open for long, and a question
    // that installs another one would otherwise block on the mutex.
    question = TheQuestion();
  }
  if (question) return question(price, design);
  // price keeps the value it came in with, so it is transferred just when it had changed.
  design = true;
  return kPzovoAnswerYes;
}
