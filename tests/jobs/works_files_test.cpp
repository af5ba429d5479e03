// The works object's design files: a saved design opens again with its blocks, a failed save
// keeps the file that was there, the folder that cannot be written is named, a missing file
// changes nothing, a design from a newer program or a damaged one is reported and changes
// nothing either, old designs are upgraded; and the program's editor as the works object's.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "editor/support/editor_fixture.h"
#include "foundation/price_file_fixture.h"
#include "support/works_fixture.h"

using namespace works_test;
using ::testing::ElementsAre;

namespace {

// PlainBlocks writes this ahead of the quantity and checks it on reading, so a stream that is out
// of step gives result 1 before the job's quantity is touched.
constexpr std::int32_t kBlockMarker = 0x21424F4A;

// Shared by reference between the fixture and the blocks object, so a test can change how the
// blocks behave between a save and a load of the same works object.
struct BlockLog {
  bool FailWrite = false;
  // Anything but 0 is handed back as the result of Read; the tests below expect 3 to be reported
  // as a newer design and 2 as a plain loading error.
  std::uint8_t ReadResult = 0;
  int Reads = 0;
};

// The job's blocks as a marker and the quantity.
class PlainBlocks : public IJobBlocks {
public:
  // Both references are kept, so the job and the log must outlive this object.
  PlainBlocks(CJob& job, BlockLog& log) : Job(job), Log(log) {}
  void Write(TStream& stream) override {
    if (Log.FailWrite) throw Exception("block failed");
    stream.WriteValue<std::int32_t>(kBlockMarker);
    stream.WriteValue<std::int32_t>(Job.FQuantity);
  }
  std::uint8_t Read(TStream& stream) override {
    ++Log.Reads;
    // A forced result returns before anything is taken from the stream, so the file itself can be
    // a good one while its blocks are refused.
    if (Log.ReadResult != 0) return Log.ReadResult;
    if (stream.ReadValue<std::int32_t>() != kBlockMarker) return 1;
    Job.FQuantity = stream.ReadValue<std::int32_t>();
    return 0;
  }
  CJob& Job;
  BlockLog& Log;
};

// A file that cannot be opened gives an empty string, not an error, so two missing files would
// compare equal; the tests check that the save succeeded before they compare.
std::string Bytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

// The stream is closed on return, so the bytes are on file before a test loads the path.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file << bytes;
}

// Puts PlainBlocks in the job's blocks slot for the length of one test. The other slots keep what
// they had, since only one entry of the copied set is replaced.
class DesignFiles : public WorksTest {
protected:
  DesignFiles() {
    TJobSlots slots = GetJobSlots();
    slots.Blocks = [this](CJob& job) { return std::make_unique<PlainBlocks>(job, Blocks); };
    previous_ = SetJobSlots(slots);
  }
  ~DesignFiles() override {
    // The works go first: their blocks refer to the log in this fixture, which is still alive
    // while this body runs. Only then are the earlier slots put back.
    DestroyWorks();
    SetJobSlots(previous_);
    // A test's converter refers to local variables of that test, which are gone by now, so it must
    // not stay installed for the next one.
    SetOldDesignConverter(nullptr);
  }
  // A design of two lines and quantity 7, saved.
  std::string SaveSample() {
    AddLine(Design(), 0, mtLaserCutter);
    AddLine(Design(), 3, mtComment);
    Job().FQuantity = 7;
    const std::string path = dir.File("sample.zov");
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and this function
    // has to return the path.
    EXPECT_TRUE(Works().SaveDesign(path));
    return path;
  }
  std::vector<AnsiString> Messages() const {
    std::vector<AnsiString> texts;
    for (const auto& message : Dialogs.Messages) texts.push_back(message.second);
    return texts;
  }

  BlockLog Blocks;
  price_test::TempFolder dir;

private:
  TJobSlots previous_;
};

}  // namespace

TEST_F(DesignFiles, ASavedDesignOpensAgainWithItsBlocks) {
  const std::string path = SaveSample();
  EXPECT_EQ(Editor.StoredSettings, 1);
  EXPECT_FALSE(Works().IsModified());
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp~"));

  // Another design in between; loading resets the job first.
  Job().FPlanCode = "X";
  // Differs from the 7 in the file, so the 7 expected after loading can only have been set by the
  // load.
  Job().FQuantity = 2;
  UseMachines({mtLaserCutter});
  Design().Clear();
  AddLine(Design(), 1, mtLaserCutter);
  ASSERT_TRUE(Works().LoadDesign(path));
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_EQ(Job().FQuantity, 7);
  // The test's blocks hold only the quantity, so the plan code "C" and the empty machine list show
  // the reset at work, not values read back.
  EXPECT_EQ(Job().FPlanCode, "C");
  EXPECT_EQ(Part().GetMachinesCount(), 0);
  EXPECT_EQ(Design().GetContainer(0)->GetGraphObjCount(), 1);
  EXPECT_EQ(Design().GetContainer(1)->GetGraphObjCount(), 0);
  EXPECT_EQ(Design().GetContainer(3)->GetGraphObjCount(), 1);
  // The editor shows the Top view; the bracket is closed before the load notice.
  EXPECT_EQ(Editor.Bound, Design().GetContainer(0));
  EXPECT_EQ(Editor.Depth, 0);
  EXPECT_EQ(Editor.Loads, 1);
  EXPECT_EQ(Editor.DepthAtLoad, 0);
  EXPECT_FALSE(Works().IsModified());

  // Written again, the same bytes.
  const std::string again = dir.File("again.zov");
  ASSERT_TRUE(Works().SaveDesign(again));
  EXPECT_EQ(Bytes(again), Bytes(path));
}

TEST_F(DesignFiles, AFailedSaveKeepsTheLastGoodFile) {
  const std::string path = SaveSample();
  const std::string good = Bytes(path);
  // Makes the open design differ from the saved one, so the byte comparison below would notice a
  // file that had been written over.
  AddLine(Design(), 0, mtLaserCutter, 50.0);
  Works().MarkModified();
  Blocks.FailWrite = true;
  EXPECT_FALSE(Works().SaveDesign(path));
  EXPECT_THAT(Messages(), ElementsAre("Error saving design.\n\nblock failed"));
  EXPECT_EQ(Bytes(path), good);
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp~"));
  EXPECT_TRUE(Works().IsModified());
  // The one count is from the good save in SaveSample; the failed save stores no settings.
  EXPECT_EQ(Editor.StoredSettings, 1);
}

TEST_F(DesignFiles, AnEmptyNameSavesNothingAndAMissingFolderIsNamed) {
  EXPECT_FALSE(Works().SaveDesign(""));
  EXPECT_TRUE(Dialogs.Messages.empty());

  const std::string missing = dir.File("no such folder");
  EXPECT_FALSE(Works().SaveDesign(missing + "/part.zov"));
  EXPECT_THAT(Messages(), ElementsAre("Cannot save design to " + missing +
                                      " because that path is read-oinly.\nPlease choose a folder that allows "
                                      "read-write."));
}

TEST_F(DesignFiles, AReadOnlyFolderIsNamed) {
  // Permission bits do not stop the superuser, so the save would succeed there and the test would
  // prove nothing.
  if (geteuid() == 0) GTEST_SKIP() << "the superuser writes into any folder";
  const std::string locked = dir.File("locked");
  std::filesystem::create_directory(locked);
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  EXPECT_FALSE(Works().SaveDesign(locked + "/part.zov"));
  EXPECT_THAT(Messages(), ElementsAre("Cannot save design to " + locked +
                                      " because that path is read-oinly.\nPlease choose a folder that allows "
                                      "read-write."));
  // Reached even when a check above fails, since EXPECT does not leave the test; the folder does
  // not stay locked.
  std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
}

// Three paths that are no file, a missing one, an empty one and a folder, are all refused without
// a message, before the job, the part or the editor is touched.
TEST_F(DesignFiles, AMissingFileChangesNothing) {
  Job().FQuantity = 7;
  UseMachines({mtLaserCutter});
  EXPECT_FALSE(Works().LoadDesign(dir.File("missing.zov")));
  EXPECT_FALSE(Works().LoadDesign(""));
  EXPECT_FALSE(Works().LoadDesign(dir.Path()));
  EXPECT_TRUE(Dialogs.Messages.empty());
  EXPECT_EQ(Job().FQuantity, 7);
  EXPECT_EQ(Part().GetMachinesCount(), 1);
  EXPECT_EQ(Editor.Binds, 0);
  EXPECT_EQ(Editor.Loads, 0);
}

TEST_F(DesignFiles, FilesThatCannotBeReadAreReportedAndChangeNothing) {
  const std::string good = Bytes(SaveSample());
  std::string newer = good;
  // Characters 5 and 6 hold the two digits of the drawing version, so this file claims version 30.
  newer[5] = '3';
  newer[6] = '0';
  std::string notDesign = good;
  notDesign.replace(0, 5, "ABCDE");
  // The test's blocks are two 32-bit values, 8 bytes; dropping the last 6 bytes of the file cuts
  // into them.
  const std::string truncated = good.substr(0, good.size() - 6);
  const struct {
    const char* What;
    std::string Bytes;
    std::uint8_t BlockResult;
    AnsiString Message;
  } cases[] = {
      {"newer drawing section", newer, 0,
       "This design was created with a newer version of the software.\nPlease update your software at the "
       "download link on www.tessaline.com."},
      {"newer blocks", good, 3,
       "This design was created with a newer version of the software.\nPlease update your software at the "
       "download link on www.tessaline.com."},
      {"damaged blocks", good, 2, "Error loading design."},
      {"not a design", notDesign, 0, "Error loading design.\n\nThis file is not a valid Tessaline design."},
  };
  // The open design: another line in the Right view, quantity 9, modified.
  AddLine(Design(), 3, mtComment, 30.0);
  Job().FQuantity = 9;
  Works().MarkModified();
  TMemoryStream open;
  // A picture of the open design as bytes; writing it again after each refused file must give the
  // same bytes, which covers the drawing as well as the quantity.
  Works().WriteDesign(open);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string path = dir.File("bad.zov");
    WriteBytes(path, c.Bytes);
    Blocks.ReadResult = c.BlockResult;
    Dialogs.Messages.clear();
    // The editor's counters run on through all cases, so each case compares with the values just
    // before its own load.
    const int loads = Editor.Loads, binds = Editor.Binds, clears = Editor.Clears;
    EXPECT_FALSE(Works().LoadDesign(path));
    EXPECT_THAT(Messages(), ElementsAre(c.Message));
    // Nothing of the open design changed, and the editor was left alone.
    EXPECT_EQ(Job().FQuantity, 9);
    EXPECT_TRUE(Works().IsModified());
    TMemoryStream after;
    Works().WriteDesign(after);
    EXPECT_EQ(after.Bytes(), open.Bytes());
    EXPECT_EQ(Editor.Loads, loads);
    EXPECT_EQ(Editor.Binds, binds);
    EXPECT_EQ(Editor.Clears, clears);
    EXPECT_EQ(Editor.Depth, 0);
  }

  // A file cut short in its blocks.
  Blocks.ReadResult = 0;
  Dialogs.Messages.clear();
  WriteBytes(dir.File("short.zov"), truncated);
  EXPECT_FALSE(Works().LoadDesign(dir.File("short.zov")));
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  // Only the start is compared; what follows the blank line is the text of the reading error.
  EXPECT_THAT(Dialogs.Messages[0].second, ::testing::StartsWith("Error loading design.\n\n"));
}

TEST_F(DesignFiles, EveryDesignReadIsUpdatedOnceWithTheVersionItWasReadAs) {
  std::vector<std::int32_t> conversions;
  SetOldDesignConverter([&](CCollectionDrawingContainer& design) {
    EXPECT_EQ(&design, &Design());
    conversions.push_back(design.LoadedVersion);
  });
  const std::string current = SaveSample();
  ASSERT_TRUE(Works().LoadDesign(current));
  ASSERT_EQ(conversions.size(), 1u);
  // The converter is called for a current design too, so it has to tell old from new by
  // LoadedVersion itself.
  EXPECT_GT(conversions[0], kLastOldDesignVersion);

  // The same empty design as written by version 27: no program version text after the lock.
  Design().Clear();
  const std::string path = dir.File("empty.zov");
  ASSERT_TRUE(Works().SaveDesign(path));
  std::string bytes = Bytes(path);
  const std::size_t versionText = 8 + 1;
  // Takes only the lowest byte of the 4-byte length, enough for a text under 256 characters. The
  // unsigned cast keeps a byte of 128 or more from turning negative.
  const auto length = static_cast<std::size_t>(static_cast<unsigned char>(bytes[versionText]));
  // Removes the length field and its text together: a text of 5 characters takes out 9 bytes from
  // offset 9.
  bytes.erase(versionText, 4 + length);
  bytes[5] = '2';
  bytes[6] = '7';
  WriteBytes(path, bytes);
  ASSERT_TRUE(Works().LoadDesign(path)) << (Dialogs.Messages.empty() ? "" : Dialogs.Messages[0].second);
  // The first entry is compared with itself; what is checked is that there are exactly two calls
  // and that the second saw version 27.
  EXPECT_EQ(conversions, (std::vector<std::int32_t>{conversions[0], 27}));

  // A file that cannot be read updates nothing.
  WriteBytes(path, bytes.substr(0, 7));
  EXPECT_FALSE(Works().LoadDesign(path));
  EXPECT_EQ(conversions.size(), 2u);
}

// The program's 2D editor behind the works object.
class WorksOnTheEditor : public DesignFiles {
protected:
  WorksOnTheEditor() {
    surface.painter = std::make_unique<TRecordingEditorPainter>(state);
    editor = std::make_unique<TTestEditor>(surface);
    editor->OnDrawingChange = [this](C2DEditor*) { ++drawingChanges; };
    editor->OnLoadDrawing = [this](C2DEditor*) { ++loadNotices; };
    adapter = std::make_unique<CEditorWorks>(*editor);
  }
  // The works object holds a plain pointer to the adapter, so it is released while the adapter and
  // the editor still exist.
  ~WorksOnTheEditor() override { works.reset(); }
  CVellworks& Make() {
    works = std::make_unique<CVellworks>(adapter.get(), nullptr, nullptr);
    return *works;
  }

  // Declared in the order they depend on each other: painter on state, editor on surface, adapter
  // on editor, works on adapter. Destruction runs the other way, so keep this order.
  TItemDrawState state;
  TPlainSurface surface;
  std::unique_ptr<TTestEditor> editor;
  std::unique_ptr<CEditorWorks> adapter;
  std::unique_ptr<CVellworks> works;
  int drawingChanges = 0;
  int loadNotices = 0;
};

TEST_F(WorksOnTheEditor, TheEditorsDesignIsThePartsAndALoadShowsItsTopView) {
  CVellworks& shop = Make();
  CCollectionDrawingContainer* design = editor->GetOwnDesign();
  EXPECT_EQ(shop.GetDesign(), design);
  EXPECT_EQ(shop.GetPartEditor(), editor.get());
  EXPECT_EQ(shop.GetCollectionEditor(design), editor.get());
  // Design() is the base fixture's own drawing, which this editor does not edit, so no editor is
  // found for it.
  EXPECT_EQ(shop.GetCollectionEditor(&Design()), nullptr);

  // New texts: stroke texts for comments, outline texts otherwise.
  shop.SetCurrentMachineType(mtComment);
  EXPECT_EQ(editor->GetNewTextKind(), 0);
  shop.SetCurrentMachineType(mtLaserCutter);
  EXPECT_EQ(editor->GetNewTextKind(), 1);

  AddLine(*design, 0, mtLaserCutter);
  AddLine(*design, 2, mtComment);
  // Leaves the editor on another view, so that the Top view after loading is the load's doing.
  editor->SetNewDrawingContainer(design->GetContainer(2));
  const std::string path = dir.File("editor.zov");
  ASSERT_TRUE(shop.SaveDesign(path));
  EXPECT_FALSE(shop.IsModified());

  ASSERT_TRUE(shop.LoadDesign(path));
  EXPECT_EQ(editor->GetCurrDrawingContainer(), design->GetContainer(0));
  EXPECT_EQ(design->GetContainer(0)->GetGraphObjCount(), 1);
  EXPECT_EQ(design->GetContainer(2)->GetGraphObjCount(), 1);
  EXPECT_EQ(editor->GetUpdateCount(), 0);
  // Counted since the fixture was built: adding lines, changing the view and saving gave no
  // notice, and the whole load gave one.
  EXPECT_EQ(drawingChanges, 1);
  EXPECT_EQ(loadNotices, 1);

  // A reset empties the editor's views.
  shop.GetJob()->Reset();
  EXPECT_EQ(design->GetContainer(0)->GetGraphObjCount(), 0);
  EXPECT_EQ(design->GetContainer(2)->GetGraphObjCount(), 0);
}
