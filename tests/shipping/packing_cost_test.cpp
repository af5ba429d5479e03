// Packing labour of a shipment leg: at a fabricator and at the maker's hub, its times, its
// breakdown rows and the cost of the bubble wrap.
#include "shipping/packing_cost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pricing/info_collection.h"
#include "support/box_fixture.h"

using namespace shipping_test;

namespace {

// A piece of 6 lb and 50 sq in: 20 s by weight and 8 s by size make 24 s of handling, so the
// packing unit h (half of it) is 12 s.
constexpr double kUnitSeconds = 12;

// Area is set after Object has built the piece, so the handling time rests on the 50 sq in and not
// on the 100 x 100 outline. The factor 645.16 is the square millimetres in a square inch (25.4 x
// 25.4).
TShippedObjectInfo Piece(std::int32_t count, bool bent = false, bool wrapIndividually = false) {
  TShippedObjectInfo o = Object(100, 100, 10, 6, count, wrapIndividually);
  o.Area = 50 * 645.16;
  o.Bent = bent;
  return o;
}

// Packing times are held in hours, while the expected values here are easier to follow in seconds.
double Seconds(double hours) { return hours * 3600; }

// One breakdown row as the text a reader sees, so the comparisons also cover rounding and units:
// 72 seconds must appear as "1.2 min".
struct Row {
  std::string qty, caption, value, amount, hint;
  bool operator==(const Row&) const = default;
};

// Prints the cells between bars, so a failed comparison shows which one differs.
std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "[" << r.qty << " | " << r.caption << " | " << r.value << " | " << r.amount
             << " | " << r.hint << "]";
}

// A breakdown with one open grid of quantity, parameter, unit, value and amount.
struct Breakdown {
  // The members at the end of the struct are initialised before this body runs, so info is ready
  // and the null in grid is replaced here.
  Breakdown() {
    info.AddNode("Packing", false, -1);
    grid = info.BeginGrid(4, false, true);
  }
  // Leaves out the header and looks cells up by column type, so the tests do not depend on the
  // order of the columns.
  std::vector<Row> Rows() const {
    const TInfoGridProp& prop = GetGridProp(*grid);
    std::vector<Row> rows;
    for (std::int32_t r = 1; r < grid->GetRowCount(); ++r) {
      auto cell = [&](TInfoGridColumnType type) { return grid->GetCell(prop.ColIndex[type], r); };
      // Tooltips are counted from the first data row, one behind the grid's row number. The list
      // may be shorter than the grid, and a row beyond its end gets an empty hint.
      const std::size_t tip = std::size_t(r - 1);
      rows.push_back({cell(igcQty), cell(igcCaption), cell(igcValue), cell(igcAmount),
                      tip < prop.ElemToolTips.size() ? prop.ElemToolTips[tip] : ""});
    }
    return rows;
  }
  CInfoCollection info{kInfoModeFullTree};
  CInfoGrid* grid = nullptr;
};

// The constants are read while the fixture is being constructed, after BoxTest's constructor but
// before any SetUp. AppGeneralConstants must therefore be valid by the time the base constructor
// ends.
struct PackingCost : BoxTest {
  TPackingConstants constants = ReadPackingConstants(*AppGeneralConstants);
};

// Up to 9 pieces all are inspected. From 10 on the numbers follow count / log3(count), rounded up:
// 27 / 3 = 9, 100 / 4.19 = 23.9 gives 24, and 1000 / 6.29 = 159.04 gives 160. The drop from 9 to 5
// between 9 and 10 pieces comes from the rule starting there.
TEST_F(PackingCost, TheHubInspectsFewerPiecesTheMoreThereAre) {
  struct Case {
    std::int32_t count, inspected;
  } cases[] = {{0, 0}, {1, 1}, {9, 9}, {10, 5}, {27, 9}, {100, 24}, {1000, 160}};
  for (const Case& c : cases) EXPECT_EQ(InspectedPiecesCount(c.count, constants), c.inspected) << c.count;
  // A base the rule cannot use inspects every piece.
  for (double base : {1.0, 0.5, 0.0}) {
    // The logarithm of base 1 is 0 and could not be a divisor, that of 0.5 is negative, and 0 has
    // none. A copy is changed so that the fixture's constants stay as read.
    TPackingConstants odd = constants;
    odd.BaseOfLogarithmUsedForCalcOfPartsQtyInspectedAtZov = base;
    EXPECT_EQ(InspectedPiecesCount(100, odd), 100) << base;
  }
}

// The time of a piece is its coefficient times the 12 s unit. Packing takes 1, 2, 2 and 3 units
// for stacked, wrapped, bent and both; unpacking and repacking 1, 3, 3 and 6; inspecting 2, 6, 6
// and 12. A piece counts as wrapped by its own flag or by the packing type, and the unknown
// packing type 7 is treated as stacked. Of 100 pieces 24 are inspected, so the last row is 24 x 24
// s = 576 s.
TEST_F(PackingCost, EachObjectTakesTheCoefficientOfItsKind) {
  const std::string hint = "Weight: 6 lbs, Area: 50 sq in";
  enum Operation { Pack, UnpackRepack, Inspect };
  struct Case {
    Operation operation;
    std::uint8_t packingType;
    bool bent, wrapped;
    std::int32_t count;
    Row row;
    double seconds;
  } cases[] = {
      // At a fabricator: coefficients 12, 9, 6 and 3; in bulk 0.2 of coefficient 12, bent or not.
      {Pack, jptWrappedStacks, false, false, 4, {"4", "Pack stacked pieces*", "12 sec", "48 sec", hint}, 48},
      {Pack, jptWrappedStacks, false, true, 4, {"4", "Pack individually wrapped piece*", "24 sec", "1.6 min", hint}, 96},
      {Pack, jptWrappedIndividually, false, false, 4, {"4", "Pack individually wrapped piece*", "24 sec", "1.6 min", hint}, 96},
      {Pack, jptWrappedStacks, true, false, 4, {"4", "Pack stacked bent pieces*", "24 sec", "1.6 min", hint}, 96},
      {Pack, jptWrappedStacks, true, true, 4, {"4", "Pack individually wrapped bent piece*", "36 sec", "2.4 min", hint}, 144},
      {Pack, jptBulk, true, false, 4, {"4", "Pack pieces in bulk*", "2.4 sec", "9.6 sec", hint}, 9.6},
      {Pack, 7, false, false, 4, {"4", "Pack stacked pieces*", "12 sec", "48 sec", hint}, 48},
      // Unpacking and repacking at the hub: coefficients 10, 7, 4 and 1; in bulk 0.2 of 10.
      {UnpackRepack, jptWrappedStacks, false, false, 4, {"4", "Unpack Repack stacked pieces*", "12 sec", "48 sec", hint}, 48},
      {UnpackRepack, jptWrappedStacks, false, true, 4, {"4", "Unpack Repack individually wrapped piece*", "36 sec", "2.4 min", hint}, 144},
      {UnpackRepack, jptWrappedStacks, true, false, 4, {"4", "Unpack Repack stacked bent pieces*", "36 sec", "2.4 min", hint}, 144},
      {UnpackRepack, jptWrappedIndividually, true, false, 4, {"4", "Unpack Repack individually wrapped bent piece*", "1.2 min", "4.8 min", hint}, 288},
      {UnpackRepack, jptBulk, true, true, 4, {"4", "Unpack Repack pieces in bulk*", "2.4 sec", "9.6 sec", hint}, 9.6},
      // Unwrapping, inspecting and rewrapping: coefficients 11, 8, 5 and 2, never the bulk rule,
      // and only for the inspected pieces.
      {Inspect, jptWrappedStacks, false, false, 4, {"4", "Unwrap Inspect Rewrap stacked pieces*", "24 sec", "1.6 min", hint}, 96},
      {Inspect, jptBulk, false, false, 4, {"4", "Unwrap Inspect Rewrap pieces packed in bulk*", "24 sec", "1.6 min", hint}, 96},
      {Inspect, jptWrappedStacks, true, false, 4, {"4", "Unwrap Inspect Rewrap stacked bent pieces*", "1.2 min", "4.8 min", hint}, 288},
      {Inspect, jptBulk, true, false, 4, {"4", "Unwrap Inspect Rewrap bent pieces packed in bulk*", "1.2 min", "4.8 min", hint}, 288},
      {Inspect, jptWrappedStacks, false, true, 4, {"4", "Unwrap Inspect Rewrap individually wrapped piece*", "1.2 min", "4.8 min", hint}, 288},
      {Inspect, jptBulk, true, true, 4, {"4", "Unwrap Inspect Rewrap individually wrapped bent piece*", "2.4 min", "9.6 min", hint}, 576},
      {Inspect, jptWrappedStacks, false, false, 100, {"24", "Unwrap Inspect Rewrap stacked pieces*", "24 sec", "9.6 min", hint}, 576},
  };
  // The Calc methods work from their arguments alone here: the objects are const and Calculate has
  // not been called on them.
  const TPackingAtFabCost fab;
  const TPackingAtZovCost hub;
  for (const Case& c : cases) {
    const TShippedObjectInfo piece = Piece(c.count, c.bent, c.wrapped);
    // A new breakdown for each case, so the comparison below also proves that a call writes
    // exactly one row.
    Breakdown written;
    TPackingObjectTime t;
    switch (c.operation) {
      case Pack: t = fab.CalcPackTime(piece, constants, c.packingType, &written.info); break;
      case UnpackRepack: t = hub.CalcUnpackRepackTime(piece, constants, c.packingType, &written.info); break;
      case Inspect: t = hub.CalcUnwrapInspectRewrapTime(piece, constants, c.packingType, &written.info); break;
    }
    EXPECT_NEAR(Seconds(t.Time), c.seconds, 1e-9) << c.row;
    // The piece count returned must match the quantity shown, which for inspections is the number
    // inspected and not the number shipped.
    EXPECT_EQ(t.Pieces, std::stoi(c.row.qty)) << c.row;
    EXPECT_EQ(written.Rows(), std::vector<Row>{c.row});
  }
}

// With no pieces, counting and handling take no time and get no row, but the fixed times remain: 5
// min of overhead and 10 s of weighing at the fabricator, plus 30 s of display and 5 min of
// logging at the hub.
TEST_F(PackingCost, AnEmptyLegTakesTheLegsOwnTimesOnly) {
  const TShippedObjects none;
  TPackingAtFabCost fab;
  fab.Calculate(none, constants, jptWrappedStacks);
  EXPECT_EQ(fab.PieceCount, 0);
  EXPECT_EQ(fab.CountTime, 0.0);
  EXPECT_EQ(fab.NailCount, 0);
  EXPECT_DOUBLE_EQ(fab.GetTotalTime(), 10.0 / 3600 + 5.0 / 60);
  Breakdown fabRows;
  // Takes the same leg, constants and packing type as Calculate and comes after it, since the rows
  // also show the times stored in the object.
  fab.WriteInfo(fabRows.info, none, constants, jptWrappedStacks);
  EXPECT_EQ(fabRows.Rows(), (std::vector<Row>{{"", "Pack overhead", "", "(const) 5 min", ""},
                                              {"", "Weigh box", "", "(const) 10 sec", ""}}));

  TPackingAtZovCost hub;
  hub.Calculate(none, constants, jptWrappedStacks);
  EXPECT_DOUBLE_EQ(hub.GetTotalTime(), 10.0 / 3600 + 5.0 / 60 + 30.0 / 3600 + 5.0 / 60);
  Breakdown hubRows;
  hub.WriteInfo(hubRows.info, none, constants, jptWrappedStacks);
  EXPECT_EQ(hubRows.Rows(), (std::vector<Row>{{"", "Unpack Inspect Repack overhead", "", "(const) 5 min", ""},
                                              {"", "Display objects for inspection", "", "(const) 30 sec", ""},
                                              {"", "Log", "", "(const) 5 min", ""},
                                              {"", "Weigh box", "", "(const) 10 sec", ""}}));
}

// A wood box raises the overhead from 5 to 10 minutes and adds time for each nail: 12 s to hammer
// one at the fabricator, 24 s to pull and hammer one at the hub.
TEST_F(PackingCost, AWoodBoxIsNailedAtAFabricatorAndReopenedAtTheHub) {
  const TShippedObjects leg{Piece(3)};
  TShippingBox wood;
  wood.Kind = sbkWood;
  wood.Length = 600;
  wood.Width = 400;
  wood.Height = 300;

  TPackingAtFabCost fab;
  // The box has to be set before Calculate, which derives the nails and the overhead from it.
  fab.Box = wood;
  fab.Calculate(leg, constants, jptWrappedStacks);
  // The perimeter is 2 x (600 + 400), without the height. 2000 / 152.4 = 13.1 is rounded up to 14.
  EXPECT_EQ(fab.NailCount, 14);  // 2000 mm of perimeter at a nail every 152.4 mm
  EXPECT_DOUBLE_EQ(fab.HammerNailTime, 0.2 / 60);
  EXPECT_DOUBLE_EQ(fab.OverheadTime, 10.0 / 60);
  EXPECT_EQ(fab.PieceCount, 3);
  // Counting a piece takes 0.3 of its packing unit: 3 x 12 x 0.3 = 10.8 s.
  EXPECT_NEAR(Seconds(fab.CountTime), 3 * kUnitSeconds * 0.3, 1e-9);
  EXPECT_NEAR(Seconds(fab.PackTime), 3 * kUnitSeconds, 1e-9);
  // In order: counting, weighing, overhead, packing and nails, 824.8 s in all.
  EXPECT_NEAR(Seconds(fab.GetTotalTime()), 10.8 + 10 + 600 + 36 + 14 * 12, 1e-9);
  Breakdown fabRows;
  fab.WriteInfo(fabRows.info, leg, constants, jptWrappedStacks);
  const std::string hint = "Weight: 6 lbs, Area: 50 sq in";
  EXPECT_EQ(fabRows.Rows(), (std::vector<Row>{{"", "Count objects", "", "10.8 sec", ""},
                                              {"3", "Pack stacked pieces*", "12 sec", "36 sec", hint},
                                              {"", "Pack overhead", "", "(const) 10 min", ""},
                                              {"", "Weigh box", "", "(const) 10 sec", ""},
                                              {"14", "Hammer 1 nail", "12 sec", "2.8 min", ""}}));

  TPackingAtZovCost hub;
  hub.Box = wood;
  hub.Calculate(leg, constants, jptWrappedStacks);
  EXPECT_EQ(hub.NailCount, 14);
  EXPECT_DOUBLE_EQ(hub.PullAndHammerNailTime, 0.4 / 60);
  // Three pieces are too few for sampling, so all are inspected.
  EXPECT_EQ(hub.InspectedCount, 3);
  EXPECT_NEAR(Seconds(hub.UnpackRepackTime), 36, 1e-9);
  EXPECT_NEAR(Seconds(hub.UnwrapInspectRewrapTime), 72, 1e-9);
  // In order: counting, weighing, overhead, unpacking and repacking, inspection, display, log and
  // nails, 1394.8 s in all.
  EXPECT_NEAR(Seconds(hub.GetTotalTime()), 10.8 + 10 + 600 + 36 + 72 + 30 + 300 + 14 * 24, 1e-9);
  Breakdown hubRows;
  hub.WriteInfo(hubRows.info, leg, constants, jptWrappedStacks);
  // The rows do not follow the order of the sum above: the work on the objects comes first and the
  // nails last.
  EXPECT_EQ(hubRows.Rows(),
            (std::vector<Row>{{"3", "Unpack Repack stacked pieces*", "12 sec", "36 sec", hint},
                              {"3", "Unwrap Inspect Rewrap stacked pieces*", "24 sec", "1.2 min", hint},
                              {"", "Unpack Inspect Repack overhead", "", "(const) 10 min", ""},
                              {"", "Count objects", "", "10.8 sec", ""},
                              {"", "Display objects for inspection", "", "(const) 30 sec", ""},
                              {"", "Log", "", "(const) 5 min", ""},
                              {"", "Weigh box", "", "(const) 10 sec", ""},
                              {"14", "Pull and hammer 1 nail", "24 sec", "5.6 min", ""}}));

  // A wood box without length and width has no nails; a corrugated box none at all.
  TPackingAtFabCost flat;
  // Only the kind is set, so the perimeter is 0.
  flat.Box.Kind = sbkWood;
  flat.Calculate(leg, constants, jptWrappedStacks);
  EXPECT_EQ(flat.NailCount, 0);
  TPackingAtZovCost corrugated;
  corrugated.Box = wood;
  // Keeps the wood box's measurements, so the kind alone accounts for the missing nails.
  corrugated.Box.Kind = sbkDoubleWallCorrugated;
  corrugated.Calculate(leg, constants, jptWrappedStacks);
  EXPECT_EQ(corrugated.NailCount, 0);
  EXPECT_EQ(corrugated.PullAndHammerNailTime, 0.0);
}

// Three kinds of object in one leg show that each is timed by its own coefficient before the times
// are added, and that Calculate and WriteInfo can be called separately.
TEST_F(PackingCost, TheTimesAddUpOverTheObjectsAndRowsComeOnlyFromWriteInfo) {
  const TShippedObjects leg{Piece(100), Piece(2, true, true), Piece(5, true)};
  TPackingAtZovCost hub;
  hub.Calculate(leg, constants, jptBulk);
  EXPECT_EQ(hub.PieceCount, 107);
  // The sample is taken for each object and not for the leg: 107 pieces taken together would give
  // only 26, against 31 here.
  EXPECT_EQ(hub.InspectedCount, 24 + 2 + 5);
  // In bulk: 0.2 x coefficient 10 for all; inspections 2, 12 and 6.
  EXPECT_NEAR(Seconds(hub.UnpackRepackTime), 0.2 * kUnitSeconds * 107, 1e-9);
  // The bulk factor of 0.2 does not reach the inspections: 48 + 24 + 30 = 102 units, or 1224 s.
  EXPECT_NEAR(Seconds(hub.UnwrapInspectRewrapTime), kUnitSeconds * (24 * 2 + 2 * 12 + 5 * 6), 1e-9);
  EXPECT_NEAR(Seconds(hub.CountTime), kUnitSeconds * 0.3 * 107, 1e-9);

  // The breakdown gets each object's rows once, however often it is written.
  Breakdown first, second;
  hub.WriteInfo(first.info, leg, constants, jptBulk);
  hub.WriteInfo(second.info, leg, constants, jptBulk);
  // Three objects unpacked, three inspected, and five rows for overhead, counting, display, log
  // and weighing. The box is not of wood, so there is no row for nails.
  EXPECT_EQ(first.Rows().size(), 3u + 3u + 5u);
  EXPECT_EQ(first.Rows(), second.Rows());
  // The times are those Calculate found: writing changes nothing.
  EXPECT_NEAR(Seconds(hub.UnpackRepackTime), 0.2 * kUnitSeconds * 107, 1e-9);

  TPackingAtFabCost fab;
  fab.Calculate(leg, constants, jptWrappedStacks);
  // Stacked, bent and wrapped, and bent pieces take 1, 3 and 2 units each, 116 units in all.
  EXPECT_NEAR(Seconds(fab.PackTime), kUnitSeconds * (100 * 1 + 2 * 3 + 5 * 2), 1e-9);
  const std::unique_ptr<TPackingCost> copy = fab.Clone();
  // Stops the test on a wrong type, because the static_cast below would then be undefined
  // behaviour.
  ASSERT_EQ(copy->GetType(), tpPackingAtFab);
  EXPECT_EQ(static_cast<TPackingAtFabCost&>(*copy).PackTime, fab.PackTime);
  EXPECT_EQ(copy->GetTotalTime(), fab.GetTotalTime());
}

// A time counts as set above a small threshold in hours and not merely when it differs from 0:
// 1e-9 h still gets its row, 1e-11 h does not. There is no row for counting either, as the leg is
// empty.
TEST_F(PackingCost, ConstantRowsOnlyForTimesThatAreSet) {
  TPackingConstants quiet = constants;
  quiet.WeighBoxTime = 0;
  // This constant is in minutes and the display time in seconds, hence the factors 60 and 3600
  // that bring both to hours.
  quiet.LogTime = 1e-9 * 60;  // a set time, though tiny
  quiet.DisplayForInspectionTime = 1e-11 * 3600;
  TPackingAtZovCost hub;
  hub.Calculate({}, quiet, jptWrappedStacks);
  Breakdown rows;
  hub.WriteInfo(rows.info, {}, quiet, jptWrappedStacks);
  std::vector<std::string> captions;
  for (const Row& r : rows.Rows()) captions.push_back(r.caption);
  EXPECT_EQ(captions, (std::vector<std::string>{"Unpack Inspect Repack overhead", "Log"}));
}

// The area is kept in square millimetres: 2e6 of them are 2 square metres, which at 0.45 each cost
// 0.90.
TEST_F(PackingCost, BubbleWrapCostsByTheSquareMetre) {
  TPackingAtFabCost fab;
  fab.BubbleWrapArea = 2e6;
  EXPECT_NEAR(fab.GetBubbleWrapCost(), 0.90, 1e-12);
  fab.BubbleWrapArea = 0;
  EXPECT_EQ(fab.GetBubbleWrapCost(), 0.0);
}

// Does without the fixture because it needs a price file of its own. Three keys differ from their
// defaults, and the rest are absent from the file.
TEST(PackingConstants, TheTwentyThreeConstantsComeFromThePriceFile) {
  StoreWith price("[General]\nMinPartsQtyInspectedAtZov=8\nTimeToHammer1Nail=0.25\n"
                  "PackCoefForBulkPackedAndBentObjects=2.5\n");
  // Puts constants read from this store behind AppGeneralConstants. The store is declared first so
  // that it outlives the scope that points to it.
  GeneralConstantsScope scope(&price.store);
  const TPackingConstants c = ReadPackingConstants(*AppGeneralConstants);
  EXPECT_EQ(c.MinPartsQtyInspectedAtZov, 8);
  EXPECT_EQ(c.TimeToHammer1Nail, 0.25);
  EXPECT_EQ(c.PackCoefForBulkPackedAndBentObjects, 2.5);
  // The others keep their defaults.
  EXPECT_EQ(c.UnwrapInspectRewrapCoefForIndividuallyWrappedAndBentObjects, 12);
  EXPECT_EQ(c.DistanceBtwNails, 6);
  EXPECT_EQ(c.BaseOfLogarithmUsedForCalcOfPartsQtyInspectedAtZov, 3);
  EXPECT_EQ(c.PackingOverheadTimeForWoodBox, 10);
}

}  // namespace
