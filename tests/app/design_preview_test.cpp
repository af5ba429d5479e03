// The preview's reading of design files: which names are designs, damaged and hostile files
// refused without an exception or a failed check, and the window shown for a design.
#include <sys/stat.h>

#include <random>

#include <gtest/gtest.h>

#include "app/design_preview.h"
#include "drawing/collection.h"
#include "foundation/assertion.h"
#include "support/design_files.h"

namespace {

using namespace design_files;
namespace fs = std::filesystem;

TEST(DesignPreview, DesignFileNames) {
  const fs::path folder = FreshFolder("names");
  // Every file gets the same valid content, so only the names can account for different answers.
  for (const char* name : {"part.zov", "PART2.ZOV", "mixed.Zov", "notes.txt", "zov", "two.dots.zov", "part.zov.bak"})
    WriteFile(folder / name, SmallDesign());
  fs::create_directories(folder / "folder.zov");
  // A folder and a pipe carry the right extension but are not regular files. The pipe matters
  // most: opening one for reading normally blocks until a writer appears.
  ASSERT_EQ(mkfifo((folder / "pipe.zov").c_str(), 0600), 0);
  struct Case {
    const char* name;
    bool design;
  } cases[] = {
      {"part.zov", true},       {"PART2.ZOV", true},  {"mixed.Zov", true},
      {"two.dots.zov", true},   {"notes.txt", false}, {"zov", false},
      {"part.zov.bak", false},  {"folder.zov", false}, {"pipe.zov", false},
      {"missing.zov", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsDesignFileName((folder / c.name).string()), c.design) << c.name;
  EXPECT_FALSE(IsDesignFileName(""));
}

// The margin is taken from each direction's own extent: 60 / 30 = 2 turns x 10..70 into 8..72, and
// 30 / 30 = 1 turns y 20..50 into 19..51.
TEST(DesignPreview, ValidDesignIsReadAndShownWidenedByAThirtiethASide) {
  const fs::path path = FreshFolder("valid") / "l.zov";
  WriteFile(path, SmallDesign());
  CMachineCollectionDrawingContainer design;
  ASSERT_TRUE(LoadPreviewDesign(path.string(), design));
  ASSERT_EQ(design.GetCount(), 6);
  EXPECT_EQ(design.GetContainer(0)->GetGraphObjCount(), 2);
  TDrawingWindow window;
  ASSERT_TRUE(PreviewWindowOf(design, window));
  // Extent x 10..70 (60 wide), y 20..50 (30 high).
  EXPECT_DOUBLE_EQ(window.X1, 8.0);
  EXPECT_DOUBLE_EQ(window.X2, 72.0);
  EXPECT_DOUBLE_EQ(window.Y1, 19.0);
  EXPECT_DOUBLE_EQ(window.Y2, 51.0);
}

TEST(DesignPreview, DesignWithoutItemsHasNoWindowOfItsOwn) {
  const fs::path path = FreshFolder("empty") / "empty.zov";
  WriteFile(path, EmptyDesign());
  CMachineCollectionDrawingContainer design;
  ASSERT_TRUE(LoadPreviewDesign(path.string(), design));
  // Filled with recognisable numbers to show that a refusal leaves the caller's window as it was.
  // A design read from a file without items and one never loaded are refused alike.
  TDrawingWindow window{1, 2, 3, 4};
  EXPECT_FALSE(PreviewWindowOf(design, window));
  EXPECT_EQ(window, (TDrawingWindow{1, 2, 3, 4}));
  CMachineCollectionDrawingContainer none;
  EXPECT_FALSE(PreviewWindowOf(none, window));
}

TEST(DesignPreview, DamagedFilesAreRefusedAndLeaveNothingBehind) {
  const fs::path folder = FreshFolder("damaged");
  // The text of the last failed check is noted first and compared at the end, so a check tripped
  // inside the reader is noticed even if the reader caught what it threw.
  const AnsiString lastCheck = LastAssertionText();
  ScopedThrowingAssertions asserts;
  for (const auto& [what, bytes] : DamagedDesigns()) {
    const fs::path path = folder / "bad.zov";
    WriteFile(path, bytes);
    CMachineCollectionDrawingContainer design;
    // A design read before must not survive a refused one.
    WriteFile(folder / "good.zov", SmallDesign());
    // Loading a good design first gives the container items to lose; without it, the count of 0
    // after the refusal would prove nothing.
    ASSERT_TRUE(LoadPreviewDesign((folder / "good.zov").string(), design));
    EXPECT_FALSE(LoadPreviewDesign(path.string(), design)) << what;
    EXPECT_EQ(design.GetCount(), 0) << what;
  }
  // The temporary container lives until the end of the full expression, so the reference stays
  // valid throughout the call.
  EXPECT_FALSE(LoadPreviewDesign((folder / "missing.zov").string(), *std::make_unique<CMachineCollectionDrawingContainer>()));
  EXPECT_EQ(LastAssertionText(), lastCheck);
}

// Bytes overwritten at random: every variant is read or refused, never thrown out of the
// reader, and never trips a check.
TEST(DesignPreview, RandomlyDamagedFilesNeverEscapeTheReader) {
  const fs::path path = FreshFolder("random") / "random.zov";
  const Bytes good = SmallDesign();
  const AnsiString lastCheck = LastAssertionText();
  ScopedThrowingAssertions asserts;
  // The fixed seed gives the same 300 variants on every run, so the number in a failure message is
  // enough to reproduce it.
  std::mt19937 rng(4711u);
  int refused = 0;
  for (int i = 0; i < 300; ++i) {
    Bytes bytes = good;
    // Overwrites one to four bytes: one for i = 0, four for i = 3, then one again for i = 4. A
    // byte may receive the value it already had or one that does no harm, so a variant may still
    // load; only a refused one must leave the container empty.
    for (int k = 0; k < 1 + i % 4; ++k) bytes[rng() % bytes.size()] = static_cast<std::uint8_t>(rng());
    WriteFile(path, bytes);
    CMachineCollectionDrawingContainer design;
    bool read = false;
    EXPECT_NO_THROW(read = LoadPreviewDesign(path.string(), design)) << "variant " << i;
    if (!read) {
      ++refused;
      EXPECT_EQ(design.GetCount(), 0);
    }
  }
  // Guards the test itself: if no variant were refused, the loop would never have exercised the
  // refusal path.
  EXPECT_GT(refused, 0);
  EXPECT_EQ(LastAssertionText(), lastCheck);
}

TEST(DesignPreview, BadFileTextNamesTheDownloadSite) {
  EXPECT_EQ(BadDesignFileText(),
            "Bad file format or this design was created with a newer version of the software. "
            "Please update your software at the download link on www.tessaline.com.");
}

}  // namespace
