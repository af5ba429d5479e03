// The drawing section of the design file: a six-view design round trip, a section written by
// hand from the format, safe reading of damaged files, safe saving, and old files.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_group.h"
#include "drawing/straight.h"
#include "foundation/message_dialog.h"
#include "support/test_view.h"

namespace {

// Stands in for interactive message boxes: messages are kept as text for the tests to compare, and
// questions get fixed answers, so no test waits for a user.
class RecordingDialogs : public MessageDialogService {
public:
  int ShowMessage(TMessageKind, const AnsiString& text, const TCorrectButtonInfo*, const TCorrectButtonInfo*) override {
    Texts.push_back(text);
    return 0;
  }
  int ShowChoices(const AnsiString&, const std::vector<AnsiString>&) override { return -1; }
  bool Confirm(const AnsiString&) override { return true; }
  std::vector<AnsiString> Texts;
};

// Each test gets its own temporary directory and its own message recorder. The helpers build and
// save a known six-view design that most tests start from.
class DesignFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    SetMessageDialogService(&dialogs);
    // mkdtemp writes the generated name over the X characters, so the pattern has to be a writable
    // array and not a pointer to a literal.
    char pattern[] = "/tmp/tess-design-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    // The recorder is a member of the fixture and dies with it, so it is taken out of the global
    // service before that happens.
    SetMessageDialogService(nullptr);
    std::filesystem::remove_all(dir);
  }

  // Six views; in each a group of two straights and one loose circle.
  static void Fill(CCollectionDrawingContainer& design) {
    // The view number shifts the geometry, so views that were swapped or loaded twice would not
    // give the same bytes. View 2, for example, gets straights from (2, 0) to (12, 0) and on to
    // (12, 5), and a circle of radius 3.
    for (int v = 0; v < 6; ++v) {
      CDrawingContainer* view = design.AddContainer();
      CStraight* a = view->AddStraight(true, T2DPoint{0.0 + v, 0}, T2DPoint{10.0 + v, 0});
      CStraight* b = view->AddStraight(true, T2DPoint{10.0 + v, 0}, T2DPoint{10.0 + v, 5});
      // The circle is the third item made and stays out of the group. Tests that need a loose item
      // take it at index 2.
      view->AddCircle(true, T2DPoint{3, 3}, 1.0 + v);
      CGraphic* pair[2] = {a, b};
      view->NewGroupFromItems(pair, 2);
    }
  }

  // Saving can change the design: a view whose item counter has passed kRenumberThreshold gets its
  // items renumbered, and links from other views are adjusted with them.
  static std::vector<std::uint8_t> Save(CCollectionDrawingContainer& design) {
    TMemoryStream out;
    design.SaveToStream(&out, true);
    return out.Bytes();
  }

  RecordingDialogs dialogs;
  std::string dir;
};

// The machine record of a straight as the current build writes it, from the item format.
ByteBuilder& StraightBytes(ByteBuilder& b, std::int32_t ident, double x, double y, double dx, double dy) {
  b.Component("CStraight");
  // The part shared by the item kinds holds half of each delta, and the straight's own fields at
  // the end hold the full ones. For dx 0 and dy 5 this writes 0 and 2.5 here, then 0 and 5. The
  // last byte is the reversed flag, which version 23 does not have.
  b.I32(ident).F64(x).F64(y).F64(dx / 2).F64(dy / 2).F64(0.05).U32(0).U8(0);
  b.I32(1008).F64(0.0).U8(1).F64(DBL_MAX).Component("CMachineParams").U8(255).I32(-1).U8(0).U8(0).U8(0).F64(0.0).U8(0);
  return b.F64(dx).F64(dy);
}

// The caller passes both counters because they depend on the contents and the version. Each is one
// past the largest ident in use: two items and one group give 3 and 1000002, or 10002 for the
// group counter below version 24.
ByteBuilder& ViewHeader(ByteBuilder& b, std::int32_t nextObj, std::int32_t nextGroup) {
  b.F64(0).F64(420).F64(0).F64(297).F64(1000000.0).F64(0).F64(1000000.0).F64(1000000.0);
  return b.I32(nextObj).I32(nextGroup).I32(-1);
}

}  // namespace

TEST_F(DesignFileTest, SixViewDesignEditedUndoneSavedAndLoaded) {
  CMachineCollectionDrawingContainer design;
  Fill(design);
  design.SetUndoEnabled(true);
  // Marks the state that undo has to come back to. The later checks of IsModified are measured
  // against this point.
  design.SetUnmodified();
  CDrawingContainer* top = design.GetContainer(vTop);
  CDrawingContainer* left = design.GetContainer(vLeft);
  top->ClearSelection();
  top->SelectItem(top->GetGroupObj(0));
  top->ftmpGroup->Move(5, 0);
  // Recording does not move anything itself, so the move is made first and then recorded with the
  // same distances.
  top->UndoRecordMove(true, 5, 0);
  CStraight* extra = left->AddStraight(true, T2DPoint{1, 1}, T2DPoint{2, 2});
  left->UndoRecordObjAdded(extra, true);
  EXPECT_TRUE(design.IsModified());
  top->Undo();
  left->Undo();
  // The change mark belongs to the whole design, while each view undoes its own steps. Both views
  // have to be back at the marked state before the design counts as unmodified.
  EXPECT_FALSE(design.IsModified());
  // Just the top view is redone, so the saved design has the moved group there but not the extra
  // straight in the left view. That is why each loaded view must hold three items.
  top->Redo();
  EXPECT_TRUE(design.IsModified());
  design.Locked = true;
  design.PreviewScale = 2.5f;

  const std::vector<std::uint8_t> bytes = Save(design);
  ByteBuilder head;
  // The expected start in order: magic and version digits, a zero byte, the lock byte, the length
  // 4 and text of the program version, the view count and the first view's class.
  head.Text("QWDRW29").U8(0).U8(1).I32(4).Text("1.10").I32(6).Component("CMachineDrawingContainer");
  // std::equal with three iterators does not check the length of the second range, so a short
  // result has to stop the test here.
  ASSERT_GT(bytes.size(), head.Bytes.size());
  EXPECT_TRUE(std::equal(head.Bytes.begin(), head.Bytes.end(), bytes.begin()));
  // The section ends with the preview state and the two editor bytes.
  ByteBuilder tail;
  // The rotation and scale are taken from the design itself. The editor bytes are 0 because no
  // editor is attached.
  tail.Raw(design.PreviewRotation, 16).Raw(&design.PreviewScale, 4).U8(0).U8(0);
  EXPECT_TRUE(std::equal(tail.Bytes.begin(), tail.Bytes.end(), bytes.end() - tail.Bytes.size()));

  CMachineCollectionDrawingContainer loaded;
  TMemoryStream in(bytes);
  ASSERT_EQ(loaded.LoadFromStream(&in), 0);
  // The reader must stop exactly at the end of the section. A field read too short or too long
  // would show here even if the values looked right.
  EXPECT_EQ(in.GetPosition(), static_cast<std::int64_t>(bytes.size()));
  ASSERT_EQ(loaded.GetCount(), 6);
  EXPECT_TRUE(loaded.Locked);
  EXPECT_EQ(loaded.PreviewScale, 2.5f);
  EXPECT_EQ(loaded.ProgramVersionText, "1.10");
  EXPECT_EQ(loaded.Version, 29);
  EXPECT_FALSE(loaded.IsModified());
  for (int v = 0; v < 6; ++v) {
    CDrawingContainer* view = loaded.GetContainer(v);
    EXPECT_STREQ(view->ClassName(), "CMachineDrawingContainer");
    ASSERT_EQ(view->GetGraphObjCount(), 3);
    ASSERT_EQ(view->GetGroupObjCount(), 1);
    CGroup* g = view->GetGroupObj(0);
    EXPECT_NE(dynamic_cast<CMachineGroup*>(g), nullptr);
    EXPECT_EQ(g->GetItemsCount(), 2);
    // The file lists group members by ident, so this checks that loading has turned the idents
    // back into links from item to group.
    EXPECT_EQ(view->GetGraphObj(0)->GetGroup(), g);
  }
  // The first straight of view 0 starts at x = 0. Moved by 5, undone and redone once it must be at
  // 5, not at 0 or 10.
  EXPECT_DOUBLE_EQ(loaded.GetContainer(vTop)->GetGraphObj(0)->PositionX, 5.0);
  // Saving the loaded design again covers the fields that are not compared one by one above.
  EXPECT_EQ(Save(loaded), bytes);
}

TEST_F(DesignFileTest, HandWrittenSectionLoads) {
  ByteBuilder b;
  b.Text("QWDRW29").U8(0).U8(0).I32(4).Text("1.10").I32(1).Component("CMachineDrawingContainer");
  ViewHeader(b, 3, 1000002);
  b.I32(2);
  StraightBytes(b, 1, 0, 0, 10, 0);
  StraightBytes(b, 2, 10, 0, 0, 5);
  // A group's ident is stored as a typed value: type byte 4 is followed by an int32, type byte 3
  // by an int16. 1000001 does not fit in 16 bits, so it takes the long form.
  b.I32(1).Text("TPF0").Short("CMachineGroup").U8(0).Short("GroupIdent").U8(4).I32(1000001).U8(0).U8(0);
  // The group bodies follow after the group headers. This one has two items and no nested groups,
  // a box of 0 to 10 by 0 to 5, the item idents 1 and 2, and -1 as the ident of the group it was
  // copied from, meaning none.
  b.I32(2).I32(0).F64(0).F64(10).F64(0).F64(5).F64(DBL_MAX).F64(DBL_MAX).I32(1).I32(2).I32(-1);
  // The block that ends a machine view. Its last byte becomes StoredHeights, which is checked
  // below.
  b.I32(1001).U8(1);
  const float rot[4] = {0, 0, 0, 1};
  const float scale = 3.0f;
  // After rotation and scale come the editor mode, 4, and the node editing flag, 1.
  b.Raw(rot, 16).Raw(&scale, 4).U8(4).U8(1);

  CMachineCollectionDrawingContainer design;
  TMemoryStream in(b.Bytes);
  ASSERT_EQ(design.LoadFromStream(&in), 0);
  ASSERT_EQ(design.GetCount(), 1);
  auto* view = dynamic_cast<CMachineDrawingContainer*>(design.GetContainer(0));
  ASSERT_NE(view, nullptr);
  EXPECT_TRUE(view->StoredHeights);
  ASSERT_EQ(view->GetGraphObjCount(), 2);
  auto* s = dynamic_cast<CStraight*>(view->GetGraphObj(1));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->PositionX, 10.0);
  EXPECT_EQ(s->DeltaY, 5.0);
  ASSERT_EQ(view->GetGroupObjCount(), 1);
  EXPECT_EQ(view->GetGroupObj(0)->GetIdent(), 1000001);
  EXPECT_EQ(view->GetGroupObj(0)->GetItemsCount(), 2);
  EXPECT_EQ(view->NextObjIdent, 3);
  EXPECT_EQ(design.EditorMode, 4);
  EXPECT_TRUE(design.NodeEditing);
  EXPECT_EQ(design.PreviewScale, 3.0f);
  // Written back, the same bytes come out.
  TMemoryStream out;
  design.SaveToStream(&out, true);
  b.Bytes[b.Bytes.size() - 2] = 0;  // no editor: mode and node editing are written as 0
  b.Bytes[b.Bytes.size() - 1] = 0;
  EXPECT_EQ(out.Bytes(), b.Bytes);
}

TEST_F(DesignFileTest, OldVersionsReadTheirOwnLayout) {
  // Version 23: no lock byte, no version text, no editor bytes; group idents from 10001.
  ByteBuilder b;
  b.Text("QWDRW23").U8(0).I32(1).Component("CDrawingContainer");
  // The item counter is 2 for one straight. The group counter 10002 follows the old numbering,
  // where groups started at 10001.
  ViewHeader(b, 2, 10002);
  b.I32(1);
  b.Component("CStraight").I32(1).F64(0).F64(0).F64(1).F64(0).F64(0.05).U32(0);  // no reversed byte
  b.I32(1008).F64(0.0).U8(1).F64(DBL_MAX).Component("CMachineParams").U8(255).I32(-1).U8(0).U8(0).U8(0).F64(0.0).U8(0);
  b.F64(2).F64(0);
  // The two bytes are the int16 0x2711 with the low byte first, which is 10001. Their length is
  // passed explicitly because they are raw data, not text.
  b.I32(1).Text("TPF0").Short("CGroup").U8(0).Short("GroupIdent").U8(3).Raw("\x11\x27", 2).U8(0).U8(0);
  // One item, no nested group, and the item's ident last. A plain group has no copy source at its
  // end, unlike a machine group.
  b.I32(1).I32(0).F64(0).F64(2).F64(0).F64(0).F64(1).F64(0).I32(1);
  const float rot[4] = {0, 0, 0, 1};
  const float scale = 1.0f;
  b.Raw(rot, 16).Raw(&scale, 4);

  CMachineCollectionDrawingContainer design;
  TMemoryStream in(b.Bytes);
  ASSERT_EQ(design.LoadDesignFromStream(&in), 0);
  EXPECT_EQ(design.LoadedVersion, 23);
  EXPECT_EQ(design.Version, 29);
  CDrawingContainer* view = design.GetContainer(0);
  // The file names the plain view and group classes, but a machine design makes machine views and
  // machine groups of them.
  EXPECT_STREQ(view->ClassName(), "CMachineDrawingContainer");
  // Old group idents and the counter are raised by the same 990000: 10001 becomes 1000001 and
  // 10002 becomes 1000002, so the counter stays one past the largest ident.
  EXPECT_EQ(view->NextGroupIdent, 1000002);
  ASSERT_EQ(view->GetGroupObjCount(), 1);
  CGroup* g = view->GetGroupObj(0);
  EXPECT_EQ(g->GetIdent(), 1000001);
  EXPECT_NE(dynamic_cast<CMachineGroup*>(g), nullptr);
  EXPECT_EQ(g->GetItemsCount(), 1);
}

TEST_F(DesignFileTest, DamagedSectionsLeaveTheOpenDesignUntouched) {
  CMachineCollectionDrawingContainer source;
  Fill(source);
  const std::vector<std::uint8_t> good = Save(source);

  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    int result;  // -1: throws
  };
  std::vector<Case> cases;
  cases.push_back({"newer version", good, 3});
  // The five letters of the magic come first, so the version digits are bytes 5 and 6. Here they
  // spell 30, one more than the current 29.
  cases.back().bytes[5] = '3';
  cases.back().bytes[6] = '0';
  cases.push_back({"version 00 with a wrong magic", good, 1});
  cases.back().bytes[0] = 'X';
  // With both magic and version wrong the result is 1 and no exception, so the version is judged
  // before the magic. The next case has a good version and gets as far as the magic.
  cases.back().bytes[5] = '0';
  cases.back().bytes[6] = '0';
  cases.push_back({"wrong magic", good, -1});
  cases.back().bytes[1] = 'X';
  cases.push_back({"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2), -1});
  // The first 17 bytes end just before the view count: 7 for magic and digits, 1 zero, 1 lock
  // byte, 4 for the text length and 4 for "1.10". The block below appends the count.
  cases.push_back({"huge view count", std::vector<std::uint8_t>(good.begin(), good.begin() + 17), -1});
  {
    ByteBuilder b;
    b.Raw(good.data(), 17).I32(0x7FFFFFFF);
    cases.back().bytes = b.Bytes;
  }
  {
    // A primitive count far beyond what the file holds.
    ByteBuilder b;
    b.Text("QWDRW29").U8(0).U8(0).I32(4).Text("1.10").I32(1).Component("CDrawingContainer");
    ViewHeader(b, 1, 1000001);
    // No item follows the count. The loader has to report damage rather than fail on the size it
    // was asked for.
    b.I32(100000000);
    cases.push_back({"huge item count", b.Bytes, -1});
  }
  {
    // Two groups that hold each other.
    ByteBuilder b;
    b.Text("QWDRW29").U8(0).U8(0).I32(4).Text("1.10").I32(1).Component("CDrawingContainer");
    ViewHeader(b, 2, 1000003);
    b.I32(1);
    StraightBytes(b, 1, 0, 0, 1, 0);
    b.I32(2);
    b.Text("TPF0").Short("CGroup").U8(0).Short("GroupIdent").U8(4).I32(1000001).U8(0).U8(0);
    b.Text("TPF0").Short("CGroup").U8(0).Short("GroupIdent").U8(4).I32(1000002).U8(0).U8(0);
    // The first group holds item 1 and group 1000002, and the second holds group 1000001. Both
    // idents exist, so looking them up succeeds and the loop itself has to be detected.
    b.I32(1).I32(1).F64(0).F64(1).F64(0).F64(0).F64(0).F64(0).I32(1).I32(1000002);
    b.I32(0).I32(1).F64(0).F64(1).F64(0).F64(0).F64(0).F64(0).I32(1000001);
    const float rot[4] = {0, 0, 0, 1};
    // The section is complete to its last byte, so it cannot be refused for being cut short.
    b.Raw(rot, 16).Raw(&rot[0], 4).U8(0).U8(0);
    cases.push_back({"group cycle", b.Bytes, -1});
  }

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMachineCollectionDrawingContainer design;
    Fill(design);
    // The hand-written sections have a lock byte of 0. If the reader took over header fields
    // before the whole section had proved good, the lock would be lost here.
    design.Locked = true;
    // The pointer is kept to show later that the same view object is still there, not an equal one
    // built anew.
    CDrawingContainer* firstView = design.GetContainer(0);
    TMemoryStream in(c.bytes);
    if (c.result >= 0) {
      EXPECT_EQ(design.LoadFromStream(&in), c.result);
    } else {
      try {
        design.LoadFromStream(&in);
        ADD_FAILURE() << "no exception";
      } catch (const Exception& e) {
        EXPECT_FALSE(e.Message().empty());
        // A wrong magic means the data is no design at all and has its own text. The other
        // throwing cases must say that the file is damaged.
        if (std::string(c.name) == "wrong magic") EXPECT_EQ(e.Message(), kInvalidDesignText);
        else EXPECT_NE(e.Message().find("damaged"), std::string::npos) << e.Message();
      }
    }
    EXPECT_EQ(design.Version, 29);
    EXPECT_TRUE(design.Locked);
    ASSERT_EQ(design.GetCount(), 6);
    EXPECT_EQ(design.GetContainer(0), firstView);
    EXPECT_EQ(firstView->GetGraphObjCount(), 3);
    EXPECT_EQ(firstView->GetGroupObjCount(), 1);
  }
}

TEST_F(DesignFileTest, SavingReplacesTheFileOnlyWhenComplete) {
  const std::string path = dir + "/part.drw";
  CMachineCollectionDrawingContainer design;
  Fill(design);
  ASSERT_TRUE(design.SaveToFile(path));
  // The save goes through a file of this temporary name, which must be gone once the save has
  // succeeded.
  EXPECT_FALSE(std::filesystem::exists(path + ".tmp~"));
  const auto size = std::filesystem::file_size(path);

  CMachineCollectionDrawingContainer loaded;
  ASSERT_TRUE(loaded.LoadFromFile(path, true));
  EXPECT_EQ(loaded.GetCount(), 6);

  // A save that cannot write leaves the last good file as it was.
  std::filesystem::create_directory(path + ".tmp~");
  // A directory in place of the temporary file keeps it from being opened for writing, and the
  // file inside keeps the directory from being removed as if it were empty.
  std::ofstream(path + ".tmp~/blocker") << "x";
  // The extra straight makes the design larger than the file on disk, so a save that went through
  // after all would change the size compared below.
  design.GetContainer(0)->AddStraight(true, T2DPoint{0, 0}, T2DPoint{1, 1});
  EXPECT_FALSE(design.SaveToFile(path));
  ASSERT_FALSE(dialogs.Texts.empty());
  EXPECT_EQ(dialogs.Texts.back(), "Error saving design.");
  EXPECT_EQ(std::filesystem::file_size(path), size);
  ASSERT_TRUE(loaded.LoadFromFile(path, true));

  // A damaged file is refused with a message, and the loaded design stays.
  std::filesystem::resize_file(path, size / 2);
  dialogs.Texts.clear();
  EXPECT_FALSE(loaded.LoadFromFile(path, true));
  ASSERT_EQ(dialogs.Texts.size(), 1u);
  // Searching for the prefix at position 0 only is a test for how the text starts. The reason that
  // follows the blank line is left open.
  EXPECT_EQ(dialogs.Texts[0].rfind("Error loading design.\n\n", 0), 0u);
  EXPECT_EQ(loaded.GetCount(), 6);
  dialogs.Texts.clear();
  // With false as the second argument a missing file is reported by the return value alone,
  // without a message.
  EXPECT_FALSE(loaded.LoadFromFile(dir + "/missing.drw", false));
  EXPECT_TRUE(dialogs.Texts.empty());
}

TEST_F(DesignFileTest, RenumberingOnSaveKeepsLinksFromOtherViews) {
  CMachineCollectionDrawingContainer design;
  Fill(design);
  CDrawingContainer* top = design.GetContainer(vTop);
  CDrawingContainer* bottom = design.GetContainer(vBottom);
  // Pushes the counter past the threshold, so that the next straight gets a very high ident and
  // the save renumbers this view.
  top->NextObjIdent = kRenumberThreshold + 5;
  CStraight* target = top->AddStraight(true, T2DPoint{0, 0}, T2DPoint{4, 0});
  CGraphic* linked = bottom->GetGraphObj(2);
  linked->LinkIdent = target->GetIdent();
  // Idents repeat from view to view, so a link needs the view as well as the ident to name its
  // target.
  linked->LinkView = vTop;
  Save(design);
  // The top view holds three items from Fill and this one. Renumbered from 1 in order, the new
  // straight becomes 4 and the counter 5.
  EXPECT_EQ(target->GetIdent(), 4);
  // The linked circle is in another view than the one renumbered, so its link has to be carried
  // along across views.
  EXPECT_EQ(linked->LinkIdent, 4);
  EXPECT_EQ(top->NextObjIdent, 5);
}

TEST_F(DesignFileTest, HeaderFieldsAppearFromTheirVersionOn) {
  // One empty plain view; each version has the header fields it introduced and no others.
  struct Case {
    const char* digits;
    int version;
  };
  const Case cases[] = {{"22", 22}, {"23", 23}, {"25", 25}, {"26", 26}, {"27", 27}, {"28", 28}, {"29", 29}};
  const float rot[4] = {0.5f, 0, 0, 1};
  const float scale = 4.0f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    ByteBuilder b;
    b.Text("QWDRW").Text(c.digits).U8(0);
    if (c.version >= 26) b.U8(1);
    if (c.version >= 29) b.I32(3).Text("1.9");
    b.I32(1).Component("CDrawingContainer");
    // From version 24 on group idents start at 1000001, before that at 10001. Both must end up as
    // the same counter, which the last check of the loop confirms.
    ViewHeader(b, 1, c.version >= 24 ? 1000001 : 10001);
    b.I32(0).I32(0);
    if (c.version >= 23) b.Raw(rot, 16).Raw(&scale, 4);
    if (c.version >= 27) b.U8(2).U8(1);

    CCollectionDrawingContainer design;
    // These start values are neither in the file nor the defaults. A version without the fields
    // must reset them, to FLT_MAX for the scale and 0 for the mode, and not leave the values of
    // the design open before.
    design.PreviewScale = 9.0f;
    design.EditorMode = 7;
    TMemoryStream in(b.Bytes);
    ASSERT_EQ(design.LoadFromStream(&in), 0);
    // A header field read for a version that lacks it, or skipped for one that has it, would leave
    // the position off the end.
    EXPECT_EQ(in.GetPosition(), static_cast<std::int64_t>(b.Bytes.size()));
    EXPECT_EQ(design.LoadedVersion, c.version);
    EXPECT_EQ(design.Version, 29);
    EXPECT_EQ(design.Locked, c.version >= 26);
    EXPECT_EQ(design.ProgramVersionText, c.version >= 29 ? "1.9" : "");
    EXPECT_EQ(design.PreviewScale, c.version >= 23 ? scale : FLT_MAX);
    EXPECT_EQ(design.PreviewRotation[0], c.version >= 23 ? 0.5f : 0.0f);
    EXPECT_EQ(design.EditorMode, c.version >= 27 ? 2 : 0);
    EXPECT_EQ(design.NodeEditing, c.version >= 27);
    ASSERT_EQ(design.GetCount(), 1);
    EXPECT_EQ(design.GetContainer(0)->NextGroupIdent, 1000001);
  }
}

TEST_F(DesignFileTest, VersionDigitsThatSpellNoUsableVersionAreRefused) {
  CMachineCollectionDrawingContainer source;
  Fill(source);
  const std::vector<std::uint8_t> good = Save(source);
  struct Case {
    char a, b;
    int result;
  };
  // "0x" reads as hexadecimal with no digits, "-1" as a negative number.
  const Case cases[] = {{'0', '0', 1}, {'a', 'b', 1}, {'0', 'x', 1}, {'-', '1', 1}, {'3', '0', 3}, {'9', '9', 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE((std::string{c.a, c.b}));
    // Apart from the two digits the section is a good one, so the result depends on the version
    // alone: 1 when it is unusable, 3 when it is newer than 29.
    std::vector<std::uint8_t> bytes = good;
    bytes[5] = static_cast<std::uint8_t>(c.a);
    bytes[6] = static_cast<std::uint8_t>(c.b);
    CMachineCollectionDrawingContainer design;
    Fill(design);
    CDrawingContainer* first = design.GetContainer(0);
    TMemoryStream in(bytes);
    EXPECT_EQ(design.LoadFromStream(&in), c.result);
    EXPECT_EQ(design.Version, 29);
    EXPECT_EQ(design.GetContainer(0), first);
    EXPECT_EQ(first->GetGraphObjCount(), 3);
  }
}

TEST_F(DesignFileTest, CopiesCarryTheWholeDesign) {
  CMachineCollectionDrawingContainer design;
  Fill(design);
  design.PreviewScale = 1.5f;
  // The caller owns the copy, so it goes straight into a unique_ptr.
  std::unique_ptr<CCollectionDrawingContainer> copy(design.CreateCopy(true));
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(dynamic_cast<CMachineCollectionDrawingContainer*>(copy.get()), nullptr);
  ASSERT_EQ(copy->GetCount(), 6);
  EXPECT_EQ(copy->PreviewScale, 1.5f);
  for (int v = 0; v < 6; ++v) {
    // The copy must have views of its own. Shared ones would let an edit in one design show in the
    // other.
    EXPECT_NE(copy->GetContainer(v), design.GetContainer(v));
    EXPECT_EQ(copy->GetContainer(v)->GetGraphObjCount(), 3);
    EXPECT_EQ(copy->GetContainer(v)->GetGroupObjCount(), 1);
  }
  EXPECT_EQ(Save(*dynamic_cast<CMachineCollectionDrawingContainer*>(copy.get())), Save(design));
}

// Two designs alike but for items made and dropped on the way (and an auxiliary item, which is
// never written) write the same bytes with the least counters: each view's counters one past the
// largest ident it writes. The designs keep their own counters, and copies read from the bytes
// give the next item and group the same idents.
TEST_F(DesignFileTest, WritingWithTheLeastCountersLeavesOutTheIdentsDroppedOnTheWay) {
  CMachineCollectionDrawingContainer plain, worked;
  Fill(plain);
  Fill(worked);
  CDrawingContainer* top = worked.GetContainer(vTop);
  // Each round uses up two item idents and one group ident and leaves nothing in the view. Five
  // rounds spend ten item idents and five group idents.
  for (int k = 0; k < 5; ++k) {
    CStraight* a = top->AddStraight(true, T2DPoint{20, 0}, T2DPoint{30, 0});
    CStraight* b = top->AddStraight(true, T2DPoint{30, 0}, T2DPoint{30, 5});
    CGraphic* pair[2] = {a, b};
    CGroup* made = top->NewGroupFromItems(pair, 2);
    made->DeleteContents(false);
    top->DeleteItem(made);
  }
  CDrawingContainer* left = worked.GetContainer(vLeft);
  // The left view drops an item too, so the check is not limited to the view that also holds an
  // auxiliary item.
  left->DeleteGraphics({left->AddCircle(true, T2DPoint{8, 8}, 2.0)});
  CGraphic* auxiliary = top->AddCircle(true, T2DPoint{50, 50}, 4.0);
  auxiliary->Auxiliary = true;
  const std::int32_t items = top->NextObjIdent, groups = top->NextGroupIdent;
  ASSERT_GT(items, 4);
  ASSERT_GT(groups, plain.GetContainer(vTop)->NextGroupIdent);
  // Makes sure that ordinary saves do differ. Otherwise the equal bytes below would prove nothing
  // about the counters.
  ASSERT_NE(Save(plain), Save(worked)) << "the counters tell the designs apart";

  const std::vector<std::uint8_t> bytes = worked.WriteWithLeastCounters();
  EXPECT_EQ(bytes, plain.WriteWithLeastCounters());
  // The small counters belong in the bytes alone. Lowering them in the open design would hand out
  // idents again that were already used there.
  EXPECT_EQ(top->NextObjIdent, items);
  EXPECT_EQ(top->NextGroupIdent, groups);
  EXPECT_TRUE(auxiliary->Auxiliary);

  // Each view has one group, so its ident is the largest written, and the next group made in a
  // copy must get the one after it.
  const std::int32_t nextGroup = plain.GetContainer(vTop)->GetGroupObj(0)->GetIdent() + 1;
  // Both designs read the same bytes, so the copies must behave alike although the counters of the
  // two designs differ.
  for (CCollectionDrawingContainer* design : {static_cast<CCollectionDrawingContainer*>(&plain),
                                              static_cast<CCollectionDrawingContainer*>(&worked)}) {
    std::unique_ptr<CCollectionDrawingContainer> copy(design->CopyFromWriting(bytes));
    ASSERT_NE(copy, nullptr);
    CDrawingContainer* copyTop = copy->GetContainer(vTop);
    EXPECT_EQ(copyTop->GetGraphObjCount(), 3);
    CStraight* a = copyTop->AddStraight(true, T2DPoint{20, 0}, T2DPoint{30, 0});
    CStraight* b = copyTop->AddStraight(true, T2DPoint{30, 0}, T2DPoint{30, 5});
    // The written items have idents 1 to 3, so new ones continue with 4 and 5 in either copy.
    EXPECT_EQ(a->GetIdent(), 4);
    EXPECT_EQ(b->GetIdent(), 5);
    CGraphic* pair[2] = {a, b};
    EXPECT_EQ(copyTop->NewGroupFromItems(pair, 2)->GetIdent(), nextGroup);
    // In the worked design this ident had already gone to the dropped circle. The copy knows
    // nothing of that and gives out 4 again.
    EXPECT_EQ(copy->GetContainer(vLeft)->AddCircle(true, T2DPoint{8, 8}, 2.0)->GetIdent(), 4);
  }
}
