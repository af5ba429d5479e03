// The job's texts for ordering: the overview's order type, packing, comments, views and price,
// the specification lines of the job-settings summary (quantity ranges, split finishing methods,
// cancel orders), the machines' lines, and the order file's "Job" keys read back by python3.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>

#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "foundation/display_settings_guard.h"
#include "foundation/crypt_ini.h"
#include "foundation/streams.h"
#include "foundation/price_file_fixture.h"
#include "foundation/unit_text.h"
#include "jobs/job_texts.h"
#include "machines/comment_machine.h"
#include "machines/machine_specification.h"
#include "support/works_fixture.h"

using namespace works_test;
using ::testing::ElementsAre;

namespace {

// The finisher with the methods the test selects.
class SelectingFinisher : public TestFinisher, public IFinisherSelection {
public:
  using TestFinisher::TestFinisher;
  int GetSelectedMethodsCount() override { return static_cast<int>(Methods.size()); }
  // at() throws when the caller asks beyond the count, so a wrong loop in the job's texts fails
  // the test instead of reading past the vector.
  AnsiString GetSelectedMethodText(int index) override { return Methods.at(static_cast<std::size_t>(index)); }
  std::vector<AnsiString> Methods;
};

// A machine that states two specifications of its own.
class SpecifyingRun : public TestRun {
public:
  using TestRun::TestRun;
  // Appends to the lines and clears nothing. The purpose is returned as a line so that a test can
  // see which one the job passed on.
  void GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) override {
    TMachineSpecification line;
    // This note is there to be replaced: the job puts its own group name in its place, as the test
    // of the machines' lines expects.
    line.Assign("Tolerance", "0.1 mm", 0, "own note");
    lines.push_back(line);
    line.Assign("Purpose", std::to_string(purpose), 0, "");
    lines.push_back(line);
  }
};

class PricedCalculator : public IJobCalculator {
public:
  // Ignores the argument and returns the address of its own member. The calculator keeps
  // ownership, and a test may change Cost between two calls to alter the next answer.
  TOrderCost* Calculate(bool) override { return &Cost; }
  TOrderCost Cost;
};

// A line as the summary page shows it.
struct Shown {
  std::string Name, Value, Note;
  int Mark;
  // Comparing all four members lets whole lines, and vectors of them, be checked at once.
  bool operator==(const Shown&) const = default;
};
// Found by the test library through the argument's type, so a failed comparison prints readable
// lines instead of raw bytes.
void PrintTo(const Shown& s, std::ostream* os) {
  *os << "{" << s.Name << " | " << s.Value << " | " << s.Note << " | " << s.Mark << "}";
}
std::vector<Shown> Lines(const std::vector<TMachineSpecification>& lines) {
  std::vector<Shown> shown;
  for (const TMachineSpecification& line : lines) shown.push_back({line.Name, line.Value, line.Note, line.Flag});
  return shown;
}

class JobTexts : public WorksTest {
protected:
  // Replaces two machine kinds and the calculator before the job is first asked for; machines or
  // calculators made earlier would still be the fixture's plain ones.
  JobTexts() {
    RegisterMachineKind(mtFinisher, [this](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      auto finisher = NewMachine<SelectingFinisher>(owner, mti, mtFinisher);
      finisher->FNotMainMachine = true;
      // The plain pointer is taken before the unique_ptr is handed over. It is borrowed, and valid
      // as long as the works keep the machine.
      Finisher = finisher.get();
      return finisher;
    });
    RegisterMachineKind(mtLaserCutter, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      return NewMachine<SpecifyingRun>(owner, mti, mtLaserCutter);
    });
    // Starts from the current slots so that the calculator alone is exchanged and the other slots
    // keep working.
    TJobSlots slots = GetJobSlots();
    slots.Calculator = [this](CJob&) {
      auto calculator = std::make_unique<PricedCalculator>();
      Calculator = calculator.get();
      return calculator;
    };
    SetJobSlots(std::move(slots));
  }
  // Destroys the machines and calculator while this object, which the lambdas captured, still
  // exists. It also removes the parent test function, since one test installs a lambda that refers
  // to a local variable.
  ~JobTexts() override {
    DestroyWorks();
    SetParentFabInfoModeTest(nullptr);
  }

  // Returns the overview and leaves the success flag in OverviewResult, so a test can check the
  // two separately.
  TJobOverview Overview(bool forGrid = true) {
    TJobOverview overview;
    OverviewResult = Job().GetJobOverview(overview, forGrid);
    return overview;
  }
  std::vector<Shown> SpecificationLines() {
    std::vector<TMachineSpecification> lines;
    Job().GetSpecificationLines(lines, spSpecsPanel);
    return Lines(lines);
  }
  // The first line of the name, or an empty one.
  Shown LineNamed(const std::string& name) {
    // A name that is missing gives a Shown with empty texts, which is why tests check for absence
    // by comparing Name with "".
    for (const Shown& line : SpecificationLines())
      if (line.Name == name) return line;
    return {};
  }
  // A laser part of quantity 1 with a ship-to address, priced at $1234.50 in 12 days.
  void Sample() {
    AddLine(Design(), 0, mtLaserCutter);
    // The used machines are worked out from the drawn lines, so this must follow AddLine for the
    // part to know its laser cutter.
    Part().UpdateUsedMachines();
    TShippingAddress address;
    address.FirstName = "Ann";
    address.LastName = "Lee";
    address.BusinessName = "Lee Tools";
    address.Email = "ann@example.com";
    address.Address1 = "1 Main St";
    address.City = "Springfield";
    address.State = "IL";
    address.Country = "U.S.A.";
    Job().SetShippingAddress(address);
    // Called for its side effect: it makes the calculator, which sets the Calculator pointer that
    // the next lines dereference.
    Job().GetCalculator();
    Calculator->Cost.GrandTotal = 1234.5;
    Calculator->Cost.DeliveryTime = 12;
  }
  // Draws a line in the given view and turns it into a comment. It does not refresh the used
  // machines.
  CStraight* CommentLine(int view, bool toMachinist) {
    CStraight* line = AddLine(Design(), view, mtComment, 60.0);
    MarkComment(line, toMachinist);
    return line;
  }
  // Works for lines and texts alike. ToMachinist decides whether the item counts as a comment of
  // the order; one meant for the customer does not.
  void MarkComment(CDrawingPrim* item, bool toMachinist) {
    item->SetLineMachineTool(mtComment);
    auto* params = new CCommentParams();
    params->ToMachinist = toMachinist;
    item->ReplaceMachineParams(params, true);
  }

  // This pointer and the next are null until the works make the object, and they dangle after
  // DestroyWorks.
  SelectingFinisher* Finisher = nullptr;
  PricedCalculator* Calculator = nullptr;
  bool OverviewResult = false;
};

}  // namespace

// The text is built from optional parts. An ID of 0 drops the number, and the staff remark and
// machine list are added independently of the type. An unknown type such as 9 gives no beginning,
// so its text starts with the comma of the remark.
TEST(JobOverviewTexts, TheOrderType) {
  const struct {
    std::uint8_t Type;
    std::int32_t ID;
    bool Staff;
    const char* IDs;
    const char* Text;
  } cases[] = {
      {otConsistent, 1234, true, "12,14", "Consistent order #1234, change recommended by Tessaline staff, machines: 12,14"},
      {otConsistent, 0, true, "12,14", "Consistent order, change recommended by Tessaline staff, machines: 12,14"},
      {otStandard, 0, false, "", "Standard order"},
      {otPrototype, 0, false, "3", "Prototype order, machines: 3"},
      {otChangeInProgress, 77, false, "", "Change order #77"},
      {otCancelInProgress, 77, false, "", "Cancel order #77"},
      {9, 0, true, "", ", change recommended by Tessaline staff"},
  };
  for (const auto& c : cases) EXPECT_EQ(OrderTypeText(c.Type, c.ID, c.Staff, c.IDs), c.Text);
}

TEST_F(JobTexts, TheOverviewOfAnOrder) {
  Sample();
  TJobSettingsInfo& settings = Job().GetJobSettingsInfo();
  settings.OrderType = otConsistent;
  settings.OrderID = 1234;
  settings.ChangeRecommendedByStaff = true;
  settings.MachineIDs = "12,14";
  settings.OrderRemark = "call first";
  settings.CustomerSOSID = 2;
  settings.SourceOfSaleDetail = "cnc.example";
  settings.UseRequestedMaterial = true;
  settings.RequestedMaterialDescription = "Brass C360";
  // From 100 parts the tolerance of 5 checked below follows, as 5 percent.
  Job().FQuantity = 100;
  Job().FFunctionOfPart = "bracket";
  Job().FPartUsedIn = "a robot arm";
  Job().AddDecorativeItem(4);

  const TJobOverview overview = Overview();
  EXPECT_TRUE(OverviewResult);
  EXPECT_EQ(overview.OrderType, "Consistent order #1234, change recommended by Tessaline staff, machines: 12,14");
  // The sample has no second address line, and the joined text leaves no empty place or doubled
  // comma for it.
  EXPECT_EQ(overview.ShipTo, "1 Main St, Springfield, IL, U.S.A.");
  EXPECT_EQ(overview.Customer, "Ann Lee, Lee Tools");
  EXPECT_EQ(overview.CustomerEmail, "ann@example.com");
  EXPECT_EQ(overview.Quantity, 100);
  EXPECT_EQ(overview.QuantityTolerance, 5);
  // The customer's wording comes first and the chosen material after it. The part has none chosen,
  // so "Unspecified" takes that place.
  EXPECT_EQ(overview.Material, "User: Brass C360, is similar to Unspecified");
  EXPECT_EQ(overview.UsedMachines, Machine(mtLaserCutter).GetName());
  EXPECT_EQ(overview.Finishing, "None");
  EXPECT_FALSE(overview.HasComments);
  EXPECT_EQ(overview.CommentsCount, "None");
  EXPECT_EQ(overview.UsedViews, 1);
  // No plan is selected in this test. The price is there because Overview asks for the grid, which
  // does not need one.
  EXPECT_EQ(overview.Price, 1234.5);
  EXPECT_EQ(overview.DeliveryDays, 12);
  EXPECT_EQ(overview.Packing, "Wrap parts individually in paper or poly bags before packing");
  EXPECT_EQ(overview.SourceOfSale, "Web site - cnc.example");
  EXPECT_EQ(overview.OrderRemark, "call first");
  EXPECT_EQ(overview.Option, "Decorative part");
  EXPECT_EQ(overview.MachineSubstitution, "Allowed");
  EXPECT_EQ(overview.FunctionOfPart, "bracket");
  EXPECT_EQ(overview.PartUsedIn, "a robot arm");
}

TEST_F(JobTexts, ThePriceIsAskedOnlyWhenItCanBeHad) {
  Sample();
  // From the summary page (not for the grid) only a selected, current plan is priced.
  TJobOverview overview = Overview(false);
  EXPECT_TRUE(OverviewResult);
  EXPECT_EQ(overview.Price, 0.0);
  EXPECT_EQ(LineNamed("Price").Name, "");

  // A cancel order is never priced and has no order details.
  Job().GetJobSettingsInfo().OrderType = otCancelInProgress;
  // The call for the grid would fetch this amount for any other order type, so a price of 0 shows
  // that the cancel order kept it from being asked.
  Calculator->Cost.GrandTotal = 99.0;
  overview = Overview(true);
  EXPECT_TRUE(OverviewResult);
  EXPECT_EQ(overview.Price, 0.0);
  // The order details are left as the new overview has them, zero and empty, although the job
  // itself still holds a quantity and a packing type.
  EXPECT_EQ(overview.Quantity, 0);
  EXPECT_EQ(overview.Material, "");
  EXPECT_EQ(overview.Packing, "");
  EXPECT_EQ(overview.SourceOfSale, Job().GetJobSettingsInfo().GetSourceOfSaleText());
}

TEST_F(JobTexts, WithoutACalculationThereIsNoOverviewAndNoLines) {
  TJobSlots slots = GetJobSlots();
  slots.Calculator = [](CJob&) -> std::unique_ptr<IJobCalculator> { return std::make_unique<works_test::PlainCalculator>(); };
  // Set before anything asks for the calculator, as the job makes it once. Sample is not used
  // here: it writes through the Calculator pointer, which this slot leaves null.
  SetJobSlots(std::move(slots));
  // The summary page asks for a price when a current plan is selected.
  PlanCount = 1;
  AddLine(Design(), 0, mtLaserCutter);
  Part().UpdateUsedMachines();
  // Plan 0 counts as selected, and the next line marks the price as current; both are needed
  // before the summary page asks for a price at all.
  Made.Plans->Matching = {0};
  Part().SetPriceOutdated(false);
  Overview(true);
  EXPECT_FALSE(OverviewResult);
  // When the overview fails no lines are given at all, not even the customer's, so the page cannot
  // show half an order.
  EXPECT_TRUE(SpecificationLines().empty());
}

TEST_F(JobTexts, PackingTexts) {
  const struct {
    std::uint8_t Packing;
    const char* Text;
    const char* ForTheParent;
  } cases[] = {
      {kWrapStacks, "Wrap stacks of parts in paper or poly bags before packing", "%FabInfoWrapStacksOfParts%"},
      {kWrapEachPart, "Wrap parts individually in paper or poly bags before packing", "%FabInfoWrapPartsIndividually%"},
      {kPackInBulk, "Pack parts in bulk (placed randomly with no projection in box or poly bag)",
       "%FabInfoWrapPartsIndividually%"},
      {7, "", "%FabInfoWrapPartsIndividually%"},
  };
  Sample();
  bool parent = false;
  // The lambda reads the local by reference, so changing parent below switches the mode without
  // installing the function again.
  SetParentFabInfoModeTest([&parent] { return parent; });
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Packing));
    Job().FPackingType = c.Packing;
    parent = false;
    EXPECT_EQ(Overview().Packing, c.Text);
    EXPECT_EQ(LineNamed("Packing").Value, c.Text);
    parent = true;
    // For the parent program the texts are placeholders. Stacks have their own, while bulk packing
    // and the unknown value 7 both fall back to the one for parts wrapped individually.
    EXPECT_EQ(Overview().Packing, c.ForTheParent);
  }
}

TEST_F(JobTexts, TheQuantityLine) {
  const struct {
    std::int32_t Quantity;
    const char* Text;
  } cases[] = {{9, "9"}, {0, "0"}, {10, "10 +/- 1"}, {49, "49 +/- 5"}, {100, "100 +/- 5"}, {1000000, "1000000 +/- 50000"}};
  Sample();
  for (const auto& c : cases) {
    // Below 10 no range is shown. At 10 and 49 the range fits 10 percent (1, and 4.9 rounded to
    // 5); at 100 and 1000000 it fits 5 percent (5 and 50000).
    Job().FQuantity = c.Quantity;
    EXPECT_EQ(LineNamed("Quantity"), (Shown{"Quantity", c.Text, "", 1})) << c.Quantity;
  }
}

TEST_F(JobTexts, FinishingLines) {
  const struct {
    const char* What;
    std::vector<AnsiString> Methods;
    std::vector<Shown> Lines;
  } cases[] = {
      {"two methods", {"Anodize - Black", "Polish - Mirror"},
       {{"Anodize", " Black", "Finishing", 0}, {"Polish", " Mirror", "Finishing", 0}}},
      {"one method", {"Anodize - Black"}, {{"Finishing", "Anodize - Black", "", 1}}},
      {"a method without a hyphen", {"Tumble", "Polish - Mirror"},
       {{"Tumble", "", "Finishing", 0}, {"Polish", " Mirror", "Finishing", 0}}},
      {"a hyphen in the value", {"Paint - RAL 9005 - matt", "Deburr"},
       {{"Paint", " RAL 9005 - matt", "Finishing", 0}, {"Deburr", "", "Finishing", 0}}},
      {"none selected", {}, {{"Finishing", "", "", 1}}},
  };
  Sample();
  // The finisher has no drawn line, so it is added to the part directly. Getting it from the works
  // also makes it, which sets the Finisher pointer used in the loop.
  Part().AddMachine(Works().MachineToolByMTT(mtFinisher), -1, false);
  ASSERT_TRUE(Part().UsesMachineType(mtFinisher));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    Finisher->Methods = c.Methods;
    std::vector<Shown> finishing;
    // A single method is found by the line's name. Several methods have lines of their own, with
    // "Finishing" moved to the note, so both places are searched. Each is split at its first
    // hyphen: "Paint - RAL 9005 - matt" becomes "Paint" and " RAL 9005 - matt", with the leading
    // blank kept.
    for (const Shown& line : SpecificationLines())
      if (line.Name == "Finishing" || line.Note == "Finishing") finishing.push_back(line);
    EXPECT_EQ(finishing, c.Lines);
  }
  // Without the finisher.
  Part().RemoveFinishers();
  // "None" means that the part has no finisher; a finisher without selected methods gives an empty
  // value instead, as in the last case.
  EXPECT_EQ(LineNamed("Finishing"), (Shown{"Finishing", "None", "", 1}));
}

TEST_F(JobTexts, TheLinesOfAnOrder) {
  // Priced: the summary page's plan is selected and current.
  PlanCount = 1;
  Sample();
  Made.Plans->Matching = {0};
  // A quantity below 10 keeps a range out of the expected line.
  Job().FQuantity = 9;
  Part().SetThickness(2.5);
  Job().GetJobSettingsInfo().OrderType = otPrototype;
  Job().FFunctionOfPart = "bracket";
  // Done last, so that none of the changes above can leave the price outdated; an outdated price
  // would drop the price and delivery lines.
  Part().SetPriceOutdated(false);
  // The whole list is compared, so an extra, missing or displaced line fails. No used views,
  // decorative option or source of sale appears among them.
  EXPECT_THAT(SpecificationLines(),
              ElementsAre(Shown{"Customer", "Ann Lee, Lee Tools", "", 1}, Shown{"Customer email", "ann@example.com", "", 1},
                          Shown{"Order type", "Prototype order", "", 1},
                          Shown{"Shipping to", "1 Main St, Springfield, IL, U.S.A.", "", 1},
                          Shown{"Quantity", "9", "", 1}, Shown{"Material", "Unspecified", "", 1},
                          Shown{"Thickness", FormatLengthInDisplayUnitsDefault(2.5) + ", tolerance: 10.000000%", "", 0},
                          Shown{"Used machines", Machine(mtLaserCutter).GetName(), "", 1},
                          Shown{"Finishing", "None", "", 1},
                          Shown{"Packing", "Wrap parts individually in paper or poly bags before packing", "", 1},
                          Shown{"Function of part", "bracket", "", 1}, Shown{"Machine substitution", "Allowed", "", 1},
                          Shown{"Price", "$1234.50", "", 0}, Shown{"Delivery time", "12 days", "", 0}));
  // Used in, when given, follows the function.
  Job().FPartUsedIn = "a robot arm";
  EXPECT_EQ(LineNamed("Function of part").Value, "bracket for a robot arm");
}

TEST_F(JobTexts, ACancelOrderNamesOnlyTheCustomerAndTheOrder) {
  Sample();
  Job().GetJobSettingsInfo().OrderType = otCancelInProgress;
  Job().GetJobSettingsInfo().OrderID = 880;
  // The list ends after the order type although the sample has an address, a machine and a priced
  // calculator; none of these may appear on a cancellation.
  EXPECT_THAT(SpecificationLines(), ElementsAre(Shown{"Customer", "Ann Lee, Lee Tools", "", 1},
                                                Shown{"Customer email", "ann@example.com", "", 1},
                                                Shown{"Order type", "Cancel order #880", "", 1}));
}

TEST_F(JobTexts, CommentsToTheMachinist) {
  Sample();
  // A comment meant for the customer: it is drawn and the machines are refreshed, yet neither
  // HasComments nor the machine list may change.
  CommentLine(0, false);
  Part().UpdateUsedMachines();
  TJobOverview overview = Overview();
  EXPECT_FALSE(overview.HasComments);
  EXPECT_EQ(overview.UsedMachines, Machine(mtLaserCutter).GetName());

  // A line to the machinist: there are comments, but no texts to count.
  CommentLine(3, true);
  // The line adds "Comment" to the machines and sets HasComments, while CommentsCount counts texts
  // only and still says "None".
  overview = Overview();
  EXPECT_TRUE(overview.HasComments);
  EXPECT_EQ(overview.UsedMachines, Machine(mtLaserCutter).GetName() + ", Comment");
  EXPECT_EQ(overview.CommentsCount, "None");

  // Texts to the machinist count, in any view; a text to the customer does not.
  for (int view : {0, 4}) {
    CText* text = Design().GetContainer(view)->AddText(false, false, T2DPoint{0, 20}, 5, "NOTE", &RomanStrokeFont, true);
    MarkComment(text, true);
  }
  CText* own = Design().GetContainer(1)->AddText(false, false, T2DPoint{0, 20}, 5, "MINE", &RomanStrokeFont, true);
  MarkComment(own, false);
  overview = Overview();
  EXPECT_EQ(overview.CommentsCount, "2");
  // Views 0, 1, 3 and 4 have something drawn. View 1 holds just the customer's text, so a view is
  // used even when its text is not counted as a comment.
  EXPECT_EQ(overview.UsedViews, 4);
  EXPECT_EQ(LineNamed("Used machines").Value, Machine(mtLaserCutter).GetName() + ", Comment");
}

TEST_F(JobTexts, UsedViewsAreShownForPartsMadeOnSeveralFaces) {
  Sample();
  AddLine(Design(), 2, mtLaserCutter, 30.0);
  EXPECT_EQ(LineNamed("Used views").Name, "");
  // With this flag set the machine works without changing faces, and the number of views is not
  // shown though two are drawn on. Clearing it brings the line in.
  Machine<CFabricationMachine>(mtLaserCutter).FNoFaceChanges = false;
  EXPECT_EQ(LineNamed("Used views"), (Shown{"Used views", "2", "", 0}));
}

TEST_F(JobTexts, TheThicknessToleranceInTheUsersLocale) {
  Sample();
  Part().SetThickness(2.5);
  Part().FTolerance = 7.5;
  EXPECT_EQ(Overview().ThicknessTolerance, "7.500000%");
  try {
    // A locale missing on the system throws here, and the test is then skipped. Being inside the
    // try block, the guard restores the old locale before anything else runs.
    ScopedProcessLocale german("de_DE.UTF-8");
    EXPECT_EQ(Overview().ThicknessTolerance, "7,500000%");
    // The expected length is formatted under the same locale as the line, so the check holds
    // whatever that locale does to the length.
    EXPECT_EQ(LineNamed("Thickness").Value, FormatLengthInDisplayUnitsDefault(2.5) + ", tolerance: 7,500000%");
  } catch (const std::runtime_error&) {
    GTEST_SKIP() << "no de_DE.UTF-8 locale";
  }
}

TEST_F(JobTexts, TheMachinesLines) {
  AddLine(Design(), 0, mtLaserCutter);
  AddLine(Design(), 0, mtPunch, 20.0);
  Part().UpdateUsedMachines();
  Part().AddMachine(Works().MachineToolByMTT(mtFinisher), -1, false);
  const AnsiString laser = Machine(mtLaserCutter).GetName();
  auto& punch = Machine<TestComposite>(mtPunch);
  const AnsiString run = punch.Run().GetName(), tool = punch.Tool().GetName();
  const AnsiString finisher = Machine(mtFinisher).GetName();

  std::vector<TMachineSpecification> lines;
  Job().GetMachineSpecificationLines(lines, spSpecsPanel);
  std::vector<Shown> shown = Lines(lines);
  // The used order decides; every machine is a heading of its own.
  std::vector<Shown> expected;
  // The expected headings follow the part's own order of machines, so the test does not fix an
  // order itself. The punch's tool is skipped because it comes last under "Tooling", and the
  // finisher because this page has no heading for it.
  for (int i = 0; i < Part().GetPricedMachinesCount(); ++i) {
    CMachineTool* m = Part().GetPricedMachine(i);
    if (m == &punch.Tool() || m->GetMTT() == mtFinisher) continue;
    expected.push_back({m->GetName(), "", "Specifications", 1});
    if (m->GetMTT() == mtLaserCutter) {
      // The machine gave "own note" for this line; the group name replaces it, so that every line
      // carries the group it belongs to.
      expected.push_back({"Tolerance", "0.1 mm", "Specifications", 0});
      expected.push_back({"Purpose", "2", "Specifications", 0});
    }
  }
  expected.push_back({tool, "", "Tooling", 1});
  std::vector<TMachineSpecification> toolLines;
  punch.Tool().GetSpecifications(toolLines, spSpecsPanel);
  // The tool's lines are taken from the tool and given the note "Tooling", the same replacement as
  // above; name, value and flag pass through unchanged.
  for (const TMachineSpecification& line : toolLines) expected.push_back({line.Name, line.Value, "Tooling", line.Flag});
  EXPECT_EQ(shown, expected);
  // The loop above would repeat a machine that the part listed twice, and the comparison would
  // still pass. The counts make sure that the laser and the punch's run each have one heading.
  EXPECT_EQ(std::count(shown.begin(), shown.end(), Shown{laser, "", "Specifications", 1}), 1);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), Shown{run, "", "Specifications", 1}), 1);

  // For other purposes the finisher has its heading too.
  lines.clear();
  Job().GetMachineSpecificationLines(lines, spPricingInfo);
  shown = Lines(lines);
  EXPECT_EQ(std::count(shown.begin(), shown.end(), Shown{finisher, "", "Specifications", 1}), 1);
}

TEST(JobOrderFile, TheJobKeysInOrderReadByConfigparser) {
  TJobSettingsInfo settings;
  settings.CustomerSOSID = 2;
  // Each carriage return and each line feed becomes one space: "\r\n" gives two and "\n" gives
  // one, hence "trade  show flyer".
  settings.SourceOfSaleDetail = "trade\r\nshow\nflyer";
  settings.OrderType = otChangeInProgress;
  settings.OrderID = 1234;
  settings.ChangeRecommendedByStaff = true;
  // Written as it stands, this text would open a second section and add a key to it. With the line
  // breaks replaced it stays inside the value, which the list of sections read back below
  // confirms.
  settings.ChangesSummary = "thicker;\r\n[Payment]\r\nCCNumber=1";
  settings.RequestedMaterialDescription = "Brass C360";
  settings.UseRequestedMaterial = false;
  // The order file's information part: a plain ini text kept in memory.
  TCryptIniFile ini(AnsiString(), true, TPriceKeyFiles());
  settings.WriteToOrderFile(ini);
  // Drops the pending save, not the text: GetText below still returns what was written.
  ini.DiscardChanges();
  // Pins the order of the keys as well as their values. Flags are written as 1 or 0, lines end in
  // a carriage return and line feed, and an empty line closes the section.
  EXPECT_EQ(ini.GetText(),
            "[Job]\r\nSourceOfSale=Web site - trade  show flyer\r\nOO_OrderType=3\r\nOO_OrderID=1234\r\n"
            "OO_ChangeRecommendedByZOV=1\r\nOO_ChangesSummary=thicker;  [Payment]  CCNumber=1\r\n"
            "RM_Description=Brass C360\r\nRM_UseInDesign=0\r\n\r\n");

  price_test::TempFolder dir;
  const std::string path = dir.File("order.ini");
  const AnsiString text = ini.GetText();
  // Saved as bytes through a stream, so the line ends reach the other reader exactly as the order
  // file has them.
  TMemoryStream(std::vector<std::uint8_t>(text.begin(), text.end())).SaveToFile(path);
  // Two defaults of configparser are switched off: interpolation, which would give percent signs a
  // meaning, and the lowering of key names, which would hide a wrong case in them.
  const std::string script =
      "import configparser,sys\n"
      "c=configparser.ConfigParser(interpolation=None)\n"
      "c.optionxform=str\n"
      "c.read(sys.argv[1])\n"
      "print(c.sections())\n"
      "for k,v in c['Job'].items(): print(k+'='+v)\n";
  const std::string scriptPath = dir.File("read.py");
  std::ofstream(scriptPath) << script;
  // Error output is joined to the normal output, so that a Python failure appears in the answer.
  FILE* pipe = popen(("/usr/bin/python3 " + scriptPath + " " + path + " 2>&1").c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string answer;
  char buffer[512];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) answer += buffer;
  // Closing the pipe waits for the script and gives its exit status. It is checked first, because
  // after a failed run the answer holds an error message and not the keys.
  ASSERT_EQ(pclose(pipe), 0) << answer;
  EXPECT_EQ(answer,
            "['Job']\nSourceOfSale=Web site - trade  show flyer\nOO_OrderType=3\nOO_OrderID=1234\n"
            "OO_ChangeRecommendedByZOV=1\nOO_ChangesSummary=thicker;  [Payment]  CCNumber=1\n"
            "RM_Description=Brass C360\nRM_UseInDesign=0\n");
}
