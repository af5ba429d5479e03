/*
 * Checks the helpers around strings, files, temporary folders, the exception log, program data and
 * the system. Pure functions are run over small tables of cases. File tests work in a private
 * folder, and the temporary-file tests also point TMPDIR there, so that clean-up cannot reach real
 * files. Where a helper depends on whether a process still runs, the test forks a child and waits
 * for it to end. Handlers, locales and folders are shared by the whole process, so a test that
 * changes them affects the ones after it unless it puts them back.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <string>
#include <vector>

#include "foundation/crypt_ini.h"
#include "foundation/exceptions.h"
#include "foundation/system_helpers.h"

namespace fs = std::filesystem;

namespace {

// A private folder for one test, removed afterwards.
class TempDir {
public:
  // The pattern has to be a writable string because mkdtemp puts the chosen letters in place of
  // the X's.
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "tess-sys-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  // The form with an error code does not throw when removal fails, and a destructor must not
  // throw.
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  // Ends in a slash, so names can be added directly. Tests that need the form without it cut the
  // last character off.
  std::string Path() const { return path_ + "/"; }
  // Makes the parent folders first, since opening a file does not create them. The stream is a
  // temporary and closes at the end of its statement, so the file is complete on return.
  std::string Touch(const std::string& rel, const std::string& body = "x") const {
    fs::create_directories(fs::path(path_ + "/" + rel).parent_path());
    std::ofstream(path_ + "/" + rel) << body;
    return path_ + "/" + rel;
  }

private:
  std::string path_;
};

// The numbers are the start position, counted from 1, and the most replacements to make, where -1
// sets no limit. The last argument ignores case.
TEST(StringHelpers, StringReplaceCases) {
  EXPECT_EQ(StringReplace("a\r\nb\r\n", "\r\n", "\n"), "a\nb\n");
  EXPECT_EQ(StringReplace("AbcABC", "abc", "x", 1, -1, true), "xx");
  EXPECT_EQ(StringReplace("AbcABC", "abc", "x", 1, -1, false), "AbcABC");
  EXPECT_EQ(StringReplace("aaa", "a", "b", 1, 1), "baa");
  // The search goes on behind the replaced text: "aaaa" is two pairs, each becoming "a", and the
  // new "aa" is not searched again.
  EXPECT_EQ(StringReplace("aaaa", "aa", "a"), "aa");          // no overlap, no rescan
  EXPECT_EQ(StringReplace("abab", "ab", "X", 2), "abX");       // before the start: copied
  EXPECT_EQ(StringReplace("abab", "ab", "X", 0), "XX");
  EXPECT_EQ(StringReplace("ab", "ab", "X", 3), "ab");          // start beyond the text
  EXPECT_EQ(StringReplace("", "a", "b"), "");
  EXPECT_EQ(StringReplace("abc", "", "b"), "abc");
  EXPECT_EQ(StringReplace("abcd", "cd", "", 1, 0), "abcd");    // a maximum of 0 replaces none
}

// Positions count from 1. In "a,b c" the comma is at 2 and the blank at 4, so a search from 3
// finds 4. A search from 5, or from beyond the end, gives -1.
TEST(StringHelpers, SmallOperations) {
  EXPECT_EQ(FindFirstOfChars("a,b c", " ,", 1), 2);
  EXPECT_EQ(FindFirstOfChars("a,b c", " ,", 3), 4);
  EXPECT_EQ(FindFirstOfChars("a,b c", " ,", 5), -1);
  EXPECT_EQ(FindFirstOfChars("a,b c", " ,", 9), -1);
  EXPECT_TRUE(ContainsAnyChar("a|b", "<|"));
  EXPECT_FALSE(ContainsAnyChar("ab", "<|"));
  // The carriage return and the newline each become one blank, so the length of the text is kept.
  EXPECT_EQ(ReplaceLineBreaksWithBlanks("a\r\nb\n"), "a  b ");

  std::string folder = "C:\\data";
  AppendTrailingBackslash(folder);
  EXPECT_EQ(folder, "C:\\data\\");
  // The second call must change nothing, as a folder may come in with its delimiter already there.
  AppendTrailingBackslash(folder);
  EXPECT_EQ(folder, "C:\\data\\");
  std::string empty;
  // An empty folder stays empty. A delimiter added to it would name the root instead.
  AppendTrailingBackslash(empty);
  EXPECT_EQ(empty, "");
  std::string dir = "/tmp/x";
  AppendTrailingPathDelimiter(dir);
  AppendTrailingPathDelimiter(dir);
  EXPECT_EQ(dir, "/tmp/x/");

  EXPECT_EQ(BoolToYesNo(true), "Yes");
  EXPECT_EQ(BoolToYesNo(false), "No");
  EXPECT_EQ(CapitalizeFirstLetter("general tolerance"), "General tolerance");
  EXPECT_EQ(CapitalizeFirstLetter(""), "");
  EXPECT_TRUE(IsValidFileName("my part v2.0.dsg"));
  EXPECT_FALSE(IsValidFileName("a|b"));
  EXPECT_FALSE(IsValidFileName(""));
  for (const char* bad : {"a<b", "a>b", "a\"b", "a[b", "a]b"}) EXPECT_FALSE(IsValidFileName(bad)) << bad;
}

// Case mapping touches ASCII letters only, whatever the user's locale.
TEST(StringHelpers, AsciiCaseMapping) {
  EXPECT_EQ(UpperCaseAscii(AnsiString("Price-list_2.ini\xe9")), "PRICE-LIST_2.INI\xe9");
  // '@' sits just before 'A', so it catches a range check that begins one too early.
  EXPECT_EQ(UpperCaseAscii('q'), 'Q');
  EXPECT_EQ(UpperCaseAscii('@'), '@');
  // "[" and "{" differ by 0x20, as the two cases of a letter do, and so do the bytes 0xc9 and
  // 0xe9. Folding by that bit alone would wrongly call them the same.
  struct Case { const char* a; const char* b; bool same; } cases[] = {
      {"Structure", "STRUCTURE", true}, {"", "", true}, {"ab", "abc", false},
      {"\xe9", "\xc9", false}, {"[", "{", false}, {"a b", "A B", true},
  };
  for (const auto& c : cases) EXPECT_EQ(SameTextAscii(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(StringHelpers, StrToFloatDefaultNeverThrows) {
  // A point or a comma is accepted as the decimal sign, but just one of them. Blanks around the
  // number are allowed, while trailing letters, values too large for a double and "nan" give the
  // default of 2.5.
  struct Case { const char* text; double value; } cases[] = {
      {"", 2.5}, {"abc", 2.5}, {"1.25", 1.25}, {"1,25", 1.25}, {" -3e2 ", -300},
      {"+4", 4}, {"1.2.3", 2.5}, {"1,2,3", 2.5}, {"1.5x", 2.5}, {"1e999", 2.5}, {"nan", 2.5},
  };
  for (const auto& c : cases) EXPECT_EQ(StrToFloatDefault(c.text, 2.5), c.value) << c.text;
}

// A canvas on which every character is 10 pixels wide and 12 high.
class FixedCanvas : public TTextMeasure {
public:
  int TextWidth(const AnsiString& text) const override { return 10 * static_cast<int>(text.size()); }
  int TextHeight(const AnsiString&) const override { return 12; }
};

TEST(WrappedTextHeight, CountsWrappedLines) {
  FixedCanvas canvas;
  // At width 100, "one two" takes 70 pixels and " three" would bring it to 130, so the line breaks
  // there. \r\n and \n\r count as one break, while two newlines leave an empty line between them.
  struct Case { const char* text; int width; int lines; } cases[] = {
      {"abcdef", 100, 1},                  // no break character, fits
      {"a\nb", 100, 2},
      {"a\r\nb", 100, 2},
      {"a\rb\n\rc", 100, 3},
      {"a\n\nb", 100, 3},
      {"one two three", 100, 2},           // "one two" | "three"
      {"one two three four", 80, 3},       // "one two" | "three" | "four"
      {"abcdefghijkl", 50, 1},             // a word wider than the width: one line
      {"ab abcdefghijkl cd", 50, 3},
      {"", 100, 1},
  };
  for (const auto& c : cases)
    EXPECT_EQ(WrappedTextHeight(c.text, canvas, c.width, true), c.lines) << c.text;
  // With false the result is a height instead of a line count: 12 for the text and 3 more for each
  // of two lines, 30 in all.
  EXPECT_EQ(WrappedTextHeight("a\nb", canvas, 100, false), (12 + 3) * 2);
}

TEST(FileHelpers, JoinPathSafelyRefusesEscapes) {
  EXPECT_EQ(JoinPathSafely("/data", "a.txt"), "/data/a.txt");
  // "..a" is an ordinary name. Just "." and ".." as a whole, or a separator inside, could lead
  // elsewhere.
  EXPECT_EQ(JoinPathSafely("/data/", "..a"), "/data/..a");
  // The last name is built with its length, or the zero byte would end it after "a".
  for (const std::string& bad : std::vector<std::string>{
           "", ".", "..", "../x", "a/b", "/etc/passwd", "a\\b", std::string("a\0b", 3)})
    EXPECT_THROW(JoinPathSafely("/data", bad), EFOpenError) << bad;
}

TEST(FileHelpers, SizeDateAndDelete) {
  TempDir dir;
  const std::string f = dir.Touch("a.bin", "12345");
  EXPECT_EQ(GetFileSizeByName(f), 5);
  EXPECT_EQ(GetFileSizeByName(dir.Path() + "missing"), -1);
  ::chmod(f.c_str(), 0444);
  // Root may write to a file whatever its mode, so the check makes sense for other users alone.
  if (::geteuid() != 0) {
    EXPECT_EQ(GetFileSizeByName(f), -1);  // not writable
  }
  ::chmod(f.c_str(), 0644);

  // The half is noon, since the fraction of the number is the part of the day.
  const TDateTime when = 45294.5;  // 2024-01-03 12:00 local time
  ASSERT_TRUE(SetFileDate(f, when));
  // The tolerance is in days: 1e-6 of a day is about 0.09 seconds, which allows for rounding in
  // the conversion.
  EXPECT_NEAR(GetFileDate(f), when, 1e-6);
  EXPECT_EQ(GetFileDate(dir.Path() + "missing"), 0);
  EXPECT_FALSE(SetFileDate(dir.Path() + "missing", when));

  DeleteFileIfExists(f);
  EXPECT_FALSE(fs::exists(f));
  DeleteFileIfExists(f);  // a missing file is no error
}

TEST(FileHelpers, ANamedPipeDoesNotHang) {
  TempDir dir;
  const std::string pipe = dir.Path() + "pipe";
  // A plain open of a pipe for writing waits until someone reads it. The helpers must come back at
  // once with their failure values instead.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(GetFileSizeByName(pipe), -1);  // nobody reads it: it cannot be opened for writing
  EXPECT_FALSE(SetFileDate(pipe, 45294.5));
  EXPECT_GT(GetFileDate(pipe), 0);
}

TEST(FileHelpers, FindFilesMaskOrderAndRecursion) {
  TempDir dir;
  dir.Touch("b.dxf");
  dir.Touch("a.DXF");
  dir.Touch("c.txt");
  dir.Touch(".hidden.dxf");
  dir.Touch("sub/d.dxf");
  dir.Touch("sub/deeper/e.dxf");
  dir.Touch(".git/f.dxf");
  fs::create_directory_symlink(dir.Path(), dir.Path() + "loop");  // must not recurse forever
  const std::string base = dir.Path();

  // The mask ignores case, so a.DXF is found. The hidden file is left out, and the result is
  // sorted.
  EXPECT_EQ(FindFiles(base, "*.dxf", false),
            (std::vector<std::string>{base + "a.DXF", base + "b.dxf"}));
  // The folder is given without its last slash here, and the paths found are the same. Searching
  // below also leaves out the hidden folder and the link back to the top.
  EXPECT_EQ(FindFiles(base.substr(0, base.size() - 1), "*.dxf", true),
            (std::vector<std::string>{base + "a.DXF", base + "b.dxf", base + "sub/d.dxf",
                                      base + "sub/deeper/e.dxf"}));
  // The three are a.DXF, b.dxf and c.txt. Folders are not listed.
  EXPECT_EQ(FindFiles(base, "*.*", false).size(), 3u);
  EXPECT_TRUE(FindFiles(base + "nowhere", "*.*", true).empty());
}

TEST(FileHelpers, MaskMatching) {
  // "*.*" matches a name without a point too. "*abd" against "abcabd" needs a second try: the star
  // first stands for nothing, "ab" fits, "c" does not, and the star then has to take "abc".
  struct Case { const char* name; const char* mask; bool match; } cases[] = {
      {"README", "*.*", true},  {"a.txt", "*.TXT", true}, {"a.txt", "?.txt", true},
      {"ab.txt", "?.txt", false}, {"a.txt.bak", "*.txt", false}, {"x", "*", true},
      {"abcabd", "*abd", true}, {"", "*", true}, {"a", "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(MatchesFileMask(c.name, c.mask), c.match) << c.name << " " << c.mask;
}

// Points TMPDIR at a fresh folder for the life of the object.
class ScopedTmpDir {
public:
  // dir_ is built before the body runs, so the new folder still lies under the old TMPDIR.
  ScopedTmpDir() : old_(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "") {
    ::setenv("TMPDIR", dir_.Path().c_str(), 1);
  }
  ~ScopedTmpDir() {
    // An unset and an empty TMPDIR were both saved as empty, and both end up unset. This runs
    // before dir_ removes its folder.
    if (old_.empty()) ::unsetenv("TMPDIR");
    else ::setenv("TMPDIR", old_.c_str(), 1);
  }
  const TempDir& Dir() const { return dir_; }

private:
  TempDir dir_;
  std::string old_;
};

TEST(TempFiles, CreatedInThePrivateFolderAndOnlyOursAreDeleted) {
  ScopedTmpDir tmp;
  const std::string own = GetTempFolder();
  // rfind with position 0 looks at the start of the text only, so this asks whether the path
  // begins with the test's folder.
  EXPECT_EQ(own.rfind(tmp.Dir().Path(), 0), 0u) << own;
  struct stat st {};
  // lstat looks at the name itself and does not follow a link, so a link would not pass for the
  // folder behind it.
  ASSERT_EQ(::lstat(own.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const std::string a = CreateTempFileName(own);
  const std::string b = CreateTempFileName(own);
  EXPECT_NE(a, b);
  EXPECT_EQ(fs::path(a).filename().string().rfind("~ca", 0), 0u);
  EXPECT_TRUE(fs::exists(a));
  EXPECT_EQ(fs::file_size(a), 0u);

  // Files of the shared temporary folder, and ours without the prefix, are not touched.
  const std::string shared = tmp.Dir().Touch("~ca_not_ours.tmp");
  const std::string other = own + "keep.tmp";
  std::ofstream(other) << "k";
  // A folder that has the prefix but not the full form of a run's folder must survive the
  // clean-up.
  fs::create_directory(own + "~cadir");
  // A running copy's file stays (process 1 always runs); one of a copy that has ended goes.
  const std::string running = own + "~ca1-abcdef.tmp";
  std::ofstream(running) << "r";
  // The child is there to supply the number of a process that has ended. It must also be waited
  // for, because until then its number still belongs to a process.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string ended = own + "~ca" + std::to_string(child) + "-abcdef.tmp";
  std::ofstream(ended) << "e";
  DeleteTempFiles();
  EXPECT_TRUE(fs::exists(running));
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_FALSE(fs::exists(a));
  EXPECT_FALSE(fs::exists(b));
  EXPECT_TRUE(fs::exists(shared));
  EXPECT_TRUE(fs::exists(other));
  EXPECT_TRUE(fs::exists(own + "~cadir"));

  // The folder must exist already; it is not made on the way.
  EXPECT_THROW(CreateTempFileName(own + "no/such/folder"), Exception);
}

// A run's folder of fixed-named files is its own: private, named after the process, removed with
// what it holds by this run's clean-up; a running copy's stays, an ended copy's goes, and a folder
// that merely begins like one stays.
TEST(TempFiles, EachRunHasItsOwnFolderWhichGoesWithIt) {
  ScopedTmpDir tmp;
  const std::string own = GetTempFolder();
  const std::string run = GetRunTempFolder();
  // The process number in the name is what lets a clean-up tell whose folder it is.
  EXPECT_EQ(run, own + "~ca" + std::to_string(::getpid()) + "-run/");
  struct stat st {};
  ASSERT_EQ(::lstat(run.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  std::ofstream(run + "Order.enc") << "ours";
  // Process 1 stands for another copy that is still running. The nested file shows that the folder
  // is left whole.
  fs::create_directories(own + "~ca1-run/sub");
  std::ofstream(own + "~ca1-run/sub/Order.enc") << "a running copy's";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string ended = own + "~ca" + std::to_string(child) + "-run";
  fs::create_directories(ended);
  std::ofstream(ended + "/Order.enc") << "an ended copy's";
  // Starts with the same text as an ended copy's folder, but goes on after "-run". A comparison of
  // the beginning alone would delete it.
  fs::create_directories(own + "~ca" + std::to_string(child) + "-running");
  DeleteTempFiles();
  EXPECT_FALSE(fs::exists(run));
  EXPECT_TRUE(fs::exists(own + "~ca1-run/sub/Order.enc"));
  EXPECT_FALSE(fs::exists(ended));
  EXPECT_TRUE(fs::exists(own + "~ca" + std::to_string(child) + "-running"));
  // Asked for again, it is made again.
  EXPECT_EQ(GetRunTempFolder(), run);
  EXPECT_TRUE(fs::is_directory(run));
}

TEST(TempFiles, APlantedLinkIsRefused) {
  ScopedTmpDir tmp;
  TempDir elsewhere;
  // The link takes the very name the temporary folder would have, which ends in the user's number.
  // Both creating and cleaning up must refuse it, or they would work in the folder behind it.
  fs::create_directory_symlink(elsewhere.Path(),
                               tmp.Dir().Path() + "tessaline-" + std::to_string(::getuid()));
  EXPECT_THROW(GetTempFolder(), Exception);
  EXPECT_THROW(DeleteTempFiles(), Exception);
}

TEST(ExceptionLog, EntriesAreAppendedWithATab) {
  TempDir dir;
  // Given without the last slash, which the log path must add itself.
  SetExceptionLogFolder(dir.Path().substr(0, dir.Path().size() - 1));
  EXPECT_EQ(ExceptionLogPath(), dir.Path() + "Except.txt");
  AppendToExceptionLog("Access violation");
  AppendToExceptionLog("Second");
  std::ifstream in(dir.Path() + "Except.txt", std::ios::binary);
  const std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Each entry is its text, a tab and a newline. The second call adds to the file and does not
  // replace it.
  EXPECT_EQ(body, "Access violation\t\nSecond\t\n");
  SetExceptionLogFolder(dir.Path() + "missing/");
  EXPECT_THROW(AppendToExceptionLog("x"), EFOpenError);
  SetExceptionLogFolder("");
  EXPECT_EQ(ExceptionLogPath(), GetExecutableFolder() + "Except.txt");
}

TEST(ProgramData, FoundBesideABuiltProgramAndInTheInstalledLayout) {
  TempDir dir;
  // A build folder: the program at the top, the tests a level below, "data" at the top.
  dir.Touch("build/data/price/zov.dat");
  dir.Touch("build/tests/test_x");
  // The search goes from the program's folder upward. The first call finds "data" beside it, the
  // second one level higher.
  EXPECT_EQ(FindProgramDataFolder(dir.Path() + "build"), dir.Path() + "build/data");
  EXPECT_EQ(FindProgramDataFolder(dir.Path() + "build/tests/"), dir.Path() + "build/data");
  // The checkout a few folders above a build folder inside it.
  dir.Touch("checkout/data/price/zov.dat");
  dir.Touch("checkout/build/sub/tests/test_x");
  // Three levels up from tests, through sub and build, to the folder that holds data.
  EXPECT_EQ(FindProgramDataFolder(dir.Path() + "checkout/build/sub/tests"), dir.Path() + "checkout/data");
  // Installed: the data folder relative to the program's folder.
  const fs::path bin = fs::path(dir.Path()) / "prefix" / "bin";
  // lexically_normal resolves the ".." parts as text, so it works before the folders exist and
  // gives the same spelling as the expected result.
  const fs::path data = (bin / TESS_INSTALLED_DATA_FROM_BIN).lexically_normal();
  fs::create_directories(bin);
  fs::create_directories(data / "price");
  EXPECT_EQ(FindProgramDataFolder(bin.string()), data.string());
  // A folder named data without the price file's folder is someone else's.
  dir.Touch("other/data/readme");
  dir.Touch("other/bin/program");
  EXPECT_EQ(FindProgramDataFolder(dir.Path() + "other/bin"), "");
  // The walk upward has to end at the root, which is its own parent.
  EXPECT_EQ(FindProgramDataFolder("/"), "");
  // This test program finds the checkout's data from its build folder, wherever that lies.
  EXPECT_TRUE(fs::exists(ProgramDataFolder() + "/price/zov.dat")) << ProgramDataFolder();
}

// Run by CTest after "cmake --install" into a folder of the build (TESS_INSTALLED_PREFIX).
TEST(ProgramData, InstalledLayoutHoldsTheProgramAndTheDataItLooksFor) {
  const char* prefix = std::getenv("TESS_INSTALLED_PREFIX");
  if (prefix == nullptr) GTEST_SKIP() << "run by CTest after cmake --install";
  const fs::path bin = fs::path(prefix) / "bin";
  EXPECT_EQ(::access((bin / "tessaline").c_str(), X_OK), 0);
  const AnsiString data = FindProgramDataFolder(bin.string());
  ASSERT_FALSE(data.empty());
  // Searching upward could also reach the data of a checkout around the build folder, so being
  // found is not enough: the path must begin with the installed prefix.
  EXPECT_EQ(data.rfind(prefix, 0), 0u) << data;  // the installed data, not the checkout's
  // The installed price file opens with the installed keys.
  TCryptIniFile store(data + "/price/zov.dat", false, DefaultPriceKeyFiles(data + "/price"));
  EXPECT_FALSE(store.ReadStr("General", "PriceFileVersion", "").empty());
  store.DiscardChanges();
}

TEST(SystemHelpers, VersionTextAndErrorMessages) {
  EXPECT_EQ(GetWindowsPlatformId(), kPlatformIdLinux);
  const std::string v = GetWindowsVersionText();
  EXPECT_NE(v.find(". Major version: "), std::string::npos) << v;
  EXPECT_NE(v.find(". Minor version: "), std::string::npos) << v;
  EXPECT_NE(v.find(". Build: "), std::string::npos) << v;
  // Number 2 is the system's code for a missing file. A number without a message gives an empty
  // text.
  EXPECT_EQ(SystemErrorMessage(2), "No such file or directory");
  EXPECT_EQ(SystemErrorMessage(987654), "");
  EXPECT_EQ(GetFontsFolder().back(), '/');
}

TEST(SystemHelpers, TerminateAndRestartSetsTheFlagAndAsksToEnd) {
  int asked = 0;
  // The handler refers to a local variable, so the previous one must be put back before the test
  // returns.
  auto previous = SetTerminateApplicationHandler([&] { ++asked; });
  RestartRequested = 0;
  TerminateAndRestart();
  EXPECT_EQ(RestartRequested, 1);
  EXPECT_EQ(asked, 1);
  SetTerminateApplicationHandler(previous);
  RestartRequested = 0;
}

// Shares no base class with the real ini classes, so the list writer must accept any type with
// these two methods. Values are kept under "section/key".
struct FakeIni {
  std::map<std::string, std::string> values;
  void WriteInteger(const AnsiString& s, const AnsiString& k, int v) { values[s + "/" + k] = std::to_string(v); }
  void WriteString(const AnsiString& s, const AnsiString& k, const AnsiString& v) { values[s + "/" + k] = v; }
};

TEST(SystemHelpers, StringListToIniAndComponentFactory) {
  FakeIni ini;
  WriteStringListToIni(ini, "Order", "Line", {"first", "second"});
  // The count is stored beside the lines, which are numbered from 0.
  EXPECT_EQ(ini.values, (std::map<std::string, std::string>{
                            {"Order/LineCount", "2"}, {"Order/Line0", "first"}, {"Order/Line1", "second"}}));

  struct Owner { int id = 7; };
  struct Part { explicit Part(Owner* o) : owner(o) {} Owner* owner; };
  Owner owner;
  // A lambda without captures converts to a plain function pointer, the form the factory takes.
  Part* (*make)(Owner*) = [](Owner* o) { return new Part(o); };
  // The caller owns what the factory returns, so the unique_ptr deletes it.
  std::unique_ptr<Part> made(CreateComponentInstance(make, &owner));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->owner, &owner);
  Part* (*none)(Owner*) = nullptr;
  EXPECT_EQ(CreateComponentInstance(none, &owner), nullptr);
}

// Under a locale with a decimal comma the results stay the same.
TEST(SystemHelpers, ResultsDoNotDependOnTheLocale) {
  FixedCanvas canvas;
  // Called once under each locale. The numbers are turned into whole thousandths first, because
  // std::to_string of a double would itself use the locale's decimal sign.
  auto sample = [&] {
    return std::to_string(static_cast<long>(StrToFloatDefault("1.5", 0) * 1000)) + "|" +
           std::to_string(static_cast<long>(StrToFloatDefault("2,25", 0) * 1000)) + "|" +
           StringReplace("Ab.ab", "AB", "x", 1, -1, true) + "|" +
           std::to_string(WrappedTextHeight("one two three", canvas, 100, true));
  };
  const std::string before = sample();
  std::locale previous;
  // Copied into a string because the later setlocale call may overwrite the text.
  const std::string previousC = std::setlocale(LC_ALL, nullptr);
  try {
    // An unknown name throws while the locale is being built, before anything is set, so the skip
    // has nothing to undo.
    std::locale::global(std::locale("de_DE.UTF-8"));
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "de_DE.UTF-8 is not installed";
  }
  std::setlocale(LC_ALL, "de_DE.UTF-8");
  const std::string after = sample();
  // Both the C++ and the C locale are put back before the checks.
  std::locale::global(previous);
  std::setlocale(LC_ALL, previousC.c_str());
  EXPECT_EQ(before, after);
  EXPECT_EQ(before, "1500|2250|x.x|2");
}

}  // namespace
