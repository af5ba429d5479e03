// The shipping price of a plan's legs: which legs are priced, which packing record and packer
// rate a leg gets, when a leg buys its box and bubble wrap, the packed volume and size text of
// pieces, and the shipping figures of a fabricator point.
#include "shipping/shipping_price_calculator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cmath>
#include <string>
#include <vector>

#include "common/fatal_check.h"
#include "pricing/info_collection.h"
#include "foundation/exceptions.h"
#include "foundation/number_text.h"
#include "foundation/units.h"
#include "pricing/named_constants.h"
#include "support/leg_fixture.h"
#include "support/plain_price_job.h"

using namespace shipping_test;
using ::testing::StartsWith;

namespace {

using Calc = CShippingPriceCalculator;

// Parcel (method 1) is paid by the maker; method 3 by the fabricator.
const std::vector<std::string> kMethods = {
    Method(1, {{"Names", "Parcel"}, {"ShippingCompany", "1"}, {"DeliveryDays", "4"}}),
    Method(3, {{"Names", "Fab pays"}, {"ShippingCompany", "1"}, {"PaidBy", "1"}}),
    Method(11, {{"Names", "Ocean"}, {"Type", "1"}, {"ShippingCompany", "1"},
                {"RoundVolumeTo", "1"}}),
};
// $2.50 a pound.
const std::vector<std::string> kModels = {
    PricingModel(1, 1, {{"Weight1", "10"}, {"Cost1", "25"}}),
    PricingModel(2, 3, {{"Weight1", "10"}, {"Cost1", "25"}}),
    PricingModel(3, 11, {{"Weight1", "10"}, {"Cost1", "25"}, {"CostPerCubFeet", "40"}}),
};

// Stands in for a fabricator point with its legs in a plain vector. `at` makes an index outside
// the list throw instead of reading past its end. `Figures` is handed out by reference, so what
// the summing writes there is what a test reads back afterwards.
class PlainFabPoint : public IShippingFabPoint {
public:
  std::int32_t GetShippingCount() const override { return std::int32_t(Legs.size()); }
  const CShipping& GetShipping(std::int32_t index) const override { return Legs.at(index); }
  TPlanShippingFigures& GetPlanShippingFigures() override { return Figures; }
  std::vector<CShipping> Legs;
  TPlanShippingFigures Figures;
};

// Shared setup of the calculator tests. `LegTest` builds the manager and its carrier calculator
// from the method and rate tables, and this class adds the price calculator under test. The
// carrier calculator also serves as the yardstick: expected weights, boxes and prices are taken
// from it rather than typed in.
struct PriceCalc : LegTest {
  PriceCalc() : LegTest(kMethods, kModels) {
    // Built in the constructor's body because it needs `manager` and `Materials`, which the base
    // class has set up by then.
    prices = std::make_unique<Calc>(*manager, fabricators, Materials.get(), priceJob);
  }
  // Six 150 x 100 x 20 mm plates of 2 lb.
  static TShippedObjects Plates() { return {Object(150, 100, 20, 2.0, 6)}; }

  // Declared before `prices` so that it is destroyed after it. Tests change `ItemsToShip` here
  // after construction and expect the calculator to see the new value, so the two stay linked.
  PlainPriceJob priceJob;
  std::unique_ptr<Calc> prices;
};

// Each case breaks one condition for pricing and leaves the others met, so a failure points at one
// check. The weight limit applies to a tiny positive sum too: six pieces of 1e-11 lb make 6e-11,
// which is still not above 1e-10.
TEST_F(PriceCalc, LegsThatAreNotPricedKeepTheDefaultRecord) {
  TShippedObjects weightless = {Object(150, 100, 20, 0.0, 6)};
  TShippedObjects feather = {Object(150, 100, 20, 1e-11, 6)};
  struct Case {
    const char* what;
    std::int32_t method;
    // Null stands for the ordinary plates, which weigh 12 lb and would be priced.
    const TShippedObjects* objects;
    bool itemsToShip;
  } cases[] = {
      {"method -1", kUnpricedShippingMethod, nullptr, true},
      {"objects weigh nothing", 1, &weightless, true},
      {"objects weigh at most 1e-10", 1, &feather, true},
      {"the job ships nothing", 1, nullptr, false},
  };
  const TShippedObjects plates = Plates();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    priceJob.ItemsToShip = c.itemsToShip;
    TShippingCosts costs = prices->CalcLegCost(c.method, c.objects ? *c.objects : plates, nullptr,
                                               nullptr, nullptr, kLocationHub, kSanJoseFab);
    EXPECT_EQ(costs.Packing, nullptr);
    EXPECT_EQ(costs.FirstUnitCost, 0.0);
    // Method 1 has `DeliveryDays` 4 in its record, so zero days here means that the method's own
    // time was not applied either.
    EXPECT_EQ(costs.TransitDays, 0);
  }
}

// The object weighs nothing and the job ships nothing, two states that leave a parcel leg unpriced
// in the test above. The material delivery method must get past both.
TEST_F(PriceCalc, AMaterialDeliveryIsPricedWhateverItWeighsAndHasNoPacking) {
  fabricators.Records[kSanJoseFab].MatDays = 4;
  TShippedObjects material = {Object(0, 0, 0, 0.0, 1)};
  // A material code other than -1 marks raw material; pieces of a part carry -1. For San Jose this
  // code adds nothing to the fabricator's 4 days.
  material[0].MaterialCode = 1;
  priceJob.ItemsToShip = false;
  TShippingCosts costs = prices->CalcLegCost(kMaterialDeliveryMethod, material, nullptr, nullptr,
                                             nullptr, kSanJoseFab, kLocationMaterialSupplier);
  EXPECT_EQ(costs.TransitDays, 4);  // the fabricator's material days: the leg was priced
  EXPECT_EQ(costs.Packing, nullptr);
}

// Bad amounts must throw before the weight test can swallow them. A weight of -0.6 is also "at
// most 1e-10", so without an earlier check it would pass for a weightless leg and come back as
// free shipping. NaN needs its own care because comparisons with it are false.
TEST_F(PriceCalc, ObjectsOfANegativeOrUndefinedAmountAreRefusedNotPriced) {
  struct Case {
    const char* what;
    TShippedObjectInfo object;
  } cases[] = {
      {"a -0.6 lb plate", Object(150, 100, 20, -0.6, 1)},
      {"an undefined weight", Object(150, 100, 20, std::nan(""), 1)},
      {"a negative size", Object(-150, 100, 20, 2, 1)},
      {"a negative count", Object(150, 100, 20, 2, -6)},
      {"an infinite volume", Object(150, 100, HUGE_VAL, 2, 1)},
  };
  for (const Case& c : cases)
    EXPECT_THROW(prices->CalcLegCost(1, {c.object}, nullptr, nullptr, nullptr, kLocationHub, kSanJoseFab), Exception)
        << c.what;
}

// Method 99 is not in `kMethods`, so the lookup finds no record. The plates have weight, so the
// leg is not dropped as unpriced before it reaches the check. Matching just the start of the text
// leaves whatever follows the condition and file name open.
TEST_F(PriceCalc, ALegWithoutAMethodRecordFailsItsCheck) {
  EXPECT_THAT(FatalText([&] {
                prices->CalcLegCost(99, Plates(), nullptr, nullptr, nullptr, kLocationHub,
                                    kSanJoseFab);
              }),
              StartsWith(FatalPrefix("SHMProperties != NULL",
                                     "src/shipping/shipping_price_calculator.cpp")));
}

// The rate follows the source of the leg, not its destination: Pune to San Jose is still paid 3,
// although the parts arrive at home. Leaving the hub gives the hub's packing type, and leaving a
// fabricator gives the fabricator's.
TEST_F(PriceCalc, ThePackerIsPaidByWhereThePackingHappens) {
  struct Case {
    const char* what;
    std::int32_t source, destination;
    TPackingType type;
    double rate;
  } cases[] = {
      {"fabricator at home to the hub", kSanJoseFab, kLocationHub, tpPackingAtFab, 12},
      {"fabricator in India to the hub", kPuneFab, kLocationHub, tpPackingAtFab, 3},
      {"fabricator in Canada to the customer", kTorontoFab, kLocationCustomer, tpPackingAtFab, 3},
      {"fabricator at home to the customer", kSanJoseFab, kLocationCustomer, tpPackingAtFab, 12},
      {"hub to the customer", kLocationHub, kLocationCustomer, tpPackingAtZOV, 12},
      {"fabricator in India to one at home", kPuneFab, kSanJoseFab, tpPackingAtFab, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // `CalcLegCost` takes the destination before the source, the reverse of the order in the
    // table. Both are plain integers, so swapping them would compile and price the opposite route.
    TShippingCosts costs = prices->CalcLegCost(1, Plates(), nullptr, nullptr, nullptr,
                                               c.destination, c.source);
    ASSERT_NE(costs.Packing, nullptr);
    EXPECT_EQ(costs.Packing->GetType(), c.type);
    EXPECT_DOUBLE_EQ(costs.Packing->HourlyRate, c.rate);
    // A positive time matters: with zero hours the rate checked above would have no effect on the
    // packer's pay.
    EXPECT_GT(costs.Packing->GetTotalTime(), 0.0);
    EXPECT_GT(costs.FirstUnitCost, 0.0);
  }
}

// Prices the same leg twice, once through the calculator under test and once by giving the rate
// model the gross weight directly, and expects equal results.
TEST_F(PriceCalc, TheCarrierCostIsTheRateModelsAtTheGrossWeight) {
  const TShippedObjects objects = Plates();
  TShippingCosts costs = prices->CalcLegCost(1, objects, nullptr, nullptr, nullptr,
                                             kLocationHub, kSanJoseFab);
  // The gross weight adds box and bubble wrap to the 12 lb of plates.
  const double gross = calculator->GetShippingBox().GetShippedWeight(objects, false, nullptr);
  // Proves that gross and net differ. If they were equal, the comparisons below would also pass
  // for a calculator that priced the bare plates.
  EXPECT_GT(gross, 12.0);
  TShippingCosts expected;
  calculator->CalcShippingCost(1, nullptr, 0.0, expected, kLocationHub, kSanJoseFab, objects,
                               gross);
  EXPECT_DOUBLE_EQ(costs.GetTotal(true, true), expected.GetTotal(true, true));
  EXPECT_DOUBLE_EQ(costs.RoundedWeight, expected.RoundedWeight);
  // The weight offered to callers must be the very one the leg was priced at, or a displayed
  // weight would not explain the cost.
  EXPECT_DOUBLE_EQ(prices->GetShippedWeight(objects, *manager->FindShippingMethodProperties(1),
                                            nullptr),
                   gross);
}

// Three situations buy a box: there is no previous box, no box was given and the made one differs
// from the previous in kind or size, or the hub repacks into corrugated. Otherwise the box travels
// on and costs nothing again.
TEST_F(PriceCalc, ABoxIsBoughtOnTheFirstLegOnAChangeOrWhenTheHubRepacksInCorrugated) {
  const TShippedObjects objects = Plates();
  TShippingBox made;
  calculator->GetShippingBox().MakeBox(objects, false, made);
  // The hub case needs a made box that is corrugated, and the "another kind" case needs one that
  // is not wood. If the plates or the box choice change, this stops the test before those cases
  // lose their meaning.
  ASSERT_TRUE(made.Kind == sbkSingleWallCorrugated || made.Kind == sbkDoubleWallCorrugated);
  TShippingBox longer = made;
  // Lengths are in millimetres. A step of 0.001 lies above the 0.0001 tolerance and counts as a
  // different box, while the 0.00001 step below lies under it and does not.
  longer.Length += 0.001f;
  TShippingBox nearlySame = made;
  nearlySame.Length += 0.00001f;
  TShippingBox wood = made;
  wood.Kind = sbkWood;
  struct Case {
    const char* what;
    // Null here lets the calculator make a box to fit the objects; null in `previous` means that
    // no leg came before.
    const TShippingBox* given;
    const TShippingBox* previous;
    bool atHub;
    bool buys;
  } cases[] = {
      {"first leg", nullptr, nullptr, false, true},
      {"first leg with a given box", &made, nullptr, false, true},
      {"same box again", nullptr, &made, false, false},
      {"box within 0.0001 of the last", nullptr, &nearlySame, false, false},
      {"box longer by 0.001", nullptr, &longer, false, true},
      {"box of another kind", nullptr, &wood, false, true},
      {"a given box never counts as a change", &made, &wood, false, false},
      {"the hub repacks into corrugated", nullptr, &made, true, true},
      {"the hub keeps a given wood box", &wood, &wood, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::unique_ptr<TPackingCost> packing =
        prices->CreatePackingCost(objects, false, c.given, c.atHub, c.previous, kHome, false);
    ASSERT_NE(packing, nullptr);
    // The record names the box in use even when this leg does not buy it. The next leg needs that,
    // since it compares its own box with this one.
    EXPECT_TRUE(packing->Box == (c.given ? *c.given : made));
    if (c.buys) {
      EXPECT_DOUBLE_EQ(packing->BoxCost,
                       calculator->GetShippingBox().GetBoxCost(objects, false, c.given, kHome));
      EXPECT_GT(packing->BoxCost, 0.0);
      // The area is the wrap volume divided by 5, so 1,000,000 cubic millimetres give 200,000
      // square millimetres, or 0.2 square metres.
      EXPECT_DOUBLE_EQ(packing->BubbleWrapArea,
                       calculator->GetShippingBox().GetBubbleWrapVolume(objects) / 5.0);
    } else {
      // Box and wrap go together: a leg that reuses its box buys no new wrap. Exact equality is
      // right here because neither amount is computed.
      EXPECT_EQ(packing->BoxCost, 0.0);
      EXPECT_EQ(packing->BubbleWrapArea, 0.0);
    }
  }
}

// Depth appears for bent pieces alone, and holes appear when their count is above zero, so -1 adds
// no text. Halves round away from zero, as 34.5 gives 35, and a size of 0.3 is shown as 0. The
// word stays "holes" for a count of 1.
TEST(ShippedObjectSize, SizesInWholeMillimetresBentPiecesWithDepthHolesCounted) {
  struct Case {
    bool bent;
    std::int32_t holes;
    double x, y, z;
    const char* text;
  } cases[] = {
      {false, 0, 120, 80, 2, "(120 x 80)"},
      {true, 0, 120, 80, 35, "(120 x 80 x 35)"},
      {false, 3, 120, 80, 2, "(120 x 80, 3 holes)"},
      {true, 1, 119.6, 80.4, 34.5, "(120 x 80 x 35, 1 holes)"},
      {false, -1, 1234.4, 0.3, 0, "(1234 x 0)"},
  };
  // The German locale uses a comma for decimals and may group thousands. The text must be the same
  // in both, with 1234 carrying no separator.
  const char* locales[] = {"C", "de_DE.UTF-8"};
  for (const char* locale : locales) {
    // Copied into a string because a later `setlocale` call may overwrite the buffer that the
    // returned pointer refers to.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A null result means the locale is not installed on this machine. The current locale is then
    // unchanged, so skipping needs no restore.
    if (std::setlocale(LC_ALL, locale) == nullptr) continue;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(locale) + " " + c.text);
      EXPECT_EQ(Calc::FormatShippedObjectSize(c.bent, c.holes, c.x, c.y, c.z), c.text);
    }
    // The locale belongs to the whole process, so leaving it set would change number formatting in
    // later tests.
    std::setlocale(LC_ALL, previous.c_str());
  }
}

// Nested bent pieces take one full envelope plus the unnested share of each further one: ten at
// 0.8 take 1000 + 9 x 200 = 2800. At an efficiency of 0.5001 or less, ten take half their
// envelopes, 5000. Vacuum molded pieces take 30 percent, 3000, and flat ones the full 10000. A
// single bent piece has nothing to nest in and takes 1000.
TEST_F(PriceCalc, PiecesPackByNestingVacuumMouldingOrTheirEnvelopes) {
  const double E = 1000.0;
  struct Case {
    const char* what;
    std::int32_t count;
    bool bent;
    double efficiency;
    bool vacuum;
    double volume;
  } cases[] = {
      {"ten bent at 0.8", 10, true, 0.8, false, E + 9 * E * 0.2},
      {"ten bent just above 0.5001", 10, true, 0.5002, false, E + 9 * E * 0.4998},
      {"ten bent at 0.5001", 10, true, 0.5001, false, 5 * E},
      {"ten bent that do not nest", 10, true, 0.0, false, 5 * E},
      {"one bent piece", 1, true, 0.8, false, E},
      {"vacuum molded", 10, false, 1.0, true, 10 * E * 0.3},
      {"flat", 10, false, 1.0, false, 10 * E},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The nested volumes come from fractions such as 0.2 that binary numbers cannot hold exactly,
    // hence a small tolerance.
    EXPECT_NEAR(Calc::GetPiecesPackedVolume(E, c.count, c.bent, c.efficiency, c.vacuum), c.volume,
                1e-9);
  }
}

// The wrap lies on both sides of the piece, so each dimension gains two thicknesses. If the
// thickness were 5, a 120 x 80 x 35 piece would fill 130 x 90 x 45.
TEST_F(PriceCalc, AWrappedPieceGrowsByTwiceTheWrapInEverySize) {
  const double t = GetBubbleWrapThickness(0.6);
  // With a zero thickness the wrapped and bare envelopes would be equal and the test would prove
  // nothing.
  ASSERT_GT(t, 0.0);
  EXPECT_DOUBLE_EQ(Calc::GetPieceEnvelope(120, 80, 35, 0.6, true),
                   (120 + 2 * t) * (80 + 2 * t) * (35 + 2 * t));
  EXPECT_DOUBLE_EQ(Calc::GetPieceEnvelope(120, 80, 35, 0.6, false), 120.0 * 80 * 35);
}

// A leg with its total set by hand: $first + $additional x (qty - 1) units.
CShipping Leg(std::int32_t source, std::int32_t destination, std::int32_t method, double total,
              bool tooling = false) {
  CShipping leg;
  leg.SourceID = source;
  leg.DestinationID = destination;
  leg.MethodID = method;
  leg.ShCosts.FirstUnitCost = total;
  // With no markup the leg's total is exactly the amount passed in, so expected sums can be
  // written as plain additions.
  leg.ShCosts.CoorMarkupPercent = 0;
  // The list that holds the object decides where the cost is reported: tooling goes to the other
  // shipping figure, parts to the parts figure.
  TShippedObjects& list = tooling ? leg.ToolingObjects : leg.PartObjects;
  list.push_back(Object(10, 10, 10, 1, 1));
  return leg;
}

// The five legs cover both payers and each figure. The 1000 leg is left out because its method is
// paid by the fabricator, so the sum is 10 + 40 + 7 + 9 = 66. The sum counts both customer legs,
// but the customer figure keeps the last one, 9, and not 16.
TEST_F(PriceCalc, AFabPointSumsTheMakersLegsAndSetsItsPlansFigures) {
  PlainFabPoint point;
  point.Legs.push_back(Leg(kPuneFab, kSanJoseFab, 1, 10, true));   // tooling: other shipping
  point.Legs.push_back(Leg(kSanJoseFab, kLocationHub, 1, 40));     // parts to the hub
  // The single shipment record does not exist until this call, so it must come before the next
  // line uses it. Its 55 feeds the unconsolidated figure and leaves the sum at the leg's own 40.
  point.Legs.back().ShCosts.EnsureSingleShipmentCosts();
  point.Legs.back().ShCosts.SingleShipmentCosts->FirstUnitCost = 55;
  point.Legs.push_back(Leg(kSanJoseFab, kPuneFab, 3, 1000));       // the fabricator pays
  point.Legs.push_back(Leg(kLocationHub, kLocationCustomer, 1, 7));
  point.Legs.push_back(Leg(kLocationHub, kLocationCustomer, 1, 9));
  // Checks the helper before relying on it: if totals held more than the first unit cost, the sums
  // below would be wrong for a reason unrelated to the summing.
  for (const CShipping& leg : point.Legs) ASSERT_DOUBLE_EQ(leg.ShCosts.GetTotal(true, true),
                                                           leg.ShCosts.FirstUnitCost);

  // The call returns the sum and also fills `point.Figures`, so the figure checks have to come
  // after it.
  const double sum = Calc::SumFabPointShippingCost(Context(), &point);
  EXPECT_DOUBLE_EQ(sum, 10 + 40 + 7 + 9);
  EXPECT_DOUBLE_EQ(point.Figures.CustomerShippingCost, 9);  // the second customer leg
  EXPECT_DOUBLE_EQ(point.Figures.PartsShippingCost, 40);
  EXPECT_DOUBLE_EQ(point.Figures.OtherShippingCost, 10);
  EXPECT_DOUBLE_EQ(point.Figures.HubShippingCost, 40);
  EXPECT_DOUBLE_EQ(point.Figures.UnconsolidatedHubShippingCost, 55);

  EXPECT_THAT(FatalText([&] { Calc::SumFabPointShippingCost(Context(), nullptr); }),
              StartsWith(FatalPrefix("_FabPoint != NULL",
                                     "src/shipping/shipping_price_calculator.cpp")));
}

// The caption's total is 40 + 7.5 = 47.5. The 1000 leg that the fabricator pays adds neither to
// the total nor to the list.
TEST_F(PriceCalc, TheMakerPaidShipmentsNodeListsAndTotalsTheMakersLegs) {
  std::vector<CShipping> legs = {Leg(kSanJoseFab, kLocationHub, 1, 40),
                                 Leg(kSanJoseFab, kPuneFab, 3, 1000),
                                 Leg(kLocationHub, kLocationCustomer, 1, 7.5)};
  std::vector<const CShipping*> pointers;
  // The pointers refer into `legs`, so that vector must not grow from here on; a reallocation
  // would leave them dangling.
  for (const CShipping& leg : legs) pointers.push_back(&leg);
  CInfoCollection info{kInfoModeFullTree};
  // The plan's node and grid that receive the reserved row.
  info.AddNode("Plan", false, -1);
  info.BeginGrid(4, true, true);
  Calc::WriteMakerPaidShipmentsInfo(Context(), nullptr, pointers.data(),
                                    std::int32_t(pointers.size()), &info);
  // The plan's node, ours and the two legs the maker pays, each with its route.
  ASSERT_EQ(info.NodeCount(), 4);
  EXPECT_EQ(info.GetNode(1)->Caption, "Shipments paid by zov, " + FormatMoney(47.5, 2));
  EXPECT_THAT(info.GetNode(2)->Caption, StartsWith("Ship from "));
  EXPECT_THAT(info.GetNode(3)->Caption, StartsWith("Ship from "));

  // The count is 0, so the missing collection is refused even when there is no leg to write.
  EXPECT_THAT(FatalText([&] {
                Calc::WriteMakerPaidShipmentsInfo(Context(), nullptr, pointers.data(), 0,
                                                  nullptr);
              }),
              StartsWith(FatalPrefix("_Info != NULL",
                                     "src/shipping/shipping_price_calculator.cpp")));
}

}  // namespace

namespace {

// A part of given pieces, quantity and density, using the given processes.
class PlainShippedPart : public IShippedPart {
public:
  std::int32_t GetQuantity() const override { return Quantity; }
  double GetDensity() const override { return Density; }
  bool UsesProcess(std::int32_t type) const override {
    for (std::int32_t t : Processes)
      if (t == type) return true;
    return false;
  }
  bool UsesSheetMachine() const override { return Sheet; }
  std::vector<TShippingPiece> GetPieces() const override { return Pieces; }
  // One view can be declared not flat. The default -1 matches no view index, which makes the part
  // flat from every side.
  bool IsFlatView(std::int32_t, std::int32_t view) const override { return view != NotFlatView; }
  double GetNestingEfficiency(std::int32_t) const override {
    // Counts the calls so that a test can tell whether nesting was asked for at all. The counter
    // is mutable because the interface method is const.
    ++NestingAsked;
    return Efficiency;
  }

  std::int32_t Quantity = 1;
  double Density = 0.1;  // lb per cubic inch
  std::vector<std::int32_t> Processes;
  bool Sheet = true;
  std::vector<TShippingPiece> Pieces;
  std::int32_t NotFlatView = -1;
  double Efficiency = 1.0;
  mutable int NestingAsked = 0;
};

// A piece of the extents whose volume weighs the given pounds at 0.1 lb per cubic inch.
TShippingPiece Piece(float x, float y, float z, double pounds, bool bent, std::int32_t regions) {
  // Weight is set through the volume, independently of the extents, so a case can change one
  // without the other. For 0.6 lb the volume is 6 cubic inches, or 98,322.384 cubic millimetres.
  TShippingPiece piece;
  piece.Properties.ModelExtent[0] = x;
  piece.Properties.ModelExtent[1] = y;
  piece.Properties.ModelExtent[2] = z;
  piece.Properties.Volume = pounds / 0.1 * 16387.064;  // cubic inches to cubic millimetres
  piece.Properties.SurfaceArea = 2.0 * x * y;
  piece.Bent = bent;
  // The outline counts as one region, so a piece with 4 regions has 3 holes.
  piece.RegionCount = regions;
  return piece;
}

// Runs whole parts through the steps tested singly above: weight, wrapping, name and packed
// volume. Wrapping needs both enough weight, with 0.6 lb wrapped and 0.4 lb not, and a piece that
// is not flat sheet. The wrap then enlarges the envelope before nesting or the vacuum molding
// share is applied.
TEST_F(PriceCalc, APartsPiecesTravelWeighedWrappedNamedAndPacked) {
  // Taken at 0.6 lb because each wrapped case weighs that. A wrapped case of another weight would
  // need its own thickness.
  const double t = GetBubbleWrapThickness(0.6);
  const double E = 120.0 * 80 * 35;
  const double wrappedE = (120 + 2 * t) * (80 + 2 * t) * (35 + 2 * t);
  struct Case {
    const char* what;
    TShippingPiece piece;
    std::int32_t quantity;
    std::vector<std::int32_t> processes;
    double efficiency;
    double density;
    bool wrapped;
    const char* name;
    // Expected volume of the whole quantity, not of one piece. Ten bent at 0.8 give 336,000 x 2.8
    // = 940,800. In the last case the efficiency is 1, so the second piece adds nothing to the
    // first.
    double packed;
  } cases[] = {
      {"a 0.6 lb flat sheet piece is not wrapped", Piece(120, 80, 35, 0.6, false, 1), 1, {}, 1,
       0.1, false, "(120 x 80)", E},
      {"a 0.6 lb bent piece is wrapped", Piece(120, 80, 35, 0.6, true, 1), 1, {}, 1, 0.1, true,
       "(120 x 80 x 35)", wrappedE},
      {"a 0.4 lb bent piece is not", Piece(120, 80, 35, 0.4, true, 1), 1, {}, 1, 0.1, false,
       "(120 x 80 x 35)", E},
      {"holes: the regions but the outline", Piece(120, 80, 35, 0.2, false, 4), 3, {}, 1, 0.1,
       false, "(120 x 80, 3 holes)", 3 * E},
      {"ten bent nesting at 0.8", Piece(120, 80, 35, 0.4, true, 1), 10, {}, 0.8, 0.1, false,
       "(120 x 80 x 35)", E + 9 * E * 0.2},
      {"ten bent nesting at 0.5", Piece(120, 80, 35, 0.4, true, 1), 10, {}, 0.5, 0.1, false,
       "(120 x 80 x 35)", 5 * E},
      {"vacuum molded: 30 percent, wrapped when heavy", Piece(120, 80, 35, 0.6, false, 1), 4,
       {kShippingVacuumMoldType}, 1, 0.1, true, "(120 x 80)", 4 * wrappedE * 0.3},
      {"an extrusion is wrapped when heavy", Piece(120, 80, 35, 0.6, false, 1), 1,
       {kShippingExtrusionType}, 1, 0.1, true, "(120 x 80)", wrappedE},
      {"no raw material weighs nothing", Piece(120, 80, 35, 0.6, true, 1), 2, {}, 1, 0.0, false,
       "(120 x 80 x 35)", E + E * 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlainShippedPart part;
    part.Pieces = {c.piece};
    part.Quantity = c.quantity;
    part.Processes = c.processes;
    part.Efficiency = c.efficiency;
    part.Density = c.density;
    TShippedObjects list;
    Calc::AddPartShippedObjects(part, list);
    // One entry per piece of the part, with the quantity kept in `Count` instead of repeated
    // entries.
    ASSERT_EQ(list.size(), 1u);
    const TShippedObjectInfo& o = list[0];
    EXPECT_EQ(o.Count, c.quantity);
    EXPECT_EQ(o.MaterialCode, -1);
    // The foundation's cubic-inch factor differs from 25.4³ in the sixth digit.
    EXPECT_NEAR(o.Weight, c.density == 0 ? 0.0 : c.piece.Properties.Volume / 16387.064 * 0.1,
                1e-5);
    EXPECT_EQ(o.WrapIndividually, c.wrapped);
    EXPECT_EQ(o.Bent, c.piece.Bent);
    EXPECT_EQ(o.Name, c.name);
    // The tolerance is relative because the volumes run to hundreds of thousands, where a fixed
    // tiny one would be too strict.
    EXPECT_NEAR(o.PackedVolume, c.packed, 1e-6 * c.packed);
    // The depth is kept even for flat pieces whose name leaves it out, since the packed volume
    // needs it.
    EXPECT_EQ(o.SizeZ, 35.0);
  }
}

TEST_F(PriceCalc, APieceWithoutASolidShipsAtItsStocksSize) {
  // A bent piece measured before its model is built has no model extents: its stock's size.
  PlainShippedPart part;
  // Zero extents are the sign that no model has been measured, and they make the calculator fall
  // back on `StockSize`.
  TShippingPiece piece = Piece(0, 0, 0, 0.6, true, 1);
  piece.Properties.StockSize[0] = 120;
  piece.Properties.StockSize[1] = 80;
  piece.Properties.StockSize[2] = 1.5;
  part.Pieces = {piece};
  TShippedObjects list;
  Calc::AddPartShippedObjects(part, list);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].SizeX, 120.0);
  EXPECT_EQ(list[0].SizeY, 80.0);
  // The stored size keeps its fraction; rounding to 2 happens in the name alone, so volumes are
  // not affected by it.
  EXPECT_EQ(list[0].SizeZ, 1.5);
  EXPECT_EQ(list[0].Name, "(120 x 80 x 2)");  // whole millimetres
}

// A nesting query is made for a bent piece with a quantity above one. Here that means none in the
// first call, and in the second one for the bent piece and none for the flat one.
TEST_F(PriceCalc, OnlyManyBentPiecesAskHowTheyNest) {
  PlainShippedPart part;
  part.Pieces = {Piece(120, 80, 35, 0.4, true, 1), Piece(120, 80, 2, 0.4, false, 1)};
  part.Quantity = 1;
  TShippedObjects list;
  Calc::AddPartShippedObjects(part, list);
  EXPECT_EQ(part.NestingAsked, 0);
  part.Quantity = 5;
  Calc::AddPartShippedObjects(part, list);
  EXPECT_EQ(part.NestingAsked, 1);
  // The second call appends its two entries to the two already there. A caller that wants a fresh
  // list must empty it first.
  EXPECT_EQ(list.size(), 4u);
}

// Bending counts against flatness only with a sheet machine. Extruded and vacuum molded pieces are
// not flat here even though all their views are. A milled piece is judged by its views 0 to 5, so
// a view 6 that is not flat changes nothing.
TEST_F(PriceCalc, APieceIsFlatUnlessItsProcessOrShapeSaysOtherwise) {
  struct Case {
    const char* what;
    std::vector<std::int32_t> processes;
    bool sheet, bent;
    std::int32_t notFlatView;
    bool flat;
  } cases[] = {
      {"a flat sheet piece", {}, true, false, -1, true},
      {"a bent sheet piece", {}, true, true, -1, false},
      {"bend lines without a sheet machine", {}, false, true, -1, true},
      {"an extrusion", {kShippingExtrusionType}, false, false, -1, false},
      {"vacuum molded", {kShippingVacuumMoldType}, false, false, -1, false},
      {"milled with flat views", {kShippingMillType}, false, false, -1, true},
      {"milled with a view 5 that is not flat", {kShippingMillType}, false, false, 5, false},
      {"a view 6 is never asked", {kShippingMillType}, false, false, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlainShippedPart part;
    part.Processes = c.processes;
    part.Sheet = c.sheet;
    part.NotFlatView = c.notFlatView;
    EXPECT_EQ(Calc::IsFlatPiece(part, Piece(10, 10, 1, 0.1, c.bent, 1), 0), c.flat);
  }
}

// Tool pieces go to the tooling list of the pair and leave the part list empty, which is what
// later books their shipping apart from the parts.
TEST_F(PriceCalc, ToolPiecesAreWrappedAndNamedByTheirMachine) {
  TElementaryPartsContainer pieces;
  pieces.Add(nullptr, nullptr, 100, 50, 20, 1000, 1.5, -1);
  pieces.Add(nullptr, nullptr, 30, 30, 30, 500, 0.25, -1);
  for (std::int32_t quantity : {1, 2}) {
    SCOPED_TRACE(quantity);
    TShippedWeight pair;
    Calc::AddToolShippedObjects(pieces, quantity, "Punch", pair, nullptr);
    ASSERT_EQ(pair.ToolingObjects.size(), 2u);
    EXPECT_TRUE(pair.PartObjects.empty());
    const TShippedObjectInfo& o = pair.ToolingObjects[0];
    // The name starts with a line break, and a quantity above one adds a plain "s" to the
    // machine's name.
    EXPECT_EQ(o.Name, quantity == 2 ? "\nPunchs" : "\nPunch");
    EXPECT_TRUE(o.WrapIndividually);
    EXPECT_FALSE(o.Bent);
    EXPECT_EQ(o.Count, quantity);
    EXPECT_EQ(o.Area, 0.0);
    const double t = GetBubbleWrapThickness(1.5);
    // Tool pieces do not nest: the packed volume is the wrapped envelope times the quantity.
    EXPECT_DOUBLE_EQ(o.PackedVolume, quantity * (100 + 2 * t) * (50 + 2 * t) * (20 + 2 * t));
    // The sum multiplies each weight by its count: 1.5 + 0.25 = 1.75 lb for one tool and 3.5 lb
    // for two.
    EXPECT_DOUBLE_EQ(GetShippedObjectsWeight(pair.ToolingObjects), quantity * 1.75);
  }
}

}  // namespace

namespace {

// Every cell text of the grids of the node with that caption prefix, row by row.
std::vector<std::vector<std::string>> NodeRows(const CInfoCollection& info,
                                               const std::string& captionStart) {
  std::vector<std::vector<std::string>> rows;
  for (std::int32_t n = 0; n < info.NodeCount(); ++n) {
    const TInfoNode* node = info.GetNode(n);
    // Searching backwards from position 0 can match at the very start alone, which makes this a
    // prefix test.
    if (node->Caption.rfind(captionStart, 0) != 0) continue;
    for (std::int32_t i = 0; i < info.ControlCount(); ++i) {
      const TInfoControl* c = info.GetControl(i);
      // Controls of all nodes sit in one list and point to their node by id, so those of other
      // nodes have to be filtered out.
      if (c->NodeId != node->Id || c->ControlType != ictGrid) continue;
      const CInfoGrid& grid = *c->Grid();
      // Starts at 1 to leave out the grid's first row.
      for (std::int32_t r = 1; r < grid.GetRowCount(); ++r) {
        std::vector<std::string> row;
        // Empty cells are dropped, so expected rows list just their texts and do not depend on
        // which columns hold them.
        for (std::int32_t col = 0; col < grid.GetColCount(); ++col)
          if (!grid.GetCell(col, r).empty()) row.push_back(grid.GetCell(col, r));
        rows.push_back(row);
      }
    }
  }
  return rows;
}

// Captions keep the order of the nodes, so a test can compare the whole tree and notice an extra
// node.
std::vector<std::string> Captions(const CInfoCollection& info) {
  std::vector<std::string> captions;
  for (std::int32_t n = 0; n < info.NodeCount(); ++n) captions.push_back(info.GetNode(n)->Caption);
  return captions;
}

// Packs the same plates at a fabricator and at the hub and reads the written tree back. Expected
// texts are built from the packing record, so the test ties the display to the costs without
// fixing the amounts themselves.
TEST_F(PriceCalc, ThePackingBreakdownShowsBoxWrapPackerAndTheirTotal) {
  using ::testing::Contains;
  using ::testing::ElementsAre;
  using ::testing::HasSubstr;
  const TShippedObjects objects = Plates();
  for (bool atHub : {false, true}) {
    SCOPED_TRACE(atHub ? "at the hub" : "at a fabricator");
    std::unique_ptr<TPackingCost> packing =
        prices->CreatePackingCost(objects, false, nullptr, atHub, nullptr, kHome, false);
    // Both purchases must have happened, otherwise their nodes need not exist and the caption
    // checks below would fail for the wrong reason.
    ASSERT_GT(packing->BoxCost, 0.0);
    ASSERT_GT(packing->GetBubbleWrapCost(), 0.0);
    CInfoCollection info{kInfoModeFullTree};
    info.AddNode("Leg", false, -1);
    info.BeginGrid(4, true, true);
    prices->WritePackingInfo(packing.get(), info, objects, "Packing", 2.5);

    const double hours = packing->GetTotalTime();
    // Labour is rounded to cents before it is added, so the total agrees with the amounts shown
    // beneath it. For example, 0.1234 hours at $12 is 1.4808 and counts as 1.48.
    const double labour = RoundTo(hours * 12, 2);
    const std::string money = FormatMoney(labour + packing->BoxCost + packing->GetBubbleWrapCost(), 2);
    const std::vector<std::string> captions = Captions(info);
    EXPECT_THAT(captions, Contains("Packing, " + money));
    EXPECT_THAT(captions, Contains(std::string(ShippingBoxKindName(packing->Box.Kind)) + ", " +
                                   FormatMoney(packing->BoxCost, 2)));
    // The area is stored in square millimetres and shown in square metres, hence the factor 1e-6.
    const std::string area = FormatNumber(packing->BubbleWrapArea * 1e-6, 0, -1);
    EXPECT_THAT(captions, Contains("Bubble wrap, " + area + "sq.m, " +
                                   FormatMoney(packing->GetBubbleWrapCost(), 2)));
    EXPECT_THAT(captions, Contains("Packer, " + FormatDuration(hours) + ", " +
                                   FormatMoney(labour, 2)));

    const std::string inches = FormatNumber(MmToInch(packing->Box.Length), 0, -1) + " x " +
                               FormatNumber(MmToInch(packing->Box.Width), 0, -1) + " x " +
                               FormatNumber(MmToInch(packing->Box.Height), 0, -1) + " in";
    EXPECT_EQ(Calc::FormatBoxDimensions(packing->Box), inches);
    const auto boxRows = NodeRows(info, ShippingBoxKindName(packing->Box.Kind));
    EXPECT_THAT(boxRows, Contains(ElementsAre("Box dimensions", inches)));
    EXPECT_THAT(boxRows, Contains(ElementsAre(
                             "Box weight", FormatNumber(packing->Box.Weight, 0, -1) + " lbs")));
    // A summary row with a value keeps no cost of its own in the full tree; the node's
    // caption (above) carries it.
    EXPECT_THAT(NodeRows(info, "Bubble wrap"),
                Contains(ElementsAre("Total", FormatMoney(0.45, 2) + "/sq. m", area + " sq.m")));
    const auto packerRows = NodeRows(info, "Packer");
    EXPECT_THAT(packerRows, Contains(ElementsAre("Total", FormatMoney(12, 2) + "/hr",
                                                 FormatDuration(hours))));
    // The package volume of 2.5 is passed in both rounds but must appear exactly once at the hub
    // and not at all at a fabricator.
    EXPECT_EQ(std::count(packerRows.begin(), packerRows.end(),
                         std::vector<std::string>{"Package volume", "2.5 cubic ft"}),
              atHub ? 1 : 0);
  }
  EXPECT_THAT(FatalText([&] {
                CInfoCollection info{kInfoModeFullTree};
                prices->WritePackingInfo(nullptr, info, objects, "Packing", 0);
              }),
              StartsWith(FatalPrefix("_Cost != NULL",
                                     "src/shipping/shipping_price_calculator.cpp")));
}

// The previous box equals the one the plates need, so nothing is bought. The exact caption list
// proves that the box and wrap nodes are absent, not merely shown at zero, and that the total is
// the labour at India's $3 an hour.
TEST_F(PriceCalc, NoBoxNodeWhenTheLegBuysNoBox) {
  const TShippedObjects objects = Plates();
  TShippingBox made;
  calculator->GetShippingBox().MakeBox(objects, false, made);
  std::unique_ptr<TPackingCost> packing =
      prices->CreatePackingCost(objects, true, nullptr, false, &made, kIndia, false);
  ASSERT_EQ(packing->BoxCost, 0.0);
  CInfoCollection info{kInfoModeFullTree};
  info.AddNode("Leg", false, -1);
  info.BeginGrid(4, true, true);
  prices->WritePackingInfo(packing.get(), info, objects, "Packing", 0);
  const double labour = RoundTo(packing->GetTotalTime() * 3, 2);
  EXPECT_THAT(Captions(info),
              ::testing::ElementsAre("Leg", "Packing, " + FormatMoney(labour, 2),
                                     ::testing::StartsWith("Packer, ")));
}

}  // namespace

namespace {

// A sample plan leg by leg: raw material trucked to Pune, the parts made there shipped to San
// Jose for finishing, then to the hub, repacked there and sent to the customer in Boston. The
// parcel method charges $2.50 a pound of weight rounded up to the pound.
TEST_F(PriceCalc, ASamplePlanLegByLeg) {
  fabricators.Records[kPuneFab].MatDays = 5;
  const TShippedObjects parts = Plates();  // 12 lb
  const TShippedObjects material = [] {
    TShippedObjects m = {Object(0, 0, 0, 20.0, 1)};
    m[0].MaterialCode = 1;  // aluminium: 3.5 days more to India
    return m;
  }();
  PlainPlan plan(800);
  const double gross = calculator->GetShippingBox().GetShippedWeight(parts, false, nullptr);
  // A started pound is charged in full: a gross weight of 12.3 lb would cost 13 x 2.5 = $32.50.
  // Each parcel leg carries the same parts, so one amount serves all three.
  const double carriage = 2.5 * std::ceil(gross);

  PlainFabPoint point;
  // Prices a leg, stores it in the point and returns a reference to the stored copy, so that the
  // next leg can be given this one's box as its previous one.
  auto add = [&](std::int32_t source, std::int32_t destination, std::int32_t method,
                 const TShippedObjects& objects, const TShippingBox* previous) -> CShipping& {
    CShipping leg;
    leg.SourceID = source;
    leg.DestinationID = destination;
    leg.MethodID = method;
    leg.PartObjects = objects;
    leg.ShCosts = prices->CalcLegCost(method, objects, nullptr, &plan, previous, destination,
                                      source);
    point.Legs.push_back(std::move(leg));
    return point.Legs.back();
  };
  // Room for all four legs is taken before the first is added. Without it a later `push_back`
  // could move the vector's contents and leave the references returned by `add` dangling; a fifth
  // leg would need a larger number.
  point.Legs.reserve(4);
  const CShipping& trucking =
      add(kLocationMaterialSupplier, kPuneFab, kMaterialDeliveryMethod, material, nullptr);
  // No previous box is passed because the trucking leg has no packing record to take one from.
  // This makes it the first leg to buy a box.
  const CShipping& toFinisher = add(kPuneFab, kSanJoseFab, 1, parts, nullptr);
  const CShipping& toHub = add(kSanJoseFab, kLocationHub, 1, parts, &toFinisher.ShCosts.Packing->Box);
  const CShipping& toCustomer =
      add(kLocationHub, kLocationCustomer, 1, parts, &toHub.ShCosts.Packing->Box);

  // 1: trucked, 5 + 3.5 days, no packing.
  EXPECT_EQ(trucking.ShCosts.TransitDays, 8);
  EXPECT_EQ(trucking.ShCosts.Packing, nullptr);

  // 2: packed in India at $3 an hour into a new box bought there.
  const TPackingCost& pune = *toFinisher.ShCosts.Packing;
  EXPECT_EQ(pune.GetType(), tpPackingAtFab);
  EXPECT_DOUBLE_EQ(pune.HourlyRate, 3);
  EXPECT_DOUBLE_EQ(pune.BoxCost, calculator->GetShippingBox().GetBoxCost(parts, false, nullptr, kIndia));
  EXPECT_GT(pune.BubbleWrapArea, 0.0);
  EXPECT_DOUBLE_EQ(toFinisher.ShCosts.RoundedWeight, std::ceil(gross));
  EXPECT_DOUBLE_EQ(toFinisher.ShCosts.GetTotal(true, true), carriage);

  // 3: re-sent from San Jose in the same box at $12 an hour: nothing bought.
  const TPackingCost& sanJose = *toHub.ShCosts.Packing;
  EXPECT_EQ(sanJose.GetType(), tpPackingAtFab);
  EXPECT_DOUBLE_EQ(sanJose.HourlyRate, 12);
  // The box came from the leg before and still fits, so just the packer's time is paid.
  EXPECT_EQ(sanJose.BoxCost, 0.0);
  EXPECT_EQ(sanJose.BubbleWrapArea, 0.0);
  EXPECT_DOUBLE_EQ(toHub.ShCosts.GetTotal(true, true), carriage);

  // 4: repacked at the hub into a new corrugated box at $12 an hour.
  const TPackingCost& hub = *toCustomer.ShCosts.Packing;
  EXPECT_EQ(hub.GetType(), tpPackingAtZOV);
  EXPECT_DOUBLE_EQ(hub.HourlyRate, 12);
  // The box equals the previous one, yet it is bought again because the hub repacks into
  // corrugated, and at the home price instead of India's.
  EXPECT_DOUBLE_EQ(hub.BoxCost, calculator->GetShippingBox().GetBoxCost(parts, false, nullptr, kHome));
  EXPECT_GT(hub.BubbleWrapArea, 0.0);
  EXPECT_DOUBLE_EQ(toCustomer.ShCosts.GetTotal(true, true), carriage);

  // The point: the fabricator pays the trucking; the maker the three parcels.
  EXPECT_DOUBLE_EQ(Calc::SumFabPointShippingCost(Context(), &point), 3 * carriage);
  EXPECT_DOUBLE_EQ(point.Figures.CustomerShippingCost, carriage);
  // Covers the legs to San Jose and to the hub. The customer leg has its own figure, and 2 + 1
  // carriages make up the sum of 3.
  EXPECT_DOUBLE_EQ(point.Figures.PartsShippingCost, 2 * carriage);
  // The hub leg is counted here and in the parts figure as well, so adding up the figures would
  // count it twice.
  EXPECT_DOUBLE_EQ(point.Figures.HubShippingCost, carriage);
  // No tooling travels in this plan, and the trucking that the fabricator pays does not end up
  // here either.
  EXPECT_EQ(point.Figures.OtherShippingCost, 0.0);
}

}  // namespace
