// Designs of older versions updated after they are read: comment TrueType texts become stroke
// texts, laser engraving becomes comments, threaded edges of mill holes become tapping circles.
// Every design is a drawing section written by hand from the file format.
#include <gtest/gtest.h>

#include <cmath>
#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/opposite_views.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "editor/old_drawing_converter.h"
#include "foundation/assertion.h"
#include "foundation/thread_spec.h"
#include "support/command_fixture.h"
#include "support/design_bytes.h"
#include "support/machine_lines.h"

namespace {

using design_bytes::MillParams;
using design_bytes::PlainParams;
using design_bytes::SheetParams;
using design_bytes::TEdge;
using design_bytes::TView;

constexpr std::uint8_t kLaser = 5;
constexpr int kTop = 0, kBottom = 1, kLeft = 2;

// A metric thread of the nominal size and its tap drill as the mill's tap library has it.
TEdge Thread(double nominal, double height = 4.0, bool linked = false) {
  return TEdge{true, 1, nominal, 1.0, height, linked};
}

class OldDrawingConverter : public CommandTest {
protected:
  void SetUp() override {
    CommandTest::SetUp();
    RegisterDrawingClasses();
    RegisterTestLineParams();
    previousLookup = SetTapDrillLookup([](const TThreadSpec& thread, double& drill) {
      if (std::fabs(thread.NominalDiameter - 6.0) < 0.01) drill = 5.0;
      else if (std::fabs(thread.NominalDiameter - 8.0) < 0.01) drill = 6.8;
      else return false;
      return true;
    });
  }
  void TearDown() override {
    SetTapDrillLookup(previousLookup);
    CommandTest::TearDown();
  }

  // Reads the section into the editor's design (showing view 0), then converts it.
  void Open(const std::vector<std::uint8_t>& bytes) {
    TMemoryStream in(bytes);
    ASSERT_TRUE(editor->LoadFromStream(&in));
  }
  void Convert() { COldDrawingConverter convert(editor->GetDesign(), editor.get()); }
  CMachineDrawingContainer& ViewOf(int i) {
    return *dynamic_cast<CMachineDrawingContainer*>(editor->GetDesign()->GetContainer(i));
  }
  std::vector<std::uint8_t> Saved() {
    TMemoryStream out;
    editor->GetDesign()->SaveToStream(&out, false);
    return out.Bytes();
  }
  template <class T>
  std::vector<T*> ItemsOf(int view, std::uint8_t type) {
    std::vector<T*> found;
    for (CGraphic* p : *ViewOf(view).GraphObjList)
      if (typeid(*p) == typeid(T) && p->GetLineMachineTool() == type && !p->Auxiliary) found.push_back(static_cast<T*>(p));
    return found;
  }
  static TestMillParams* Mill(CDrawingPrim* item) { return dynamic_cast<TestMillParams*>(item->GetMachineParams()); }

  // Top: a mill plate 100 x 60 standing 10 high; the items of each case go beside it.
  static TView Plate() {
    TView top;
    top.Rectangle(1, 1000001, 0, 0, 100, 60, 10);
    return top;
  }
  // Every feature the converter knows in one design: a comment TrueType text in the Left view,
  // an engrave line in the Top view and a mill hole whose near edge is threaded.
  static std::vector<std::uint8_t> AllFeatures(int version, bool engraved = true) {
    TView top = Plate();
    if (engraved) top.Straight(5, 10, 50, 40, 50, kLaser, 0, SheetParams(1));
    top.Circle(6, 20, 20, 5, 0, 0, MillParams(Thread(6)));
    TView left;
    left.OutlineText(1, 12.5, -3, 7, 0.5, "Abc", mttComment);
    return design_bytes::Section(version, {top, TView{}, left});
  }

  TestWorks works;
  PlainBendTapServices services;
  TTapDrillLookup previousLookup;
};

}  // namespace

TEST_F(OldDrawingConverter, DesignsOfVersion28And29PassUnchangedButForTheirEngraving) {
  ScopedWorks withWorks(&works);
  ScopedBendTapServices withServices(&services);
  for (int version : {28, 29}) {
    SCOPED_TRACE(version);
    messages.Shown.clear();
    Open(AllFeatures(version, false));
    const std::vector<std::uint8_t> before = Saved();
    Convert();
    EXPECT_EQ(Saved(), before);
    EXPECT_TRUE(messages.Shown.empty());
    EXPECT_EQ(ItemsOf<COutLineTTFText>(kLeft, mttComment).size(), 1u);

    // The laser engraves in no version: that line alone becomes a comment, said once.
    Open(AllFeatures(version));
    Convert();
    EXPECT_EQ(ViewOf(kTop).FindObjByIdent(5)->GetLineMachineTool(), mttComment);
    EXPECT_EQ(messages.Shown, std::vector<AnsiString>{AnsiString("Warning: ") + kEngraveLinesConvertedText});
    EXPECT_EQ(ItemsOf<COutLineTTFText>(kLeft, mttComment).size(), 1u);
    EXPECT_TRUE(ItemsOf<CCircle>(kTop, mttTapper).empty()) << "the threaded edge stays";
  }
  // The same design written by version 27 is updated.
  Open(AllFeatures(27));
  const std::vector<std::uint8_t> before = Saved();
  Convert();
  EXPECT_NE(Saved(), before);
}

TEST_F(OldDrawingConverter, CommentTrueTypeTextsBecomeStrokeTextsAndTheEditorEndsOnTheTopView) {
  TView left;
  left.OutlineText(1, 12.5, -3, 7, 0.5, "Abc", mttComment);
  left.OutlineText(2, 40, 40, 5, 0, "Cut", 0);  // a text to be cut stays as it is
  left.OutlineText(3, 60, 0, 4, 0, "Grouped", mttComment);
  left.Straight(4, 60, -2, 80, -2, mttComment, 0, PlainParams());
  left.Group(1000001, {3, 4}, 60, 80, -2, 4);
  Open(design_bytes::Section(27, {TView{}, TView{}, left}));
  editor->SetNewDrawingContainer(&ViewOf(kLeft));
  Convert();

  EXPECT_EQ(editor->GetCurrDrawingContainer(), &ViewOf(kTop));
  EXPECT_TRUE(ItemsOf<COutLineTTFText>(kLeft, mttComment).empty());
  ASSERT_EQ(ItemsOf<COutLineTTFText>(kLeft, 0).size(), 1u);
  const std::vector<CText*> strokes = ItemsOf<CText>(kLeft, mttComment);
  ASSERT_EQ(strokes.size(), 2u);
  CText* abc = strokes[0]->GetText() == "Abc" ? strokes[0] : strokes[1];
  CText* grouped = abc == strokes[0] ? strokes[1] : strokes[0];
  EXPECT_EQ(abc->GetText(), "Abc");
  EXPECT_DOUBLE_EQ(abc->PositionX, 12.5);
  EXPECT_DOUBLE_EQ(abc->PositionY, -3.0);
  EXPECT_DOUBLE_EQ(abc->Height, 7.0);
  EXPECT_EQ(abc->GetFont(), &RomanStrokeFont);
  // A comment keeps its place in the group it was drawn with.
  EXPECT_EQ(grouped->GetText(), "Grouped");
  ASSERT_NE(grouped->GetGroup(), nullptr);
  EXPECT_EQ(grouped->GetGroup()->GetIdent(), 1000001);
}

TEST_F(OldDrawingConverter, EngraveLinesOfTheTopViewBecomeCommentsWithOneWarning) {
  TView top;
  top.Straight(1, 0, 0, 10, 0, kLaser, 0, SheetParams(1));
  top.Straight(2, 0, 5, 10, 5, kLaser, 0, SheetParams(1));
  top.Straight(3, 0, 9, 10, 9, kLaser, 0, SheetParams(2));  // cut through: stays a laser line
  TView left;
  left.Straight(1, 0, 0, 10, 0, kLaser, 0, SheetParams(1));
  // An old design among the other updates, and a current one.
  for (int version : {27, 29}) {
    SCOPED_TRACE(version);
    messages.Shown.clear();
    Open(design_bytes::Section(version, {top, TView{}, left}));
    Convert();

    auto typeOf = [&](int view, int ident) { return ViewOf(view).FindObjByIdent(ident)->GetLineMachineTool(); };
    EXPECT_EQ(typeOf(kTop, 1), mttComment);
    EXPECT_EQ(typeOf(kTop, 2), mttComment);
    EXPECT_EQ(typeOf(kTop, 3), kLaser);
    EXPECT_EQ(typeOf(kLeft, 1), kLaser);
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_EQ(messages.Shown[0], AnsiString("Warning: ") + kEngraveLinesConvertedText);
  }
  EXPECT_EQ(AnsiString(kEngraveLinesConvertedText),
            "Laser engraving is not currently supported.\nAll engrave lines in your design were converted into comments.");

  // Nothing engraved, nothing said.
  messages.Shown.clear();
  TView plain;
  plain.Straight(1, 0, 9, 10, 9, kLaser, 0, SheetParams(3));
  Open(design_bytes::Section(27, {plain}));
  Convert();
  EXPECT_TRUE(messages.Shown.empty());
}

TEST_F(OldDrawingConverter, ANearThreadBecomesATappingCircleAndTheHoleTheTapDrill) {
  ScopedWorks withWorks(&works);
  ScopedBendTapServices withServices(&services);
  struct Case {
    const char* name;
    TEdge edge;
  };
  const Case cases[] = {{"own height", Thread(6, 4.0, false)}, {"linked height", Thread(6, 2.5, true)}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TView top = Plate();
    top.Circle(5, 20, 20, 5, 0, 0, MillParams(c.edge));
    Open(design_bytes::Section(27, {top}));
    Convert();

    auto* hole = dynamic_cast<CCircle*>(ViewOf(kTop).FindObjByIdent(5));
    ASSERT_NE(hole, nullptr);
    EXPECT_DOUBLE_EQ(hole->Radius, 2.5);
    EXPECT_FALSE(Mill(hole)->Near.Threaded);
    const std::vector<CCircle*> taps = ItemsOf<CCircle>(kTop, mttTapper);
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_DOUBLE_EQ(taps[0]->PositionX, 20.0);
    EXPECT_DOUBLE_EQ(taps[0]->PositionY, 20.0);
    EXPECT_DOUBLE_EQ(taps[0]->Radius, 3.0);
    auto* tap = dynamic_cast<TestTapParams*>(taps[0]->GetMachineParams());
    ASSERT_NE(tap, nullptr);
    EXPECT_EQ(tap->Flag, 1);
    EXPECT_DOUBLE_EQ(tap->Thread.NominalDiameter, 6.0);
    EXPECT_EQ(tap->Thread.ThreadType, 1);
    EXPECT_DOUBLE_EQ(tap->Height, c.edge.Height);
    EXPECT_EQ(tap->ByteFlag, c.edge.HeightLinked);
    EXPECT_TRUE(ItemsOf<CCircle>(kBottom, mttTapper).empty());
  }
}

TEST_F(OldDrawingConverter, AFarThreadGoesToTheHolesCopyInTheOppositeView) {
  ScopedWorks withWorks(&works);
  ScopedBendTapServices withServices(&services);
  TView top = Plate();
  top.Circle(5, 20, 20, 5, 0, 0, MillParams(Thread(6), Thread(8)));  // through the plate
  top.Circle(6, 70, 30, 5, 0, 5, MillParams(TEdge{}, Thread(6)));     // a pocket: no copy below
  Open(design_bytes::Section(27, {top}));
  Convert();

  auto* hole = dynamic_cast<CCircle*>(ViewOf(kTop).FindObjByIdent(5));
  ASSERT_NE(hole, nullptr);
  EXPECT_FALSE(Mill(hole)->Near.Threaded);
  EXPECT_FALSE(Mill(hole)->Far.Threaded);
  const std::vector<CCircle*> topTaps = ItemsOf<CCircle>(kTop, mttTapper);
  ASSERT_EQ(topTaps.size(), 1u);
  EXPECT_DOUBLE_EQ(topTaps[0]->Radius, 3.0);
  EXPECT_DOUBLE_EQ(dynamic_cast<TestTapParams*>(topTaps[0]->GetMachineParams())->Thread.NominalDiameter, 6.0);
  const std::vector<CCircle*> bottomTaps = ItemsOf<CCircle>(kBottom, mttTapper);
  ASSERT_EQ(bottomTaps.size(), 1u) << "one circle at the copy, from the far thread only";
  CDrawingPrim* copy = ViewOf(kBottom).FindCopyOf(hole);
  ASSERT_NE(copy, nullptr);
  EXPECT_DOUBLE_EQ(bottomTaps[0]->PositionX, static_cast<CCircle*>(copy)->PositionX);
  EXPECT_DOUBLE_EQ(bottomTaps[0]->PositionY, static_cast<CCircle*>(copy)->PositionY);
  EXPECT_DOUBLE_EQ(bottomTaps[0]->Radius, 4.0);
  EXPECT_DOUBLE_EQ(dynamic_cast<TestTapParams*>(bottomTaps[0]->GetMachineParams())->Thread.NominalDiameter, 8.0);

  // The pocket's far thread has no copy to go to: no circle, its size stays, its mark goes.
  auto* pocket = dynamic_cast<CCircle*>(ViewOf(kTop).FindObjByIdent(6));
  ASSERT_NE(pocket, nullptr);
  EXPECT_DOUBLE_EQ(pocket->Radius, 5.0);
  EXPECT_FALSE(Mill(pocket)->Far.Threaded);
}

TEST_F(OldDrawingConverter, HolesTheTapperCannotTapOnlyLoseTheirMarks) {
  ScopedWorks withWorks(&works);
  ScopedBendTapServices withServices(&services);
  TView top = Plate();
  // A square group hole whose lines carry a threaded edge, a threaded circle that is a boundary
  // line, which the tapper does not take, and a threaded arc.
  top.Straight(5, 10, 10, 20, 10, 0, 0, MillParams(Thread(6)));
  top.Straight(6, 20, 10, 20, 20, 0, 0, MillParams(Thread(6)));
  top.Straight(7, 20, 20, 10, 20, 0, 0, MillParams(Thread(6)));
  top.Straight(8, 10, 20, 10, 10, 0, 0, MillParams(Thread(6)));
  top.Group(1000002, {5, 6, 7, 8}, 10, 20, 10, 20);
  top.Circle(9, 60, 30, 5, 0, 0, MillParams(Thread(6)));
  top.Arc(10, 80, 30, 5, 0.0, 3.0, 0, 0, MillParams(Thread(6)));
  Open(design_bytes::Section(27, {top}));
  ViewOf(kTop).FindObjByIdent(9)->SetBoundary(true);
  Convert();

  EXPECT_TRUE(ItemsOf<CCircle>(kTop, mttTapper).empty());
  EXPECT_FALSE(Mill(ViewOf(kTop).FindObjByIdent(5))->Near.Threaded);
  EXPECT_DOUBLE_EQ(static_cast<CCircle*>(ViewOf(kTop).FindObjByIdent(9))->Radius, 5.0);
  EXPECT_FALSE(Mill(ViewOf(kTop).FindObjByIdent(9))->Near.Threaded);
  EXPECT_FALSE(Mill(ViewOf(kTop).FindObjByIdent(10))->Near.Threaded);
}

TEST_F(OldDrawingConverter, WithoutTheTappersServicesThreadedEdgesAreLeftAlone) {
  ScopedWorks withWorks(&works);
  TView top = Plate();
  top.Circle(5, 20, 20, 5, 0, 0, MillParams(Thread(6), Thread(6)));
  Open(design_bytes::Section(27, {top}));
  Convert();
  CDrawingPrim* hole = ViewOf(kTop).FindObjByIdent(5);
  EXPECT_TRUE(Mill(hole)->Near.Threaded);
  EXPECT_TRUE(Mill(hole)->Far.Threaded);
  EXPECT_DOUBLE_EQ(static_cast<CCircle*>(hole)->Radius, 5.0);
  EXPECT_TRUE(ItemsOf<CCircle>(kTop, mttTapper).empty());
}

TEST_F(OldDrawingConverter, ADesignNoEditorShowsIsUpdatedToo) {
  // A batch run: the design is read and updated without any editor.
  CMachineCollectionDrawingContainer design;
  TMemoryStream in(AllFeatures(27));
  ASSERT_EQ(design.LoadFromStream(&in), 0);
  ScopedThrowingAssertions noFatalChecks;
  COldDrawingConverter convert(&design, nullptr);
  CDrawingContainer* left = design.GetContainer(kLeft);
  ASSERT_EQ(left->GetGraphObjCount(), 1);
  auto* text = dynamic_cast<CText*>(left->GetGraphObj(0));
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(text->GetText(), "Abc");
  EXPECT_EQ(text->GetLineMachineTool(), mttComment);
  EXPECT_EQ(design.GetContainer(kTop)->FindObjByIdent(5)->GetLineMachineTool(), mttComment);
}
