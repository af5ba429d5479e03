// Small values and operations every subsystem shares: the unset-value marker, class tests,
// integer powers, colour shading, English plurals, working days, tick differences, opening
// a file or address with the desktop, and the six views of a part.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/types.h"

// ---------------------------------------------------------------- shared values

// A numeric parameter that has not been given a value holds this marker.
inline constexpr double kUnsetValue = -999999.999999;
// The clamps the machine drawing code applies to values it computes over a drawing's lines.
inline constexpr double UpperValueLimit = 1e10;
inline constexpr double LowerValueLimit = 1e-6;

// The root under which the program's settings live; set at program start by the run manager.
inline AnsiString RegistryRootKey;
// The current folder of the process at start; set at program start.
inline AnsiString StartDirectory;

// True when x is the unset marker (within 1e-9, inclusive).
bool IsUnsetValue(double x);
inline bool IsValueSet(double x) { return !IsUnsetValue(x); }

// ---------------------------------------------------------------- class tests

// Whether the object's class is Base or derives from it. A null object is of no class.
template <class Base, class T>
bool classident_or_successor(const T* object) {
  return dynamic_cast<const Base*>(object) != nullptr;
}

// A class reference for code that keeps classes as values (registries, stored class
// references). A class without a parent is a root class.
struct TClassInfo {
  const char* Name;
  const TClassInfo* Parent;
};

// Whether cls is base or derives from it. The walk up stops below the root, so the root class
// is a base only of itself.
bool classident_or_successor(const TClassInfo* base, const TClassInfo* cls);

// ---------------------------------------------------------------- numbers and colours

// x to the power n by repeated squaring; 1 for n = 0, the reciprocal for negative n.
long double IntPower(long double x, std::int32_t n);

// Lightens (amount > 0) or darkens (amount < 0) each RGB channel of a 0x00BBGGRR colour;
// -256 gives black, 256 white. The fourth byte is kept.
TColorRef ShadeColor(TColorRef colour, std::int32_t amount);

// ---------------------------------------------------------------- texts

// The noun, or its English plural when count is neither 1 nor -1. An all upper-case noun
// gives an all upper-case plural.
AnsiString MakePluralNoun(std::int32_t count, const AnsiString& noun);
// A message template with its first "%s" replaced by the text (as it is when it has none).
AnsiString FormatMessageText(const AnsiString& templ, const AnsiString& text);

// ---------------------------------------------------------------- dates and ticks

// The date n working days (Monday to Friday) later; a weekend date first moves to Monday.
// The time of day is kept.
TDateTime AddBusinessDays(TDateTime date, std::uint32_t n);

// Milliseconds between two tick counts of a 32-bit counter that may have wrapped once.
inline std::uint32_t TicksElapsed(std::uint32_t start, std::uint32_t now) { return now - start; }

// ---------------------------------------------------------------- desktop

// Opens a file or a web address with the desktop's default handler. The target is passed as
// one argument, never through a shell. When no opener can be started the user is told so
// (NoOpenerMessage); the GUI's handler also tells when the opener gives up a moment later.
void ShellOpen(const AnsiString& target);
// Replaces how ShellOpen reaches the desktop (tests record the targets). Returns the previous.
using TShellOpenHandler = std::function<void(const AnsiString& target)>;
TShellOpenHandler SetShellOpenHandler(TShellOpenHandler handler);

// What became of a target handed to the desktop's opener (xdg-open): Failed when the opener
// could not start or ended with an error (no web browser, no program for the target), Opened
// when it ended well. An opener that runs the browser itself stays Running while it runs.
enum class TOpenerState : std::uint8_t { Running, Opened, Failed };
using TOpenerWatch = std::shared_ptr<std::atomic<TOpenerState>>;
// Starts the opener on the target and returns at once; its state follows the opener.
TOpenerWatch StartDesktopOpener(const AnsiString& target);
// What the user reads when nothing could be started for the target: no web browser for a
// page, no e-mail program for a "mailto:" address; the target is named.
AnsiString NoOpenerMessage(const AnsiString& target);

// ---------------------------------------------------------------- views of a part

enum TViewEnum : std::uint8_t {
  vTop = 0,
  vBottom = 1,
  vLeft = 2,
  vRight = 3,
  vFront = 4,
  vBack = 5,
  vUndefined = 255,
};

// "Top", "Bottom", "Left", "Right", "Front", "Back"; "Undefined" for any other value.
AnsiString ViewName(std::uint8_t view);
// The view names joined by ", ".
AnsiString ViewNamesList(const std::vector<std::uint8_t>& views);
// 0<->1, 2<->3, 4<->5; any other value gives 0.
std::uint8_t ViewOpposite(std::uint8_t view);
inline TViewEnum ViewOpposite(TViewEnum view) {
  return static_cast<TViewEnum>(ViewOpposite(static_cast<std::uint8_t>(view)));
}
