// A shipment leg for people: its node in the cost breakdown, and the packing instructions for
// the fabricator.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/fatal_check.h"
#include "foundation/display_settings_guard.h"
#include "foundation/number_text.h"
#include "foundation/units.h"
#include "pricing/info_collection.h"
#include "support/leg_fixture.h"

using namespace shipping_test;
using ::testing::StartsWith;

namespace {

// The numbers are the MethodID values the legs use. Method 11 has no entry in kModels, and the
// internal error test relies on that: with a model added for it, the lookup there would no longer
// fail.
const std::vector<std::string> kMethods = {
    Method(1, {{"Names", "Ground parcel"}, {"ShippingCompany", "1"}, {"PaidBy", "1"}}),
    Method(3, {{"Names", "Air express"}, {"ShippingCompany", "2"}, {"International", "1"}}),
    Method(11, {{"Names", "Ocean LCL"}, {"Type", "1"}, {"ShippingCompany", "1"}}),
};
// The 2.5 of the second model reappears as the percentage in the duty row of the kilogram leg, so
// the two have to change together.
const std::vector<std::string> kModels = {
    PricingModel(1, 1, {{"Weight1", "10"}, {"Cost1", "25"}}),
    PricingModel(2, 3, {{"Weight1", "10"}, {"Cost1", "25"}, {"DutySurcharge", "2.5"}}),
};

// One grid row as displayed text. Comparing texts and not numbers also checks units, rounding and
// prefixes such as (calc) and (const). A default Row, with five empty texts, stands for a blank
// line.
struct Row {
  std::string qty, caption, unit, value, amount;
  bool operator==(const Row&) const = default;
};

// GoogleTest finds this operator when it prints a mismatch, so a failed comparison of rows shows
// their texts.
std::ostream& operator<<(std::ostream& out, const Row& r) {
  return out << "[" << r.qty << " | " << r.caption << " | " << r.unit << " | " << r.value << " | "
             << r.amount << "]";
}

using Texts = std::vector<std::pair<std::string, std::string>>;

// What a leg wrote: its node's caption, the rows of its grid (the blank row before a total
// left out) with their hints, its static texts, and the row it reserved in the parent's grid.
struct LegNode {
  std::string caption;
  std::vector<Row> rows;
  // Runs parallel to rows: hints[i] belongs to rows[i], which lets a test look up a hint by the
  // position of its row.
  std::vector<std::string> hints;
  Texts texts;
  Row parentRow;
};

// Reads the grid through its column index table, so the tests don't depend on where a column
// stands. A negative index means the grid lacks that column, and its cell reads as empty.
std::vector<Row> GridRows(const CInfoGrid& grid, std::vector<std::string>* hints = nullptr) {
  const TInfoGridProp& prop = GetGridProp(grid);
  std::vector<Row> rows;
  // Row 0 is not read as data, and the hints are stored without an entry for it, hence the r - 1
  // below.
  for (std::int32_t r = 1; r < grid.GetRowCount(); ++r) {
    auto cell = [&](TInfoGridColumnType type) {
      return prop.ColIndex[type] < 0 ? std::string() : grid.GetCell(prop.ColIndex[type], r);
    };
    const Row row{cell(igcQty), cell(igcCaption), cell(igcUnit), cell(igcValue), cell(igcAmount)};
    // Skipped before either list grows, so a blank row doesn't shift the hints against the rows.
    if (row == Row{}) continue;
    rows.push_back(row);
    if (hints) hints->push_back(prop.ElemToolTips[std::size_t(r - 1)]);
  }
  return rows;
}

// A breakdown with the node and grid a leg's caller opens ("Shipments paid by zov").
struct Breakdown {
  Breakdown() {
    info.AddNode("Shipments", false, -1);
    grid = info.BeginGrid(4, true, true);
  }
  // Takes the last node of the collection as the leg's, so it fits after a WriteInfo call that
  // opened a node. Without one, the last node would be the Shipments node opened by the
  // constructor.
  LegNode Leg() const {
    LegNode leg;
    const TInfoNode* node = info.GetNode(info.NodeCount() - 1);
    leg.caption = node->Caption;
    for (std::int32_t i = 0; i < info.ControlCount(); ++i) {
      const TInfoControl* c = info.GetControl(i);
      // The collection keeps the controls of all nodes in one list, so those of the Shipments node
      // have to be passed over here.
      if (c->NodeId != node->Id) continue;
      if (c->ControlType == ictGrid) leg.rows = GridRows(*c->Grid(), &leg.hints);
      if (c->ControlType == ictStaticText)
        leg.texts.emplace_back(
            static_cast<const CInfoStaticText*>(c->Control.get())->Caption,
            c->Companion ? static_cast<const CInfoStaticText*>(c->Companion.get())->Caption : "");
    }
    // The leg must have reserved a row in the caller's grid by now; on an empty grid at(0) throws.
    leg.parentRow = GridRows(*grid).at(0);
    return leg;
  }
  CInfoCollection info{kInfoModeFullTree};
  CInfoGrid* grid = nullptr;
};

// Follows the process locale in force at the time of the call. The locale test therefore uses it
// directly for computed figures, while its literal texts go through local().
std::string Number(double x) { return FormatNumber(x, 0, -1); }
double CubicFeet(double mm3) { return CubicInchToCubicFoot(CubicMmToCubicInch(mm3)); }

struct LegInfo : LegTest {
  LegInfo() : LegTest(kMethods, kModels) {}

  // Leaves the costs at their defaults, which the tests count on: charged by weight, in pounds,
  // with a consolidation of 1.
  static CShipping Make(std::int32_t from, std::int32_t to, std::int32_t method) {
    CShipping leg;
    leg.SourceID = from;
    leg.DestinationID = to;
    leg.MethodID = method;
    return leg;
  }
  // Weight-based in pounds, 14 lb for $10 the first pound and $1.50 each further one.
  static void PoundsCosts(TShippingCosts& c) {
    c.TransitDays = 5;
    c.RoundedWeight = 14;
    c.ChargeableQty = 14;
    c.PackageVolume = 0.35;
    c.FirstUnitQty = 1;
    c.FirstUnitCost = 10;
    c.AdditionalUnitCost = 1.5;
    c.Surcharge = 3.25;
  }
  // Asks the same shipping box object for the packed weight, so the expected figure follows the
  // box data instead of being written into the tests. The ocean flag selects the packing of an
  // ocean leg.
  double Gross(const CShipping& leg, bool ocean = false) const {
    TShippedObjects objects;
    leg.GetShippedObjects(objects);
    return calculator->GetShippingBox().GetShippedWeight(objects, ocean);
  }
};

TEST_F(LegInfo, ALegInPoundsExplainsEachFigureInItsNode) {
  CShipping leg = Make(kSanJoseFab, kLocationHub, 1);
  // 30 pieces of 0.4 lb make the net weight of 12 lbs, and 120 x 80 x 2 mm gives the 19200 mm³ of
  // one piece.
  leg.PartObjects = {Object(120, 80, 2, 0.4, 30)};
  PoundsCosts(leg.ShCosts);
  Breakdown b;
  leg.WriteInfo(Context(), nullptr, &b.info, true);
  const LegNode node = b.Leg();

  EXPECT_EQ(node.caption, "Ship from Fab 7 to Tessaline, $32.75");
  // The first pound costs $10.00 and the other 14 - 1 = 13 cost 13 x $1.50 = $19.50; with the
  // $3.25 surcharge that is $32.75. The chargeable weight equals the rounded weight of 14, so it
  // gets no row of its own.
  const std::vector<Row> rows = {
      {"", "Net weight", "", "12 lbs", ""},
      {"", "Gross weight", "", Number(Gross(leg)) + " lbs", ""},
      {"", "Rounded weight", "", "14 lbs", ""},
      {"", "Melt down volume", "", "0.0203 cubic ft", ""},  // 30 x 19200 mm³
      {"", "Volume of package", "", "0.35 cubic ft", ""},
      {"", "Cost of shipping first  pound (consolidation = 1)", "", "", "(calc) $10.00"},
      {"", "Surcharge", "", "", "(calc) $3.25"},
      {"13", "Ship one pound", "lbs", "(calc) $1.50", "$19.50"},
      {"", "Total", "", "", "$32.75"},
  };
  EXPECT_EQ(node.rows, rows);
  EXPECT_EQ(node.texts, (Texts{{"Ship from:", "Fab 7, San Jose, CA, U.S.A."},
                               {"Ship to:", "Tessaline, Receiving dock, Chicago, IL, U.S.A."},
                               {"Shipping method:", "1 - Ground parcel"},
                               {"Shipping time:", "5 calendar days"}}));
  // The total appears in three places that must agree: the node's caption, its last row and this
  // row in the caller's grid.
  EXPECT_EQ(node.parentRow.amount, "$32.75");
  EXPECT_THAT(node.parentRow.caption, StartsWith("Ship from Fab 7 to Tessaline"));
  EXPECT_EQ(b.info.Depth(), 1);  // the leg's node is closed
}

// Kilograms, consolidation, customs, duty, door delivery, a discount and paperwork, in the
// program's locale.
TEST_F(LegInfo, ALegInKilogramsWithEveryChargeShowsThemInOrder) {
  CShipping leg = Make(kPuneFab, kLocationCustomer, 3);
  leg.PartObjects = {Object(120, 80, 2, 0.5, 44)};
  TShippingCosts& c = leg.ShCosts;
  // Switches the displayed weights to kilograms. RoundedWeight stays in pounds and is converted
  // for display, while ChargeableQty and FirstUnitQty are already in kilograms. Mixing these up
  // would change both the rows and the comparison between rounded and chargeable weight.
  c.WeightUnits = 1;
  c.TransitDays = 5;
  c.ConsolidationQty = 3;
  c.ConsolidationDelayDays = 4;
  c.CustomsDelayDays = 2;
  c.RoundedWeight = 22.046;  // 10 kg
  c.ChargeableQty = 10.5;    // kg, beyond the rounded weight
  c.PackageVolume = 1.25;
  c.FirstUnitQty = 5;
  c.FirstUnitCost = 40;
  c.AdditionalUnitCost = 3;
  c.Surcharge = 35;
  c.DutySurcharge = 25;
  c.DoorDeliveryCharge = 119;
  c.DiscountPercent = 10;
  c.ExtraCharge = 12.5;
  // Supplies the $1000.00 on which duty is shown: 2.5 % of it is the $25.00 set as DutySurcharge.
  // The legs without duty pass a null plan.
  const PlainPlan plan(1000);

  for (const char* locale : kTestLocales) {
    SCOPED_TRACE(locale);
    // Has to live until the last comparison of the pass, since both WriteInfo and the expected
    // texts made by Number() format in the current locale.
    ScopedProcessLocale scoped(locale);
    // Literals are written in the C form and get their separators swapped for the other locales,
    // so 1.25 is expected as 1,25 there.
    auto local = [&](std::string text) {
      return std::string(locale) == "C" ? text : SwapSeparators(text);
    };
    // Built anew for each locale; otherwise the rows of the previous pass would stay in the
    // caller's grid, and at(0) would read the old one.
    Breakdown b;
    leg.WriteInfo(Context(), &plan, &b.info, true);
    const LegNode node = b.Leg();
    // The unit row counts what lies beyond the first 5 kgs: 10.5 - 5 = 5.5, at $3.00 each $16.50.
    // The chargeable row appears because 10.5 differs from the rounded 10 kg.
    std::vector<Row> rows = {
        {"", "Net weight", "", Number(LbToKg(22)) + " kgs", ""},
        {"", "Gross weight", "", Number(LbToKg(Gross(leg))) + " kgs", ""},
        {"", "Rounded weight", "", Number(LbToKg(22.046)) + " kgs", ""},
        {"", "Melt down volume", "", Number(CubicFeet(44 * 19200.0)) + " cubic ft", ""},
        {"", "Volume of package", "", local("1.25") + " cubic ft", ""},
        {"", "Chargeable weight of package*", "", local("10.5") + " kgs", ""},
        {"", "Cost of shipping first 5 kgs (consolidation = 3)", "", "", local("(calc) $40.00")},
        {"", "Surcharge", "", "", local("(calc) $35.00")},
        {local("2.5"), "Duty surcharge", "%", local("$1000.00"), local("$25.00")},
        {local("5.5"), "Ship one kilogram", "kgs", local("(calc) $3.00"), local("$16.50")},
        {"", "Consolidation Delay", "", "4 days", ""},
        {"", "Customs Delay", "", "2 days", ""},
        {"", "Cost of shipping from destination port to zov", "", "", local("(const) $119.00")},
        // 10 % of $248.00: every charge and the paperwork.
        {"-10 (const)", "Discount", "%", local("$248.00"), local("$-24.80")},
        {"", "Cost of additional paperwork at zov", "", "", local("(const) $12.50")},
        {"", "Total", "", "", local("$224.45")},
    };
    EXPECT_EQ(node.rows, rows);
    // An ASSERT, because the next check indexes the hints and must not run on a shorter list.
    ASSERT_EQ(node.hints.size(), rows.size());
    EXPECT_EQ(node.hints[5],
              "Weight used in shipping cost calculation. It differs from real weight, because of "
              "rounding to value provided by shipper or dimensional rule applying.");
    EXPECT_EQ(node.texts, (Texts{{"Ship from:", "Fab 12, Pune, MH, India"},
                                 {"Ship to:", "customer, 12 Harbor St, Boston, MA, U.S.A."},
                                 {"Shipping method:", "3 - Air express"},
                                 {"Shipping time:",
                                  "11 calendar days (including consolodation delay and customs "
                                  "delay)"}}));
    EXPECT_EQ(node.caption, "Ship from Fab 12 to customer, " + local("$224.45"));
  }
}

TEST_F(LegInfo, ALegChargedByVolumeCountsCubicFeet) {
  CShipping leg = Make(kPuneFab, kLocationHub, 11);
  leg.PartObjects = {Object(300, 200, 40, 2, 20)};
  TShippingCosts& c = leg.ShCosts;
  c.IsWeightBased = false;
  c.RoundedWeight = 46;
  c.PackageVolume = 2.25;
  // For a leg charged by volume this is in cubic feet and is compared with PackageVolume, not with
  // the rounded weight. 3 differs from 2.25, so the row is shown, and the cost is $50 for the
  // first foot plus 2 x $50, or $150.
  c.ChargeableQty = 3;
  c.FirstUnitQty = 1;
  c.FirstUnitCost = 50;
  c.AdditionalUnitCost = 50;
  Breakdown b;
  leg.WriteInfo(Context(), nullptr, &b.info, true);
  const LegNode node = b.Leg();
  // Skips the five rows on weights and volumes that come before the costs: net, gross, rounded,
  // melt down and package.
  const std::vector<Row> costRows(node.rows.begin() + 5, node.rows.end());
  EXPECT_EQ(costRows, (std::vector<Row>{
                          {"", "Chargeable volume of package*", "", "3 cubic ft", ""},
                          {"", "Cost of shipping first  cub. foot (consolidation = 1)", "", "",
                           "(calc) $50.00"},
                          {"2", "Ship one cubic foot", "cub. feet", "(calc) $50.00", "$100.00"},
                          {"", "Total", "", "", "$150.00"},
                      }));
  EXPECT_EQ(node.hints[5],
            "Volume used in shipping cost calculation. It differs from real volume, because of "
            "rounding to value provided by shipper or dimensional rule applying.");
  EXPECT_EQ(node.rows[1].value, Number(Gross(leg, true)) + " lbs");  // an ocean leg's wood box
}

TEST_F(LegInfo, TheFirstUnitsCaptionNamesAQuantityOtherThanOne) {
  // A quantity of one is left out of the caption, which leaves two spaces before the unit, and
  // 1.00005 still counts as one. A unit code without a name, such as 7, gives an empty unit. A leg
  // charged by volume ignores the weight unit and speaks of cubic feet.
  struct Case {
    bool byWeight;
    std::uint8_t units;
    double firstQty;
    std::int32_t consolidation;
    const char* caption;
  } cases[] = {
      {true, 0, 1, 1, "Cost of shipping first  pound (consolidation = 1)"},
      {true, 0, 1.00005, 1, "Cost of shipping first  pound (consolidation = 1)"},
      {true, 0, 5, 1, "Cost of shipping first 5 lbs (consolidation = 1)"},
      {true, 1, 1, 4, "Cost of shipping first  kilogram (consolidation = 4)"},
      {true, 7, 1, 1, "Cost of shipping first   (consolidation = 1)"},
      {false, 0, 1, 1, "Cost of shipping first  cub. foot (consolidation = 1)"},
      {false, 1, 2.5, 2, "Cost of shipping first 2.5 cub. feet (consolidation = 2)"},
  };
  for (const Case& c : cases) {
    CShipping leg = Make(kSanJoseFab, kLocationHub, 1);
    leg.ShCosts.IsWeightBased = c.byWeight;
    leg.ShCosts.WeightUnits = c.units;
    leg.ShCosts.FirstUnitQty = c.firstQty;
    leg.ShCosts.ConsolidationQty = c.consolidation;
    // With all three at zero the chargeable quantity equals the package, so its row is left out
    // and the first unit's row stands at index 5.
    leg.ShCosts.ChargeableQty = leg.ShCosts.RoundedWeight = leg.ShCosts.PackageVolume = 0;
    Breakdown b;
    leg.WriteInfo(Context(), nullptr, &b.info, true);
    const std::vector<Row> rows = b.Leg().rows;
    ASSERT_GE(rows.size(), 6u);
    EXPECT_EQ(rows[5].caption, c.caption);
  }
}

TEST_F(LegInfo, AChargeableQuantityShowsOnlyWhenItDiffersFromThePackage) {
  // The comparison allows a small tolerance: a gap of 0.00005 is hidden, one of 0.0002 is shown.
  // By weight the rounded pounds are first brought to the leg's unit, so 22.046 lb matches 10 kg.
  struct Case {
    bool byWeight;
    std::uint8_t units;
    double rounded, volume, chargeable;
    bool shown;
  } cases[] = {
      {true, 0, 14, 0, 14, false},          {true, 0, 14, 0, 14.00005, false},
      {true, 0, 14, 0, 14.001, true},       {true, 1, 22.046, 0, 10, false},  // 10 kg
      {true, 1, 22.046, 0, 10.5, true},     {false, 0, 0, 2.25, 2.25, false},
      {false, 0, 0, 2.25, 2.2502, true},
  };
  for (const Case& c : cases) {
    CShipping leg = Make(kSanJoseFab, kLocationHub, 1);
    leg.ShCosts.IsWeightBased = c.byWeight;
    leg.ShCosts.WeightUnits = c.units;
    leg.ShCosts.RoundedWeight = c.rounded;
    leg.ShCosts.PackageVolume = c.volume;
    leg.ShCosts.ChargeableQty = c.chargeable;
    leg.ShCosts.FirstUnitQty = 1;
    Breakdown b;
    leg.WriteInfo(Context(), nullptr, &b.info, true);
    // Index 5 holds the chargeable row if there is one and otherwise the first unit's row, so the
    // start of the caption tells the two apart.
    const std::string caption = b.Leg().rows.at(5).caption;
    EXPECT_EQ(caption.rfind("Chargeable", 0) == 0, c.shown) << c.chargeable;
  }
}

TEST_F(LegInfo, TheShippingTimeSaysWhatItIncludes) {
  // The days add up: 5 in transit, 4 for consolidation and 2 for customs make 11. The mention of
  // consolidation follows the quantity, as the case with 3 and no delay shows, whereas the
  // separate row needs a delay in days.
  struct Case {
    std::int32_t consolidation, delay, customs;
    const char* time;
    bool delayRow;
  } cases[] = {
      {1, 0, 0, "5 calendar days", false},
      {3, 4, 2, "11 calendar days (including consolodation delay and customs delay)", true},
      {3, 0, 0, "5 calendar days (including consolodation delay)", false},
      {1, 0, 2, "7 calendar days (including customs delay)", false},
  };
  for (const Case& c : cases) {
    CShipping leg = Make(kPuneFab, kLocationHub, 3);
    leg.ShCosts.TransitDays = 5;
    leg.ShCosts.ConsolidationQty = c.consolidation;
    leg.ShCosts.ConsolidationDelayDays = c.delay;
    leg.ShCosts.CustomsDelayDays = c.customs;
    Breakdown b;
    leg.WriteInfo(Context(), nullptr, &b.info, true);
    const LegNode node = b.Leg();
    // The shipping time is the last text of a node, so back() finds it whether or not a method was
    // named before it.
    EXPECT_EQ(node.texts.back(), (std::pair<std::string, std::string>{"Shipping time:", c.time}));
    bool delayRow = false;
    for (const Row& r : node.rows) delayRow = delayRow || r.caption == "Consolidation Delay";
    EXPECT_EQ(delayRow, c.delayRow) << c.time;
  }
}

TEST_F(LegInfo, AMaterialDeliveryHasNoPackageAndNoMethodToName) {
  CShipping leg = Make(kLocationMaterialSupplier, kSanJoseFab, kMaterialDeliveryMethod);
  // Without shipped objects this weight stands for both net and gross, and the two volume rows are
  // left out. At 10 lb, about 4.5 kg, it is below the 5 kg charged, which brings in the chargeable
  // row. The cost is $5.00 + 4 x $0.50 = $7.00.
  leg.MaterialWeight = 10;
  leg.MaterialCode = 1;
  leg.ShCosts.WeightUnits = 1;
  leg.ShCosts.RoundedWeight = 10;
  leg.ShCosts.ChargeableQty = 5;
  leg.ShCosts.FirstUnitQty = 1;
  leg.ShCosts.FirstUnitCost = 5;
  leg.ShCosts.AdditionalUnitCost = 0.5;
  leg.ShCosts.TransitDays = 2;
  Breakdown b;
  leg.WriteInfo(Context(), nullptr, &b.info, true);
  const LegNode node = b.Leg();
  const std::string kg = Number(LbToKg(10)) + " kgs";
  EXPECT_EQ(node.rows, (std::vector<Row>{
                           {"", "Net weight", "", kg, ""},
                           {"", "Gross weight", "", kg, ""},
                           {"", "Rounded weight", "", kg, ""},
                           {"", "Chargeable weight of package*", "", "5 kgs", ""},
                           {"", "Cost of shipping first  kilogram (consolidation = 1)", "", "",
                            "(calc) $5.00"},
                           {"4", "Ship one kilogram", "kgs", "(calc) $0.50", "$2.00"},
                           {"", "Total", "", "", "$7.00"},
                       }));
  EXPECT_EQ(node.texts, (Texts{{"Ship from:", "material supplier, -= Unknown =-"},
                               {"Ship to:", "Fab 7, San Jose, CA, U.S.A."},
                               {"Shipping time:", "2 calendar days"}}));
}

TEST_F(LegInfo, AReturnFromAFinisherIsNotedOnTheTotal) {
  CShipping leg = Make(kTorontoFab, kSanJoseFab, 1);
  leg.ReturnFromFinisher = true;
  PoundsCosts(leg.ShCosts);
  Breakdown b;
  leg.WriteInfo(Context(), nullptr, &b.info, true);
  const LegNode node = b.Leg();
  // The asterisk points the reader to the hint on the same row, so caption and hint belong
  // together.
  EXPECT_EQ(node.rows.back().caption, "Total*");
  EXPECT_EQ(node.hints.back(),
            "Note: The finished parts are shipped back from finisher to primary fab before "
            "shipping to zov since finishers do not have export licenses");
}

TEST_F(LegInfo, WithoutItsHeaderALegWritesItsRowsIntoTheOpenGrid) {
  CShipping leg = Make(kSanJoseFab, kLocationHub, 1);
  PoundsCosts(leg.ShCosts);
  Breakdown b;
  const std::int32_t nodes = b.info.NodeCount();
  // With the last argument false the leg opens no node and adds no total, leaving both to the
  // caller. Leg() would look for a node here, so the rows are read from the caller's grid
  // directly.
  leg.WriteInfo(Context(), nullptr, &b.info, false);
  EXPECT_EQ(b.info.NodeCount(), nodes);
  const std::vector<Row> rows = GridRows(*b.grid);
  ASSERT_EQ(rows.size(), 8u);
  EXPECT_EQ(rows.front().caption, "Net weight");
  EXPECT_EQ(rows.back().caption, "Ship one pound");
}

TEST_F(LegInfo, MissingCollectionOrPricingModelIsAnInternalError) {
  CShipping leg = Make(kSanJoseFab, kLocationHub, 1);
  // The fatal text starts with the failed expression and its source file, so renaming a variable
  // in that check or moving the file means changing this test too.
  const std::string file = "src/shipping/shipment_leg_info.cpp";
  EXPECT_THAT(FatalText([&] { leg.WriteInfo(Context(), nullptr, nullptr, true); }),
              StartsWith(FatalPrefix("_Info != NULL", file)));
  leg.MethodID = 11;  // no pricing model
  // A duty is what makes the leg look up its pricing model, for the percentage. Without it the
  // same method 11 works, as the test of the leg charged by volume shows.
  leg.ShCosts.DutySurcharge = 4;
  Breakdown b;
  EXPECT_THAT(FatalText([&] { leg.WriteInfo(Context(), nullptr, &b.info, true); }),
              StartsWith(FatalPrefix("Vellworks->Job->ShippingManager->FindPricingModelProperties("
                                     "Method,GeoPoint1,GeoPoint2,Properties)",
                                     file)));
}

// ---------------------------------------------------------------- packing instructions

TShippedObjectInfo Named(const char* name, double weight, std::int32_t count, bool wrap) {
  // The dimensions are fixed because the instructions depend on name, weight, count and the wrap
  // flag. The flag puts an object in the group wrapped one by one; the others are stacked.
  TShippedObjectInfo o = Object(100, 50, 5, weight, count, wrap);
  o.Name = name;
  return o;
}

// Computed from the weight of the stacked group alone, so wrapped tools on the same leg don't
// change the expected thickness.
std::string Thickness(const TShippedObjects& group) {
  return Number(GetBubbleWrapThickness(GetShippedObjectsWeight(group)));
}

TEST_F(LegInfo, TheSmallerGroupIsNamedPartByPart) {
  const TShippingLegContext context = Context();
  // Two wrapped tools against 40 parts in three records.
  CShipping leg = Make(kPuneFab, kLocationHub, 3);
  // Which group is named depends on pieces, 2 against 40, but the rest is counted in records,
  // hence 3 remaining parts. The tool's name begins with a line break and is printed without a
  // number.
  leg.ToolingObjects = {Named("\nPunch dies", 8, 2, true)};
  leg.PartObjects = {Named("(120 x 80)", 0.2, 10, false), Named("(60 x 40)", 0.1, 20, false),
                     Named("(30 x 30)", 0.05, 10, false)};
  EXPECT_EQ(leg.GetPackingInstructions(context),
            "\nPart \nPunch dies - Wrap individually in bubble wrap.\nRemaining 3 parts - Put "
            "stacks of parts in poly bags, then wrap in " +
                Thickness(leg.PartObjects) + " mm bubble wrap.");

  // Fewer stacked pieces: they are named, two to a line, the next lines indented.
  leg.ToolingObjects = {Named("\nMold", 9, 12, true)};
  // Now 3 stacked pieces stand against 12 wrapped ones. Each named part shows its index and its
  // name run together, counted from 0 at the first part record, so A becomes #0A.
  leg.PartObjects = {Named("A", 0.2, 1, false), Named("B", 0.2, 2, false)};
  EXPECT_EQ(leg.GetPackingInstructions(context),
            "\nParts #0A, #1B - Put stacks of parts in poly bags, then wrap in " +
                Thickness(leg.PartObjects) + " mm bubble wrap.\nRemaining part - Wrap individually "
                                             "in bubble wrap.");
  // 1 + 2 + 3 = 6 pieces are still fewer than 12, so the stacked group stays named, and its third
  // name moves to a new line.
  leg.PartObjects.push_back(Named("C", 0.2, 3, false));
  EXPECT_EQ(leg.GetPackingInstructions(context),
            "\nParts #0A, #1B, \n      #2C - Put stacks of parts in poly bags, then wrap in " +
                Thickness(leg.PartObjects) + " mm bubble wrap.\nRemaining part - Wrap individually "
                                             "in bubble wrap.");

  // As many pieces either way: the wrapped ones are named.
  leg.PartObjects = {Named("A", 0.2, 12, false)};
  EXPECT_EQ(leg.GetPackingInstructions(context),
            "\nPart \nMold - Wrap individually in bubble wrap.\nRemaining part - Put stacks of "
            "parts in poly bags, then wrap in " +
                Thickness(leg.PartObjects) + " mm bubble wrap.");
}

TEST_F(LegInfo, OneKindOfWrappingIsOneInstructionByThePackingOption) {
  const TShippedObjects stacks = {Named("A", 0.2, 10, false), Named("B", 0.3, 5, false)};
  const std::string wrap = ", then wrap in " + Thickness(stacks) + " mm bubble wrap.";
  // The packing option applies to stacked parts; wrapped ones get bubble wrap even with jptBulk.
  // Records with a count of zero are ignored, so one A beside zero B gets the wording for a single
  // piece. With no pieces at all the text is empty, without the leading line break.
  struct Case {
    TShippedObjects objects;
    std::uint8_t packing;
    std::string text;
  } cases[] = {
      {stacks, jptWrappedStacks, "\nPut stacks of parts in poly bags" + wrap},
      {stacks, jptWrappedIndividually,
       "\nWrap all parts individually in new clear polyethylene bags and close with ~10mm clear "
       "tape" + wrap},
      {stacks, jptBulk, "\nPack all parts in bulk (do not wrap individually)" + wrap},
      {stacks, 9, "\n" + wrap},
      {{Named("A", 3, 4, true)}, jptBulk, "\nWrap all parts individually in bubble wrap."},
      {{Named("A", 3, 1, true)}, jptWrappedStacks, "\nWrap in bubble wrap."},
      {{Named("A", 0.2, 1, false), Named("B", 0.2, 0, false)}, jptWrappedStacks,
       "\nWrap in new clear polyethylene bag and close with ~10mm clear tape, then wrap in " +
           Thickness({Named("A", 0.2, 1, false)}) + " mm bubble wrap."},
      {{}, jptWrappedStacks, ""},
      {{Named("A", 0.2, 0, false), Named("B", 3, 0, true)}, jptWrappedStacks, ""},
  };
  for (const Case& c : cases) {
    CShipping leg = Make(kSanJoseFab, kLocationHub, 1);
    leg.PartObjects = c.objects;
    // The cast makes a failure print the option as a number, since a std::uint8_t would be
    // streamed as a character.
    EXPECT_EQ(leg.GetPackingInstructions(Context(c.packing)), c.text) << int(c.packing);
  }

  // A named group wraps by the option in the words for some of the parts.
  const struct {
    std::uint8_t packing;
    const char* text;
  } named[] = {
      {jptWrappedStacks, "Put stacks of parts in poly bags"},
      {jptWrappedIndividually,
       "Wrap individually in new clear polyethylene bags and close with ~10mm clear tape"},
      {jptBulk, "Pack parts in bulk (do not wrap individually)"},
  };
  // Called directly, so each option's wording is checked without building a leg that has two
  // groups. The two records hold 15 pieces, yet the text says 2 parts because it counts records.
  for (const auto& n : named)
    EXPECT_EQ(CShipping::GetRemainingPartsInstruction(stacks, n.packing),
              "Remaining 2 parts - " + std::string(n.text) + wrap);
}

}  // namespace
