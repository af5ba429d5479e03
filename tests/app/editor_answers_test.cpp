// The main window's answers to the editor that need no window: the selection counts, the rules
// for making a group of selected lines, which popup a right click opens, the commands enabled,
// the open-line marker and the repair of punch lines of older designs.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/editor_answers.h"
#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_params.h"
#include "drawing/mill_line_params.h"
#include "drawing/sheet_line_params.h"
#include "drawing/straight.h"

namespace {

// Kind is the only value stored and streamed, so two of these differ for the grouping rules
// exactly when their Kind differs.
class SheetParams : public CMachineParams, public ISheetLineParams {
public:
  explicit SheetParams(int kind = 2) : CMachineParams(nullptr), Kind(kind) {}
  const char* ClassName() const override { return "SheetParams"; }
  int GetCutKind() override { return Kind; }
  // Writes one int, and ReadData must take back the same type; a field added to one needs adding
  // to the other at the same place.
  void WriteData() override { WriteValue(Kind); }
  void ReadData() override { Kind = ReadValue<int>(); }
  int Kind;
};

// NearEdge and FarEdge hand out references to Near and Far, so a test that sets Near directly
// changes what callers of the interface see.
class MillParams : public CMachineParams, public IMillLineParams {
public:
  MillParams() : CMachineParams(nullptr) {}
  const char* ClassName() const override { return "MillParams"; }
  TMillEdgeParams& NearEdge() override { return Near; }
  TMillEdgeParams& FarEdge() override { return Far; }
  CMachineOperationParams* GetOppositeOperationParams() override { return nullptr; }
  bool GetInnerRegionMark() override { return false; }
  void SetInnerRegionMark(bool) override {}
  std::uint8_t GetHoleBottom() override { return HoleBottom; }
  void SetHoleBottom(std::uint8_t value) override { HoleBottom = value; }
  bool GetTappedHoleMark() override { return TappedHoleMark; }
  void SetTappedHoleMark(bool value) override { TappedHoleMark = value; }
  std::uint8_t GetTopEdgeKind() override { return TopEdgeKind; }
  void SetTopEdgeKind(std::uint8_t kind) override { TopEdgeKind = kind; }
  std::uint8_t HoleBottom = 1;
  bool TappedHoleMark = false;
  std::uint8_t TopEdgeKind = 0;
  // Only the near edge's shape is streamed. HoleBottom, TappedHoleMark, TopEdgeKind and Far do not
  // survive a write and read, so a test that depends on them after streaming must extend both
  // methods.
  void WriteData() override { WriteValue(Near.NearEdgeShape); }
  void ReadData() override { Near.NearEdgeShape = ReadValue<std::uint8_t>(); }
  TMillEdgeParams Near, Far;
};

// Parameters of the punch's own kind and of some other kind.
class PunchParams : public CMachineParams {
public:
  PunchParams() : CMachineParams(nullptr) {}
  const char* ClassName() const override { return "PunchParams"; }
};
// Differs from PunchParams in type and class name alone; the repair test tells the two apart by
// dynamic_cast.
class OtherParams : public CMachineParams {
public:
  OtherParams() : CMachineParams(nullptr) {}
  const char* ClassName() const override { return "OtherParams"; }
};

// Each test gets a new design, so lines and selections never carry over between tests.
class Answers : public ::testing::Test {
public:
  Answers() {
    // The fixture is built anew for every test, so this registration is repeated within one
    // process and has to tolerate that.
    RegisterDrawingClasses();
    // Index 0 is the container behind Top(), and index 3 takes the side line of the repair test.
    for (int i = 0; i < 6; ++i) design.AddContainer();
  }
  CMachineDrawingContainer& Top() { return *static_cast<CMachineDrawingContainer*>(design.GetContainer(0)); }
  // Draws a horizontal line from (0, y) to (10, y); the tests vary y to keep lines apart. Without
  // params the line keeps what AddStraightForMachine gave it. Callers pass a fresh object for each
  // line and do not delete it.
  CStraight* Line(std::uint8_t machine, double y, CMachineParams* params = nullptr) {
    CStraight* line = Top().AddStraightForMachine(machine, true, 0, y, 10, y);
    if (params != nullptr) line->ReplaceMachineParams(params, true);
    return line;
  }
  CGroup& Selection() { return *Top().ftmpGroup; }
  // Adds to the selection and never empties it: Select({a, b}) followed by Select({c}) leaves
  // three lines selected.
  void Select(std::initializer_list<CGraphic*> lines) {
    for (CGraphic* line : lines) Selection().InsertObj(line);
  }
  CMachineCollectionDrawingContainer design;
};

// Only a count of 1 takes the singular; 0 reads as a plural like 3 and 12.
TEST(EditorAnswerTexts, CountsReadAsTheStatusBarShowsThem) {
  const struct {
    int Count;
    const char* Selected;
    const char* Lines;
  } cases[] = {{0, "0 lines selected", "0 lines"}, {1, "1 line selected", "1 line"}, {3, "3 lines selected", "3 lines"},
               {12, "12 lines selected", "12 lines"}};
  for (const auto& c : cases) {
    EXPECT_EQ(SelectedLinesText(c.Count), c.Selected);
    EXPECT_EQ(ViewLinesText(c.Count), c.Lines);
  }
}

// An empty selection gives the same answer as a real mixture, so kMixedMachines does not prove
// that any line is selected.
TEST_F(Answers, TheSelectionsMachineIsSharedOrMixed) {
  CStraight* a = Line(mttComment, 0);
  CStraight* b = Line(mttComment, 5);
  CStraight* c = Line(mttExport, 10);
  EXPECT_EQ(SelectionMachineType(&Selection()), kMixedMachines) << "nothing selected";
  Select({a, b});
  EXPECT_EQ(SelectionMachineType(&Selection()), mttComment);
  // Joins the two comment lines, which makes the selection comment, comment, export.
  Select({c});
  EXPECT_EQ(SelectionMachineType(&Selection()), kMixedMachines);
}

// A selection can break several rules at once, but only one veto is returned, so the order of the
// checks is part of the result.
TEST_F(Answers, GroupingVetoesComeInTheirOrder) {
  struct Case {
    const char* Name;
    // The lines are made when the loop calls this, not when the table is built, because the loop
    // empties the container before each case.
    std::function<void(Answers&)> Make;
    TGroupingVeto Expected;
  };
  const std::vector<Case> cases = {
      {"one line", [](Answers& t) { t.Select({t.Line(mttComment, 0)}); }, TGroupingVeto::SingleItem},
      {"two comment lines", [](Answers& t) { t.Select({t.Line(mttComment, 0), t.Line(mttComment, 5)}); },
       TGroupingVeto::None},
      {"two machines, one a boundary",
       [](Answers& t) {
         // This line breaks two rules, another machine and a boundary. Expecting MultipleMachines
         // fixes the machine check ahead of the boundary check.
         CStraight* b = t.Line(mttExport, 5);
         b->SetBoundary(true);
         t.Select({t.Line(mttComment, 0), b});
       },
       TGroupingVeto::MultipleMachines},
      {"laser cuts of two kinds",
       [](Answers& t) {
         t.Select({t.Line(mttLaserCutter, 0, new SheetParams(1)), t.Line(mttLaserCutter, 5, new SheetParams(2))});
       },
       TGroupingVeto::SettingsDiffer},
      {"laser cuts of one kind",
       [](Answers& t) {
         t.Select({t.Line(mttLaserCutter, 0, new SheetParams(2)), t.Line(mttLaserCutter, 5, new SheetParams(2))});
       },
       TGroupingVeto::None},
      {"mill lines of two heights",
       [](Answers& t) {
         CStraight* a = t.Line(mttMill, 0, new MillParams);
         CStraight* b = t.Line(mttMill, 5, new MillParams);
         // Both lines have equal parameters and the same height mode 1, so only the values 2.0 and
         // 2.5 can cause the veto.
         a->SetHeight(1, 2.0);
         b->SetHeight(1, 2.5);
         t.Select({a, b});
       },
       TGroupingVeto::SettingsDiffer},
      {"mill lines of two edges",
       [](Answers& t) {
         auto* rounded = new MillParams;
         // The other line keeps the default shape, so the case needs a default that differs from
         // kNearEdgeRound.
         rounded->Near.NearEdgeShape = kNearEdgeRound;
         t.Select({t.Line(mttMill, 0, new MillParams), t.Line(mttMill, 5, rounded)});
       },
       TGroupingVeto::SettingsDiffer},
      {"a copy from another view",
       [](Answers& t) {
         CStraight* copy = t.Line(mttComment, 5);
         // Machine and settings match the first line, which leaves the source ident as the only
         // reason for the veto.
         copy->CopySourceIdent = 7;
         t.Select({t.Line(mttComment, 0), copy});
       },
       TGroupingVeto::OtherView},
      {"a generated linked copy",
       [](Answers& t) {
         CStraight* copy = t.Line(mttComment, 5);
         copy->Linked = copy->Auxiliary = true;
         t.Select({t.Line(mttComment, 0), copy});
       },
       TGroupingVeto::OtherView},
      {"a user boundary",
       [](Answers& t) {
         CStraight* b = t.Line(mttComment, 5);
         b->SetBoundary(true);
         t.Select({t.Line(mttComment, 0), b});
       },
       TGroupingVeto::Boundary},
  };
  for (const Case& c : cases) {
    // The selection holds pointers to the container's lines, so it is emptied before they are
    // cleared. Since Select only adds, lines of the previous case would otherwise also count in
    // this one.
    Selection().Clear();
    Top().ClearAll();
    c.Make(*this);
    EXPECT_EQ(CheckGrouping(&Selection()), c.Expected) << c.Name;
  }
}

// The two receiving lines cover both situations: one on another machine and one on the same
// machine with a different kind of cut.
TEST_F(Answers, TheFirstLinesSettingsGoToTheOthers) {
  CStraight* first = Line(mttLaserCutter, 0, new SheetParams(1));
  first->SetHeight(1, 3.0);
  CStraight* second = Line(mttComment, 5);
  CStraight* third = Line(mttLaserCutter, 10, new SheetParams(3));
  // The order in the list matters: the line inserted first is the one whose settings are spread.
  Select({first, second, third});
  ApplyFirstLineSettings(&Selection());
  for (CStraight* line : {second, third}) {
    EXPECT_EQ(line->GetLineMachineTool(), mttLaserCutter);
    // The start values 0 and 0 differ from the expected 1 and 3.0, so a GetHeight that wrote
    // nothing would be noticed.
    std::uint8_t mode = 0;
    double height = 0;
    line->GetHeight(mode, height);
    EXPECT_EQ(mode, 1);
    EXPECT_DOUBLE_EQ(height, 3.0);
  }
  auto* sheet = dynamic_cast<SheetParams*>(third->GetMachineParams());
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->Kind, 1) << "the first line's kind of cut";
  // Rules out the machine veto only; the other grouping rules are not asserted here.
  EXPECT_NE(CheckGrouping(&Selection()), TGroupingVeto::MultipleMachines);
}

// Panning wins over a selected line: ident 5 opens the line popup normally but the editor popup
// with pan set. Idents -1 and 0 count as empty space, and a picked but unselected ident opens
// nothing.
TEST(EditorAnswerPopups, ARightClickOpensTheEditorsOrTheLinesPopupOrNone) {
  const auto selected = [](std::int32_t ident) { return ident == 5; };
  const struct {
    std::int32_t Picked;
    bool Pan;
    TEditorPopup Expected;
  } cases[] = {
      {-1, false, TEditorPopup::Editor},     {0, false, TEditorPopup::Editor},
      {5, true, TEditorPopup::Editor},       {5, false, TEditorPopup::Line},
      {6, false, TEditorPopup::None},        {999900, false, TEditorPopup::None},
      {999907, false, TEditorPopup::None},   {999899, false, TEditorPopup::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(PopupForRightClick(c.Picked, c.Pan, selected), c.Expected) << c.Picked << " pan " << c.Pan;
}

// The selection grows from none to one to two lines, and the states are asked for again after each
// step because they are a snapshot.
TEST_F(Answers, CopiesFromOtherViewsCannotBeGroupedCopiedOrCut) {
  CStraight* a = Line(mttComment, 0);
  CStraight* b = Line(mttComment, 5);
  EXPECT_FALSE(EditCommandStates(&Selection()).CopyCutDelete);
  EXPECT_FALSE(EditCommandStates(&Selection()).ZoomToSelection);
  Select({a});
  TEditCommandStates one = EditCommandStates(&Selection());
  EXPECT_FALSE(one.Group);
  EXPECT_FALSE(one.Ungroup);
  EXPECT_TRUE(one.CopyCutDelete);
  Select({b});
  EXPECT_TRUE(EditCommandStates(&Selection()).Group);
  // One auxiliary line is enough to switch off grouping and copying for the whole selection,
  // though the other line is ordinary. Zooming changes nothing in the drawing and stays enabled.
  b->Auxiliary = true;
  const TEditCommandStates aux = EditCommandStates(&Selection());
  EXPECT_FALSE(aux.Group);
  EXPECT_FALSE(aux.CopyCutDelete);
  EXPECT_TRUE(aux.ZoomToSelection);
}

// Two limits are tried from both sides. Ends 6 apart still show the marker and 7 apart do not; an
// extent of 10 by 10 is too small, while 11 by 3 passes because one direction suffices.
TEST(EditorAnswerMarker, TheOpenLineMarkerShowsForNearEndsOfALargeGroup) {
  const struct {
    T2DPoint Min, Max, End1, End2;
    bool Shown;
  } cases[] = {
      {{0, 0}, {100, 80}, {10, 10}, {14, 10}, true},
      {{0, 0}, {100, 80}, {10, 10}, {16, 10}, true},   // 6 pixels apart
      {{0, 0}, {100, 80}, {10, 10}, {17, 10}, false},  // too far apart: a plainly open line
      {{0, 0}, {10, 10}, {2, 2}, {3, 2}, false},       // too small to mark
      {{0, 0}, {11, 3}, {2, 2}, {3, 2}, true},         // wide enough in x alone
  };
  for (const auto& c : cases)
    EXPECT_EQ(OpenLineMarkerShown(c.Min, c.Max, c.End1, c.End2), c.Shown)
        << c.Max.x << "x" << c.Max.y << " ends " << c.End2.x - c.End1.x;
}

TEST_F(Answers, EveryPunchLineWithoutThePunchsParametersIsRepaired) {
  // The first punch line already has the punch's parameters: the others are still repaired.
  CStraight* good = Line(mttCNCPunch, 0, new PunchParams);
  CStraight* old1 = Line(mttCNCPunch, 5, new OtherParams);
  CStraight* old2 = Line(mttCNCPunch, 10);
  CStraight* other = Line(mttComment, 15, new OtherParams);
  // Line() draws in container 0 only, so this one is added directly; it proves that the repair
  // visits the other containers too.
  CStraight* side = static_cast<CMachineDrawingContainer*>(design.GetContainer(3))
                        ->AddStraightForMachine(mttCNCPunch, true, 0, 0, 5, 0);
  side->ReplaceMachineParams(new OtherParams, true);
  // Comparing this pointer afterwards shows that the object itself was kept, not replaced by
  // another PunchParams.
  CMachineParams* kept = good->GetMachineParams();
  // The three are old1, old2 and side. The function returns a new object on each call, so repaired
  // lines do not share parameters.
  EXPECT_EQ(RepairLineParams(design, mttCNCPunch, [] { return new PunchParams; }), 3);
  EXPECT_EQ(good->GetMachineParams(), kept) << "left alone";
  for (CStraight* line : {old1, old2, side})
    EXPECT_NE(dynamic_cast<PunchParams*>(line->GetMachineParams()), nullptr);
  EXPECT_NE(dynamic_cast<OtherParams*>(other->GetMachineParams()), nullptr) << "not a punch line";
  // A machine without default parameters repairs nothing.
  EXPECT_EQ(RepairLineParams(design, mttCNCPunch, [] { return static_cast<CMachineParams*>(nullptr); }), 0);
}

}  // namespace
