// The CNC punch's tool catalogue: rows read from the price file's table with their sizes put the
// long side first, and the searches with their tie-breaks in table order: the round tools by
// ceiling, floor and nearest diameter, the rectangular tools that fit an opening, the narrowest at
// least a width, those for an edge between convex corners and for one at a reflex corner; the
// smallest round tool, a catalogue without one, and the tools' names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/assertion.h"
#include "foundation/data_table.h"
#include "foundation/unit_text.h"
#include "sheet/cnc_punch_tools.h"
#include "support/cnc_punch_fixture.h"

namespace {

class CNCPunchToolsTest : public CNCPunchTest {
protected:
  CCNCPunchToolsLibrary& Library(const std::vector<std::string>& rows) {
    store.SetText(PunchToolsTableText(rows));
    library = std::make_unique<CCNCPunchToolsLibrary>(store);
    return *library;
  }
  std::unique_ptr<CCNCPunchToolsLibrary> library;
};

// The index of a found tool in the catalogue, -1 for none.
int IndexOf(const CCNCPunchToolsLibrary& tools, const TCNCPunchTool* tool) {
  for (int i = 0; i < tools.GetCount(); ++i)
    if (tools.GetTool(i) == tool) return i;
  return -1;
}

TEST_F(CNCPunchToolsTest, RowsLoadInTableOrderWithTheLongSideFirst) {
  CCNCPunchToolsLibrary& tools = Library({"1;0.25;0.5", "2;0.5;0", "3;1;0.5", "1;1;0.25"});
  ASSERT_EQ(tools.GetCount(), 4);
  EXPECT_DOUBLE_EQ(tools.GetTool(0)->X, 0.5);
  EXPECT_DOUBLE_EQ(tools.GetTool(0)->Y, 0.25);
  EXPECT_EQ(tools.GetTool(2)->Type, 3) << "an unknown type is loaded";
  EXPECT_DOUBLE_EQ(PunchToolLength(*tools.GetTool(3)), 25.4);
  EXPECT_DOUBLE_EQ(PunchToolWidth(*tools.GetTool(3)), 6.35);
  // Perimeters: a rectangle's edges, a round tool's circumference.
  EXPECT_NEAR(PunchToolPerimeter(*tools.GetTool(3)), 63.5, 1e-9);
  EXPECT_NEAR(PunchToolPerimeter(*tools.GetTool(1)), 12.7 * M_PI, 1e-9);

  ScopedThrowingAssertions assertions;
  EXPECT_THROW(tools.GetTool(4), EAssertionFailed);
  EXPECT_THROW(tools.GetTool(-1), EAssertionFailed);

  // A price file without the table offers no tools; one whose table lacks a column is damaged.
  store.SetText("[General]\nX=1\n");
  EXPECT_EQ(CCNCPunchToolsLibrary(store).GetCount(), 0);
  store.SetText("[CNCPunchToolsTable]\nStructure=CNCPunchToolsTableCount;Names;Type;X\nCNCPunchToolsTableCount=1\n"
                "MaxIdent=1\nMaxCode=1\n1=1;only;2;0.5\n");
  EXPECT_THROW(CCNCPunchToolsLibrary{store}, EDataInvalid);
}

TEST_F(CNCPunchToolsTest, RoundToolsByCeilingFloorAndNearestDiameterKeepTheFirstOfEquals) {
  // Rectangular tools among them are never returned by the round searches.
  CCNCPunchToolsLibrary& tools = Library({"1;2;1", "2;0.25;0", "2;0.5;0", "2;0.5;0"});
  struct Case {
    const char* Search;
    double Diameter;
    int Expected;
  };
  const Case cases[] = {
      {"ceil", 12.7, 2},     {"ceil", 12.70009, 2}, {"ceil", 12.7002, -1}, {"ceil", 6.0, 1},
      {"ceil", 6.3502, 2},  {"floor", 12.7, 1},    {"floor", 6.35, -1},   {"floor", 12.71, 2},
      {"nearest", 10.0, 2},  {"nearest", 9.5, 1},   {"nearest", 9.0, 1},   {"nearest", 100.0, 2},
  };
  for (const Case& c : cases) {
    const std::string search = c.Search;
    const TCNCPunchTool* found = search == "ceil"    ? tools.FindCeilRoundTool(c.Diameter)
                                 : search == "floor" ? tools.FindFloorRoundTool(c.Diameter)
                                                     : tools.FindClosestRoundTool(c.Diameter);
    EXPECT_EQ(IndexOf(tools, found), c.Expected) << c.Search << " " << c.Diameter;
  }
  EXPECT_EQ(IndexOf(tools, tools.GetSmallestRoundTool()), 1);
  EXPECT_EQ(tools.FindRoundTool(1, 12.7), tools.FindCeilRoundTool(12.7));

  // Tools of no diameter are never the floor; the first of equally small tools is the smallest.
  CCNCPunchToolsLibrary& zero = Library({"2;0;0", "2;0.125;0", "2;0.125;0"});
  EXPECT_EQ(IndexOf(zero, zero.FindFloorRoundTool(1.0)), -1);
  EXPECT_EQ(IndexOf(zero, zero.GetSmallestRoundTool()), 0);
}

TEST_F(CNCPunchToolsTest, RectangularToolsForOpeningsWidthsAndEdges) {
  // 25.4 x 6.35, 12.7 x 9.525, 50.8 x 6.35 and 12.7 x 3.175 mm.
  CCNCPunchToolsLibrary& tools = Library({"1;1;0.25", "1;0.5;0.375", "1;2;0.25", "1;0.5;0.125", "2;0.25;0"});
  struct Case {
    const char* Search;
    double A, B;
    int Expected;
  };
  const Case cases[] = {
      // The least shortfall along both sides: 8.25 mm against 17.775 mm; the sides in any order.
      {"inside", 10, 30, 0},
      {"inside", 30, 10, 0},
      {"inside", 5, 30, 3},
      {"inside", 3, 30, -1},
      {"inside", 6.35, 25.4, 0},
      // The narrowest at least the width, the longest of equal widths.
      {"smallest", 6, 0, 2},
      {"smallest", 7, 0, 1},
      {"smallest", 3, 0, 3},
      {"smallest", 10, 0, -1},
      // Between convex corners: the last tool no wider than the edge unless smaller both ways.
      {"not wider", 30, 0, 2},
      {"not wider", 8, 0, 2},
      {"not wider", 3, 0, -1},
      // At a reflex corner: the shortest longer than the edge, else the longest shorter.
      {"near", 20, 0, 0},
      {"near", 30, 0, 2},
      {"near", 60, 0, 2},
      {"near", 10, 0, 1},
  };
  for (const Case& c : cases) {
    const std::string search = c.Search;
    const TCNCPunchTool* found = search == "inside"     ? tools.FindRectToolInside(c.A, c.B)
                                 : search == "smallest" ? tools.FindSmallestRectTool(c.A)
                                 : search == "not wider" ? tools.FindRectToolNotWiderThan(c.A)
                                                         : tools.FindRectToolNearLength(c.A);
    EXPECT_EQ(IndexOf(tools, found), c.Expected) << c.Search << " " << c.A << " " << c.B;
  }
}

TEST_F(CNCPunchToolsTest, ACatalogueWithoutRoundToolsIsThePriceFilesError) {
  CCNCPunchToolsLibrary& tools = Library({"1;1;0.25"});
  EXPECT_EQ(tools.GetSmallestRoundTool(), nullptr);
  EXPECT_EQ(tools.FindClosestRoundTool(10.0), nullptr);
  EXPECT_FALSE(tools.HasRoundTool());
  EXPECT_THROW(tools.RequireSmallestRoundTool(), EDataInvalid);
}

TEST_F(CNCPunchToolsTest, ToolsAreNamedBySizeInTheDisplayUnit) {
  CCNCPunchToolsLibrary& tools = Library({"2;0.5;0", "1;1;0.25", "7;1;1"});
  EXPECT_EQ(GetPunchToolName(*tools.GetTool(0)), "Round D=" + FormatLengthInDisplayUnitsDefault(12.7));
  EXPECT_EQ(GetPunchToolName(*tools.GetTool(1)),
            "Rect " + FormatLengthInDisplayUnitsDefault(25.4) + " x " + FormatLengthInDisplayUnitsDefault(6.35));
  EXPECT_EQ(GetPunchToolName(*tools.GetTool(2)), "");
  EXPECT_NE(GetPunchToolName(*tools.GetTool(0)).find("12.7"), std::string::npos);
}

}  // namespace
