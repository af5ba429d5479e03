// The box of a shipment leg: wrap, inner and outer size, kind, weight, cost; and an independent
// reckoning of the whole chain by numpy for a table of object sets.
#include "shipping/shipping_box.h"

#include <gtest/gtest.h>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "foundation/data_table.h"
#include "foundation/exceptions.h"
#include "shipping/wood_box_price.h"
#include "support/box_fixture.h"

using namespace shipping_test;

namespace {

// Follows a set of objects through the box rules: weight gives the bubble wrap, wrap gives the
// packed volume, then come the inner sides, the kind of box, its walls and outer sides, and last
// its weight and cost. Each stage feeds the next, so a changed constant moves many of the expected
// numbers. Sizes are in millimetres and weights in pounds, while several limits are whole or half
// inches. A box reads its constants when it is made, so the price data must be in place first.
// Near the end the same chain is written out for a Python script to reckon again.
constexpr double kInch = 25.4;

using ShippingBox = BoxTest;

// The example leg: one piece of 100 x 50 x 20 mm, 1 lb, packed in 100,000 mm³, not wrapped alone.
TShippedObjects ExampleLeg() { return {Object(100, 50, 20, 1, 1, false, 100000)}; }

TEST_F(ShippingBox, TheWorkedExample) {
  const CShippingBox box(Materials.get());
  const TShippedObjects leg = ExampleLeg();
  EXPECT_DOUBLE_EQ(GetBubbleWrapThickness(1), 15);  // 13.61 mm up to three 5 mm layers
  // The loose pieces are treated as one cube with wrap on both sides: the cube root of 100,000 is
  // 46.416, and two layers of 15 mm add 30.
  EXPECT_NEAR(box.GetBulkWrapVolume(leg), 346222.02, 0.01);  // (30 + 46.416)³ - 100,000
  EXPECT_EQ(box.GetIndividualWrapVolume(leg), 0.0);
  EXPECT_NEAR(box.GetPackedVolume(leg), 446222.02, 0.01);

  double l = 0, w = 0, h = 0;
  // 446,222 / 0.7 is about 637,460 mm³, a cube of 86.06 mm. The piece is 100 mm long, so the
  // length becomes 100 and the rest is spread evenly: the square root of 637,460 / 100 is 79.841.
  box.GetInnerBoxSize(leg, l, w, h);  // e = 86.06 mm: only the length is the piece's
  EXPECT_DOUBLE_EQ(l, 100);
  EXPECT_NEAR(w, 79.841, 0.001);
  EXPECT_DOUBLE_EQ(h, w);
  EXPECT_EQ(box.ChooseBoxKind(false, l, w, h, 1), sbkSingleWallCorrugated);

  // Overwrites the inner sides, so the kind had to be asked for above. 100 + 7 is raised to 10.5
  // in and 79.841 + 7 to 6 in; the height of 86.841 is already over its 2 in minimum and stays.
  box.GetBoxDimensions(leg, false, l, w, h);  // 7 mm of walls, then the smallest length and width
  EXPECT_DOUBLE_EQ(l, 266.7);
  EXPECT_DOUBLE_EQ(w, 152.4);
  EXPECT_NEAR(h, 86.841, 0.001);
  EXPECT_EQ(box.GetBoxKind(leg, false), sbkSingleWallCorrugated);
  EXPECT_NEAR(CShippingBox::GetBoxArea(l, w, h) * 1e-6, 0.17731, 0.000005);  // 1.9085 sq ft
  // 1.9085 sq ft at 0.141 lb each.
  EXPECT_NEAR(box.GetBoxWeight(leg, false), 0.2691, 0.0001);
  // 1.9085 sq ft at 0.1 each plus a fixed 0.25.
  EXPECT_NEAR(box.GetBoxCost(leg, false, nullptr, kHome), 0.4409, 0.0001);
  EXPECT_NEAR(box.GetBubbleWrapWeight(leg), 0.00535, 0.00001);
  // The piece, the box and the wrap: 1 + 0.2691 + 0.00535.
  EXPECT_NEAR(box.GetShippedWeight(leg, false), 1.2744, 0.0001);
  EXPECT_NEAR(box.GetBoxVolume(leg, false), 3.530e6, 0.001e6);
  EXPECT_FALSE(box.NeedsWoodBoxForSize(leg, false));
}

// The thickness grows by about 13.61 mm per pound, is rounded up to whole 5 mm layers and is then
// capped at 25.4. So 0.3 lb needs 4.08 and gets 5, while 2 lb needs 27.2, which would round to 30,
// and gets 25.4. The cap itself is not a whole number of layers.
TEST_F(ShippingBox, BubbleWrapComesInWholeLayersUpToAnInch) {
  struct Case {
    double weight, thickness;
  } cases[] = {{0, 0}, {0.3, 5}, {1, 15}, {1.8, 25}, {2, 25.4}, {10, 25.4}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(GetBubbleWrapThickness(c.weight), c.thickness) << c.weight;

  // A piece wrapped on its own gets its own layers; the others share one cube of wrap.
  const CShippingBox box(Materials.get());
  const TShippedObjects leg{Object(100, 50, 20, 1, 2, true), Object(10, 10, 10, 0.1, 10, false)};
  // A 1 lb piece gets 15 mm on both sides, so 100 x 50 x 20 grows to 130 x 80 x 50. Less its own
  // 100,000 mm³ that is 420,000 of wrap a piece, 840,000 for two.
  EXPECT_DOUBLE_EQ(box.GetIndividualWrapVolume(leg), 2 * (130.0 * 80 * 50 - 100000));
  // Ten loose pieces of 0.1 lb: 1 lb in all takes 15 mm.
  EXPECT_NEAR(box.GetBulkWrapVolume(leg), std::pow(2 * 15 + std::cbrt(10000.0), 3) - 10000, 1e-6);
  // 210,000 is the pieces' own volume: 2 x 100,000 + 10 x 1,000. The individual wrap counts in the
  // wrap volume on the next line but not in the packed volume.
  EXPECT_NEAR(box.GetPackedVolume(leg), 210000 + box.GetBulkWrapVolume(leg), 1e-6);
  EXPECT_NEAR(box.GetBubbleWrapVolume(leg), 840000 + box.GetBulkWrapVolume(leg), 1e-6);
}

// NaN compares false with everything, so a bare "below zero" test would let it through. Infinity
// is refused as well and does not end up at the cap.
TEST_F(ShippingBox, AWeightBelowZeroOrUndefinedIsRefusedNotWrapped) {
  for (double weight : {-3.0, -0.0001, std::nan(""), HUGE_VAL})
    EXPECT_THROW(GetBubbleWrapThickness(weight), Exception) << weight;
}

// A wrap or box size, weight or density of the price file below 0.
struct DamagedConstant : BoxTest {
  // Puts the one line into the [General] table of the price data. The empty TestBody lets the test
  // make objects of this fixture itself, since googletest leaves that method pure virtual.
  explicit DamagedConstant(const std::string& line) : BoxTest("[General]\n" + line + "\n") {}
  void TestBody() override {}
};

TEST(ShippingBoxData, ANegativeSizeOrDensityIsThePriceFilesErrorNamingTheConstant) {
  for (const char* name : {"BubbleWrapThicknessToWeightRatio", "BubbleWrapMaterialThickness", "MaxBubbleWrapThickness",
                           "WoodWallsThickness", "MinLengthOfShippingBox", "BubbleWrapDensity"}) {
    // Made outside the try block, so an error while the price data is being set up cannot pass for
    // the expected one.
    DamagedConstant damaged(std::string(name) + "=-2");
    try {
      // Some constants belong to the wrap and others to the box, so both calls stand in the try
      // block and either may throw. The failure below is reached only if neither does.
      GetBubbleWrapThickness(1);
      CShippingBox box(damaged.Materials.get());
      ADD_FAILURE() << name << ": accepted";
    } catch (const EDataInvalid& e) {
      // The whole message is compared, so the wording shown to the user is fixed here along with
      // the constant's name and value.
      EXPECT_EQ(e.Message(), "Your pricing file is damaged: table \"General\", row " + std::string(name) +
                                 ": the constant is negative (-2). Please choose Order | Update Price File.");
    }
  }
}

TEST_F(ShippingBox, SmallPiecesGoInACubeInsideTheSmallestBox) {
  const CShippingBox box(Materials.get());
  const TShippedObjects leg{Object(20, 20, 5, 0.1, 10, false)};  // 1 lb in all
  double l = 0, w = 0, h = 0;
  box.GetInnerBoxSize(leg, l, w, h);
  // No piece is longer than the cube's side, so all three sides stay equal. 20,000 mm³ of pieces
  // with 15 mm of wrap all round make about 186,600 mm³, and divided by 0.7 that is a cube of some
  // 64.4 mm.
  EXPECT_NEAR(l, std::cbrt(box.GetPackedVolume(leg) / 0.7), 1e-9);
  EXPECT_EQ(w, l);
  EXPECT_EQ(h, l);
  box.GetBoxDimensions(leg, false, l, w, h);
  EXPECT_DOUBLE_EQ(l, 10.5 * kInch);
  EXPECT_DOUBLE_EQ(w, 6 * kInch);
  // With 7 mm of walls the height is about 71.4 mm, above the 2 in minimum, so it is not raised
  // like the other two sides.
  EXPECT_NEAR(h, std::cbrt(box.GetPackedVolume(leg) / 0.7) + 7, 1e-9);
  EXPECT_EQ(box.GetBoxKind(leg, false), sbkSingleWallCorrugated);

  // No weight means no wrap and no volume, so the minimum sizes alone give the result.
  const TShippedObjects none;  // even an empty leg gets the smallest box
  box.GetBoxDimensions(none, false, l, w, h);
  EXPECT_DOUBLE_EQ(l, 10.5 * kInch);
  EXPECT_DOUBLE_EQ(w, 6 * kInch);
  EXPECT_DOUBLE_EQ(h, 2 * kInch);
}

TEST_F(ShippingBox, NoInnerSideIsNarrowerThanThePiecesItHolds) {
  const CShippingBox box(Materials.get());
  double l = 0, w = 0, h = 0;
  // A long bar: the volume spread over two equal short sides (34.3 mm) would leave it no room
  // for its 80 mm; the width takes 80 mm and the height the rest of the volume.
  const TShippedObjects bar{Object(1000, 80, 5, 0.5, 1, false, 400000)};
  const double d = box.GetPackedVolume(bar) / 0.7;
  // Checks that the bar really is the case meant here. If changed constants made the even split 80
  // mm or more, the width would no longer come from the piece.
  ASSERT_LT(std::sqrt(d / 1000), 80);
  box.GetInnerBoxSize(bar, l, w, h);
  EXPECT_DOUBLE_EQ(l, 1000);
  EXPECT_DOUBLE_EQ(w, 80);
  // About 1,174,500 / (1000 x 80) = 14.7 mm, more than the bar's own 5 mm, so the volume decides
  // the height.
  EXPECT_NEAR(h, d / 80000, 1e-9);
  // A plate whose packed volume leaves less height than its thickness: the height is its own.
  const TShippedObjects plate{Object(500, 400, 30, 0.1, 1, false, 1e6)};
  // The given packed volume of 1e6 with 5 mm of wrap makes 1,331,000 mm³. Divided by 0.7 and by
  // 500 x 400 that leaves only 9.5 mm, less than the plate's 30.
  box.GetInnerBoxSize(plate, l, w, h);
  EXPECT_DOUBLE_EQ(l, 500);
  EXPECT_DOUBLE_EQ(w, 400);
  EXPECT_DOUBLE_EQ(h, 30);
  // The sizes are ranked per piece: a piece lying on its side counts the same.
  const TShippedObjects sideways{Object(5, 1000, 80, 0.5, 1, false, 400000)};
  double l2 = 0, w2 = 0, h2 = 0;
  box.GetInnerBoxSize(sideways, l2, w2, h2);
  box.GetInnerBoxSize(bar, l, w, h);
  // Exact equality is meant: after ranking, both pieces give the same three sides and have the
  // same volume and weight, so the arithmetic is the same.
  EXPECT_EQ(l2, l);
  EXPECT_EQ(w2, w);
  EXPECT_EQ(h2, h);
}

TEST_F(ShippingBox, KindsByWeightSizeAndShape) {
  const CShippingBox box(Materials.get());
  struct Case {
    // The sides go straight to ChooseBoxKind, so each limit can be met exactly. Many cases stand
    // in pairs around one: 889 + 635 + 635 = 2159 mm is 85 in, where 59.99 lb may still go in
    // corrugated board and 60 lb may not. A limit itself already belongs to the stronger box.
    bool ocean;
    double l, w, h, weight;
    TShippingBoxKind kind;
    const char* why;
  } cases[] = {
      {false, 100, 80, 60, 1.99, sbkSingleWallCorrugated, "light and small"},
      {false, 100, 80, 60, 2.0, sbkDoubleWallCorrugated, "2 lb is never single wall"},
      {false, 304.7, 80, 60, 1, sbkSingleWallCorrugated, "just below 12 in"},
      {false, 304.8, 80, 60, 1, sbkDoubleWallCorrugated, "12 in long"},
      {false, 889, 635, 635, 59.99, sbkDoubleWallCorrugated, "85 in in all: below 60 lb"},
      {false, 889, 635, 635, 60, sbkWood, "85 in in all: 60 lb"},
      {false, 889, 838, 813, 89.99, sbkDoubleWallCorrugated, "100 in in all: below 90 lb"},
      {false, 889, 838, 813, 90, sbkWood, "100 in in all: 90 lb"},
      {false, 699, 200, 100, 1, sbkDoubleWallCorrugated, "length 6.99 heights"},
      {false, 700, 200, 100, 1, sbkWood, "length exactly 7 heights"},
      {false, 900, 800, 200, 1, sbkWood, "a large face over short edges"},
      {false, 914.3, 300, 300, 1, sbkDoubleWallCorrugated, "just below 36 in"},
      {false, 914.4, 300, 300, 1, sbkWood, "36 in long"},
      {true, 100, 80, 60, 1, sbkWood, "ocean"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(box.ChooseBoxKind(c.ocean, c.l, c.w, c.h, c.weight), c.kind) << c.why;
}

TEST_F(ShippingBox, AWoodBoxIsReshapedWhenACorrugatedOneWouldDo) {
  const CShippingBox box(Materials.get());
  struct Case {
    bool ocean;
    // FitCorrugatedBox changes the sides it is given. 700 / 7 + 1 gives a height of 101, which
    // brings the length just under 7 heights; a width of 50 is then raised to 101 too, so that it
    // is not below the height. When no reshaping can avoid wood, the sides come back as they were.
    double l, w, h, weight;
    TShippingBoxKind kind;
    double newW, newH;  // the new width and height, the length stays
    const char* why;
  } cases[] = {
      {false, 700, 200, 100, 1, sbkDoubleWallCorrugated, 200, 101, "L/H 7: H becomes L/7 + 1 mm"},
      {false, 700, 50, 50, 1, sbkDoubleWallCorrugated, 101, 101, "the width grows with the height"},
      {false, 900, 800, 200, 1, sbkDoubleWallCorrugated, 800, 800, "the face rule: height up to the width"},
      {true, 700, 200, 100, 1, sbkWood, 200, 100, "ocean: never refitted"},
      {false, 2000, 100, 100, 1, sbkWood, 100, 100, "too long for any corrugated box"},
      {false, 100, 80, 60, 100, sbkWood, 80, 60, "too heavy: nothing to refit"},
  };
  for (const Case& c : cases) {
    // Copies, because the call writes to its arguments and the checks below still need the
    // starting length.
    double l = c.l, w = c.w, h = c.h;
    EXPECT_EQ(box.FitCorrugatedBox(c.ocean, l, w, h, c.weight), c.kind) << c.why;
    EXPECT_EQ(l, c.l) << c.why;
    EXPECT_NEAR(w, c.newW, 1e-9) << c.why;
    EXPECT_NEAR(h, c.newH, 1e-9) << c.why;
  }
}

TEST_F(ShippingBox, WallsByKindAndLeg) {
  const CShippingBox box(Materials.get());
  // Ocean: wood, 15 mm oak sides and 10 mm plywood top and bottom.
  const TShippedObjects leg{Object(400, 300, 200, 1, 1)};
  double il = 0, iw = 0, ih = 0, l = 0, w = 0, h = 0;
  box.GetInnerBoxSize(leg, il, iw, ih);
  box.GetBoxDimensions(leg, true, l, w, h);
  // Walls count on both sides: 2 x 15 for length and width, and 2 x 10 for the height.
  EXPECT_DOUBLE_EQ(l, il + 30);
  EXPECT_DOUBLE_EQ(w, iw + 30);
  EXPECT_DOUBLE_EQ(h, ih + 20);
  TShippingBox made;
  box.MakeBox(leg, true, made);
  EXPECT_EQ(made.Kind, sbkWood);
  EXPECT_EQ(made.SideWallThickness, 15);
  EXPECT_EQ(made.TopAndBottomWallThickness, 10);
  // The box record holds its sides as float while the calculation uses double, so the comparison
  // is made at float precision.
  EXPECT_FLOAT_EQ(made.Length, float(l));
  EXPECT_DOUBLE_EQ(made.Weight, box.GetBoxWeight(leg, true));

  // Heavy on land: wood with 5 mm plywood.
  const TShippedObjects heavy{Object(100, 80, 60, 100, 1)};
  box.GetInnerBoxSize(heavy, il, iw, ih);
  // Here the weight is passed in, 100 lb as for the piece itself, which is what makes this small
  // box a wooden one.
  box.GetBoxSize(heavy, false, 100, l, w, h);
  // Walls are added first and the minimum applied afterwards, so the minimum is for the outer
  // side.
  EXPECT_DOUBLE_EQ(l, std::max(il + 30, 266.7));
  EXPECT_DOUBLE_EQ(h, std::max(ih + 10, 50.8));
  box.MakeBox(heavy, false, made);
  EXPECT_EQ(made.Kind, sbkWood);
  EXPECT_EQ(made.TopAndBottomWallThickness, 5);

  // Double wall: 7 mm walls.
  const TShippedObjects parts{Object(100, 80, 60, 0.3, 100)};
  box.GetInnerBoxSize(parts, il, iw, ih);
  box.MakeBox(parts, false, made);
  EXPECT_EQ(made.Kind, sbkDoubleWallCorrugated);
  // Two walls of 7 mm; the height needs no minimum here.
  EXPECT_FLOAT_EQ(made.Height, float(ih + 14));
  EXPECT_EQ(made.SideWallThickness, 7);
  EXPECT_EQ(made.TopAndBottomWallThickness, 7);
  box.MakeBox(ExampleLeg(), false, made);
  EXPECT_EQ(made.Kind, sbkSingleWallCorrugated);
  // Two walls of 3.5 mm give the 7 mm added in the worked example.
  EXPECT_EQ(made.SideWallThickness, 3.5);
}

// NeedsWoodBoxForSize is true just when the size rules out corrugated board. The 100 x 80 x 60
// piece would fit a corrugated box, so wood chosen for its 100 lb or for the sea gives false
// although the kind is sbkWood.
TEST_F(ShippingBox, WoodForSizeOrOnlyForWeightOrTheSea) {
  const CShippingBox box(Materials.get());
  struct Case {
    TShippedObjects leg;
    bool ocean;
    TShippingBoxKind kind;
    bool needsWood;
    const char* why;
  } cases[] = {
      {{Object(2000, 30, 30, 3, 1)}, false, sbkWood, true, "longer than any corrugated box"},
      {{Object(100, 80, 60, 100, 1)}, false, sbkWood, false, "wood for its weight alone"},
      {{Object(100, 80, 60, 1, 1)}, true, sbkWood, false, "wood for the sea alone"},
      {ExampleLeg(), false, sbkSingleWallCorrugated, false, "corrugated"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(box.GetBoxKind(c.leg, c.ocean), c.kind) << c.why;
    EXPECT_EQ(box.NeedsWoodBoxForSize(c.leg, c.ocean), c.needsWood) << c.why;
  }
}

TEST_F(ShippingBox, BoxWeightsAndTheFloorOfACorrugatedBox) {
  const CShippingBox box(Materials.get());
  // 30 lb of small dense pieces: a double-wall box of some 0.5 lb weighs 10 % of them.
  const TShippedObjects dense{Object(20, 20, 10, 1.5, 20)};
  // The weight floor is for corrugated boxes, so the rest of the check means nothing if this set
  // ever gets a wooden one.
  ASSERT_EQ(box.GetBoxKind(dense, false), sbkDoubleWallCorrugated);
  double l = 0, w = 0, h = 0;
  box.GetBoxDimensions(dense, false, l, w, h);
  // The board alone must weigh less than 10 % of the 30 lb, otherwise the 3 lb on the next line
  // would not come from the floor.
  EXPECT_LT(box.GetBoxWeightOfKind(sbkDoubleWallCorrugated, 5, l, w, h), 3);
  EXPECT_DOUBLE_EQ(box.GetBoxWeight(dense, false), 3);
  // A wood box has no floor: 200 lb on the sea in a box that weighs less than 20 lb.
  const TShippedObjects steel{Object(100, 100, 100, 100, 2)};
  box.GetBoxDimensions(steel, true, l, w, h);
  const double wood = box.GetBoxWeightOfKind(sbkWood, 10, l, w, h);
  // Below 10 % of the 200 lb load, so a floor would have shown in the next check.
  EXPECT_LT(wood, 20);
  EXPECT_DOUBLE_EQ(box.GetBoxWeight(steel, true), wood);
  // Board weight per square foot by kind.
  const double squareFeet = CShippingBox::GetBoxArea(300, 200, 100) / 645.16 / 144;
  EXPECT_NEAR(box.GetBoxWeightOfKind(sbkSingleWallCorrugated, 5, 300, 200, 100), squareFeet * 0.141, 1e-12);
  EXPECT_NEAR(box.GetBoxWeightOfKind(sbkDoubleWallCorrugated, 5, 300, 200, 100), squareFeet * 0.282, 1e-12);
}

TEST_F(ShippingBox, AGivenBoxDecidesWeightAndCost) {
  const CShippingBox box(Materials.get());
  const TShippedObjects leg = ExampleLeg();
  // A box handed in replaces the one the rules would choose. The example leg would get single wall
  // board, but the kind, sides and weight below are used instead; the wrap is still reckoned from
  // the objects.
  TShippingBox given;
  given.Kind = sbkWood;
  given.Length = 600;
  given.Width = 400;
  given.Height = 300;
  given.Weight = 12.5;
  EXPECT_DOUBLE_EQ(box.GetShippedWeight(leg, false, &given), 1 + 12.5 + box.GetBubbleWrapWeight(leg));
  const CWoodBoxPriceCalculator wood(Materials.get());
  // For a wooden box the cost is the wood calculator's price for the given sides, with the ocean
  // flag and the country passed on.
  EXPECT_DOUBLE_EQ(box.GetBoxCost(leg, false, &given, kIndia), wood.GetPrice(false, kIndia, 600, 400, 300));
  EXPECT_DOUBLE_EQ(box.GetBoxCost(leg, true, &given, kHome), wood.GetPrice(true, kHome, 600, 400, 300));
  given.Kind = sbkDoubleWallCorrugated;  // both corrugated kinds cost the same per square foot
  // The same rate as in the worked example: 0.1 per square foot plus 0.25 for the box.
  const double corrugated = CShippingBox::GetBoxArea(600, 400, 300) / 645.16 / 144 * 0.1 + 0.25;
  EXPECT_NEAR(box.GetBoxCost(leg, false, &given, kHome), corrugated, 1e-12);
  given.Kind = sbkSingleWallCorrugated;
  EXPECT_NEAR(box.GetBoxCost(leg, false, &given, kHome), corrugated, 1e-12);
}

// Equality looks at the kind and the three sides. The first case has other walls and another
// weight and is still the same box, because its sides differ by about 0.00005; a difference of
// 0.001 is enough to tell two boxes apart.
TEST(ShippingBoxRecord, SidesWithinATenThousandthAreTheSameBoxKindsNever) {
  const TShippingBox a{sbkDoubleWallCorrugated, 300.0f, 200.0f, 100.0f, 7, 7, 1.0};
  struct Case {
    TShippingBox b;
    bool differs;
  } cases[] = {
      {{sbkDoubleWallCorrugated, 300.00005f, 199.99995f, 100.00005f, 3.5, 3.5, 9.0}, false},
      {{sbkDoubleWallCorrugated, 300.0f, 200.0f, 100.001f, 7, 7, 1.0}, true},
      {{sbkDoubleWallCorrugated, 300.001f, 200.0f, 100.0f, 7, 7, 1.0}, true},
      {{sbkWood, 300.0f, 200.0f, 100.0f, 7, 7, 1.0}, true},
      {{sbkSingleWallCorrugated, 300.0f, 200.0f, 100.0f, 7, 7, 1.0}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(a != c.b, c.differs) << c.b.Kind << " " << c.b.Length << " " << c.b.Height;
    // Both operators are checked, so that one cannot be changed without the other.
    EXPECT_EQ(a == c.b, !c.differs);
  }
}

// The inner size divides the packed volume by this efficiency, so 0 would give no finite side and
// a negative value a negative volume. The error comes while the box is being made, before any size
// is asked for.
TEST(ShippingBoxSettings, APackingEfficiencyOfZeroOrBelowIsThePriceFilesFault) {
  for (const char* efficiency : {"0", "-5"}) {
    StoreWith price(std::string("[General]\nShippingBoxPackingEfficiency=") + efficiency + "\n");
    // Holds a pointer to the store, so the store is declared first and outlives it.
    GeneralConstantsScope constants(&price.store);
    try {
      CShippingBox box;
      ADD_FAILURE() << efficiency;
    } catch (const EDataInvalid& e) {
      EXPECT_NE(e.Message().find("ShippingBoxPackingEfficiency"), std::string::npos);
    }
  }
  // Sets two constants and leaves out a third, to show that file values and defaults can stand
  // side by side.
  StoreWith price("[General]\nShippingBoxPackingEfficiency=55\nMinLengthOfShippingBox=12\n");
  GeneralConstantsScope constants(&price.store);
  const CShippingBox box;  // the price file's constants, read when the box is made
  EXPECT_EQ(box.ShippingBoxPackingEfficiency, 55);
  EXPECT_EQ(box.MinLengthOfShippingBox, 12);
  EXPECT_EQ(box.MaxDimensionOfSingleWallCorrBox, 12);  // the default
}

TEST(ShippingBoxKinds, NamesOfTheKinds) {
  EXPECT_STREQ(ShippingBoxKindName(sbkSingleWallCorrugated), "Single wall corrugated box");
  EXPECT_STREQ(ShippingBoxKindName(sbkDoubleWallCorrugated), "Double wall corrugated box");
  EXPECT_STREQ(ShippingBoxKindName(sbkWood), "Wood box");
}

// ---------------------------------------------------------------- the independent reckoning

std::string Exact(double v) {
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // with a point in any locale. It adds no terminating zero, so the string is built from the two
  // pointers.
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return std::string(buffer, end);
}

// numpy reckons the chain again from the box rules for object sets of every kind of box.
TEST_F(ShippingBox, NumpyReckonsTheSameChain) {
  const CShippingBox box(Materials.get());
  // Each set aims at a different turn in the rules, such as minimum sizes, loose and wrapped
  // pieces together, reshaping, weight, length or the sea. The name goes into the data written for
  // the script.
  struct Set {
    const char* name;
    bool ocean;
    TShippedObjects objects;
  } sets[] = {
      {"worked example", false, ExampleLeg()},
      {"empty leg", false, {}},
      {"small pieces", false, {Object(20, 20, 5, 0.1, 10)}},
      {"many flat parts", false, {Object(100, 80, 60, 0.3, 100)}},
      {"mixed wrapped and loose", false,
       {Object(150, 90, 12, 0.8, 6, true), Object(40, 30, 3, 0.05, 200), Object(300, 25, 25, 1.2, 2)}},
      {"long bar", false, {Object(1000, 80, 5, 0.5, 1, false, 400000)}},
      {"thin plate", false, {Object(500, 400, 30, 0.1, 1, false, 1e6)}},
      {"tall proportion", false, {Object(800, 60, 40, 0.4, 3)}},
      {"large face", false, {Object(850, 780, 4, 0.9, 12)}},
      {"heavy", false, {Object(100, 80, 60, 25, 4)}},
      {"very long", false, {Object(2000, 30, 30, 3, 1)}},
      {"ocean", true, {Object(400, 300, 200, 1, 1)}},
      {"ocean heavy and wrapped", true, {Object(250, 250, 40, 12, 8, true), Object(60, 60, 60, 2, 30)}},
      {"just under 2 lb", false, {Object(50, 40, 30, 0.199, 10)}},
  };
  price_test::TempFolder dir;
  const std::string path = dir.File("box_chain.jsonl");
  {
    // The block around the stream closes it, which flushes the data to disk before the script
    // opens the file.
    std::ofstream out(path);
    // The first line carries the densities and home prices of the two woods, so the script can
    // reckon wooden boxes with the same figures as the fixture.
    out << "{\"plywood\": [" << Exact(kPlywoodDensity) << ", " << Exact(kPlywoodPriceHome)
        << "], \"oak\": [" << Exact(kOakDensity) << ", " << Exact(kOakPriceHome) << "]}\n";
    for (const Set& s : sets) {
      // Inner and outer sides are kept apart because first_kind is chosen from the inner ones,
      // while kind is that of the finished box after any reshaping.
      double il = 0, iw = 0, ih = 0, l = 0, w = 0, h = 0;
      box.GetInnerBoxSize(s.objects, il, iw, ih);
      box.GetBoxDimensions(s.objects, s.ocean, l, w, h);
      const double weight = GetShippedObjectsWeight(s.objects);
      // Everything is held as a double, so the box kinds go out as their enum numbers and the yes
      // or no answer as 1 or 0.
      const std::pair<const char*, double> ours[] = {
          {"individual_wrap", box.GetIndividualWrapVolume(s.objects)},
          {"bulk_wrap", box.GetBulkWrapVolume(s.objects)},
          {"packed", box.GetPackedVolume(s.objects)},
          {"wrap_weight", box.GetBubbleWrapWeight(s.objects)},
          {"inner_l", il}, {"inner_w", iw}, {"inner_h", ih},
          {"first_kind", box.ChooseBoxKind(s.ocean, il, iw, ih, weight)},
          {"outer_l", l}, {"outer_w", w}, {"outer_h", h},
          {"kind", box.GetBoxKind(s.objects, s.ocean)},
          {"box_weight", box.GetBoxWeight(s.objects, s.ocean)},
          {"shipped_weight", box.GetShippedWeight(s.objects, s.ocean)},
          {"box_volume", box.GetBoxVolume(s.objects, s.ocean)},
          {"box_cost", box.GetBoxCost(s.objects, s.ocean, nullptr, kHome)},
          {"needs_wood_for_size", box.NeedsWoodBoxForSize(s.objects, s.ocean) ? 1.0 : 0.0},
      };
      out << "{\"name\": \"" << s.name << "\", \"ocean\": " << (s.ocean ? 1 : 0) << ", \"objects\": [";
      for (std::size_t i = 0; i < s.objects.size(); ++i) {
        const TShippedObjectInfo& o = s.objects[i];
        // An object is written as a bare array without names, so the order of these seven values
        // must match what the script reads.
        out << (i ? ", " : "") << "[" << Exact(o.SizeX) << ", " << Exact(o.SizeY) << ", "
            << Exact(o.SizeZ) << ", " << Exact(o.Weight) << ", " << o.Count << ", "
            << Exact(o.PackedVolume) << ", " << (o.WrapIndividually ? 1 : 0) << "]";
      }
      out << "], \"ours\": {";
      for (std::size_t i = 0; i < std::size(ours); ++i)
        out << (i ? ", " : "") << "\"" << ours[i].first << "\": " << Exact(ours[i].second);
      out << "}}\n";
    }
  }
  // 2>&1 sends Python's error output into the same pipe, so a traceback ends up in the answer and
  // is shown when a check fails.
  const std::string command =
      "/usr/bin/python3 " TESS_SOURCE_DIR "/tests/shipping/box_chain_check.py " + path + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  // Must stop the test here, since the loop below reads from the pipe.
  ASSERT_NE(pipe, nullptr);
  std::string answer;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) answer += buffer;
  // pclose waits for the script and returns its status, so it comes after the output has been read
  // to the end.
  EXPECT_EQ(pclose(pipe), 0) << answer;
  // The number of sets is part of the expected answer, so a script that stopped early or skipped a
  // set does not pass.
  EXPECT_EQ(answer, std::to_string(std::size(sets)) + " object sets agree\n");
}

// A German locale writes a decimal comma, which locale-dependent formatting would turn into "2,5".
// The cases also show that trailing zeros are dropped: 254 / 25.4 is "10", and 3.175 / 25.4 is
// "0.125".
TEST(BoxSizeText, InchesWithAPointInEveryLocale) {
  const struct {
    float Length, Width, Height;
    const char* Text;
  } cases[] = {
      {254.0f, 127.0f, 63.5f, "10 x 5 x 2.5 in"},
      {0.0f, 0.0f, 0.0f, "0 x 0 x 0 in"},
      {2540.0f, 317.5f, 3.175f, "100 x 12.5 x 0.125 in"},
  };
  // Copied into a string because later setlocale calls may overwrite the text the returned pointer
  // refers to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    // setlocale returns null and changes nothing if the locale is not installed. Without this
    // check the German round would quietly run in the "C" locale and prove nothing.
    ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
    for (const auto& c : cases) {
      TShippingBox box;
      box.Length = c.Length;
      box.Width = c.Width;
      box.Height = c.Height;
      EXPECT_EQ(FormatBoxSizeInInches(box), c.Text) << locale;
    }
  }
  // The locale belongs to the whole process, so it is put back for the tests that run afterwards.
  std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
