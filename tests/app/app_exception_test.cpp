// What becomes of an exception that reached the application's event dispatch: the rules that
// pass it silently, turn it into the resources hint or log it, and the log itself.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

#include "app/app_exception.h"
#include "foundation/data_table.h"
#include "foundation/exceptions.h"
#include "foundation/system_helpers.h"

namespace {

// The result of mkdir is ignored, so a folder left by an earlier run is used again with whatever
// it holds; the fixture therefore deletes the old log itself.
std::string TestFolder(const char* name) {
  const char* base = std::getenv("TEST_TMPDIR");
  std::string folder = std::string(base != nullptr ? base : "/tmp/") + name;
  ::mkdir(folder.c_str(), 0700);
  return folder + "/";
}

// A file that cannot be opened reads as an empty string, so a missing log shows up as a failed
// comparison.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Entries are appended, so a leftover log would spoil the exact comparison of its text; SetUp
// removes it before pointing the logger at the folder. The folder setting outlives the fixture
// object, which is why TearDown sets it again.
class ExceptLog : public ::testing::Test {
protected:
  void SetUp() override {
    folder = TestFolder("except-log");
    std::remove((folder + "Except.txt").c_str());
    SetExceptionLogFolder(folder);
  }
  void TearDown() override { SetExceptionLogFolder(""); }
  std::string Log() const { return ReadAll(folder + "Except.txt"); }
  std::string folder;
};

}  // namespace

TEST(AppException, ClassifiesByKindAndText) {
  EDataInvalid reported("The price file is out of date");
  // The two price file errors share class and text; only this flag differs, so it alone must
  // decide between Handled and LogAndShow.
  reported.Reported = true;
  const EDataInvalid unreported("The price file is out of date");
  struct Case {
    const char* What;
    const std::exception* Error;
    TAppExceptionAction Expected;
  };
  const std::runtime_error storage("Not enough storage is available to process this command.");
  const std::runtime_error shouting("NOT ENOUGH STORAGE");
  // Holds the phrase in the middle, in lower case, so a search of the whole text instead of its
  // beginning would wrongly give LowResources.
  const std::runtime_error inside("The disk has not enough storage");
  const std::bad_alloc memory;
  const Exception plain("Cannot open file");
  const Case cases[] = {
      {"told already", &reported, TAppExceptionAction::Handled},
      {"price file not told yet", &unreported, TAppExceptionAction::LogAndShow},
      {"the system's text, any case", &storage, TAppExceptionAction::LowResources},
      {"upper case", &shouting, TAppExceptionAction::LowResources},
      {"only at the beginning", &inside, TAppExceptionAction::LogAndShow},
      {"out of memory", &memory, TAppExceptionAction::LowResources},
      {"anything else", &plain, TAppExceptionAction::LogAndShow},
  };
  for (const Case& c : cases) EXPECT_EQ(ClassifyAppException(*c.Error), c.Expected) << c.What;
}

TEST(AppException, DescriptionNamesTheClassAndStopsAt500Characters) {
  const AnsiString shortOne = ExceptionDescription(std::runtime_error("boom"));
  EXPECT_EQ(shortOne, "Exception std::runtime_error: boom");
  // The 2000 characters go well past the limit, and the size checked below includes the "Exception
  // " prefix: the cut applies to the finished description and comes off its end.
  const AnsiString longOne = ExceptionDescription(Exception(AnsiString(2000, 'x')));
  EXPECT_EQ(longOne.size(), kExceptionDescriptionLimit);
  EXPECT_EQ(longOne.rfind("Exception ", 0), 0u);
}

// Both entries pass the fixed time 0, so the expected date line can be built without reading the
// clock. Each of the three lines ends in a tab and a newline, and the 900 characters of the second
// entry come out as 500.
TEST_F(ExceptLog, EveryEntryIsThreeLinesAndTheLogOnlyGrows) {
  ASSERT_TRUE(LogAppException("Exception std::runtime_error: first", 0));
  ASSERT_TRUE(LogAppException(AnsiString(900, 'y'), 0));
  const std::string log = Log();
  const std::string date = ExceptLogDateTimeText(0);
  const std::string separator(26, '-');
  const std::string expected = date + "\t\n" + "Exception std::runtime_error: first\t\n" + separator + "\t\n" + date +
                               "\t\n" + std::string(500, 'y') + "\t\n" + separator + "\t\n";
  EXPECT_EQ(log, expected);
}

// Two folder levels are absent, so the file cannot be opened; the logger has to report that by
// returning false.
TEST_F(ExceptLog, ALogThatCannotBeWrittenCostsOnlyTheEntry) {
  SetExceptionLogFolder(folder + "missing/folder/");
  EXPECT_FALSE(LogAppException("lost", 0));
}

TEST(AppException, TheInstalledHandlerGetsTheExceptionAndTheOldOneComesBack) {
  EXPECT_FALSE(HandleAppException(std::make_exception_ptr(std::runtime_error("nobody"))));
  std::string seen;
  // Installing a handler returns the one it replaces, empty here. The lambda refers to the local
  // string, so the old handler must be put back before the test returns.
  TAppExceptionHandler previous = SetAppExceptionHandler([&seen](std::exception_ptr e) {
    try {
      // An exception_ptr gives no direct access to its object; rethrowing it is the way to reach
      // the text.
      std::rethrow_exception(e);
    } catch (const std::exception& error) {
      seen = error.what();
    }
  });
  EXPECT_FALSE(static_cast<bool>(previous));
  EXPECT_TRUE(HandleAppException(std::make_exception_ptr(std::runtime_error("caught"))));
  EXPECT_EQ(seen, "caught");
  SetAppExceptionHandler(previous);
  EXPECT_FALSE(HandleAppException(std::make_exception_ptr(std::runtime_error("nobody"))));
}
