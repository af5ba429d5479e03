/*
 * Checks the shared helpers for unset values, class tests, powers, colours, plurals, working days,
 * tick counts, view names and opening pages. Most are plain functions run over a table of cases.
 * The tests that change process state (the shell handler, PATH or the locale) put it back before
 * they check results, so a failed check cannot leave it changed for later tests.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <string>
#include <thread>
#include <vector>

#include "foundation/common.h"

namespace {

TEST(UnsetValue, MarkerIsRecognisedWithinOneNanoUnit) {
  EXPECT_TRUE(IsUnsetValue(kUnsetValue));
  // Half a nano-unit off still counts as the marker; the next value is about 9e-6 off and does
  // not.
  EXPECT_TRUE(IsUnsetValue(-999999.999999 + 5e-10));
  EXPECT_FALSE(IsUnsetValue(-999999.99999));
  EXPECT_FALSE(IsUnsetValue(0));
  EXPECT_TRUE(IsValueSet(0));
  EXPECT_FALSE(IsValueSet(kUnsetValue));
}

// The virtual destructors make these types polymorphic, which a test of an object's run-time type
// needs.
struct Base { virtual ~Base() = default; };
struct Derived : Base {};
struct Other { virtual ~Other() = default; };

TEST(ClassTest, ObjectsAndClassReferences) {
  Derived d;
  Base b;
  EXPECT_TRUE(classident_or_successor<Base>(&d));
  EXPECT_TRUE(classident_or_successor<Derived>(&d));
  // The object really is a Base, so asking for the derived class fails. A null pointer, below,
  // belongs to no class.
  EXPECT_FALSE(classident_or_successor<Derived>(static_cast<Base*>(&b)));
  EXPECT_FALSE(classident_or_successor<Base>(static_cast<Base*>(nullptr)));
  Other o;
  EXPECT_FALSE(classident_or_successor<Base>(&o));

  // Each record points to its parent class: straight leads to graphic and then to root, whose
  // parent is null.
  static const TClassInfo root{"TObject", nullptr};
  static const TClassInfo graphic{"CGraphic", &root};
  static const TClassInfo straight{"CStraight", &graphic};
  static const TClassInfo group{"CGroup", &graphic};
  EXPECT_TRUE(classident_or_successor(&straight, &straight));
  EXPECT_TRUE(classident_or_successor(&graphic, &straight));
  EXPECT_FALSE(classident_or_successor(&straight, &graphic));  // base first
  EXPECT_FALSE(classident_or_successor(&group, &straight));
  EXPECT_TRUE(classident_or_successor(&root, &root));
  EXPECT_FALSE(classident_or_successor(&root, &straight));     // the root is a base of itself only
  EXPECT_FALSE(classident_or_successor(&graphic, nullptr));
}

TEST(IntPower, SquaringAndReciprocals) {
  // 1/8 and the other results are exact in binary, so they can be compared without a tolerance.
  EXPECT_EQ(IntPower(2, -3), 0.125L);
  EXPECT_EQ(IntPower(7.5L, 0), 1.0L);
  EXPECT_EQ(IntPower(3, 5), 243.0L);
  EXPECT_EQ(IntPower(-2, 3), -8.0L);
  // INT32_MIN has no positive counterpart in 32 bits, so its magnitude cannot be had by plain
  // negation. With base 2 the result is far below the smallest long double and becomes 0.
  EXPECT_EQ(IntPower(1, INT32_MIN), 1.0L);
  EXPECT_EQ(IntPower(2, INT32_MIN), 0.0L);
}

TEST(ShadeColor, LightensDarkensAndKeepsTheFourthByte) {
  // The amount is in 256ths of the way to white or black, and the change is cut toward zero. For
  // 128, a channel of 0 rises by 127 to 0x7F; for -128, a channel of 255 drops by 127 to 0x80.
  // Amounts beyond 256 either way act like 256, and the top byte 0xAB passes through.
  struct Case { TColorRef in; std::int32_t amount; TColorRef out; } cases[] = {
      {0x0000FF, 128, 0x7F7FFF},       {0x0000FF, -128, 0x000080},
      {0x123456, 0, 0x123456},         {0x123456, 256, 0xFFFFFF},
      {0x123456, -256, 0x000000},      {0xAB0000FF, 128, 0xAB7F7FFF},
      {0x808080, 100000, 0xFFFFFF},    {0x808080, INT32_MIN, 0x000000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ShadeColor(c.in, c.amount), c.out) << std::hex << c.in << " " << std::dec << c.amount;
}

TEST(MakePluralNoun, RegularIrregularAndCase) {
  // 1 and -1 keep the singular, while 0 and -3 take the plural. Nouns all in capitals get a plural
  // in capitals, but "Man" and "Tooth" come back in lower case. A y after a vowel only takes an s,
  // and the single letter "x" does not follow "box".
  struct Case { int count; const char* noun; const char* plural; } cases[] = {
      {2, "box", "boxes"},     {2, "church", "churches"}, {2, "hero", "heroes"},
      {2, "city", "cities"},   {2, "day", "days"},        {2, "hole", "holes"},
      {2, "HOLE", "HOLES"},    {2, "Man", "men"},         {2, "CHILD", "CHILDREN"},
      {2, "x", "xs"},          {0, "bus", "buses"},       {-1, "bus", "bus"},
      {1, "hole", "hole"},     {2, "Tooth", "teeth"},     {5, "dish", "dishes"},
      {2, "boy", "boys"},      {2, "CITY", "CITIES"},     {-3, "formula", "formulae"},
      {2, "child", "children"}, {2, "Foot", "feet"},    {3, "woman", "women"},
  };
  for (const auto& c : cases) EXPECT_EQ(MakePluralNoun(c.count, c.noun), c.plural) << c.noun;
}

TEST(AddBusinessDays, SkipsWeekendsAndKeepsTheTime) {
  // Whole numbers are days and the fraction is the time of day, so + 0.75 means 18:00.
  const TDateTime wednesday = 45294, friday = 45296, saturday = 45297, sunday = 45298;
  // Three days from Wednesday are Thursday, Friday and Monday, hence + 5. A weekend start counts
  // from Monday, so one day after Saturday or Sunday is Tuesday; with zero days even a Saturday
  // stays as it is. Eight days are a full week (+ 7) and three more (+ 5), together + 12.
  struct Case { TDateTime from; unsigned n; TDateTime to; } cases[] = {
      {wednesday, 0, wednesday},        {wednesday, 2, wednesday + 2},
      {wednesday, 3, wednesday + 5},    {friday, 1, friday + 3},
      {saturday, 1, saturday + 3},      {sunday, 1, sunday + 2},
      {wednesday, 8, wednesday + 12},   {saturday, 0, saturday},
      {friday, 5, friday + 7},          {wednesday + 0.75, 1, wednesday + 1.75},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(AddBusinessDays(c.from, c.n), c.to) << c.from << "+" << c.n;
}

TEST(TicksElapsed, WrapsOnce) {
  // The counter wrapped between the readings; unsigned subtraction still gives 0x10 + 0x10 = 0x20.
  EXPECT_EQ(TicksElapsed(0xFFFFFFF0u, 0x10u), 0x20u);
  EXPECT_EQ(TicksElapsed(100, 250), 150u);
}

TEST(Views, NamesOppositesAndLists) {
  // The views pair up as 0 and 1, 2 and 3, 4 and 5. The cast selects the overload for numbers, and
  // a number outside the pairs, such as 7, gives 0.
  EXPECT_EQ(ViewOpposite(std::uint8_t{1}), 0);
  EXPECT_EQ(ViewOpposite(std::uint8_t{0}), 1);
  EXPECT_EQ(ViewOpposite(std::uint8_t{2}), 3);
  EXPECT_EQ(ViewOpposite(std::uint8_t{5}), 4);
  EXPECT_EQ(ViewOpposite(std::uint8_t{7}), 0);
  EXPECT_EQ(ViewOpposite(vFront), vBack);
  EXPECT_EQ(ViewName(6), "Undefined");
  EXPECT_EQ(ViewName(vUndefined), "Undefined");
  EXPECT_EQ(ViewName(3), "Right");
  EXPECT_EQ(ViewNamesList({vTop, vBottom}), "Top, Bottom");
  EXPECT_EQ(ViewNamesList({}), "");
}

TEST(ShellOpen, GoesThroughTheInstalledHandler) {
  std::vector<std::string> opened;
  // The handler refers to a local vector, so the previous one must be back before this test
  // returns.
  auto previous = SetShellOpenHandler([&](const AnsiString& t) { opened.push_back(t); });
  ShellOpen("https://example.invalid/page");
  SetShellOpenHandler(previous);
  EXPECT_EQ(opened, (std::vector<std::string>{"https://example.invalid/page"}));
}

// What became of the desktop's opener: it could not start, it gave up (no browser), or it
// handed the page on. The opener is a script on a PATH of the test's own.
TEST(ShellOpen, TheOpenersOutcomeIsKept) {
  // The process id keeps test runs at the same time out of each other's folder.
  const std::string folder = std::filesystem::temp_directory_path().string() + "/tess-opener-" + std::to_string(::getpid());
  const char* old = std::getenv("PATH");
  // Copied, because changing PATH below may invalidate the pointer from getenv.
  const std::string oldPath = old != nullptr ? old : "";
  const struct {
    const char* Script;  // none at all when empty
    TOpenerState Outcome;
  } cases[] = {{"", TOpenerState::Failed}, {"exit 3", TOpenerState::Failed}, {"exit 0", TOpenerState::Opened}};
  for (const auto& c : cases) {
    // Cleared in each round, so that no script from the round before is found when the case has
    // none.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    if (*c.Script != '\0') {
      // The shell is named by its full path, as PATH will hold nothing but this folder.
      std::ofstream(folder + "/xdg-open") << "#!/bin/sh\n" << c.Script << "\n";
      std::filesystem::permissions(folder + "/xdg-open", std::filesystem::perms::owner_all);
    }
    ::setenv("PATH", folder.c_str(), 1);
    const TOpenerWatch watch = StartDesktopOpener("https://example.invalid/page");
    ::setenv("PATH", oldPath.c_str(), 1);
    // The outcome arrives later, so it is polled for at least five seconds; an opener still
    // Running after that fails the check.
    for (int i = 0; i < 500 && watch->load() == TOpenerState::Running; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(watch->load(), c.Outcome) << c.Script;
  }
  std::filesystem::remove_all(folder);
}

TEST(ShellOpen, TheMessageNamesThePageAsTheUserFindsIt) {
  EXPECT_EQ(NoOpenerMessage("https://www.tessaline.com/"),
            "No web browser could be started to show https://www.tessaline.com/.");
  // The file scheme is dropped and each %20 becomes a space, leaving a path the user can look up.
  EXPECT_EQ(NoOpenerMessage("file:///usr/share/tessaline/help/04%20Drawing/1%20Introduction.htm"),
            "No web browser could be started to show /usr/share/tessaline/help/04 Drawing/1 Introduction.htm.");
  // A percent sign without two hex digits after it stays as it is.
  EXPECT_EQ(NoOpenerMessage("file:///a/100%"), "No web browser could be started to show /a/100%.");
  EXPECT_EQ(NoOpenerMessage("mailto:support@tessaline.com"),
            "No e-mail program could be started to write to support@tessaline.com.");
}

// The user's locale (here one with a decimal comma) must not change any result.
TEST(CommonHelpers, ResultsDoNotDependOnTheLocale) {
  const std::string before = MakePluralNoun(2, "city") + ViewNamesList({vLeft, vRight});
  const double power = static_cast<double>(IntPower(1.5L, 3));
  std::locale previous;
  // Copied into a string, since a later setlocale may overwrite the text it returned.
  const std::string previousC = std::setlocale(LC_ALL, nullptr);
  try {
    // If the locale is missing, its constructor throws before anything is changed, so the skip has
    // nothing to restore.
    std::locale::global(std::locale("de_DE.UTF-8"));
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  }
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  const std::string after = MakePluralNoun(2, "city") + ViewNamesList({vLeft, vRight});
  const bool unset = IsUnsetValue(-999999.999999);
  const double power2 = static_cast<double>(IntPower(1.5L, 3));
  std::locale::global(previous);
  std::setlocale(LC_ALL, previousC.c_str());
  EXPECT_EQ(before, after);
  EXPECT_TRUE(unset);
  EXPECT_EQ(power, power2);
}

}  // namespace
