/*
 * Drives the collection that records how a price came about as a tree of nodes holding grids and
 * other controls, and checks what ends up in the cells. Writing follows a sequence: open a node,
 * begin a grid in it, add rows, and optionally reserve a row for a sub-step that is filled once
 * its amount is known. The calls work on the current node and the newest grid or row, so order
 * decides where a text lands. In full-tree mode sub-steps become nodes of their own; in
 * limited-depth mode those below the limit write into the deepest grid.
 */
#include "pricing/info_collection.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "common/fatal_check.h"
#include "common/recording_dialogs.h"
#include "foundation/display_settings_guard.h"
#include "foundation/lists.h"
#include "support/info_breakdown.h"

namespace {

// The width comes from the grid itself, so comparing with a list of cells also checks the number
// of columns. Row 0 holds the headings.
std::vector<AnsiString> RowCells(const CInfoGrid& grid, int row) {
  std::vector<AnsiString> cells;
  for (int c = 0; c < grid.GetColCount(); ++c) cells.push_back(grid.GetCell(c, row));
  return cells;
}

using Cells = std::vector<AnsiString>;

// The message service replaced for one test.
class DialogsRecorded {
public:
  // The member is built before this body runs and outlives the destructor's body, so the
  // registered pointer does not dangle.
  DialogsRecorded() { SetMessageDialogService(&dialogs); }
  ~DialogsRecorded() { SetMessageDialogService(nullptr); }
  RecordingDialogs dialogs;
};

// A full-tree collection with one open node holding a grid of the set.
struct FullTree {
  // A grid goes into the current node, so the node has to be opened first. The collection already
  // exists here, as members are initialised before the constructor's body.
  explicit FullTree(int set, bool graph = false, bool unit = false) {
    node = info.AddNode("Step", false, -1);
    grid = info.BeginGrid(set, graph, unit);
  }
  CInfoCollection info{kInfoModeFullTree};
  TInfoNode* node = nullptr;
  CInfoGrid* grid = nullptr;
};

}  // namespace

TEST(InfoValue, ReadsMoneyAndTimeTexts) {
  struct Case {
    const char* text;
    TInfoValueKind kind;
    double value;
  } cases[] = {
      {"(const) $4.50", ivkMoney, 4.5},
      {"$4.50 (const)", ivkMoney, 4.5},
      {"(calc) $-3.25", ivkMoney, -3.25},
      {"$4,50", ivkMoney, 4.5},  // written under a decimal comma
      {"$", ivkMoney, 0.0},
      {"2.5 hrs", ivkTime, 2.5},
      {"1 hr", ivkTime, 1.0},  // the singular the durations use for exactly one hour
      {"55 hrc", ivkNone, 0.0},
      {"30 min", ivkTime, 0.5},
      {"90 sec", ivkTime, 0.025},
      {"(const) 45 sec", ivkTime, 0.0125},
      {"N/A", ivkNone, 0.0},
      {"12", ivkNone, 0.0},
      {"", ivkNone, 0.0},
  };
  // A mark in parentheses before or after the amount is ignored, and the unit decides the kind: a
  // dollar sign means money, while hours, minutes and seconds mean time, given in hours. So 90 sec
  // is 90 / 3600 = 0.025, while a bare number or a misspelt unit has no kind.
  for (const Case& c : cases) {
    const TInfoValue v = ParseInfoValue(c.text);
    EXPECT_EQ(v.Kind, c.kind) << c.text;
    EXPECT_DOUBLE_EQ(v.Value, c.value) << c.text;
  }
}

TEST(InfoCollection, RowsOfASevenColumnGridGoToTheirPlacesByTheAmountsKind) {
  CInfoCollection info(kInfoModeLimitedDepth);
  info.SetLevelLimit(2);
  // A step at the deepest node level: its grid is the seven-column set.
  info.AddNode("Job", false, -1);
  info.AddNode("Machine", false, -1);
  info.AddNode("Step", false, -1);
  // With the limit at 2, the third open node is the deepest, so its grid gets seven columns
  // although neither graph nor unit was asked for.
  CInfoGrid* grid = info.BeginGrid(4, false, false);
  ASSERT_NE(grid, nullptr);
  EXPECT_EQ(RowCells(*grid, 0), (Cells{"Qty", "Parameter", "Unit", "Value", "Time", "Cost", "Graph"}));
  const TInfoGridProp& prop = GetGridProp(*grid);
  EXPECT_TRUE(prop.Deepest);
  EXPECT_EQ(prop.ColIndex[igcGraph], 6);
  EXPECT_EQ(prop.SumColumn(), 5);

  // The arguments are quantity, parameter, value, amount and unit. The amount's text picks its
  // column: "2.5 hrs" goes to Time, "$12.00" to Cost, and a number without a unit to Cost as well.
  info.AddRow("3", "Bending", "(const) 50 min", "2.5 hrs", "ea");
  info.AddRow("", "Material", "", "$12.00", "");
  info.AddRow("", "Count", "", "12", "");
  // Three times a constant 0.5 h: the value column shows the single time as 30 min, the time
  // column the product, 1.5 hrs.
  info.AddConstantRow("Loading", 3, 0.5);
  EXPECT_EQ(RowCells(*grid, 1), (Cells{"3", "Bending", "ea", "(const) 50 min", "2.5 hrs", "", ""}));
  EXPECT_EQ(RowCells(*grid, 2), (Cells{"", "Material", "", "", "", "$12.00", ""}));
  EXPECT_EQ(RowCells(*grid, 3), (Cells{"", "Count", "", "", "", "12", ""}));
  EXPECT_EQ(RowCells(*grid, 4), (Cells{"3", "Loading", "", "(const) 30 min", "1.5 hrs", "", ""}));
  EXPECT_EQ(grid->GetFixedRows(), 1);
  EXPECT_EQ(grid->GetRowInfo(4)->Level, 3);
  EXPECT_EQ(prop.ElemToolTips.size(), 4u);
}

TEST(InfoCollection, ConstantRowsFollowTheUsersDecimalSeparator) {
  for (const char* locale : kTestLocales) {
    ScopedProcessLocale scoped(locale);
    // The collection is made after the locale is set, since the row's texts are written when the
    // row is added.
    FullTree t(4);
    t.info.AddConstantRow("Loading", 3, 0.5);
    const bool comma = std::strcmp(locale, "C") != 0;
    // A four-column grid shows one amount: the time, as there is no cost.
    EXPECT_EQ(RowCells(*t.grid, 1),
              (Cells{"3", "Loading", "(const) 30 min", comma ? "1,5 hrs" : "1.5 hrs"}))
        << locale;
  }
}

TEST(InfoCollection, FourToSixColumnGridsShowTheCostBeforeTheTime) {
  FullTree t(4, true, true);
  EXPECT_EQ(RowCells(*t.grid, 0), (Cells{"Qty", "Parameter", "Unit", "Value", "Amount", ""}));
  // Graph and unit make six columns, still with one for the amount, so a row with both cost and
  // time shows the cost and drops the time.
  t.info.AddFullRow("1", "Both", "ea", "v", "2 hrs", "$3.00");
  t.info.AddFullRow("1", "Time only", "ea", "v", "2 hrs", "");
  EXPECT_EQ(RowCells(*t.grid, 1), (Cells{"1", "Both", "ea", "v", "$3.00", ""}));
  EXPECT_EQ(RowCells(*t.grid, 2), (Cells{"1", "Time only", "ea", "v", "2 hrs", ""}));
  // Two columns: the amount stands in for a missing value.
  FullTree two(2);
  two.info.AddParameterRow("Weight", "2 lb", "");
  two.info.AddRow("1", "Sheets", "", "$4.00", "");
  EXPECT_EQ(RowCells(*two.grid, 1), (Cells{"Weight", "2 lb"}));
  EXPECT_EQ(RowCells(*two.grid, 2), (Cells{"Sheets", ""}));
}

// Limited depth, limit 2: a step below a depth-2 node gets neither a reserved row nor a node;
// its rows and its total land in the depth-3 grid, and closing it only lowers the depth.
TEST(InfoCollection, ASubStepBelowTheLevelLimitWritesFlatIntoTheDeepestGrid) {
  InfoBreakdown b;
  EXPECT_EQ(b.info.NodeCount(), 3);
  EXPECT_EQ(b.setupGrid, nullptr);
  EXPECT_EQ(b.info.ReservedCount(), 0);
  // Reserving the sub-step raised the depth to 4 without opening a node, so closing it must bring
  // the depth back to 3 and leave Cutting open.
  EXPECT_EQ(b.depthAfterSetup, 3);
  EXPECT_EQ(b.nodeAfterSetup, b.cutting);
  EXPECT_EQ(b.info.Depth(), 0);
  EXPECT_EQ(b.info.CurrentNodeId(), 0);

  const CInfoGrid& g = *b.cuttingGrid;
  // One heading and five rows, those of the sub-step among them: Cutting's 20 is 15 from its own
  // detail rows plus the setup's 5.
  ASSERT_EQ(g.GetRowCount(), 6);
  EXPECT_EQ(RowCells(g, kSetupTimeRow), (Cells{"", "Setup time", "", "", "30 min", "", ""}));
  EXPECT_EQ(RowCells(g, kSetupTotalRow), (Cells{"", "Setup", "", "", "", "$5.00", ""}));
  EXPECT_EQ(RowCells(g, kCuttingTotalRow), (Cells{"", "Cutting", "", "", "", "$20.00", ""}));
  struct RowCase {
    int row, level;
    bool summary;
  } rows[] = {{kPiercesRow, 3, false}, {kSetupTimeRow, 4, false}, {kSetupTotalRow, 4, true},
              {kHandlingRow, 3, false}, {kCuttingTotalRow, 3, true}};
  for (const RowCase& r : rows) {
    EXPECT_EQ(g.GetRowInfo(r.row)->Level, r.level) << r.row;
    EXPECT_EQ(g.GetRowInfo(r.row)->Summary, r.summary) << r.row;
    EXPECT_EQ(g.GetRowInfo(r.row)->Row, r.row);
    EXPECT_EQ(g.GetRowInfo(r.row)->Grid, &g);
  }
  EXPECT_TRUE(GetGridProp(g).Deepest);
  EXPECT_FALSE(GetGridProp(*b.machineGrid).Deepest);

  // The step's own reserved row in the machine grid is filled and points to its node.
  EXPECT_EQ(RowCells(*b.machineGrid, 1), (Cells{"", "Cutting...", "", "", "", "$20.00", ""}));
  EXPECT_EQ(b.machineGrid->GetLinkedNode(1), b.cutting);
  EXPECT_EQ(RowCells(*b.machineGrid, 2), (Cells{"", "Laser", "", "", "", "$20.00", ""}));
  EXPECT_EQ(b.machineGrid->GetRowInfo(2)->Level, 2);
  // Nothing reserved any more at the top: the job's total keeps its own caption.
  EXPECT_EQ(RowCells(*b.jobGrid, 2), (Cells{"", "Total", "", "", "", "$20.00", ""}));
  EXPECT_EQ(b.jobGrid->GetLinkedNode(1), b.machine);

  EXPECT_EQ(b.job->Caption, "Job, $20.00");
  EXPECT_EQ(b.machine->Caption, "Laser, $20.00");
  EXPECT_EQ(b.cutting->Caption, "Cutting, $20.00");
  EXPECT_EQ(b.cutting->Depth, 2);
  EXPECT_EQ(b.cutting->ParentId, b.machine->Id);
  EXPECT_EQ(b.machine->ParentId, b.job->Id);
  EXPECT_EQ(b.job->ParentId, 0);
  EXPECT_EQ(b.cutting->LastRowInfo, g.GetRowInfo(kCuttingTotalRow));
}

TEST(InfoCollection, FullTreeMakesSetSevenFiveColumnsAndSeparatesTotals) {
  FullTree t(7);
  const TInfoGridProp& prop = GetGridProp(*t.grid);
  // Set 7 starts with a marker column that has no heading, which moves the caption to index 2.
  EXPECT_EQ(RowCells(*t.grid, 0), (Cells{"", "Qty", "Parameter", "Value", "Amount"}));
  EXPECT_EQ(prop.ColIndex[igcMarker], 0);
  EXPECT_EQ(prop.ColIndex[igcAmount], 4);
  EXPECT_EQ(prop.ColWidth[igcCaption], 230);
  EXPECT_FALSE(prop.HasColumn(igcUnit));

  t.info.AddTotalRow("Total", "$7.00");
  // A blank row first; a value given with the cost wins over the cost.
  t.info.AddColumnsRow("", "Sum", "4", "", "$9.00");
  // Heading, blank, Total and Sum stand at rows 0, 1, 2 and 4: separators count as rows, so they
  // shift the indexes that follow.
  ASSERT_EQ(t.grid->GetRowCount(), 5);
  EXPECT_EQ(RowCells(*t.grid, 1), (Cells{"", "", "", "", ""}));
  EXPECT_FALSE(t.grid->GetRowInfo(1)->Summary);
  EXPECT_TRUE(t.grid->GetRowInfo(2)->Summary);
  EXPECT_EQ(t.grid->GetCell(1, 2), "Total");
  EXPECT_EQ(t.grid->GetCell(4, 2), "");  // by position: the amount lands in the value column
  EXPECT_EQ(t.grid->GetCell(3, 2), "$7.00");
  EXPECT_EQ(RowCells(*t.grid, 4), (Cells{"", "Sum", "4", "", ""}));
}

TEST(InfoCollection, FullTreeLinksRowsToNodesButNeverControlsToRows) {
  FullTree t(4);
  t.info.AddRow("1", "Cut", "", "$1.00", "");
  t.info.AddStaticText("Note", "text", true);
  EXPECT_EQ(t.grid->GetCell(1, 1), "Cut");
  // Control 0 is the grid, control 1 the text. It stays unlinked in this mode, and the row's
  // caption gets no mark.
  EXPECT_EQ(t.info.GetControl(1)->LinkedRow, nullptr);

  // This adds a row with placeholders to the open grid, links it to a new child node and makes the
  // child current.
  t.info.AddReservedNode("Drill", "Drilling", "");
  TInfoNode* child = t.info.CurrentNode();
  EXPECT_EQ(child->Caption, "Drilling");
  EXPECT_EQ(t.grid->GetLinkedNode(2), child);
  // Never filled: the placeholders stay.
  EXPECT_EQ(RowCells(*t.grid, 2), (Cells{"1", "Drill...", "0", "0"}));
  // A node made with linkLastRow takes the newest row of any grid.
  t.info.CloseNode();
  t.info.AddRow("1", "Bend", "", "$2.00", "");
  TInfoNode* linked = t.info.AddNode("Bending", true, 7);
  EXPECT_EQ(t.grid->GetLinkedNode(3), linked);
  EXPECT_EQ(t.grid->GetCell(1, 3), "Bend...");
  EXPECT_EQ(linked->ImageIndex, 7);
}

TEST(InfoCollection, ThreeColumnGridsGetRowsWithoutTexts) {
  struct Case {
    int set;
    bool graph, unit;
  } cases[] = {{3, false, false}, {2, true, false}, {2, false, true}};
  for (const Case& c : cases) {
    // Three columns can arise from set 3, or from set 2 with a graph or a unit column, and in
    // these cases the row is added but its texts are dropped.
    FullTree t(c.set, c.graph, c.unit);
    ASSERT_EQ(t.grid->GetColCount(), 3);
    t.info.AddRow("1", "Cut", "v", "$1.00", "");
    t.info.AddReservedNode("Drill");
    t.info.FillReservedElem("2", "v", "$2.00");
    EXPECT_EQ(RowCells(*t.grid, 1), (Cells{"", "", ""})) << c.set;
    // Only the link's mark reaches the reserved row.
    EXPECT_EQ(RowCells(*t.grid, 2), (Cells{"", "...", ""})) << c.set;
    // The reservation is used up although none of the given texts was written, so it cannot catch
    // a later fill.
    EXPECT_EQ(t.info.ReservedCount(), 0);
  }
  FullTree graph(2, true, false);
  EXPECT_EQ(GetGridProp(*graph.grid).ColIndex[igcGraph], 2);
  EXPECT_EQ(GetGridProp(*graph.grid).ColWidth[igcGraph], 50);
}

TEST(InfoCollection, ReservedRowsAreFilledByTheirGridsColumns) {
  struct Case {
    int set;
    bool unit;
    Cells filled;
  } cases[] = {
      {2, false, {"Step...", "$3.00"}},
      {4, false, {"", "Step...", "", "$3.00"}},
      {4, true, {"", "Step...", "", "", "$3.00"}},
  };
  for (const Case& c : cases) {
    FullTree t(c.set, false, c.unit);
    t.info.AddReservedNode("Step");
    // The amount goes to the last column of each layout, index 1, 3 or 4, and filling blanks the
    // placeholders that got no text.
    t.info.FillReservedAmount("$3.00");
    EXPECT_EQ(RowCells(*t.grid, 1), c.filled) << c.set << c.unit;
  }
}

TEST(InfoCollection, HintsAndCaptionMarksOnTheLastRow) {
  FullTree t(4);
  t.info.AddRow("1", "Cut", "", "$1.00", "");
  t.info.SetRowHint("first");
  t.info.SetRowHint("second");
  t.info.AppendToRowCaption("~");
  t.info.AppendToRowCaption("~");
  t.info.AppendToRowCaption("ab");
  t.info.AppendToRowCaption("ab");
  t.info.EmphasizeLastRow();
  // A new hint replaces the old one, while the two hint calls leave two stars in the caption. A
  // single character is not appended twice in a row, but a longer text is: one "~", then "ab"
  // twice.
  EXPECT_EQ(t.grid->GetCell(1, 1), "Cut**~abab");
  EXPECT_EQ(GetGridProp(*t.grid).ElemToolTips, (Cells{"second"}));
  EXPECT_TRUE(t.grid->GetRowInfo(1)->Bold);
}

TEST(InfoCollection, LimitedModeLinksControlsToTheRowTheyExplain) {
  InfoBreakdown b;
  b.info.AddNode("Extra", false, -1);
  CInfoGrid* grid = b.info.BeginGrid(2, false, false);
  b.info.AddRow("", "Speed", "", "3 min", "");
  CInfoLinkLabel* link = b.info.AddShortCut("Run simulator", "RunSimulator", 11, 1, true);
  b.info.AddMemo("notes", true);
  TInfoControl* control = b.info.GetControl(b.info.ControlCount() - 2);
  EXPECT_EQ(control->Control.get(), link);
  // The newest row is taken as the one explained, and the "~" in its caption marks it.
  EXPECT_EQ(control->LinkedRow, grid->GetRowInfo(1));
  EXPECT_EQ(grid->GetCell(0, 1), "Speed~");
  EXPECT_EQ(control->ShortCutProp()->Command, "RunSimulator");
  EXPECT_EQ(control->ShortCutProp()->Tag, 11);
  EXPECT_EQ(control->ShortCutProp()->Flag, 1);
  EXPECT_EQ(link->Hint, "RunSimulator");
  // A new grid without rows yet: the linked row keeps being the one marked.
  CInfoGrid* next = b.info.BeginGrid(2, false, false);
  b.info.AddStaticText("Speed", "3 min", true);
  EXPECT_EQ(b.info.GetControl(b.info.ControlCount() - 1)->LinkedRow, grid->GetRowInfo(1));
  EXPECT_EQ(next->GetRowCount(), 1);
  // A second control for the same row adds no second "~".
  EXPECT_EQ(grid->GetCell(0, 1), "Speed~");
  // A text given with the caption becomes a label of its own, kept as the companion; with a blank
  // text, as in the last call below, there is none.
  auto* companion = dynamic_cast<CInfoStaticText*>(b.info.GetControl(b.info.ControlCount() - 1)->Companion.get());
  ASSERT_NE(companion, nullptr);
  EXPECT_EQ(companion->Caption, "3 min");
  EXPECT_TRUE(companion->AutoSize);
  CInfoStaticText* alone = b.info.AddStaticText("Alone", "", false);
  EXPECT_EQ(b.info.GetControl(b.info.ControlCount() - 1)->Control.get(), alone);
  EXPECT_EQ(b.info.GetControl(b.info.ControlCount() - 1)->Companion, nullptr);
}

TEST(InfoCollection, NodesChannelsMarksAndParents) {
  CInfoCollection info(kInfoModeFullTree);
  EXPECT_EQ(info.LevelLimit(), -1);
  info.ForwardLastNode();  // nothing to forward yet
  TInfoNode* top = info.AddNode("Top", false, -1);
  TInfoNode* child = info.AddNode("Child", false, 1);
  // Mark and Listed are changed on the current node alone, which is the child.
  info.SetNodeMark(1);
  info.ClearNodeListed();
  EXPECT_EQ(child->Mark, 1);
  EXPECT_EQ(child->Listed, 0);
  EXPECT_EQ(top->Listed, 1);
  EXPECT_EQ(info.GetParentId(child->Id), top->Id);
  EXPECT_EQ(info.GetParentId(top->Id), 0);
  // Id 0 stands for no parent, -1 for an unknown node.
  EXPECT_EQ(info.GetParentId(99), -1);

  // Forwarding has to come before the switch: it makes the child current in the other channel, so
  // a node added there hangs under it though that channel's own depth starts at 0.
  info.ForwardLastNode();
  info.SetChannel(2);
  EXPECT_EQ(info.CurrentNode(), child);
  EXPECT_EQ(info.Depth(), 0);  // depths stay per channel
  TInfoNode* other = info.AddNode("Other channel", false, -1);
  EXPECT_EQ(other->Channel, 2);
  EXPECT_EQ(other->ParentId, child->Id);
  info.SetChannel(0);
  EXPECT_EQ(info.CurrentNode(), child);
  EXPECT_EQ(info.Depth(), 2);
}

TEST(InfoCollection, CustomGridsAreBuiltColumnByColumn) {
  InfoBreakdown b;
  // Deeper than any grid the limited mode opens: a custom grid is made all the same.
  for (int i = 0; i < 5; ++i) b.info.AddNode("deep", false, -1);
  CInfoGrid* grid = b.info.BeginCustomGrid();
  ASSERT_NE(grid, nullptr);
  b.info.AddGridColumn("", 20);
  b.info.AddGridColumn("Fabricator", 80);
  b.info.AddGridColumn("Business days", 60);
  // Headings take row 0, so the first row of cells is number 1. Cells go by position, as a custom
  // grid knows no caption column.
  const int row = b.info.AddCellsRow({"A", "Fab 3", "2"});
  EXPECT_EQ(row, 1);
  EXPECT_EQ(RowCells(*grid, 0), (Cells{"", "Fabricator", "Business days"}));
  EXPECT_EQ(RowCells(*grid, 1), (Cells{"A", "Fab 3", "2"}));
  const TInfoGridProp& prop = GetGridProp(*grid);
  EXPECT_TRUE(prop.Custom);
  EXPECT_FALSE(prop.Deepest);
  ASSERT_EQ(prop.Columns.size(), 3u);
  EXPECT_EQ(prop.Columns[1].Caption, "Fabricator");
  EXPECT_EQ(prop.Columns[2].Width, 60);
  EXPECT_EQ(grid->GetRowInfo(1)->Level, 5);
  EXPECT_EQ(b.info.GetNode(b.info.NodeCount() - 1)->LastGridControl, grid->GetInfoControl());
}

TEST(InfoCollection, FillingWithoutAReservedRowTellsTheUserAndGoesOn) {
  DialogsRecorded recorded;
  FullTree t(4);
  t.info.AddReservedNode("Step");
  // Reservations belong to a channel: channel 1 has none, so filling there reports an error and
  // returns instead of using channel 0's row.
  t.info.SetChannel(1);
  t.info.FillReservedElem("2", "$1.00", "$2.00");
  t.info.SetChannel(0);
  ASSERT_EQ(recorded.dialogs.Messages.size(), 1u);
  EXPECT_EQ(recorded.dialogs.Messages[0].first, mkError);
  EXPECT_EQ(recorded.dialogs.Messages[0].second,
            "Internal info error: Can't find reserved elem for \"2\" quantity, \"$1.00\" value, "
            "\"$2.00\" amount");
  // Channel 0's reservation is still there and still fillable.
  EXPECT_EQ(t.info.ReservedCount(), 1);
  t.info.FillReservedAmount("$2.00");
  EXPECT_EQ(t.info.ReservedCount(), 0);
  EXPECT_EQ(t.grid->GetCell(3, 1), "$2.00");
}

TEST(InfoCollection, WritersThatBreakTheSequenceStopOnInternalChecks) {
  const std::string collection = "src/pricing/info_collection.cpp";
  const std::string panels = "src/pricing/info_panels.cpp";
  struct Case {
    const char* condition;
    const std::string& source;
    std::function<void(CInfoCollection&)> operation;
  } cases[] = {
      {"LAControl != NULL", collection, [](CInfoCollection& c) { c.AddRow("1", "x", "", "", ""); }},
      {"SG->RowCount > 1", collection,
       [](CInfoCollection& c) {
         // A begun grid already has its heading row, so RowCount > 1 is the test for a row to work
         // on.
         c.BeginGrid(4, false, false);
         c.SetRowHint("h");
       }},
      {"SG->RowCount > 1", collection,
       [](CInfoCollection& c) {
         c.BeginGrid(4, false, false);
         c.EmphasizeLastRow();
       }},
      {"CaptionColIndex != -1", collection,
       [](CInfoCollection& c) {
         // The row exists, but without a caption column there is nowhere to append.
         c.BeginCustomGrid();
         c.AddCellsRow({"a"});
         c.AppendToRowCaption("~");
       }},
      {"_IGCT > igcUnknown", collection, [](CInfoCollection&) { TInfoGridProp().HasColumn(igcUnknown); }},
      {"_IGCT < igcAll", collection, [](CInfoCollection&) { TInfoGridProp().HasColumn(igcAll); }},
      {"InfoControl != NULL", collection, [](CInfoCollection&) { GetGridProp(CInfoGrid()); }},
      {"_SL != NULL", panels, [](CInfoCollection& c) { c.CopyAllToStrings(nullptr); }},
  };
  for (const Case& c : cases) {
    CInfoCollection info(kInfoModeFullTree);
    info.AddNode("Step", false, -1);
    const std::string text = FatalText([&] { c.operation(info); });
    EXPECT_EQ(text.rfind(FatalPrefix(c.condition, c.source), 0), 0u) << c.condition << ": " << text;
  }
  // With no node open at all the look-up of the current node fails on the list's index check.
  CInfoCollection empty(kInfoModeFullTree);
  EXPECT_THROW(
      {
        try {
          // The inner try reads the text and then throws again, since EXPECT_THROW needs to see
          // the exception leave the block.
          empty.AddStaticText("a", "", false);
        } catch (const char* e) {
          EXPECT_STREQ(e, kListIndexOverflow);
          throw;
        }
      },
      const char*);
}
