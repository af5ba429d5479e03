// The cutting-tool catalogue: tool records read from the price file's rows with their
// conversions, unknown codes, and the choice lists of the mill panels.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <thread>

#include "foundation/adv_thread.h"
#include "foundation/app_info.h"
#include "foundation/units.h"
#include "support/catalogue_fixture.h"

using mill_test::ToolRow;
using mill_test::ToolsSection;

namespace {

class ToolRecords : public mill_test::CatalogueTest {};
class ToolChoiceLists : public mill_test::CatalogueTest {
protected:
  // The list tests compare exact texts, so the display settings are pinned first: degrees,
  // millimetres, no unit suffix and two decimals, which turns 1.5875 mm into "1.59".
  void SetUp() override {
    SetCurrentAngleUnit(0);
    SetCurrentLengthUnit(0);
    SetShowUnitsSetting(false);
    SetAppSignificantDigits(2);
  }
};

class Worker : public TAdvThread {
public:
  explicit Worker(std::function<void()> body) : TAdvThread(true), Body(std::move(body)) {}
  // Joins here and not in a base destructor, because Execute runs Body and Body is destroyed as
  // soon as this destructor ends. A test that has already waited passes through WaitFor a second
  // time.
  ~Worker() override {
    Terminate();
    WaitFor();
  }
  std::function<void()> Body;

protected:
  void Execute() override { Body(); }
};

// Fills the columns that the choice lists select and measure by; the rest keep the defaults of
// ToolRow. Angle is in degrees and length in inches, so the default "0.5" is read as 12.7 mm.
ToolRow Row(int code, const char* type, const char* subType, const char* angle, const char* length = "0.5") {
  ToolRow row;
  row.Code = code;
  row.Type = type;
  row.SubType = subType;
  row.Angle = angle;
  row.Length = length;
  return row;
}

}  // namespace

TEST_F(ToolRecords, EveryColumnIsReadWithItsConversion) {
  ToolRow mill;
  mill.Code = 7;
  mill.Name = "Bull-nose end mill";
  mill.ShortName = "BN 1/4";
  mill.Abbreviation = "ISO";
  mill.CutsZ = "0";
  // Lengths are in inches in the row and in millimetres in the record: 0.75 * 25.4 = 19.05.
  mill.Length = "0.75";
  mill.OverallLength = "2.5";
  mill.Diameter = "0.2501";  // 6.35254 mm, kept to 3 decimals
  mill.Upper = "0.3";
  mill.Shank = "0.375";
  mill.Angle = "88.5";
  // Unlike the diameter, this value is not cut to 3 decimals: 0.03125 * 25.4 stays 0.79375 and
  // does not become 0.794.
  mill.AddDimension = "0.03125";
  mill.MountType = "Premounted";
  mill.Surcharge = "2.5";
  mill.Flute = "2";
  mill.Edges = "3";
  mill.SubType = "D";
  // The record holds the life multiplied by 60, so 1.5 becomes 90.
  mill.Life = "1.5";
  // Prices are kept to 2 decimals, so 31.456 becomes 31.46.
  mill.Price = "31.456";
  // This second dimension is rounded to 3 decimals, as the diameter is: 0.12345 * 25.4 = 3.13563
  // becomes 3.136.
  mill.AddDimension2 = "0.12345";
  mill.TechField1 = "0.5";
  CCutToolLibrary& library = Load(ToolsSection({mill}));

  const ctCutToolParams t = library.GetToolParams(7);
  EXPECT_EQ(t.Code, 7);
  EXPECT_EQ(t.Name, "Bull-nose end mill");
  EXPECT_EQ(t.Designation, "BN 1/4");
  EXPECT_EQ(t.SystemAbbreviation, "ISO");
  EXPECT_FALSE(t.CutsZ);
  EXPECT_TRUE(t.CutsXY);
  EXPECT_DOUBLE_EQ(t.Length, 19.05);
  EXPECT_DOUBLE_EQ(t.OverallLength, 63.5);
  EXPECT_DOUBLE_EQ(t.Diameter, 6.353);
  EXPECT_DOUBLE_EQ(t.UpperToolDiameter, 7.62);
  EXPECT_DOUBLE_EQ(t.ShankDiameter, 9.525);
  EXPECT_DOUBLE_EQ(t.Angle, 88.5);
  EXPECT_DOUBLE_EQ(t.AddDimension, 0.79375);
  EXPECT_EQ(t.MountType, 'P');
  EXPECT_DOUBLE_EQ(t.OrderSurcharge, 2.5);
  EXPECT_EQ(t.FluteMaterialCode, 2);
  EXPECT_EQ(t.ToolType, cttEndMill);
  EXPECT_EQ(t.QuantityOfEdges, 3);
  EXPECT_EQ(t.ToolSubType, 'D');
  EXPECT_DOUBLE_EQ(t.LifeDuration, 90.0);
  EXPECT_DOUBLE_EQ(t.Price, 31.46);
  EXPECT_DOUBLE_EQ(t.AddDimension2, 3.136);
  EXPECT_DOUBLE_EQ(t.TechField1, 12.7);
  EXPECT_TRUE(Dialogs.Messages.empty());
}

// Empty cells and the fields whose reading depends on the kind of tool.
TEST_F(ToolRecords, EmptyCellsAndTapPitchesReadAsTheirKindNeeds) {
  ToolRow bare;
  bare.Code = 1;
  bare.Diameter = "";
  bare.MountType = "";
  bare.SubType = "";
  // A metric tap gives its pitch in inches, which is converted without rounding: 0.03937008 * 25.4
  // = 1.000000032 mm. The "U" and "T" taps below give threads per inch, so their 20 and 27 must
  // come through unconverted.
  ToolRow metric = mill_test::TapRow(2, "M6", "M", "0.23622", "0.03937008", "0.19685");
  ToolRow unified = mill_test::TapRow(3, "1/4", "U", "0.25", "20", "0.201");
  ToolRow pipe = mill_test::TapRow(4, "1/8", "T", "0.405", "27", "0.339");
  ToolRow drill;
  drill.Code = 5;
  drill.Type = "5";
  drill.AddDimension = "0.1";
  drill.Diameter = "0.00001";  // rounds to 0 mm
  CCutToolLibrary& library = Load(ToolsSection({bare, metric, unified, pipe, drill}));

  const ctCutToolParams b = library.GetToolParams(1);
  // An empty diameter reads as 0.1 mm, and so does one that rounds to zero, like the drill's
  // 0.000254 mm; a record from these rows therefore never has a zero diameter.
  EXPECT_DOUBLE_EQ(b.Diameter, 0.1);
  EXPECT_EQ(b.MountType, 'S');
  EXPECT_EQ(b.ToolSubType, ' ');
  EXPECT_DOUBLE_EQ(library.GetToolParams(5).Diameter, 0.1);
  struct Case {
    std::int32_t code;
    double addDimension;
  } cases[] = {{2, 1.0000000320}, {3, 20.0}, {4, 27.0}, {5, 2.54}};
  // The tolerance is finer than the 3.2e-8 between the metric pitch and a plain 1.0, so rounding
  // the pitch would fail here.
  for (const Case& c : cases) EXPECT_NEAR(library.GetToolParams(c.code).AddDimension, c.addDimension, 1e-9) << c.code;
  EXPECT_DOUBLE_EQ(library.GetToolParams(2).Diameter, 6.0);
  EXPECT_DOUBLE_EQ(library.GetToolParams(2).AddDimension2, 5.0);
}

TEST_F(ToolRecords, TheCatalogueIsWalkedByPositionAndAnsweredByCode) {
  ToolRow small = Row(10, "5", "", "90"), large = Row(20, "5", "", "90"), mill = Row(30, "0", "", "90");
  small.Diameter = "0.125";
  large.Diameter = "0.5";
  mill.Diameter = "1";
  CCutToolLibrary& library = Load(ToolsSection({small, large, mill}));
  EXPECT_EQ(library.GetToolCount(), 3);
  EXPECT_EQ(library.GetToolCode(0), 10);
  EXPECT_EQ(library.GetToolCode(2), 30);
  // Positions run from 0 to the count less one; one outside that range on either side gives -1.
  EXPECT_EQ(library.GetToolCode(3), -1);
  EXPECT_EQ(library.GetToolCode(-1), -1);
  EXPECT_EQ(library.GetToolType(20), cttDrill);
  // An unknown code counts as an end mill here, and silently: the check at the end of the test
  // finds no message, whereas GetToolParams tells the user.
  EXPECT_EQ(library.GetToolType(99), cttEndMill);
  // The end mill is wider but no drill.
  EXPECT_DOUBLE_EQ(library.GetMaxDrillDiameter(), 12.7);
  EXPECT_DOUBLE_EQ(Load(ToolsSection({mill})).GetMaxDrillDiameter(), 0.0);
  EXPECT_TRUE(Dialogs.Messages.empty());
}

// A worker that asks for a tool the price file lacks: the user is told on the main thread while
// the worker waits, and the worker goes on with the empty record.
TEST_F(ToolRecords, AnUnknownCodeIsToldOnTheMainThreadAndGivesTheEmptyRecord) {
  CCutToolLibrary& library = Load(ToolsSection({Row(1, "0", "", "90")}));
  // Notes for each message whether it came on the main thread, then passes it to the base so that
  // Messages is filled as well.
  struct OnMain : RecordingDialogs {
    int ShowMessage(TMessageKind kind, const AnsiString& text, const TCorrectButtonInfo* a,
                    const TCorrectButtonInfo* m) override {
      onMain.push_back(IsMainThread());
      return RecordingDialogs::ShowMessage(kind, text, a, m);
    }
    std::vector<bool> onMain;
  } dialogs;
  SetMessageDialogService(&dialogs);
  ctCutToolParams found;
  // A value the library would not give, so the -1 checked below proves that the worker really
  // stored the empty record.
  found.Code = 123;
  Worker worker([&] { found = library.GetToolParams(42); });
  worker.Start();
  // The main thread is blocked here while the worker waits for its message to be shown, so WaitFor
  // has to serve calls meant for the main thread; a plain join would deadlock. Only after it
  // returns may found and dialogs be read.
  worker.WaitFor();
  ASSERT_EQ(dialogs.Messages.size(), 1u);
  EXPECT_EQ(dialogs.Messages[0].first, mkInformation);
  EXPECT_EQ(dialogs.Messages[0].second, kPriceFileOutOfDate4Text);
  EXPECT_EQ(dialogs.onMain, std::vector<bool>{true});
  EXPECT_EQ(found.Code, -1);
  EXPECT_TRUE(found.Name.empty() && found.Designation.empty() && found.SystemAbbreviation.empty());
  EXPECT_EQ(found.QuantityOfEdges, 0);
  SetMessageDialogService(&Dialogs);
}

TEST_F(ToolChoiceLists, SideAnglesAlwaysHoldTheVerticalWallWidestFirst) {
  std::vector<AnsiString> none;
  // Neither an end mill nor a chamfer-only "C" tool gives a side angle, so just the vertical wall
  // is listed.
  Load(ToolsSection({Row(1, "0", "", "90"), Row(2, "4", "C", "45")})).FillSideAngleList(none);
  EXPECT_EQ(none, std::vector<AnsiString>{"90.00"});

  // A tool of 90 degrees among the angled ones, one that only chamfers, and a row without a kind.
  ToolRow untyped = Row(6, "", "G", "10");
  std::vector<AnsiString> list{"90.00"};
  Load(ToolsSection({Row(1, "4", "G", "60"), Row(2, "4", "T", "75"), Row(3, "4", "G", "90"),
                     Row(4, "4", "C", "30"), Row(5, "4", "T", "60"), untyped}))
      .FillSideAngleList(list);
  // A wall angle is 180 less the tool's angle: 60 gives 120 and 75 gives 105. The second 60 and
  // the 90 add nothing new, and the untyped row's 170 is left out.
  EXPECT_EQ(list, (std::vector<AnsiString>{"90.00", "120.00", "105.00"}));
}

TEST_F(ToolChoiceLists, RadiiThatRoundAlikeGiveOneEntryWithTheFirstValue) {
  ToolRow small = Row(1, "3", "C", "90"), alike = Row(2, "3", "C", "90"), large = Row(3, "3", "C", "90");
  small.AddDimension = "0.0625";   // 1.5875 mm
  alike.AddDimension = "0.06255";  // 1.58877 mm, also 1.59
  large.AddDimension = "0.125";
  ToolRow convex = Row(4, "3", "V", "90"), bullNose = Row(5, "0", "D", "90"), plain = Row(6, "0", "", "90");
  convex.AddDimension = "0.25";
  bullNose.AddDimension = "0.03125";
  plain.AddDimension = "0.5";
  // The rows are loaded out of order on purpose: 1.5875 has to be the value kept for "1.59"
  // although the row with 1.58877 comes before it.
  CCutToolLibrary& library = Load(ToolsSection({large, alike, small, convex, bullNose, plain}));

  std::vector<AnsiString> top;
  const std::vector<double> topValues = library.FillTopEdgeRadiusList(top);
  EXPECT_EQ(top, (std::vector<AnsiString>{"1.59", "3.18"}));
  ASSERT_EQ(topValues.size(), 2u);
  EXPECT_DOUBLE_EQ(topValues[0], 1.5875);
  EXPECT_DOUBLE_EQ(topValues[1], 3.175);

  // Texts the list holds already are not added again, nor their values.
  std::vector<AnsiString> bottom{"0.79"};
  // The returned values belong to the entries added by this call, not to the whole list, so a list
  // that already holds "0.79" gets none back.
  EXPECT_TRUE(library.FillBottomEdgeRadiusList(bottom).empty());
  EXPECT_EQ(bottom, std::vector<AnsiString>{"0.79"});
  SetCurrentLengthUnit(1);
  bottom.clear();
  // Only the text follows the unit setting: it shows 0.03 inches while the value stays 0.79375 mm.
  EXPECT_EQ(library.FillBottomEdgeRadiusList(bottom), std::vector<double>{0.79375});
  EXPECT_EQ(bottom, std::vector<AnsiString>{"0.03"});
}

TEST_F(ToolChoiceLists, ChamferAnglesAndTheLongestChamferOfAnAngle) {
  ToolRow reamer = Row(5, "6", "", "90", "2"), countersink = Row(6, "6", "", "82", "0.4");
  CCutToolLibrary& library =
      Load(ToolsSection({Row(1, "4", "C", "45", "0.25"), Row(2, "4", "T", "45", "0.5"), Row(3, "4", "G", "30", "3"),
                         Row(4, "4", "C", "30", "0.2"), reamer, countersink}));
  std::vector<AnsiString> list;
  library.FillChamferAngleList(list);
  // The two tools of 45 degrees share one entry, the 30 comes from the "C" tool alone, and of the
  // two type "6" tools only the one that is not at 90 degrees counts.
  EXPECT_EQ(list, (std::vector<AnsiString>{"30.00", "45.00", "82.00"}));

  const double a45 = std::numbers::pi / 4;
  // The angle is passed in radians. The longer of the two matching tools wins, 0.5 inch or 12.7
  // mm, and a second argument of 0 sets no limit; a positive one caps the result, so 5 gives 5 and
  // 20 leaves 12.7.
  EXPECT_DOUBLE_EQ(library.GetMaxChamferLength(a45, 0.0), 12.7);
  EXPECT_DOUBLE_EQ(library.GetMaxChamferLength(a45, 5.0), 5.0);
  EXPECT_DOUBLE_EQ(library.GetMaxChamferLength(a45, 20.0), 12.7);
  // Angles are matched with a tolerance, so a difference of 0.00009 radians still finds the tools
  // of 45 degrees.
  EXPECT_DOUBLE_EQ(library.GetMaxChamferLength(a45 + 0.00009, 0.0), 12.7);
  // The wall mill of 30 degrees does not chamfer; the straight reamer never does.
  EXPECT_DOUBLE_EQ(library.GetMaxChamferLength(std::numbers::pi / 6, 0.0), 5.08);
  EXPECT_DOUBLE_EQ(library.GetMaxChamferLength(std::numbers::pi / 2, 0.0), 0.0);
  EXPECT_DOUBLE_EQ(library.GetMaxChamferLength(82 * std::numbers::pi / 180, 0.0), 10.16);
  // No tool has 60 degrees, and an angle without a chamfering tool gives 0.
  EXPECT_DOUBLE_EQ(library.GetMaxChamferLength(std::numbers::pi / 3, 0.0), 0.0);
}
