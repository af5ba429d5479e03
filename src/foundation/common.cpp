/*
 * Supplies mostly independent helpers for numbers, colours, message texts, dates, views and
 * opening things on the desktop. The parts that hang together are the desktop ones: a target goes
 * to the installed handler or, when there is none, straight to xdg-open, whose fate a background
 * thread records in a shared watch. The handler is the only changeable state kept between calls,
 * and a mutex guards it. The other functions work from their arguments and constant tables alone.
 */
#include "foundation/common.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cmath>
#include <mutex>
#include <regex>
#include <thread>

#include "foundation/message_dialog.h"
#include "foundation/system_helpers.h"

// POSIX leaves this declaration to the program; passing it on gives the opener our environment.
extern char** environ;

// Doubles of this size lie about 1.2e-10 apart, so the tolerance spans a few rounding steps. NaN
// fails the comparison and so counts as set.
bool IsUnsetValue(double x) { return std::fabs(x - kUnsetValue) <= 1e-9; }

bool classident_or_successor(const TClassInfo* base, const TClassInfo* cls) {
  while (cls) {
    if (cls == base) return true;
    cls = cls->Parent;
    if (!cls || !cls->Parent) return false;  // reached the root class
  }
  // Reached only when cls was null on entry.
  return false;
}

long double IntPower(long double x, std::int32_t n) {
  // The magnitude as unsigned, so that the most negative exponent does not overflow.
  std::uint32_t e = n < 0 ? 0u - static_cast<std::uint32_t>(n) : static_cast<std::uint32_t>(n);
  long double result = 1;
  while (e) {
    // Each set bit of e multiplies in the matching power of x: for n = 5 (binary 101) the result
    // takes x, then x^4.
    if (e & 1) result *= x;
    x *= x;
    e >>= 1;
  }
  return n < 0 ? 1 / result : result;
}

TColorRef ShadeColor(TColorRef colour, std::int32_t amount) {
  TColorRef result = colour & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    // 64 bits hold the product for any amount, and negating the lowest 32-bit amount does not
    // overflow. With c = 200, amount -128 gives 200 - 100 = 100, and amount 128 gives 200 + 27 =
    // 227.
    std::int64_t c = (colour >> shift) & 0xFF;
    if (amount < 0) c -= (c * -static_cast<std::int64_t>(amount)) >> 8;
    else c += (static_cast<std::int64_t>(amount) * (255 - c)) >> 8;
    // Amounts beyond -256 or 256 overshoot the channel's range; without the clamps they would
    // spill into neighbouring channels.
    if (c < 0) c = 0;
    if (c > 255) c = 255;
    result |= static_cast<TColorRef>(c) << shift;
  }
  return result;
}

// ---------------------------------------------------------------- plurals

AnsiString FormatMessageText(const AnsiString& templ, const AnsiString& text) {
  const std::size_t at = templ.find("%s");
  if (at == AnsiString::npos) return templ;
  // The inserted text is not searched again, so a "%s" inside it stays as it is.
  return templ.substr(0, at) + text + templ.substr(at + 2);
}

AnsiString MakePluralNoun(std::int32_t count, const AnsiString& noun) {
  if (count == 1 || count == -1) return noun;
  const AnsiString upper = UpperCaseAscii(noun);
  const bool allUpper = noun == upper;

  // Spelled correctly: these words reach the user in message texts.
  static const struct { const char* singular; const char* plural; } kIrregular[] = {
      {"MAN", "men"},     {"WOMAN", "women"}, {"CHILD", "children"},
      {"FOOT", "feet"},   {"TOOTH", "teeth"}, {"FORMULA", "formulae"},
  };
  AnsiString result;
  bool found = false;
  for (const auto& entry : kIrregular)
    if (upper == entry.singular) {
      // The table's plural is lower case, so "Man" becomes "men"; only an all upper-case noun gets
      // its case back at the end.
      result = entry.plural;
      found = true;
      break;
    }

  if (!found) {
    // Needs at least two characters; a one-letter noun leaves last empty and simply takes an "s".
    static const std::regex kStemLast("^(.+?)(.)$", std::regex::icase);
    static const std::regex kLast2("(..)$", std::regex::icase);
    static const std::regex kBefore("(.).$", std::regex::icase);
    AnsiString stem, last, last2, before;
    std::smatch m;
    if (std::regex_search(noun, m, kStemLast)) {
      stem = m[1];
      last = UpperCaseAscii(m[2]);
    }
    if (std::regex_search(noun, m, kLast2)) last2 = UpperCaseAscii(m[1]);
    if (std::regex_search(noun, m, kBefore)) before = UpperCaseAscii(m[1]);

    // A Y after one of these letters is kept: "key" gives "keys", while "body" gives "bodies".
    static const AnsiString kPlainYAfter = "AEIJOUY";
    if (last == "O" || last == "S" || last == "X" || last2 == "CH" || last2 == "SH")
      result = noun + "es";
    else if (last == "Y" && !(before.size() == 1 && kPlainYAfter.find(before[0]) != AnsiString::npos))
      result = stem + "ies";
    else
      result = noun + "s";
  }
  return allUpper ? UpperCaseAscii(result) : result;
}

// ---------------------------------------------------------------- dates

TDateTime AddBusinessDays(TDateTime date, std::uint32_t n) {
  // With n = 0 even a weekend date comes back unchanged; the move to Monday applies only from n =
  // 1.
  if (n == 0) return date;
  // Day 0 (1899-12-30) was a Saturday; weekdays run 1 Sunday to 7 Saturday.
  auto weekday = [](TDateTime d) {
    const auto day = static_cast<std::int64_t>(std::trunc(d));
    return static_cast<int>(((day % 7) + 7 + 6) % 7) + 1;
  };
  int w = weekday(date);
  if (w == 1) { date += 1; w = 2; }
  else if (w == 7) { date += 2; w = 2; }
  std::int64_t left = n;
  if (left <= 6 - w) return date + static_cast<double>(left);
  // Steps to the next Monday, which uses up 7 - w working days and 9 - w calendar days. The rest
  // counts whole weeks from there. Thursday (w = 5) plus 8: 2 used and 4 days on, then the
  // remaining 6 add 1 + 7 days, ending on a Tuesday.
  left -= 7 - w;
  date += 9 - w;
  if (left > 0) date += static_cast<double>(left % 5 + (left / 5) * 7);
  return date;
}

// ---------------------------------------------------------------- desktop

namespace {

std::mutex& ShellMutex() {
  static std::mutex m;
  return m;
}
TShellOpenHandler& ShellHandler() {
  static TShellOpenHandler h;
  return h;
}

}  // namespace

TOpenerWatch StartDesktopOpener(const AnsiString& target) {
  // Owned jointly by the caller and the waiting thread, so either may finish first.
  auto watch = std::make_shared<std::atomic<TOpenerState>>(TOpenerState::Running);
  // A relative name that begins with '-' would be read as an option by the opener.
  const AnsiString arg = !target.empty() && target[0] == '-' ? "./" + target : target;
  char opener[] = "xdg-open";
  char* argv[] = {opener, const_cast<char*>(arg.c_str()), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, opener, nullptr, nullptr, argv, environ) != 0) {
    watch->store(TOpenerState::Failed);
    return watch;
  }
  // Reaps the opener when it ends (it leaves no zombie behind) and keeps what became of it.
  std::thread([pid, watch] {
    int status = 0;
    // A program that fails to start only inside the child exits with a non-zero status, and so
    // also ends as Failed here.
    const bool ended = waitpid(pid, &status, 0) == pid;
    watch->store(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0 ? TOpenerState::Opened
                                                                        : TOpenerState::Failed);
  }).detach();
  return watch;
}

AnsiString NoOpenerMessage(const AnsiString& target) {
  if (target.rfind("mailto:", 0) == 0)
    return FormatMessageText("No e-mail program could be started to write to %s.", target.substr(7));
  // A page of the program's own (the help) is named by its file, as the user finds it.
  AnsiString shown = target;
  if (shown.rfind("file://", 0) == 0) {
    const AnsiString encoded = shown.substr(7);
    shown.clear();
    for (std::size_t i = 0; i < encoded.size(); ++i) {
      const auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
      // Only a complete escape is decoded, so "%20" becomes a space; a stray or cut-off "%" is
      // shown as it stands.
      if (encoded[i] == '%' && i + 2 < encoded.size() && hex(encoded[i + 1]) && hex(encoded[i + 2])) {
        shown += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        shown += encoded[i];
      }
    }
  }
  return FormatMessageText("No web browser could be started to show %s.", shown);
}

TShellOpenHandler SetShellOpenHandler(TShellOpenHandler handler) {
  std::lock_guard<std::mutex> lock(ShellMutex());
  TShellOpenHandler old = std::move(ShellHandler());
  ShellHandler() = std::move(handler);
  return old;
}

void ShellOpen(const AnsiString& target) {
  TShellOpenHandler handler;
  {
    // The handler is copied under the lock and called after its release, so it may itself call
    // SetShellOpenHandler without deadlock.
    std::lock_guard<std::mutex> lock(ShellMutex());
    handler = ShellHandler();
  }
  if (handler) {
    handler(target);
    return;
  }
  // Without the GUI's handler only an opener that cannot start at all is noticed.
  if (StartDesktopOpener(target)->load() == TOpenerState::Failed) ShowError(NoOpenerMessage(target));
}

// ---------------------------------------------------------------- views

AnsiString ViewName(std::uint8_t view) {
  static const char* const kNames[] = {"Top", "Bottom", "Left", "Right", "Front", "Back"};
  return view < 6 ? kNames[view] : "Undefined";
}

AnsiString ViewNamesList(const std::vector<std::uint8_t>& views) {
  AnsiString text;
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (i) text += ", ";
    text += ViewName(views[i]);
  }
  return text;
}

std::uint8_t ViewOpposite(std::uint8_t view) {
  // Opposite views differ only in the lowest bit. vUndefined falls outside the range and gives 0,
  // which is vTop.
  return view < 6 ? static_cast<std::uint8_t>(view ^ 1) : 0;
}
