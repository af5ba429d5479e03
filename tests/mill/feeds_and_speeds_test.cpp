// The catalogue's cutting data and the spindle speed, feed and power of a tool on a material and
// a fabricator's mill: the loaded tables, the rules one case at a time, an independent numpy
// reference over a table of cases, and the limits of the fabricator machine.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>

#include "common/python_output.h"
#include "drawing/drawing_prim.h"
#include "foundation/app_info.h"
#include "foundation/data_table.h"
#include "foundation/units.h"
#include "machines/support/plain_shop.h"
#include "mill/mill_price_calc.h"
#include "pricing/fabrication_price_calculator.h"
#include "support/catalogue_fixture.h"

using mill_test::Section;
using mill_test::ToolRow;

namespace {

// Materials: group 1 of hardness 95, 49 (and one unknown) and 120; group 2; group 3 without a
// known hardness; group 4 without a power coefficient.
std::string MaterialSections() {
  return Section("RAW_MATERIALS_TABLE", {"GroupCode", "Hardness"},
                 {{"1", "Aluminium 6061", "1", "95"},
                  {"2", "Magnesium", "1", "49"},
                  {"3", "Aluminium, unknown temper", "1", ""},
                  {"4", "Aluminium 7075", "1", "120"},
                  {"5", "Stainless steel", "2", "201"},
                  {"6", "Acrylic", "3", "0"},
                  {"7", "Plywood", "4", "150"}}) +
         Section("MILL_POWER_COEFF", {"MaterialGroup", "MillPowerCoeff"},
                 {{"1", "Aluminium", "1", "3"}, {"2", "Stainless", "2", "0.7"}, {"3", "Acrylic", "3", "8"},
                  {"4", "Unknown group", "99", "5"}}) +
         Section("MILL_FPM_SPEEDS", {"MaterialGroup", "ToolType", "FluteMaterialCode", "MinFPM", "MaxFPM"},
                 {{"1", "Al milling carbide", "1", "0", "3", "300", "600"},
                  {"2", "Al milling HSS", "1", "0", "1", "200", "400"},
                  {"3", "Al drilling", "1", "1", "1", "100", "100"},
                  {"4", "Al tapping", "1", "2", "1", "100", "100"},
                  {"5", "Al milling carbide again", "1", "0", "3", "900", "900"},
                  {"6", "Stainless milling carbide", "2", "0", "3", "150", "250"},
                  {"7", "Stainless drilling", "2", "1", "1", "40", "60"},
                  {"8", "Acrylic milling carbide", "3", "0", "3", "400", "700"},
                  {"9", "Plywood milling carbide", "4", "0", "3", "500", "800"}}) +
         Section("MILL_CHIP_LOAD",
                 {"FaceMilling", "StraddleMilling", "SlotMilling", "SlabLightDutyMilling", "SlabHeavyDutyMilling",
                  "EndMillingOverHalfDiam", "EndMillingUnderHalfDiam", "Sawing", "ThreadMilling"},
                 {{"1", "Used", "0.006", "0.004", "0.002", "0.003", "0.0025", "0.002", "0.003", "0.0015", "0.002"},
                  {"2", "Ignored", "1", "1", "1", "1", "1", "1", "1", "1", "1"}});
}

std::string DrillSections() {
  std::vector<std::vector<std::string>> points;
  for (int i = 1; i <= 12; ++i) points.push_back({std::to_string(i), "P", std::to_string(0.001 * i)});
  points.push_back({"13", "Ignored", "0.5"});
  std::vector<std::string> small{"1", "0.1 to 0.3", "0.1", "0.3", "0.002", "0.006"};
  std::vector<std::string> large{"2", "0.3 to 0.6", "0.3", "0.6", "0.004", "0.01"};
  std::vector<std::string> columns{"DiamFrom", "DiamTo", "MinFPR", "MaxFPR"};
  for (int k = 1; k <= 12; ++k) {
    columns.push_back("SP" + std::to_string(k));
    small.push_back(std::to_string(0.1 * k));
    large.push_back(std::to_string(0.2 * k));
  }
  return Section("MILL_DRILL_FPR", {"FPRValue"}, points) + Section("MILL_DRILL_FEEDS", columns, {small, large});
}

ToolRow Tool(int code, const char* type, const char* diameter, const char* flute, const char* edges,
             const char* angle = "90", const char* length = "0.75") {
  ToolRow row;
  row.Code = code;
  row.Type = type;
  row.Diameter = diameter;
  row.Flute = flute;
  row.Edges = edges;
  row.Angle = angle;
  row.Length = length;
  return row;
}

std::string ToolSection() {
  ToolRow uncTap = mill_test::TapRow(4, "1/4", "U", "0.25", "20", "0.201");
  ToolRow metricTap = mill_test::TapRow(5, "M6", "M", "0.23622", "0.03937008", "0.19685");
  uncTap.Flute = metricTap.Flute = "1";
  ToolRow rounding = Tool(10, "3", "0.125", "1", "4", "90", "0.125");
  rounding.SubType = "C";
  rounding.Upper = "0.375";
  rounding.Shank = "0.375";
  ToolRow tapered = Tool(11, "4", "0.25", "3", "3", "45", "0.5");
  tapered.SubType = "T";
  tapered.Upper = "0.8";
  ToolRow centering = Tool(12, "8", "0.078", "1", "2", "60", "0.1");
  centering.Upper = "0.1875";
  return mill_test::ToolsSection({Tool(1, "6", "0.25", "1", "6"), Tool(2, "5", "0.1", "1", "2"),
                                  Tool(3, "5", "1", "1", "2"), uncTap, metricTap,
                                  Tool(6, "0", "0.3937008", "3", "4"), Tool(7, "0", "0.0787402", "3", "2"),
                                  Tool(8, "1", "2", "3", "5", "90", "0.25"), Tool(9, "2", "0.75", "1", "8"),
                                  rounding, tapered, centering, Tool(13, "0", "0.5", "7", "3"),
                                  Tool(14, "5", "0.4", "1", "2"), Tool(15, "0", "0.5", "1", "4")});
}

std::string PriceFileText() { return MaterialSections() + DrillSections() + ToolSection(); }

// The 10 mm end mill (tool 6) in inches.
constexpr double kTenMm = 10.0 / 25.4;

struct Result {
  double feed = 0, speed = 0, power = -1;
};

class FeedsAndSpeeds : public mill_test::CatalogueTest {
protected:
  void SetUp() override { Load(PriceFileText()); }
  // Limits high enough to leave the tables' choice alone unless a case says otherwise.
  Result Calc(std::int32_t tool, std::int32_t material, double depth, double width, bool finishing = false,
              double finish = 0.0, double powerLimit = 1e6, double speedLimit = 1e6, double feedLimit = 1e6) {
    Result r;
    EXPECT_TRUE(Library->CalcSpeedFeed(powerLimit, speedLimit, feedLimit, finish, tool, material, depth, width,
                                       finishing, r.feed, r.speed, &r.power));
    return r;
  }
};

// The fabricator machines of the job's mill and the mill's settings.
class PlainMill : public IMillFeedSource {
public:
  void GetMillMachines(std::vector<IMachineProperties*>& machines) override {
    machines.clear();
    for (auto& m : Machines) machines.push_back(m.get());
  }
  double GetMaximalSpindleSpeed() override { return 6114; }
  double GetSurfaceFinish() override { return Finish; }
  std::vector<std::unique_ptr<PlainRecord>> Machines;
  double Finish = 0.0;
};

}  // namespace

TEST_F(FeedsAndSpeeds, TheCuttingDataLoadAsTheTablesSay) {
  // Each group keeps its least and greatest known hardness; a group without a coefficient takes
  // the default one, and a coefficient of no group is dropped.
  const CGroupMinMaxHardnessList& groups = Library->GetHardnessGroups();
  ASSERT_EQ(groups.size(), 4u);
  struct Expected {
    std::int32_t code;
    double least, greatest, coefficient;
  } expected[] = {{1, 49, 120, 3}, {2, 201, 201, 0.7}, {3, 0, 0, 8}, {4, 150, 150, 0.4}};
  for (std::size_t i = 0; i < groups.size(); ++i) {
    EXPECT_EQ(groups[i].GroupCode, expected[i].code);
    EXPECT_DOUBLE_EQ(groups[i].MinHardness, expected[i].least) << i;
    EXPECT_DOUBLE_EQ(groups[i].MaxHardness, expected[i].greatest) << i;
    EXPECT_DOUBLE_EQ(groups[i].PowerCoeff, expected[i].coefficient) << i;
  }
  EXPECT_EQ(Library->GetChipLoads(),
            (std::array<double, kChipLoadCount>{0.006, 0.004, 0.002, 0.003, 0.0025, 0.002, 0.003, 0.0015, 0.002}));
  EXPECT_DOUBLE_EQ(Library->GetDrillFeedPoints()[0], 0.001);
  EXPECT_DOUBLE_EQ(Library->GetDrillFeedPoints()[11], 0.012);
  ASSERT_EQ(Library->GetDrillFeeds().size(), 2u);
  EXPECT_DOUBLE_EQ(Library->GetDrillFeeds()[1].MaxFPR, 0.01);
  EXPECT_DOUBLE_EQ(Library->GetDrillFeeds()[1].SP[11], 2.4);

  // A price file without the cutting data: nothing to load, and a tool still gets a speed.
  CCutToolLibrary& bare = Load(mill_test::ToolsSection({Tool(1, "0", "0.5", "3", "4")}));
  EXPECT_TRUE(bare.GetHardnessGroups().empty() && bare.GetDrillFeeds().empty());
  double feed = 0, speed = 0;
  bare.CalcSpeedFeed(10, 1e6, 1e6, 0, 1, 1, 0.1, 0.1, false, feed, speed);
  // Group 10 of hardness 100 in the default range 0 to 400, at the default 50 to 80 fpm.
  EXPECT_NEAR(speed, 57.5 * 3.82 / 0.5, 1e-9);
  EXPECT_DOUBLE_EQ(feed, 0.5);
}

TEST_F(FeedsAndSpeeds, SpindleSpeedsFollowTheDiameterTheToolAndTheMachine) {
  // A reamer of 1/4 in at 100 fpm.
  EXPECT_NEAR(Calc(1, 1, 0.1, 0.25).speed, 1528, 1e-9);
  EXPECT_DOUBLE_EQ(Calc(1, 1, 0.1, 0.25, false, 0, 1e6, 1000).speed, 1000);
  // A drill of 0.1 in would turn 3820 rpm; drills stop at 3000 whatever the machine allows.
  EXPECT_DOUBLE_EQ(Calc(2, 1, 0.1, 0.1).speed, 3000);
  EXPECT_DOUBLE_EQ(Calc(2, 1, 0.1, 0.1, false, 0, 1e6, 500).speed, 3000);
  // Taps at most 100 rpm: 20 threads per inch feed 5 in/min, a metric pitch of 1 mm its inches.
  const Result unc = Calc(4, 1, 0.5, 0.25);
  EXPECT_DOUBLE_EQ(unc.speed, 100);
  EXPECT_DOUBLE_EQ(unc.feed, 5);
  EXPECT_DOUBLE_EQ(unc.power, 0.5);
  EXPECT_NEAR(Calc(5, 1, 0.5, 0.25).feed, 100 * 1.000000032 / 25.4, 1e-9);
  // Never below 4 rpm.
  EXPECT_DOUBLE_EQ(Calc(1, 1, 0.1, 0.25, false, 0, 1e6, 2).speed, 4);
}

TEST_F(FeedsAndSpeeds, TheCuttingSpeedFollowsTheMaterialsHardness) {
  const double rpmPerFpm = 3.82 / kTenMm;
  // Group 1 runs from 49 to 120 at 300 to 600 fpm, by the first row of its tool and flutes.
  EXPECT_NEAR(Calc(6, 2, 0.1, 0.1).speed, 300 * rpmPerFpm, 1e-6);
  EXPECT_NEAR(Calc(6, 4, 0.1, 0.1).speed, 600 * rpmPerFpm, 1e-6);
  EXPECT_NEAR(Calc(6, 1, 0.1, 0.1).speed, (300 + (95 - 49) * 300.0 / 71) * rpmPerFpm, 1e-6);
  // A group without known hardness cuts at its least speed; an unknown material is group 10.
  EXPECT_NEAR(Calc(6, 6, 0.1, 0.1).speed, 400 * rpmPerFpm, 1e-6);
  EXPECT_NEAR(Calc(6, 999, 0.1, 0.1).speed, 57.5 * rpmPerFpm, 1e-6);
}

// Feed over speed is teeth x chip load: which load the cut takes, the small-tool factor and the
// finishing factor show in it.
TEST_F(FeedsAndSpeeds, TheChipLoadFollowsTheCut) {
  const double D = kTenMm;
  const double finish63 = SnapRoughnessMicrons(63);
  struct Case {
    const char* name;
    std::int32_t tool;
    double depth, width;
    bool finishing;
    double perRevolution;
  } cases[] = {
      {"full width, 0.9 D deep: slot", 6, 0.9 * D, D, false, 4 * 0.002},
      {"full width, under 0.1 D: light slab", 6, 0.09 * D, D, false, 4 * 0.003},
      {"full width between: straddle", 6, 0.5 * D, D, false, 4 * 0.004},
      {"under half the width: light slab", 6, 0.5 * D, 0.4 * D, false, 4 * 0.003},
      {"from half the width: heavy slab", 6, 0.5 * D, 0.5 * D, false, 4 * 0.0025},
      {"finishing a straddle cut", 6, 0.5 * D, D, true, 4 * 0.004 * 0.75},
      {"finishing a light slab", 6, 0.05 * D, D, true, 4 * 0.003 * 0.75},
      {"finishing does not touch a slot", 6, D, D, true, 4 * 0.002},
      {"finishing does not touch a heavy slab", 6, 0.5 * D, 0.6 * D, true, 4 * 0.0025},
      {"face mill", 8, 0.05, 1, false, 5 * 0.006},
      {"grooving mill", 9, 0.1, 0.75, true, 8 * 0.003},
      {"a rounding mill of 3.175 mm takes 0.8", 10, 0.05, 0.05, true, 4 * 0.004 * 0.8},
      {"a 2 mm end mill takes 0.7 of its load", 7, 0.075, 0.08, false, 2 * 0.002 * 0.7},
  };
  for (const Case& c : cases) {
    const Result r = Calc(c.tool, 1, c.depth, c.width, c.finishing, finish63);
    EXPECT_NEAR(r.feed / r.speed, c.perRevolution, 1e-12) << c.name;
  }
  // The 2 mm end mill also turns at 0.7 of its speed; the 10 mm one gets no factor.
  const double rpmPerFpm2 = 3.82 / (2.0 / 25.4);
  EXPECT_NEAR(Calc(7, 2, 0.02, 0.0787).speed, 0.7 * 300 * rpmPerFpm2, 1e-6);
  EXPECT_NEAR(Calc(6, 2, 0.1, 0.1).speed, 300 * 3.82 / D, 1e-6);
  // Other finishes: 32 microinches halve the load, 125 take 0.9, others none.
  EXPECT_NEAR(Calc(6, 1, 0.5 * D, D, true, SnapRoughnessMicrons(32)).feed / Calc(6, 1, 0.5 * D, D).feed, 0.5, 1e-12);
  EXPECT_NEAR(Calc(6, 1, 0.5 * D, D, true, SnapRoughnessMicrons(125)).feed / Calc(6, 1, 0.5 * D, D).feed, 0.9, 1e-12);
  EXPECT_NEAR(Calc(6, 1, 0.5 * D, D, true, 5.0).feed / Calc(6, 1, 0.5 * D, D).feed, 1.0, 1e-12);
}

TEST_F(FeedsAndSpeeds, PowerLimitsSlowTheFeedButNotBelowTheLeastFeed) {
  const double D = kTenMm;
  const Result free = Calc(6, 5, D, D);
  // Enough power: the feed stays; little power: the load steps down until the cut fits.
  const Result fits = Calc(6, 5, D, D, false, 0, free.power * 2);
  EXPECT_DOUBLE_EQ(fits.feed, free.feed);
  const Result reduced = Calc(6, 5, D, D, false, 0, free.power / 2);
  EXPECT_LT(reduced.feed, free.feed);
  EXPECT_LE(reduced.power, free.power / 2 + 1e-9);
  // Almost none: 0.5 in/min, unless the machine's feed limit is lower still.
  EXPECT_DOUBLE_EQ(Calc(6, 5, D, D, false, 0, 1e-9).feed, 0.5);
  EXPECT_DOUBLE_EQ(Calc(6, 5, D, D, false, 0, 1e-9, 1e6, 0.3).feed, 0.3);
  EXPECT_DOUBLE_EQ(Calc(6, 5, D, D, false, 0, 1e6, 1e6, 3).feed, 3);
}

// Chip loads too large to multiply give an endless feed that no step of the load or the speed
// brings down: the power loop still ends, on a machine without a speed or feed limit.
TEST_F(FeedsAndSpeeds, AnEndlessFeedStillEndsThePowerLoop) {
  std::string text = PriceFileText();
  const std::string loads = "Used;0.006;0.004;0.002;0.003;0.0025";
  const std::size_t at = text.find(loads);
  ASSERT_NE(at, std::string::npos);
  text.replace(at, loads.size(), "Used;1e308;1e308;1e308;1e308;1e308");
  Load(text);
  const double endless = std::numeric_limits<double>::infinity();
  double feed = 0, speed = 0, power = 0;
  EXPECT_TRUE(Library->CalcSpeedFeed(1e-9, endless, endless, 0, 6, 5, kTenMm, kTenMm, false, feed, speed, &power));
  EXPECT_TRUE(feed >= 0.5) << feed;
  EXPECT_TRUE(std::isfinite(speed) && speed > 4) << speed;
}

TEST_F(FeedsAndSpeeds, DrillsFeedByTheirDiameterRowAndPower) {
  // 0.1 in opens its row: 0.002 in per revolution, 0.2 hp there.
  const Result small = Calc(2, 1, 0.5, 0.1);
  EXPECT_NEAR(small.feed, 3000 * 0.002, 1e-9);
  EXPECT_NEAR(small.power, 0.2, 1e-9);
  // Too little power steps the feed down to the first feed point and stops there.
  const Result starved = Calc(2, 1, 0.5, 0.1, false, 0, 0.05);
  EXPECT_NEAR(starved.feed, 3000 * 0.001, 1e-9);
  EXPECT_NEAR(starved.power, 0.1, 1e-9);
  // 0.4 in: a third into the second row.
  const Result middle = Calc(14, 1, 0.5, 0.4);
  EXPECT_NEAR(middle.feed / middle.speed, 0.004 + 0.006 / 3, 1e-12);
  // No row for 1 in: 0.025 in per revolution, no power.
  const Result large = Calc(3, 1, 0.5, 1);
  EXPECT_NEAR(large.feed / large.speed, 0.025, 1e-12);
  EXPECT_DOUBLE_EQ(large.power, 0);
}

// The depth arrives in inches: the tool's reach at it is taken in millimetres.
TEST_F(FeedsAndSpeeds, ATaperedToolTurnsForTheDiameterItCutsAtTheDepth) {
  const Result tip = Calc(11, 1, 0.0, 0.1);
  const Result deeper = Calc(11, 1, 0.1, 0.1);
  // 6.35 mm at the tip, 6.35 + 2 x 2.54 = 11.43 mm at 0.1 in.
  EXPECT_NEAR(tip.speed / deeper.speed, 11.43 / 6.35, 1e-9);
}

TEST_F(FeedsAndSpeeds, AnUnknownToolIsToldAndTakesTheLeastFeedAtTheSpeedLimit) {
  const Result r = Calc(77, 1, 0.1, 0.1, false, 0, 10, 2500, 100);
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].second, kPriceFileOutOfDate4Text);
  EXPECT_DOUBLE_EQ(r.feed, 0.5);
  EXPECT_DOUBLE_EQ(r.speed, 2500);
  EXPECT_DOUBLE_EQ(r.power, 0);
}

// The numbers of a table of cases, recomputed from the same price file by an independent reading
// of its text.
TEST_F(FeedsAndSpeeds, AnIndependentReferenceAgreesOnEveryCase) {
  struct Case {
    double power, speedLimit, feedLimit, finish;
    int tool, material;
    double depth, width;
    bool finishing;
  };
  const double f63 = SnapRoughnessMicrons(63), f32 = SnapRoughnessMicrons(32);
  const std::vector<Case> cases = {
      {30, 8000, 1000, 0, 6, 1, 0.2, 0.3937, false},   {30, 8000, 1000, f63, 6, 1, 0.2, 0.3937, true},
      {2, 8000, 1000, 0, 6, 5, 0.39, 0.3937, false},    {0.2, 8000, 1000, 0, 6, 5, 0.39, 0.3937, false},
      {0.001, 8000, 1000, 0, 6, 5, 0.39, 0.3937, false}, {30, 8000, 40, 0, 6, 4, 0.02, 0.3937, true},
      {30, 12000, 1000, f32, 7, 2, 0.05, 0.07874, true}, {10, 6000, 500, 0, 7, 7, 0.07874, 0.07874, false},
      {30, 8000, 1000, 0, 8, 1, 0.05, 1.5, false},      {5, 8000, 1000, 0, 8, 5, 0.1, 2, false},
      {30, 8000, 1000, 0, 9, 1, 0.1, 0.75, false},      {30, 8000, 1000, f63, 10, 2, 0.05, 0.05, true},
      {30, 8000, 1000, 0, 10, 6, 0.2, 0.05, false},     {30, 8000, 1000, 0, 11, 1, 0.1, 0.1, false},
      {30, 8000, 1000, 0, 11, 4, 0.6, 0.2, false},      {30, 8000, 1000, 0, 12, 1, 0.05, 0.05, false},
      {30, 8000, 1000, 0, 13, 1, 0.25, 0.25, false},    {30, 8000, 1000, 0, 15, 5, 0.25, 0.2, false},
      {30, 8000, 1000, 0, 15, 999, 0.25, 0.5, false},   {30, 8000, 1000, 0, 1, 1, 0.5, 0.25, false},
      {30, 8000, 1000, 0, 2, 5, 0.5, 0.1, false},       {0.05, 8000, 1000, 0, 2, 1, 0.5, 0.1, false},
      {0.9, 8000, 1000, 0, 14, 1, 0.5, 0.4, false},     {30, 8000, 1000, 0, 14, 5, 0.5, 0.4, false},
      {30, 8000, 1000, 0, 3, 1, 0.5, 1, false},         {30, 8000, 1000, 0, 4, 1, 0.5, 0.25, false},
      {30, 8000, 1000, 0, 5, 5, 0.5, 0.236, false},     {30, 80, 1000, 0, 6, 1, 0.2, 0.2, false},
  };
  std::ostringstream text;
  text.imbue(std::locale::classic());
  text.precision(17);
  text << PriceFileText() << "[CASES]\n";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    text << i + 1 << "=" << c.power << ";" << c.speedLimit << ";" << c.feedLimit << ";" << c.finish << ";"
         << c.tool << ";" << c.material << ";" << c.depth << ";" << c.width << ";" << (c.finishing ? 1 : 0)
         << "\n";
  }
  const std::string input = dir.File("cases.ini");
  price_test::WriteFile(input, text.str());
  // The catalogue reads the same text; the cases section is no table of its.
  Load(text.str());
  std::string answer;
  ASSERT_EQ(RunPythonForOutput(TESS_SOURCE_DIR "/tests/mill/feeds_check.py", input, answer), 0) << answer;
  std::istringstream lines(answer);
  lines.imbue(std::locale::classic());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    double feed = 0, speed = 0, power = 0;
    ASSERT_TRUE(lines >> feed >> speed >> power) << answer;
    const Result r = Calc(c.tool, c.material, c.depth, c.width, c.finishing, c.finish, c.power, c.speedLimit,
                          c.feedLimit);
    EXPECT_NEAR(r.feed, feed, 1e-9 * std::max(1.0, feed)) << "case " << i + 1;
    EXPECT_NEAR(r.speed, speed, 1e-9 * std::max(1.0, speed)) << "case " << i + 1;
    EXPECT_NEAR(r.power, power, 1e-9 * std::max(1.0, power)) << "case " << i + 1;
  }
  EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(FeedsAndSpeeds, AFabricatorsMillGivesItsLimitsAndTheMillItsFinish) {
  PlainMill mill;
  mill.Machines.push_back(std::make_unique<PlainRecord>(11, std::map<int, double>{{31, 0.05}, {38, 40}, {48, 8000}}));
  mill.Machines.push_back(std::make_unique<PlainRecord>(12, std::map<int, double>{{31, 30}, {38, 900}, {48, 50}}));
  mill.Finish = SnapRoughnessMicrons(63);
  Library->SetFeedSource(&mill);
  const double D = kTenMm;
  struct Case {
    std::int32_t machine;
    double power, speedLimit, feedLimit;
  } cases[] = {{11, 0.05, 8000, 40}, {12, 30, 6114, 900}, {99, 0.05, 8000, 40}};
  for (const Case& c : cases) {
    double feed = 0, speed = 0, power = 0;
    ASSERT_TRUE(Library->CalcSpeedFeedForFabricator(c.machine, 6, 1, 0.5 * D, D, true, feed, speed, &power));
    const Result direct = Calc(6, 1, 0.5 * D, D, true, mill.Finish, c.power, c.speedLimit, c.feedLimit);
    EXPECT_DOUBLE_EQ(feed, direct.feed) << c.machine;
    EXPECT_DOUBLE_EQ(speed, direct.speed) << c.machine;
    EXPECT_DOUBLE_EQ(power, direct.power) << c.machine;
  }
  // The power output is optional.
  double feed = 0, speed = 0;
  EXPECT_TRUE(Library->CalcSpeedFeedForFabricator(12, 6, 1, 0.1, 0.1, false, feed, speed));

  // A machine without its spindle speed is a price file that lacks data.
  mill.Machines[1]->Properties.erase(48);
  EXPECT_THROW(Library->CalcSpeedFeedForFabricator(12, 6, 1, 0.1, 0.1, false, feed, speed), EDataInvalid);

  // A job without a mill machine, or a catalogue without its mill, cannot be priced.
  mill.Machines.clear();
  for (IMillFeedSource* source : {static_cast<IMillFeedSource*>(&mill), static_cast<IMillFeedSource*>(nullptr)}) {
    Library->SetFeedSource(source);
    try {
      Library->CalcSpeedFeedForFabricator(12, 6, 1, 0.1, 0.1, false, feed, speed);
      ADD_FAILURE() << "priced without a mill";
    } catch (const EPriceCalculation& e) {
      EXPECT_STREQ(e.what(), kNoMillForFeedsText);
    }
  }
}

// The part blanks are faced with the 2 inch face mill (tool 8) in one finishing pass 2 mm deep
// and as wide as the tool, both in inches: 5 edges x 0.006 in x 944.2 rpm (494.4 ft/min for
// hardness 95 between 49 and 120) = 28.33 in/min within the 30 hp of machine 12. Taken in
// millimetres the cut would need 645 times the power and the feed would drop.
TEST_F(FeedsAndSpeeds, ABlankIsFacedAtTheFaceMillsFeedOnTheFabricatorsMill) {
  PlainMill mill;
  mill.Machines.push_back(std::make_unique<PlainRecord>(12, std::map<int, double>{{31, 30}, {38, 900}, {48, 50}}));
  Library->SetFeedSource(&mill);
  const TMillFacing facing = FindMillFacing(Library.get(), 12, 1, 2.0);
  EXPECT_EQ(facing.Tool, 8);
  EXPECT_NEAR(facing.Diameter, 50.8, 1e-9);
  const double speed = (300 + (95.0 - 49) * 300 / 71) * 3.82 / 2;
  EXPECT_NEAR(facing.Feed, 5 * 0.006 * speed, 1e-9);
  EXPECT_DOUBLE_EQ(facing.Feed, Calc(8, 1, 2.0 / 25.4, 2.0, true, 0.0, 30, 6114, 900).feed);

  // Without a catalogue, or without a face mill of 40 mm, the blank is faced with 40 mm at 20 in/min.
  for (const TMillFacing plain : {FindMillFacing(nullptr, 12, 1, 2.0),
                                  FindMillFacing(&Load(mill_test::ToolsSection({Tool(8, "1", "1.5", "3", "5")})),
                                                 12, 1, 2.0)}) {
    EXPECT_EQ(plain.Tool, -1);
    EXPECT_DOUBLE_EQ(plain.Diameter, 40.0);
    EXPECT_DOUBLE_EQ(plain.Feed, 20.0);
  }
}
