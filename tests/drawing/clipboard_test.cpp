// The clipboard of drawing items: the private data by its definition, the plain text beside
// it, pasting into views of a design (texts between the Bottom view and the others), plain
// text pasted as stroke texts, and data from elsewhere that must paste nothing.
#include <gtest/gtest.h>

#include <memory>

#include "drawing/clipboard.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/stroke_font.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "foundation/message_dialog.h"
#include "support/item_records.h"
#include "support/memory_clipboard.h"
#include "support/test_view.h"

namespace {

class RecordingMessages : public MessageDialogService {
public:
  int ShowMessage(TMessageKind kind, const AnsiString& text, const TCorrectButtonInfo*,
                  const TCorrectButtonInfo*) override {
    Shown.push_back(AnsiString(MessageKindCaption(kind)) + ": " + text);
    return 0;
  }
  int ShowChoices(const AnsiString&, const std::vector<AnsiString>&) override { return -1; }
  bool Confirm(const AnsiString&) override { return true; }
  std::vector<AnsiString> Shown;
};

class Clipboard : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    SetMessageDialogService(&messages);
    for (int i = 0; i < 6; ++i) design.AddContainer();
    design.SetUndoEnabled(true);
  }
  void TearDown() override { SetMessageDialogService(nullptr); }
  CDrawingContainer& View(int i) { return *design.GetContainer(i); }
  CStraight* Line(CDrawingContainer& view, double x0, double y0, double x1, double y1) {
    return view.AddStraight(true, T2DPoint{x0, y0}, T2DPoint{x1, y1});
  }
  // Pastes into the view; the lists of what came.
  bool Paste(CDrawingContainer& view, int* groups = nullptr, int* prims = nullptr) {
    CGroupsList g(false, true);
    TListT<CGraphic> p(false, true);
    const bool pasted = view.PasteFromClipboard(&g, &p);
    if (groups != nullptr) *groups = g.GetCount();
    if (prims != nullptr) *prims = p.GetCount();
    return pasted;
  }
  // One straight in the private format, written by hand from its definition: the view, the
  // counts, the centre, the straight's component stream and its record.
  static std::vector<std::uint8_t> OneStraight(std::int32_t view) {
    ByteBuilder b;
    b.I32(view).I32(1).I32(0).F64(6.5).F64(-2.0);
    GraphicHeader(b.Component("CStraight"), 7);
    MachineRecord(b);
    b.F64(10.0).F64(0.0);
    return b.Bytes;
  }

  TMemoryClipboard clipboard;
  RecordingMessages messages;
  CMachineCollectionDrawingContainer design;
};

// ---------------------------------------------------------------- the private data

TEST_F(Clipboard, DataWrittenByItsDefinitionPastesAsANewItem) {
  CDrawingContainer& view = View(0);
  Line(view, 0, 0, 1, 1);  // ident 1 is taken
  clipboard.Data = OneStraight(3);
  clipboard.HasData = true;
  int groups = -1, prims = -1;
  ASSERT_TRUE(Paste(view, &groups, &prims));
  EXPECT_EQ(groups, 0);
  EXPECT_EQ(prims, 1);
  ASSERT_EQ(view.GetGraphObjCount(), 2);
  auto* pasted = dynamic_cast<CStraight*>(view.GetGraphObj(1));
  ASSERT_NE(pasted, nullptr);
  EXPECT_EQ(pasted->GetIdent(), 2) << "a new ident, not the copied 7";
  EXPECT_EQ(pasted->PositionX, 1.5);
  EXPECT_EQ(pasted->PositionY, -2.0);
  EXPECT_EQ(pasted->DeltaX, 10.0);
  EXPECT_EQ(view.PasteCentre.x, 6.5);
  EXPECT_EQ(view.PasteCentre.y, -2.0);
  // One undo step takes it back.
  view.Undo();
  EXPECT_EQ(view.GetGraphObjCount(), 1);
  EXPECT_TRUE(messages.Shown.empty());
}

TEST_F(Clipboard, ACopyWritesTheViewTheCountsAndTheCentreFirst) {
  CDrawingContainer& view = View(2);
  CStraight* a = Line(view, 0, 0, 10, 0);
  CStraight* b = Line(view, 10, 0, 10, 20);
  CGraphic* members[2] = {a, b};
  CGroup* group = view.NewGroupFromItems(members, 2);
  view.SelectItem(group);
  ASSERT_TRUE(view.CopyToClipboard(view.ftmpGroup.get(), false));
  ByteBuilder head;
  head.I32(2).I32(2).I32(1).F64(5.0).F64(10.0);
  ASSERT_GT(clipboard.Data.size(), head.Bytes.size() + 4);
  EXPECT_EQ(std::vector<std::uint8_t>(clipboard.Data.begin(), clipboard.Data.begin() + 28), head.Bytes);
  EXPECT_EQ(std::vector<std::uint8_t>(clipboard.Data.begin() + 28, clipboard.Data.begin() + 32),
            ByteBuilder().Text("TPF0").Bytes);
  EXPECT_TRUE(clipboard.Text.empty()) << "no texts, no plain text";
  // A view without a design writes -1.
  CDrawingContainer loose(nullptr);
  CStraight* c = loose.AddStraight(true, T2DPoint{0, 0}, T2DPoint{1, 0});
  loose.SelectItem(c);
  ASSERT_TRUE(loose.CopyToClipboard(loose.ftmpGroup.get(), false));
  EXPECT_EQ(std::vector<std::uint8_t>(clipboard.Data.begin(), clipboard.Data.begin() + 4), ByteBuilder().I32(-1).Bytes);
}

TEST_F(Clipboard, TheTextsGoBesideAsPlainText) {
  CDrawingContainer& view = View(0);
  view.SelectItem(view.AddText(false, false, T2DPoint{0, 0}, 5, "first", &RomanStrokeFont, true));
  view.SelectItem(Line(view, 0, 0, 1, 1));
  view.SelectItem(view.AddTTFText(false, false, T2DPoint{0, 10}, 5, 0, "second", "DejaVu Sans", true));
  ASSERT_TRUE(view.CopyToClipboard(view.ftmpGroup.get(), false));
  EXPECT_EQ(clipboard.Text, "first\r\nsecond");
}

TEST_F(Clipboard, NothingToCopyOrARefusingClipboardIsAFailedCopy) {
  CDrawingContainer& view = View(0);
  EXPECT_FALSE(view.CopyToClipboard(view.ftmpGroup.get(), false));
  CGroup* empty = view.NewGroup(true);
  view.AddGroupObj(empty);
  view.SelectItem(empty);
  EXPECT_FALSE(view.CopyToClipboard(view.ftmpGroup.get(), false)) << "only an empty group";
  view.ClearSelection();
  view.SelectItem(Line(view, 0, 0, 1, 1));
  clipboard.Refuse = true;
  EXPECT_FALSE(view.CopyToClipboard(view.ftmpGroup.get(), false));
  clipboard.Refuse = false;
  EXPECT_TRUE(view.CopyToClipboard(view.ftmpGroup.get(), false));
  SetClipboardService(nullptr);
  EXPECT_FALSE(view.CopyToClipboard(view.ftmpGroup.get(), false)) << "no clipboard at all";
  SetClipboardService(&clipboard);
}

TEST_F(Clipboard, PastedTwiceGivesTwoCopiesWithTheirOwnGrouping) {
  CDrawingContainer& from = View(0);
  CStraight* a = Line(from, 0, 0, 10, 0);
  CStraight* b = Line(from, 10, 0, 10, 20);
  CGraphic* members[2] = {a, b};
  from.SelectItem(from.NewGroupFromItems(members, 2));
  ASSERT_TRUE(from.CopyToClipboard(from.ftmpGroup.get(), false));
  CDrawingContainer& to = View(3);
  Line(to, 50, 50, 60, 60);
  for (int round = 0; round < 2; ++round) {
    int groups = 0, prims = 0;
    ASSERT_TRUE(Paste(to, &groups, &prims));
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(prims, 2);
  }
  ASSERT_EQ(to.GetGraphObjCount(), 5);
  ASSERT_EQ(to.GetGroupObjCount(), 2);
  for (int g = 0; g < 2; ++g) {
    CGroup* group = to.GetGroupObj(g);
    ASSERT_EQ(group->GetObjCount(), 2);
    EXPECT_EQ(group->GetObj(0), to.GetGraphObj(1 + 2 * g));
    EXPECT_EQ(group->GetObj(1), to.GetGraphObj(2 + 2 * g));
  }
  EXPECT_NE(to.GetGroupObj(0)->GetIdent(), to.GetGroupObj(1)->GetIdent());
  // Both formats there: only the drawing items are pasted.
  clipboard.Text = "not this";
  ASSERT_TRUE(Paste(to));
  EXPECT_EQ(to.GetGraphObjCount(), 7);
}

TEST_F(Clipboard, TextsReadMirroredBetweenTheBottomViewAndTheOthers) {
  struct Case {
    int from, to;
    bool mirrored;
  } cases[] = {{0, 1, true}, {1, 4, true}, {1, 1, false}, {0, 4, false}, {-1, 1, false}};
  CDrawingContainer loose(nullptr);
  for (const Case& c : cases) {
    CDrawingContainer& from = c.from == -1 ? loose : View(c.from);
    from.ClearSelection();
    from.SelectItem(from.AddText(false, false, T2DPoint{0, 0}, 5, "T", &RomanStrokeFont, true));
    ASSERT_TRUE(from.CopyToClipboard(from.ftmpGroup.get(), false));
    CDrawingContainer& to = View(c.to);
    ASSERT_TRUE(Paste(to));
    auto* text = dynamic_cast<CText*>(to.GetGraphObj(to.GetGraphObjCount() - 1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->MirroredHorizontally, c.mirrored) << c.from << " to " << c.to;
    EXPECT_FALSE(text->MirroredVertically);
  }
}

// ---------------------------------------------------------------- plain text

TEST_F(Clipboard, PlainTextLinesBecomeStrokeTextsDownTheWindow) {
  struct Case {
    const char* text;
    std::vector<AnsiString> lines;
  } cases[] = {
      {"first\r\nsecond", {"first", "second"}},
      {"first\nsecond\n", {"first", "second"}},
      {"a\r\rb", {"a", "", "b"}},
      {"one", {"one"}},
  };
  for (const Case& c : cases) {
    CDrawingContainer view(&design);
    view.UndoEnabled = true;
    clipboard.Clear();
    clipboard.Text = c.text;
    int prims = -1;
    ASSERT_TRUE(Paste(view, nullptr, &prims));
    EXPECT_EQ(prims, 0) << "plain texts are not listed";
    ASSERT_EQ(view.GetGraphObjCount(), static_cast<int>(c.lines.size())) << c.text;
    for (std::size_t n = 0; n < c.lines.size(); ++n) {
      auto* text = dynamic_cast<CText*>(view.GetGraphObj(static_cast<int>(n)));
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text->GetText(), c.lines[n]);
      EXPECT_EQ(text->Height, 8.0);
      EXPECT_EQ(text->PositionX, 10.0);
      EXPECT_EQ(text->PositionY, 297.0 - 10.0 * n);
      EXPECT_EQ(text->GetFont(), &RomanStrokeFont);
    }
    view.Undo();
    EXPECT_EQ(view.GetGraphObjCount(), 0) << "one undo step";
  }
  // Long texts are cut, never inside a character.
  const AnsiString longText = AnsiString(16382, 'x') + "\xC3\xA9" + "tail";
  const std::vector<AnsiString> lines = SplitPastedText(longText);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].size(), 16382u);
}

TEST_F(Clipboard, NothingPastableIsAnError) {
  CDrawingContainer& view = View(0);
  EXPECT_FALSE(Paste(view));
  EXPECT_EQ(messages.Shown, std::vector<AnsiString>{AnsiString("Error: ") + kPasteFailedText});
  EXPECT_EQ(view.GetGraphObjCount(), 0);
  EXPECT_FALSE(view.ClipboardHasObjects());
  clipboard.Data = OneStraight(0);
  clipboard.HasData = true;
  EXPECT_TRUE(view.ClipboardHasObjects());
}

// ---------------------------------------------------------------- data from elsewhere

TEST_F(Clipboard, DamagedDataPastesNothingAndRecordsNothing) {
  // A good copy of a group of two lines and a text, then every shorter piece of it.
  CDrawingContainer& from = View(0);
  CStraight* a = Line(from, 0, 0, 10, 0);
  CStraight* b = Line(from, 10, 0, 10, 20);
  CGraphic* members[2] = {a, b};
  from.SelectItem(from.NewGroupFromItems(members, 2));
  from.SelectItem(from.AddText(false, false, T2DPoint{0, 0}, 5, "T", &RomanStrokeFont, true));
  ASSERT_TRUE(from.CopyToClipboard(from.ftmpGroup.get(), false));
  const std::vector<std::uint8_t> good = clipboard.Data;
  CDrawingContainer& to = View(2);
  Line(to, 50, 50, 60, 60);
  to.UndoRecordObjAdded(to.GetGraphObj(0), true);
  const int undo = to.UndoList->GetCount();
  auto pastesNothing = [&](const std::vector<std::uint8_t>& data, const char* what) {
    clipboard.Data = data;
    EXPECT_FALSE(Paste(to)) << what;
    EXPECT_EQ(to.GetGraphObjCount(), 1) << what;
    EXPECT_EQ(to.GetGroupObjCount(), 0) << what;
    EXPECT_EQ(to.UndoList->GetCount(), undo) << what;
  };
  for (std::size_t n = 0; n < good.size(); n += (n < 64 ? 1 : 7))
    pastesNothing(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)), "cut short");
  // Counts far beyond the bytes, a class nobody registered, a group that holds itself.
  std::vector<std::uint8_t> huge = good;
  const auto lots = ByteBuilder().I32(50000000).Bytes;
  std::copy(lots.begin(), lots.end(), huge.begin() + 4);
  pastesNothing(huge, "a count beyond the data");
  ByteBuilder foreign;
  foreign.I32(0).I32(1).I32(0).F64(0).F64(0).Component("CNoSuchItem").U8(0);
  pastesNothing(foreign.Bytes, "an unknown class");
  ByteBuilder loop;
  loop.I32(0).I32(0).I32(1).F64(0).F64(0);
  loop.Text("TPF0").Short("CGroup").U8(0).Short("GroupIdent").U8(4).I32(1000001).U8(0).U8(0);
  loop.I32(0).I32(1).F64(0).F64(0).F64(0).F64(0).F64(0).F64(0).I32(1000001);
  loop.Raw(std::vector<std::uint8_t>(200, 0).data(), 200);
  pastesNothing(loop.Bytes, "a group that holds itself");
  EXPECT_TRUE(messages.Shown.empty()) << "damaged data is refused quietly";
  // The good data still pastes.
  clipboard.Data = good;
  int groups = 0, prims = 0;
  ASSERT_TRUE(Paste(to, &groups, &prims));
  EXPECT_EQ(groups, 1);
  EXPECT_EQ(prims, 3);
}

}  // namespace
