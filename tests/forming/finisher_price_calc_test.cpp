// The finisher's prices on the works object: the cost of finishing per job and per piece, the
// surcharge for a powder-coat colour out of stock, the finished area by sides, the perimeter
// charge of edge treatments, the box of racks and barrels, the time components and the working
// day, the calculation modes, and the purchase-order lines written through the composer.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "forming/finisher_price_calc.h"
#include "foundation/app_info.h"
#include "foundation/number_text.h"
#include "pricing/info_collection.h"
#include "sheet/support/line_recorder.h"
#include "support/finisher_fixture.h"

namespace {

using namespace finisher_test;

// Setup installs the offers, draws the pieces, chooses the method and binds the finisher to a copy
// of its offer. Price then stores price and time components in that copy, where the tests read
// them, so a test has to price before it looks at components.
class FinisherPriceTest : public FinisherWorksTest {
protected:
  // The finisher belongs to the base fixture and outlives record_. This body runs before the
  // members are destroyed, so the finisher lets go of the copy before it is freed.
  ~FinisherPriceTest() override {
    Finisher().SetSFR(nullptr);
    Finisher().SetMfgProcess(nullptr);
  }

  // The price file with the offers, plates of the sizes (mm, side by side), the method chosen
  // with its sides, the job's quantity.
  void Setup(const std::map<int, Offer>& offers, const std::vector<std::pair<double, double>>& plates, int method,
             std::uint32_t sides = 0, int quantity = 10) {
    UseOffers(offers);
    // Each plate starts 50 mm after the one before: with widths of 100 and 80 the second begins at
    // x = 150 and the third at 280. The gap keeps them separate pieces of one part.
    double x = 0.0;
    for (const auto& [w, h] : plates) {
      Plate(x, 0, x + w, h);
      x += w + 50.0;
    }
    Choose({method}, {{method, sides}});
    Job().SetQuantity(quantity);
    Bind(method);
  }
  // The finisher bound to a run-time copy of 101's offer of the method, as a price run binds it.
  void Bind(int method) {
    const std::vector<CSingleFabRecord*> records = Records(method);
    ASSERT_FALSE(records.empty()) << method;
    // Assigning frees the previous copy, so pointers from Finishing() do not survive a new Bind or
    // Setup, and the finisher must be given the new copy straight away.
    record_ = std::make_unique<CSingleFabRecordRT>(records.front());
    Finisher().SetSFR(record_.get());
    Finisher().SetMfgProcess(Process(method));
  }
  CFinisherPriceCalculator& Calculator() {
    return *dynamic_cast<CFinisherPriceCalculator*>(Finisher().GetPriceCalculator());
  }
  // The result is for the whole job, not for one part: job costs once plus the part cost times the
  // quantity.
  double Price(std::uint8_t mode = cmFull) { return Calculator().Calculate(mode); }
  // Null until a calculation has stored the finishing component. The pointer leads into record_
  // and is valid only as long as that copy.
  TPriceComponent* Finishing() { return record_->PriceComponentsManager.GetComponent(kFinishingComponentId); }
  // The record's time components "id:days".
  std::map<int, double> Times() {
    // Availability has the ID -1, and -61 to -64 are job setup, part setup, area time and volume
    // time. A component that was not stored has no key, which the tests check with count.
    std::map<int, double> times;
    for (std::int32_t i = 0; i < record_->TimeComponentsManager.GetCount(); ++i) {
      const TTimeComponent* component = record_->TimeComponentsManager.GetComponentByIndex(i);
      times[component->Id] = component->Days;
    }
    return times;
  }
  // Prices with the breakdown on: the rows' cells by caption.
  std::map<std::string, std::vector<std::string>> PriceWithBreakdown() {
    // The breakdown is written only while the job is in info mode, and its rows need a node with
    // an open grid, so all of this has to be in place before Price is called.
    Job().InfoMode = true;
    Job().SetInfoCollection(std::make_unique<CInfoCollection>(kInfoModeFullTree));
    CInfoCollection& info = *Job().GetInfoCollection();
    info.AddNode("Finish", false, -1);
    info.BeginGrid(4, true, true);
    Price();
    std::map<std::string, std::vector<std::string>> rows;
    for (std::int32_t i = 0; i < info.ControlCount(); ++i) {
      const CInfoGrid* grid = info.GetControl(i)->Grid();
      // Controls without a grid are skipped by the null test in the loop condition.
      for (std::int32_t row = 0; grid != nullptr && row < grid->GetRowCount(); ++row) {
        std::vector<std::string> cells;
        for (std::int32_t col = 0; col < grid->GetColCount(); ++col) cells.push_back(grid->GetCell(col, row));
        // Column 1 holds the caption used as the key, and the whole row is kept so that tests can
        // read the amount in column 0. Of two rows with the same caption the later one stays.
        rows[grid->GetCell(1, row)] = cells;
      }
    }
    // Later prices in the same test then run without a breakdown again.
    Job().InfoMode = false;
    return rows;
  }

  // Owns the copy of the offer the finisher is bound to; the finisher has only a plain pointer to
  // it.
  std::unique_ptr<CSingleFabRecordRT> record_;
};

Offer JobAndPiece(double job, double piece) {
  Offer offer;
  offer.CostPerJob = job;
  offer.CostPerPart = piece;
  return offer;
}

// Three pieces at 2 each make 6 per part, so ten parts cost 25 + 10 x 6 = 85. The cost per piece
// counts pieces, not parts.
TEST_F(FinisherPriceTest, AJobCostAndACostPerPieceMakeTheCostOfFinishing) {
  Offer offer = JobAndPiece(25, 2);
  offer.MinPerArea = 30;  // no area price: no area time either
  Setup({{60, offer}}, {{100, 60}, {80, 40}, {50, 50}}, 60);
  EXPECT_DOUBLE_EQ(Price(), 85.0);
  TPriceComponent* component = Finishing();
  ASSERT_NE(component, nullptr);
  EXPECT_EQ(component->Caption, "Cost of finishing");
  EXPECT_DOUBLE_EQ(component->Cost.GetJobCost(), 25.0);
  EXPECT_DOUBLE_EQ(component->Cost.GetPartCost(), 6.0);
  EXPECT_EQ(component->Cost.GetQuantity(), 10);
  EXPECT_EQ(record_->PriceComponentsManager.GetCount(), 1) << "no preparation, machining or surcharge";
  const std::map<int, double> times = Times();
  EXPECT_TRUE(times.count(-1)) << "availability";
  EXPECT_TRUE(times.count(-61));
  EXPECT_TRUE(times.count(-62));
  // The offer does set minutes per area, but without a price for the area no area time is stored.
  EXPECT_FALSE(times.count(-63));
  EXPECT_FALSE(times.count(-64));
  EXPECT_DOUBLE_EQ(Calculator().GetAvailabilityDays(), 1.0);
}

// The surcharge joins the job cost, so ten parts pay it once. For method 50 an empty colour counts
// as out of stock, while brush 20 pays nothing whatever the colour.
TEST_F(FinisherPriceTest, OnlyPowderCoatOutOfStockPaysTheColourSurchargeOncePerJob) {
  const double surcharge = RealConstant(kNotInStockColorSurchargeConstant);
  // With a surcharge of zero, the cases with and without it would give the same price and the test
  // would prove nothing.
  ASSERT_GT(surcharge, 0.0);
  struct Case {
    int Method;
    const char* Colour;
    bool Surcharged;
  } cases[] = {{50, "", true}, {50, "1234", true}, {50, "9005", false}, {82, "9010", false}, {20, "", false}};
  for (const Case& c : cases) {
    Setup({{c.Method, JobAndPiece(40, 1)}}, {{100, 60}, {100, 60}}, c.Method);
    Finisher().FPowderCoatColor = c.Colour;
    // Two pieces at 1 make 2 per part: 40 + 10 x 2 = 60, and the surcharge comes on top where it
    // is due.
    EXPECT_DOUBLE_EQ(Price(), 40.0 + (c.Surcharged ? surcharge : 0.0) + 10 * 2.0) << c.Method << " " << c.Colour;
  }
}

TEST_F(FinisherPriceTest, TheFinishedAreaOfABrushFollowsItsSides) {
  struct Case {
    // A set of bits: 1 for the top, 2 for the bottom, 3 for both. With 0 one face is still
    // charged, but the caption names no side.
    std::uint32_t Sides;
    double Area;
    const char* Text;
  } cases[] = {{3, 0.012, " (top & bottom)"}, {1, 0.006, " (only top)"}, {2, 0.006, " (only bottom)"}, {0, 0.006, ""}};
  for (const Case& c : cases) {
    Offer offer = JobAndPiece(0, 0);
    offer.PriceForArea = 10;
    Setup({{20, offer}}, {{100, 60}}, 20, c.Sides);
    // $10 per square metre times ten parts: both sides of 100 x 60 mm are 0.012 m^2, which makes
    // 1.20, and one side makes 0.60.
    EXPECT_NEAR(Price(), 10 * c.Area * 10, 1e-9) << c.Sides;
    // The regions are those the calculation collected.
    AnsiString sides;
    EXPECT_NEAR(Calculator().CalcFinishedArea(*Finisher().GetCurrentUsedMethod(), sides), c.Area, 1e-12) << c.Sides;
    EXPECT_EQ(sides, c.Text);
    EXPECT_EQ(PriceWithBreakdown().count("Charge for part area" + std::string(c.Text)), 1u) << c.Sides;
  }
  // A method without sides finishes the part's whole surface.
  Offer offer = JobAndPiece(0, 0);
  offer.PriceForArea = 10;
  Setup({{50, offer}}, {{100, 60}}, 50);
  Finisher().FPowderCoatColor = "9005";
  AnsiString sides;
  // Two faces of 6000 mm^2 and an edge of 320 mm x 1.5 mm make 12480 mm^2, or 0.01248 m^2. The 1.5
  // mm is the part's thickness, which this test does not set itself.
  const double surface = (2 * 100 * 60 + 2 * 1.5 * (100 + 60)) * 1e-6;
  EXPECT_NEAR(Calculator().CalcFinishedArea(*Finisher().GetCurrentUsedMethod(), sides), surface, 1e-9);
}

TEST_F(FinisherPriceTest, AnEdgeTreatmentPaysByPerimeterAndFinishesTheEdgesOnly) {
  Offer offer = JobAndPiece(0, 1);
  offer.CostPerPerimeter = 2;
  offer.PriceForArea = 10;
  Setup({{21, offer}}, {{100, 60}}, 21);
  // 2 x (100 + 60) = 320 mm, returned in metres.
  EXPECT_NEAR(Calculator().CalcOuterPerimeter(), 0.32, 1e-12);
  // 0.32 m at $2, 320 mm x 1.5 mm of edge at $10 per m^2.
  const double part = 1 + 0.64 + 320 * 1.5 * 1e-6 * 10;
  EXPECT_NEAR(Price(), 10 * part, 1e-9);
  const auto rows = PriceWithBreakdown();
  ASSERT_TRUE(rows.count("Charge for outer part perimeter"));
  EXPECT_EQ(rows.at("Charge for outer part perimeter")[0], "0.3200");
  EXPECT_TRUE(rows.count("Charge for part area")) << "an edge has no sides";

  // The same price on a brush of the faces: no perimeter charge.
  Setup({{20, offer}}, {{100, 60}}, 20, 1);
  // The offer still has its price per perimeter, but for brush 20 only the piece and one face
  // count: 1 + 0.06 = 1.06 per part, 10.60 for ten.
  EXPECT_NEAR(Price(), 10 * (1 + 0.006 * 10), 1e-9);
  EXPECT_FALSE(PriceWithBreakdown().count("Charge for outer part perimeter"));
}

// Methods 10 and 11 add 25.4 mm in total to each dimension, so a 10 x 10 x 1 part takes 35.4 x
// 35.4 x 26.4 mm. Method 60 is charged for the bare 100 mm^3.
TEST_F(FinisherPriceTest, RacksAndBarrelsHoldThePartAnInchAwayEachWay) {
  struct Case {
    int Method;
    double Volume;  // mm^3
  } cases[] = {{10, 35.4 * 35.4 * 26.4}, {11, 35.4 * 35.4 * 26.4}, {60, 10 * 10 * 1.0}};
  for (const Case& c : cases) {
    Offer offer = JobAndPiece(0, 0);
    offer.PricePerVolume = 1e6;  // a dollar per cubic centimetre
    offer.MinPerVolume = 6e5;
    Setup({{c.Method, offer}}, {{10, 10}}, c.Method);
    // Setup leaves the fixture's thickness, so it is changed afterwards and the part marked
    // outdated before the box is calculated from it.
    Part().SetThickness(1.0);
    Part().SetAllOutdated(true);
    EXPECT_NEAR(Calculator().CalcBoxVolume(), c.Volume * 1e-9, 1e-15) << c.Method;
    // At a dollar per 1000 mm^3 the box of about 33083 mm^3 costs 33.08 per part, so ten parts
    // cost about 330.83.
    EXPECT_NEAR(Price(), 10 * c.Volume * 1e-3, 1e-6) << c.Method;
    // Ten parts at 600,000 minutes per cubic metre, 8 hours a day.
    EXPECT_NEAR(Times()[-64], 10 * 6e5 / 60.0 * c.Volume * 1e-9 / 8.0, 1e-12) << c.Method;
  }
}

TEST_F(FinisherPriceTest, TheTimesCountInWorkingDaysOfAtLeastOneHour) {
  struct Case {
    double HoursPerDay, Day;
  } cases[] = {{0, 8}, {0.5, 8}, {1, 1}, {16, 16}};
  for (const Case& c : cases) {
    Offer offer = JobAndPiece(1, 1);
    offer.HoursPerDay = c.HoursPerDay;
    offer.HrsPerJob = 2;
    offer.SecPerPart = 360;
    // The price is there so that the area time is stored at all; without it MinPerArea would have
    // no effect.
    offer.PriceForArea = 1;
    offer.MinPerArea = 60;
    offer.Min_days = 3;
    Setup({{20, offer}}, {{100, 60}}, 20, 3);
    Price();
    std::map<int, double> times = Times();
    // Availability is already in days, so the length of the working day does not change it.
    EXPECT_DOUBLE_EQ(times[-1], 3.0);
    EXPECT_DOUBLE_EQ(times[-61], 2.0 / c.Day) << c.HoursPerDay;
    // Ten parts at 360 seconds make one hour, which is 0.125 of an 8-hour day. The area time below
    // is 10 x 60 x 0.012 = 7.2 minutes, or 0.015 of that day.
    EXPECT_DOUBLE_EQ(times[-62], 10 * 360 / 3600.0 / c.Day) << c.HoursPerDay;
    EXPECT_NEAR(times[-63], 10 * 60 / 60.0 * 0.012 / c.Day, 1e-12) << c.HoursPerDay;
  }
  // Each named after the process, with empty unit texts.
  std::map<int, std::string> captions;
  // The record read here is the one left by the last case of the loop.
  for (std::int32_t i = 0; i < record_->TimeComponentsManager.GetCount(); ++i) {
    const TTimeComponent* component = record_->TimeComponentsManager.GetComponentByIndex(i);
    captions[component->Id] = component->Caption;
    if (component->Id < -1) {
      EXPECT_EQ(component->Status, "");
      EXPECT_EQ(component->Letter, "");
    }
  }
  // The space at the end is part of each caption and has to be matched.
  EXPECT_EQ(captions[-61], "Finish: Brush - Satin brush Setup job ");
  EXPECT_EQ(captions[-62], "Finish: Brush - Satin brush Setup parts ");
  EXPECT_EQ(captions[-63], "Finish: Brush - Satin brush Area time ");
  EXPECT_EQ(captions[-1], "Finish: Brush - Satin brush Availability ");
}

// The preliminary and no-machine-steps modes return zero and store no finishing component, so they
// run first, while the record is still empty. Requantifying needs the component stored by the full
// calculation.
TEST_F(FinisherPriceTest, OnlyTheFullCalculationPricesAndReuseTakesTheNewQuantity) {
  Setup({{60, JobAndPiece(25, 2)}}, {{100, 60}, {80, 40}, {50, 50}}, 60);
  for (std::uint8_t mode : {cmPreliminary, cmNoMachineSteps}) {
    EXPECT_DOUBLE_EQ(Price(mode), 0.0) << int(mode);
    EXPECT_EQ(Finishing(), nullptr) << int(mode);
  }
  EXPECT_DOUBLE_EQ(Price(cmFull), 85.0);
  const std::int32_t times = record_->TimeComponentsManager.GetCount();
  Job().SetQuantity(20);
  // The job cost stays and the part cost is multiplied by the new quantity: 25 + 20 x 6 = 145.
  EXPECT_DOUBLE_EQ(Price(cmRequantify), 25.0 + 20 * 6.0);
  ASSERT_NE(Finishing(), nullptr);
  EXPECT_EQ(Finishing()->Cost.GetQuantity(), 20);
  EXPECT_EQ(Finishing()->Caption, "Cost of finishing");
  EXPECT_EQ(record_->TimeComponentsManager.GetCount(), times) << "reuse adds no times";
}

TEST_F(FinisherPriceTest, ThePurchaseOrderGetsTheLinesOfTheCostWithoutPricingAnew) {
  Offer offer = JobAndPiece(25, 2);
  offer.PriceForArea = 10;
  Setup({{50, offer}}, {{100, 60}, {80, 40}, {50, 50}}, 50);
  Finisher().FPowderCoatColor = "1234";
  const double total = Price();
  const std::int32_t times = record_->TimeComponentsManager.GetCount();
  const double surcharge = RealConstant(kNotInStockColorSurchargeConstant);

  // The recorder is handed to nothing: while it exists the calculator treats the purchase order as
  // being composed. It is therefore created after Price, which still has to store its components
  // and times.
  LineRecorder composer;
  // Priced while the purchase order is composed, outside its detail lines: no line, no time.
  Calculator().CalcFinishingCost();
  EXPECT_TRUE(composer.Lines.empty());
  EXPECT_EQ(record_->TimeComponentsManager.GetCount(), times);

  // No machining component was priced, so this returns false. It must write no line either, since
  // the list of texts below is compared in full.
  EXPECT_FALSE(Finisher().WriteFabInfoComponent(kMachiningComponentId));
  ASSERT_TRUE(Finisher().WriteFabInfoComponent(kFinishingComponentId));
  std::vector<std::string> texts;
  for (const auto& line : composer.Lines) {
    texts.push_back(line.Text);
    EXPECT_TRUE(line.Details) << line.Text;
  }
  // The order of the lines is fixed, and the 30 is three pieces times ten parts. ASSERT protects
  // the indexed reads that follow.
  ASSERT_EQ(texts, (std::vector<std::string>{"Job setup cost", "Surcharge for non stock powder coat color",
                                             "Parts setup cost (30 @ " + FormatMoney(2, 2) + " each)",
                                             "Parts area cost (" + FormatMoney(10, 2) + " / m^2)"}));
  EXPECT_DOUBLE_EQ(composer.Lines[0].Amount, 25.0);
  EXPECT_DOUBLE_EQ(composer.Lines[1].Amount, surcharge);
  // 30 pieces at 2 each. Amounts on the purchase order are for the whole job, like the price.
  EXPECT_DOUBLE_EQ(composer.Lines[2].Amount, 60.0);
  for (const AnsiString& format : composer.Formats) EXPECT_EQ(format, "       %10s   %s");
  EXPECT_FALSE(composer.Details) << "the detail switch is put back";
  EXPECT_EQ(record_->TimeComponentsManager.GetCount(), times) << "no time component while composing";
  // Writing the lines runs through the cost again, so this guards against the surcharge or the
  // setup costs being added to the stored total a second time.
  EXPECT_DOUBLE_EQ(record_->PriceComponentsManager.GetTotal(), total) << "nothing stored anew";
}

}  // namespace
