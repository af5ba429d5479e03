/*
 * Checks the settings registry from the text format upward. The format tests turn a tree of keys
 * and values into text and back without touching the disk. The store tests then pass data through
 * settings.txt, often writing with one object and reading with another on the same folder, so that
 * the file and not memory has to carry the value. TRegistry works on a store through an open key,
 * and CRegistryManager adds defaults and a remembered open state. Several tests change
 * process-wide state such as the environment, the umask or the locale, so they must not run as
 * parallel threads of one process.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <clocale>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <thread>

#include "foundation/assertion.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"

namespace {

// Declare it before the stores that use the folder: locals go in reverse order, so the stores are
// gone before the folder is removed.
class TempFolder {
public:
  TempFolder() {
    // mkdtemp replaces the X's in place, so the template must be a writable array. The pointer it
    // returns points into that array, and path_ takes a copy before the array goes.
    char templ[] = "/tmp/tess-registry-XXXXXX";
    path_ = ::mkdtemp(templ);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::string& Path() const { return path_; }

private:
  std::string path_;
};

// A file that cannot be opened gives an empty string instead of an error. The concurrent test
// relies on that while settings.txt does not exist yet.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}


// Written with the leading backslash because CurrentPath returns it that way. The keys of a
// RegistryTree have none.
const char kAppKey[] = "\\Software\\Quenby Works\\Tessaline\\App Settings";

// Pins the exact bytes of the format in both directions. The root key gets no section in the text,
// yet parsing brings it back, so the tree needs its empty key for the comparison to hold. Values
// come out sorted by name: "Odd..." precedes "Paper Color" although it was added later.
TEST(SettingsFile, WritesTheDocumentedFormat) {
  RegistryTree tree;
  tree[""];
  tree["Software"];
  tree["Software\\Quenby Works"];
  auto& values = tree["Software\\Quenby Works"];
  values["Count"] = TRegValue::FromInteger(-3);
  values["Grid Step"] = TRegValue::FromReal(5.08);
  // The length is passed because the bytes hold a zero, which would end a plain C string after two
  // of the three.
  values["Paper Color"] = TRegValue::FromBinary("\xff\x00\x10", 3);
  // Covers the escapes: quote and percent in the name become %22 and %25. In the text the tab,
  // brackets, newline and 0x7f are written as % and two hex digits, while the backslash stays as
  // it is.
  values["Odd \"name\" 100%"] = TRegValue::FromString("a\tb\\c[d]\n\x7f");
  const std::string expected =
      "; Tessaline settings, format 1\n"
      "\n[\\Software]\n"
      "\n[\\Software\\Quenby Works]\n"
      "\"Count\"=int:-3\n"
      "\"Grid Step\"=real:5.08\n"
      "\"Odd %22name%22 100%25\"=str:\"a%09b\\c%5bd%5d%0a%7f\"\n"
      "\"Paper Color\"=bin:ff0010\n";
  EXPECT_EQ(FormatRegistryText(tree), expected);
  EXPECT_EQ(ParseRegistryText(expected), tree);
}

TEST(SettingsFile, EveryValueRoundTripsExactly) {
  // Hard cases for decimal text: negative zero, fractions without an exact binary form, values
  // below the normal range (1e-308 and the smallest double, 4.9e-324), the largest double and an
  // infinity.
  const double reals[] = {0.0, -0.0, 0.1, 1.0 / 3.0, 25.4 * 0.0625, 1e-308, 4.9e-324,
                          std::numeric_limits<double>::max(), -std::numeric_limits<double>::infinity(),
                          3.141592653589793 / 12};
  RegistryTree tree;
  // Parsing supplies the root key by itself, so the source tree must have it too or the two would
  // differ.
  tree[""];
  auto& values = tree["K"];
  int i = 0;
  for (double r : reals) values["r" + std::to_string(i++)] = TRegValue::FromReal(r);
  values["imin"] = TRegValue::FromInteger(std::numeric_limits<std::int32_t>::min());
  values["imax"] = TRegValue::FromInteger(std::numeric_limits<std::int32_t>::max());
  std::string all;
  // The counter is an int because a char cannot reach 256 and the loop would not end. The result
  // holds a zero byte first and runs through all 256 byte values.
  for (int c = 0; c < 256; ++c) all += static_cast<char>(c);
  values["bytes"] = TRegValue::FromString(all);
  values["bin"] = TRegValue::FromBinary(all.data(), all.size());
  values["empty"] = TRegValue::FromBinary(nullptr, 0);
  values[""] = TRegValue::FromString("");
  const RegistryTree back = ParseRegistryText(FormatRegistryText(tree));
  ASSERT_EQ(back, tree);
  // Equality of doubles takes 0.0 and -0.0 as the same, so the tree comparison above could miss a
  // lost sign. Comparing the memory shows it.
  for (int k = 0; k < i; ++k) {  // bit-exact, including the sign of zero
    double a = tree["K"]["r" + std::to_string(k)].Real, b = back.at("K").at("r" + std::to_string(k)).Real;
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0) << k;
  }
}

TEST(SettingsFile, RealsIgnoreTheLocale) {
  const char* previous = std::setlocale(LC_ALL, nullptr);
  // A later setlocale call may overwrite the text behind the returned pointer, so the name is
  // copied before the locale changes.
  std::string saved = previous ? previous : "C";
  // The French locale is tried just when the German one is not there. If both fail the locale is
  // unchanged, so skipping leaves nothing to restore.
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "fr_FR.UTF-8"))
    GTEST_SKIP() << "no locale with a decimal comma";
  RegistryTree tree;
  tree["K"]["x"] = TRegValue::FromReal(12.7);
  // Both directions run under the comma locale. A writer and a reader that both used a comma would
  // still agree with each other, which is why the text itself is checked as well.
  const std::string text = FormatRegistryText(tree);
  const RegistryTree back = ParseRegistryText(text);
  std::setlocale(LC_ALL, saved.c_str());
  // The newline in the searched text makes sure that the number ends there, so 12.7000000001 would
  // not pass.
  EXPECT_NE(text.find("real:12.7\n"), std::string::npos);
  EXPECT_EQ(back.at("K").at("x").Real, 12.7);
}

// Each bad line breaks one rule, and the good lines around it must still be read. 4294967296 is
// 2^32, one more than even an unsigned 32-bit integer holds. Good2 ends in \r\n, so a carriage
// return before the newline is accepted.
TEST(SettingsFile, DamagedLinesCostOnlyThemselves) {
  const std::string text =
      "\"Before\"=int:1\n"             // no key yet
      "[\\A]\n"
      "\"Good1\"=int:7\n"
      "\"BadInt\"=int:12x\n"
      "\"Overflow\"=int:4294967296\n"
      "\"BadReal\"=real:1,5\n"
      "\"BadBin\"=bin:abc\n"
      "\"BadStr\"=str:\"unterminated\n"
      "\"NoType\"=7\n"
      "garbage\n"
      "\"BadEscape\"=str:\"%zz\"\n"
      "\"Good2\"=str:\"ok\"\r\n"
      "[\\Broken\n"
      "\"Lost\"=int:1\n"
      "[\\B\\C]\n"
      "\"Good3\"=real:-2.5\n";
  const RegistryTree tree = ParseRegistryText(text);
  ASSERT_TRUE(tree.count("A"));
  // The two are Good1 and Good2. The count also shows that "Lost", which follows the broken
  // section line, is not put into the key that was open before it.
  EXPECT_EQ(tree.at("A").size(), 2u);
  EXPECT_EQ(tree.at("A").at("Good1").Integer, 7);
  EXPECT_EQ(tree.at("A").at("Good2").Text, "ok");
  EXPECT_TRUE(tree.count("B"));  // parents of a key exist
  EXPECT_EQ(tree.at("B\\C").at("Good3").Real, -2.5);
  EXPECT_EQ(tree.size(), 4u);  // root, A, B, B\C
}

TEST(SettingsStore, NamesIgnoreLetterCaseAndKeysNormalise) {
  TempFolder dir;
  CSettingsStore store(dir.Path());
  // Doubled and trailing backslashes drop out, so this writes to the same key that "software\q"
  // names below.
  store.SetValue("\\Software\\\\Q\\", "Value", TRegValue::FromInteger(1));
  TRegValue v;
  EXPECT_TRUE(store.GetValue("software\\q", "VALUE", v));
  EXPECT_EQ(v.Integer, 1);
  EXPECT_TRUE(store.KeyExists("\\SOFTWARE"));
  // Lookup ignores case, but the listing gives the name in the case it was written with.
  EXPECT_EQ(store.SubKeyNames("\\Software"), std::vector<AnsiString>{"Q"});
  // Deleting a key takes the keys below it along, and the root still exists afterwards.
  EXPECT_TRUE(store.DeleteKey("\\software"));
  EXPECT_FALSE(store.KeyExists("\\Software\\Q"));
  EXPECT_TRUE(store.KeyExists(""));
}

TEST(SettingsStore, AnotherStoreObjectReadsWhatWasWritten) {
  TempFolder dir;
  {
    CSettingsStore writer(dir.Path());
    // The writer lives on the stack, so the shared pointer gets a deleter that does nothing. The
    // registry is declared after the writer and so goes first.
    TRegistry reg(std::shared_ptr<CSettingsStore>(&writer, [](CSettingsStore*) {}));
    ASSERT_TRUE(reg.OpenKey(kAppKey, true));
    reg.WriteString("Name", "value");
    reg.WriteInteger("Int", -5);
    reg.WriteFloat("Real", 1.5875);
    reg.WriteBool("Bool", true);
    const std::uint32_t colour = 0x00FF8000;
    // Stores the four bytes as they lie in memory. The reader copies them back into the same type,
    // so the colour matches whatever the machine's byte order.
    reg.WriteBinaryData("Colour", &colour, 4);
  }
  auto reader = std::make_shared<CSettingsStore>(dir.Path());
  TRegistry reg(reader);
  // Opening without the create flag reports a missing key by returning false. The same object can
  // then open another key.
  ASSERT_FALSE(reg.OpenKey("\\Software\\Missing", false));
  ASSERT_TRUE(reg.OpenKey(kAppKey, false));
  EXPECT_EQ(reg.ReadString("Name"), "value");
  EXPECT_EQ(reg.ReadInteger("Int"), -5);
  EXPECT_EQ(reg.ReadFloat("Real"), 1.5875);
  EXPECT_TRUE(reg.ReadBool("Bool"));
  std::uint32_t colour = 0;
  // The result is the number of bytes copied.
  EXPECT_EQ(reg.ReadBinaryData("Colour", &colour, 4), 4);
  EXPECT_EQ(colour, 0x00FF8000u);
  EXPECT_EQ(reg.CurrentPath(), kAppKey);
}

TEST(SettingsStore, ReadsSeeChangesMadeByOthers) {
  TempFolder dir;
  CSettingsStore a(dir.Path()), b(dir.Path());
  a.SetValue("K", "x", TRegValue::FromInteger(1));
  TRegValue v;
  // This first read matters: b has now seen the value 1, so if it kept that copy without looking
  // at the file again, the next read would fail the test.
  ASSERT_TRUE(b.GetValue("K", "x", v));
  a.SetValue("K", "x", TRegValue::FromInteger(2));
  ASSERT_TRUE(b.GetValue("K", "x", v));
  EXPECT_EQ(v.Integer, 2);
  b.SetValue("K", "y", TRegValue::FromInteger(3));  // b merges into a's file, keeping x
  ASSERT_TRUE(a.GetValue("K", "y", v));
  ASSERT_TRUE(a.GetValue("K", "x", v));
  EXPECT_EQ(v.Integer, 2);
}

// One store read from two threads while another program (a second store on the same file)
// keeps changing a value: each read sees a whole file, and a counter never goes back.
TEST(SettingsStore, TwoThreadsReadOneStoreWhileTheFileChanges) {
  TempFolder dir;
  CSettingsStore shared(dir.Path()), other(dir.Path());
  // Both writes come before the threads start. From then on K has exactly one subkey and one
  // value, which the readers count in each round.
  other.SetValue("K\\Fixed", "name", TRegValue::FromString("Tessaline"));
  other.SetValue("K", "count", TRegValue::FromInteger(0));
  // The threads count their failures here instead of using test macros, and the total is checked
  // once both have ended.
  std::atomic<int> wrong{0};
  auto reader = [&] {
    // Each thread has its own TRegistry, because the open key belongs to that object. Only the
    // store is shared.
    TRegistry reg(std::shared_ptr<CSettingsStore>(&shared, [](CSettingsStore*) {}));
    std::int32_t last = 0;
    for (int i = 0; i < 150; ++i) {
      TRegValue v;
      // The writer counts upward, so a value smaller than the one this thread saw last would mean
      // that an old file was read after a newer one.
      if (!shared.GetValue("K", "count", v) || v.Integer < last) ++wrong;
      last = v.Integer;
      if (!reg.OpenKeyReadOnly("\\K\\Fixed") || reg.ReadString("name") != "Tessaline") ++wrong;
      if (shared.SubKeyNames("K").size() != 1 || shared.ValueNames("K").size() != 1) ++wrong;
      if (shared.Snapshot().count("K\\Fixed") != 1) ++wrong;
    }
  };
  std::thread first(reader), second(reader);
  for (int n = 1; n <= 20; ++n) other.SetValue("K", "count", TRegValue::FromInteger(n));
  // Both threads hold references to locals of this test, so they must be joined before it returns,
  // and before the failure count is final.
  first.join();
  second.join();
  EXPECT_EQ(wrong.load(), 0);
  TRegValue v;
  ASSERT_TRUE(shared.GetValue("K", "count", v));
  EXPECT_EQ(v.Integer, 20);
}

TEST(SettingsStore, ReadErrorsFollowTheRegistryRules) {
  TempFolder dir;
  TRegistry reg(std::make_shared<CSettingsStore>(dir.Path()));
  EXPECT_THROW(reg.WriteInteger("x", 1), ERegistryException);  // no open key
  ASSERT_TRUE(reg.OpenKey("\\K", true));
  reg.WriteBinaryData("four", "abcd", 4);
  reg.WriteString("text", "12");
  reg.WriteInteger("int", 12);
  // A missing string reads as empty, while a missing number throws, since no number could stand
  // for "not there".
  EXPECT_EQ(reg.ReadString("missing"), "");
  EXPECT_THROW(reg.ReadInteger("missing"), ERegistryException);
  EXPECT_THROW(reg.ReadFloat("missing"), ERegistryException);
  EXPECT_THROW(reg.ReadInteger("text"), ERegistryException);
  EXPECT_THROW(reg.ReadString("int"), ERegistryException);
  EXPECT_THROW(reg.ReadFloat("four"), ERegistryException);  // a real is 8 bytes
  char small[2];
  // The value has four bytes and the buffer two. The read throws instead of cutting the value
  // short.
  EXPECT_THROW(reg.ReadBinaryData("four", small, 2), ERegistryException);
  const double d = 2.25;
  // Eight raw bytes are accepted as a real, where the four bytes above were refused.
  reg.WriteBinaryData("eight", &d, 8);
  EXPECT_EQ(reg.ReadFloat("eight"), 2.25);
  // relative keys open below the open key
  ASSERT_TRUE(reg.OpenKey("Sub", true));
  EXPECT_EQ(reg.CurrentPath(), "\\K\\Sub");
}

TEST(SettingsStore, FilesAreOwnerOnly) {
  TempFolder dir;
  const std::string folder = dir.Path() + "/nested/tessaline";
  // With a umask of 0 the system takes no permission bits away, so the modes seen below are the
  // ones the store asked for itself.
  mode_t old = ::umask(0);
  {
    CSettingsStore store(folder);
    store.SetValue("K", "x", TRegValue::FromString("secret"));
  }
  ::umask(old);
  struct stat st {};
  ASSERT_EQ(::stat((folder + "/settings.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat((folder + "/settings.lock").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(folder.c_str(), &st), 0);
  // Just the bits of group and others are tested, and the owner's bits are left open.
  EXPECT_EQ(st.st_mode & 0077, 0u);
  // no temporary file is left behind
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(folder)) (void)e, ++files;
  // The two files are settings.txt and settings.lock.
  EXPECT_EQ(files, 2);
}

TEST(SettingsStore, BatchWritesOnceAndKeepsOthersValues) {
  TempFolder dir;
  CSettingsStore store(dir.Path()), other(dir.Path());
  // Written through another store before the batch starts, so the commit has to merge with it
  // rather than replace the file.
  other.SetValue("K", "theirs", TRegValue::FromInteger(9));
  {
    SettingsBatch batch(store);
    for (int i = 0; i < 20; ++i) store.SetValue("K", "v" + std::to_string(i), TRegValue::FromInteger(i));
    TRegValue v;
    EXPECT_TRUE(store.GetValue("K", "v19", v));  // visible inside the batch
    // The file may exist already because of the other store's value, but the batch's values must
    // not be in it before Commit.
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/settings.txt") &&
                 ReadAll(dir.Path() + "/settings.txt").find("v19") != std::string::npos);
    batch.Commit();
  }
  CSettingsStore fresh(dir.Path());
  // Twenty values from the batch plus "theirs". A new store is used so that the count comes from
  // the file.
  EXPECT_EQ(fresh.ValueNames("K").size(), 21u);
}

TEST(SettingsStore, UnwritableFolderFailsLoudly) {
  TempFolder dir;
  std::ofstream(dir.Path() + "/file") << "x";  // a folder below a plain file cannot be made
  CSettingsStore store(dir.Path() + "/file/tessaline");
  EXPECT_THROW(store.SetValue("K", "x", TRegValue::FromInteger(1)), ERegistryException);
  TRegistry reg(std::make_shared<CSettingsStore>(dir.Path() + "/file/tessaline"));
  // Where SetValue throws, OpenKey reports the same trouble by returning false, with or without
  // the create flag.
  EXPECT_FALSE(reg.OpenKey("\\K", true));
  EXPECT_FALSE(reg.OpenKey("\\K", false));
}

TEST(SettingsStore, FollowsTheConfigFolderSetting) {
  TempFolder dir;
  const char* saved = std::getenv("TESSALINE_CONFIG_DIR");
  // Copied because the setenv calls below may invalidate the pointer that getenv returned.
  std::string keep = saved ? saved : "";
  const char* savedHome = std::getenv("HOME");
  std::string keepHome = savedHome ? savedHome : "";
  ::setenv("TESSALINE_CONFIG_DIR", dir.Path().c_str(), 1);
  // The steps below show the order of choice: TESSALINE_CONFIG_DIR is used as it stands, then
  // XDG_CONFIG_HOME with /tessaline added, then HOME with /.config/tessaline. Each is removed
  // before the next is tried.
  EXPECT_EQ(SettingsFolder(), dir.Path());
  EXPECT_EQ(SettingsStore()->Folder(), dir.Path());
  // Made without a store, so it takes the default one. The file appearing in the test's folder
  // proves it.
  TRegistry reg;
  ASSERT_TRUE(reg.OpenKey("\\K", true));
  reg.WriteInteger("x", 1);
  EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/settings.txt"));
  ::unsetenv("TESSALINE_CONFIG_DIR");
  ::setenv("XDG_CONFIG_HOME", "/xdg", 1);
  EXPECT_EQ(SettingsFolder(), "/xdg/tessaline");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(SettingsFolder(), "/home/someone/.config/tessaline");
  if (saved) ::setenv("TESSALINE_CONFIG_DIR", keep.c_str(), 1);
  if (savedHome) ::setenv("HOME", keepHome.c_str(), 1);
}

// Two programs writing at the same time: every value of both survives, and the file always
// parses completely (checked by a reader running alongside).
TEST(SettingsStore, ConcurrentProcessesLoseNothing) {
  TempFolder dir;
  constexpr int kWriters = 2, kValues = 150;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // The child must leave through _exit. Returning from here would run the destructor of dir and
    // delete the folder while the others still use it, and would go on with the remaining tests in
    // a second process.
    if (pid == 0) {
      int status = 0;
      try {
        CSettingsStore store(dir.Path());
        for (int i = 0; i < kValues; ++i) {
          // Every tenth value goes through a batch, 15 of the 150, so that batched and direct
          // writes of the two processes mix.
          if (i % 10 == 0) {
            SettingsBatch batch(store);
            // The writer's number is part of the name, as in w0_10 and w1_10, so no value
            // overwrites another and a lost one shows in the final count.
            store.SetValue("Shared", "w" + std::to_string(w) + "_" + std::to_string(i),
                           TRegValue::FromInteger(i));
            batch.Commit();
          } else {
            store.SetValue("Shared", "w" + std::to_string(w) + "_" + std::to_string(i),
                           TRegValue::FromInteger(i));
          }
        }
      } catch (...) {
        status = 1;
      }
      ::_exit(status);
    }
    children.push_back(pid);
  }
  // read alongside: every complete file we see must hold only whole lines
  int reads = 0;
  // -1 marks a child that has not been waited for yet. Each child may be collected just once.
  std::vector<int> statuses(children.size(), -1);
  bool running = true;
  while (running) {
    running = false;
    for (std::size_t c = 0; c < children.size(); ++c) {
      if (statuses[c] != -1) continue;
      int st = 0;
      // With WNOHANG waitpid returns 0 at once while the child still runs, so the loop can go on
      // reading the file.
      if (::waitpid(children[c], &st, WNOHANG) == children[c])
        statuses[c] = st;
      else
        running = true;
    }
    // Read after the children are polled, so the last round sees the file once both have ended.
    // That is why at least one read succeeds even if the writers are very quick.
    const std::string text = ReadAll(dir.Path() + "/settings.txt");
    if (!text.empty()) {
      EXPECT_EQ(text.back(), '\n');
      // Parsing drops damaged lines, so a half-written line would be missing from the text made
      // again and the two would differ.
      EXPECT_EQ(FormatRegistryText(ParseRegistryText(text)), text);
      ++reads;
    }
  }
  for (int st : statuses) EXPECT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
  CSettingsStore fresh(dir.Path());
  EXPECT_EQ(fresh.ValueNames("Shared").size(), static_cast<std::size_t>(kWriters * kValues));
  EXPECT_GT(reads, 0);
}

TEST(RegistryManager, ReadsWithDefaultsAndRemembersWhetherItsKeyOpened) {
  TempFolder dir;
  auto store = std::make_shared<CSettingsStore>(dir.Path());
  {
    // The second argument says whether a missing key may be created.
    CRegistryManager absent(kAppKey, false, store);  // no key yet, and none made
    EXPECT_FALSE(absent.FOpened);
    EXPECT_EQ(absent.FKeyPath, kAppKey);
    EXPECT_FALSE(store->KeyExists(kAppKey));
    // reads of a key that is not open take the defaults
    EXPECT_EQ(absent.ReadIntegerDef("Autosave interval", 10), 10);
    absent.EnsureOpen();  // opens it again, creating it
    EXPECT_TRUE(absent.FOpened);
    EXPECT_TRUE(store->KeyExists(kAppKey));
  }
  CRegistryManager reg(kAppKey, true, store);
  ASSERT_TRUE(reg.FOpened);
  reg.WriteString("text", "abc");
  reg.WriteInteger("int", -7);
  reg.WriteFloat("real", 2.5);
  const double d = 0.125;
  // Eight raw bytes, for ReadFloatDef to accept as a real below.
  reg.WriteBinaryData("binary real", &d, 8);
  reg.WriteBool("flag", true);
  reg.WriteInteger("two", 2);

  EXPECT_EQ(reg.ReadStringDef("text", "x"), "abc");
  EXPECT_EQ(reg.ReadStringDef("missing", "x"), "x");
  EXPECT_EQ(reg.ReadIntegerDef("int", 1), -7);
  EXPECT_EQ(reg.ReadIntegerDef("missing", 1), 1);
  EXPECT_EQ(reg.ReadFloatDef("real", 1.0), 2.5);
  EXPECT_EQ(reg.ReadFloatDef("binary real", 1.0), 0.125);
  EXPECT_EQ(reg.ReadFloatDef("missing", 1.5), 1.5);
  EXPECT_TRUE(reg.ReadBoolDef("flag", false));
  EXPECT_TRUE(reg.ReadBoolDef("two", false));  // any non-zero integer is true
  EXPECT_FALSE(reg.ReadBoolDef("missing", false));
  // a value of another type is an error, not the default
  EXPECT_THROW(reg.ReadIntegerDef("text", 1), ERegistryException);
  EXPECT_THROW(reg.ReadStringDef("int", "x"), ERegistryException);
  EXPECT_THROW(reg.ReadBoolDef("real", false), ERegistryException);
}

TEST(RegistryManager, AKeyThatCannotBeOpenedIsAnInternalError) {
  TempFolder dir;
  std::ofstream(dir.Path() + "/file") << "x";  // no store can be made below a plain file
  CRegistryManager reg(kAppKey, true, std::make_shared<CSettingsStore>(dir.Path() + "/file/t"));
  EXPECT_FALSE(reg.FOpened);  // construction itself never fails
  // Needed before EnsureOpen, so that the failed assertion arrives as an exception the test can
  // catch.
  ScopedThrowingAssertions guard;
  EXPECT_THROW(reg.EnsureOpen(), EAssertionFailed);
}

TEST(RegistryManager, TheGlobalManagerLivesOnTheApplicationSettingsKey) {
  TempFolder dir;
  const char* old = std::getenv("TESSALINE_CONFIG_DIR");
  const std::string saved = old ? old : "";
  ::setenv("TESSALINE_CONFIG_DIR", dir.Path().c_str(), 1);
  // The folder must be set before this call, since the global manager takes its store from the
  // environment.
  CreateRegistryManager();
  ASSERT_NE(GlobalRegistryManager, nullptr);
  EXPECT_TRUE(GlobalRegistryManager->FOpened);
  EXPECT_EQ(GlobalRegistryManager->CurrentPath(), kAppKey);
  GlobalRegistryManager->WriteInteger("LastPriceFileUpdateDateTime", 5);
  FreeRegistryManager();
  EXPECT_EQ(GlobalRegistryManager, nullptr);
  // The global manager is gone by now, so a second manager on the default store has to find the
  // value it left behind.
  CRegistryManager again(kAppKey, false);
  EXPECT_EQ(again.ReadIntegerDef("LastPriceFileUpdateDateTime", 0), 5);
  ::setenv("TESSALINE_CONFIG_DIR", saved.c_str(), 1);
}

}  // namespace
