// The part size checks: the pieces' sizes against the fabricator machine's smallest and largest
// part sizes (two plan sizes for machines that never turn the part, three sorted sizes for the
// others), their sum against the price file's oversize limit, and the material thickness
// against the design height.
#include <gtest/gtest.h>

#include "foundation/app_info.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/material_records.h"
#include "machines/support/material_tables.h"
#include "foundation/display_settings_guard.h"
#include "support/common_expert_fixture.h"

namespace {

// Runs the boundary, oversize and thickness checks on pieces set by hand and compares both the
// verdict and the exact wording of the message. The fixture answers the oversize constant from a
// field and gives the one fabricator record a table of limits. A test adjusts the limits, the
// machine or the pieces, has the record bound through BoundExpert and calls Run for one check.
// Pieces, limits and machine settings stay in force between runs of the same test, so the case
// loops empty the piece list before each case.
constexpr const char* kTooLarge =
    "One of the part boundary dimensions (%s) is too large.\nConsider revising your design so that the maximum "
    "dimension will be %s.";
constexpr const char* kTooSmall =
    "One of the part boundary dimensions (%s) is too small.\nConsider revising your design so that the minimum "
    "dimension will be %s.";

// Gives a fixed verdict whatever material it is shown. The thickness test sets 3 to make the
// chooser refuse while the machine itself accepts.
class PlainChooser : public CShapeChooser {
public:
  using CShapeChooser::CShapeChooser;
  std::uint8_t CheckShapedMaterial(TShapedMaterial&) override { return Answer; }
  std::uint8_t Answer = 0;
};

class SizeChecksTest : public CommonExpertTest {
protected:
  // The lambda reads OversizeFeet at each call, so a test can change the limit between runs. Any
  // other constant name throws, so a check that starts to read a further constant shows up here
  // instead of working with a made-up value.
  SizeChecksTest() {
    previous_ = SetRealConstantSource([this](const AnsiString& name) -> double {
      if (name == "OversizePartDim") return OversizeFeet;
      throw Exception("no constant " + name);
    });
    // The record keeps only a pointer to limits, so a test that edits limits.Properties before its
    // run changes what the checks compare against.
    job.AddRecord(machine.get(), 801).Properties = &limits;
  }
  // The installed source captures this, so it must be replaced before the fixture is gone;
  // otherwise a later lookup would read a dead object.
  ~SizeChecksTest() override { SetRealConstantSource(std::move(previous_)); }

  // The expert with the one fabricator machine bound.
  CheckedExpert& BoundExpert() {
    // Expert() has already pointed the expert at the design; what is added here is the record made
    // in the constructor, which carries the limits.
    CheckedExpert& expert = Expert();
    expert.SetSingleFabRecords(job.RecordList());
    return expert;
  }
  // The size fills the first placeholder and the limit the second. The size is formatted with the
  // limit at hand, the limit on its own, so expected texts must keep this argument order.
  static AnsiString Large(double size, double limit) {
    return FormatExpertText(kTooLarge, {FormatLengthDistinctFrom(size, limit), FormatLengthInDisplayUnitsDefault(limit)});
  }
  static AnsiString Small(double size, double limit) {
    // Same argument order as Large, with the minimum as the limit.
    return FormatExpertText(kTooSmall, {FormatLengthDistinctFrom(size, limit), FormatLengthInDisplayUnitsDefault(limit)});
  }

  // In feet, unlike the millimetres of the limits below: 8 feet are 96 inches, or 2438.4 mm, for
  // the three sizes together.
  double OversizeFeet = 8;
  // Smallest part 1 mm every way; largest 1000 x 500 x 100 mm.
  PlainRecord limits{801, {{5, 1}, {6, 1}, {7, 1}, {8, 1000}, {9, 500}, {10, 100}}};

private:
  // Whatever source was installed before the test, handed back by the destructor.
  TRealConstantSource previous_;
};

}  // namespace

// The piece breaks every maximum and, at 15000 mm in sum, the oversize limit too, so a pass can't
// come from its sizes. The count of zero piece requests shows that both checks leave before they
// fetch the model.
TEST_F(SizeChecksTest, MachinesThatDoNotFabricatePassWithoutLookingAtThePart) {
  auto finisher = NewMachine<PlainFinisher>(owner, 9, mtFinisher);
  CheckedExpert expert(*finisher);
  // This expert is built directly and not through Expert(), so it has to be pointed at the design
  // by hand.
  expert.UseDesign();
  job.Part.AddPiece({5000, 5000, 5000}, {5000, 5000, 5000});
  EXPECT_TRUE(expert.Run(&CExpert::CheckBoundaryDimensions));
  EXPECT_TRUE(expert.Run(&CExpert::CheckOversizePart));
  EXPECT_EQ(job.Part.PieceAsks, 0);
}

// A plan size fails only when it exceeds both maxima, 1000 and 500: 800 passes along x or y, while
// 1000.5 fails and is reported against 1000, the larger one. A z of 900 passes although the z
// maximum is 100.
TEST_F(SizeChecksTest, WithoutFaceChangesEachPlanSizeNeedsOneOfTheTwoMaxima) {
  struct Case {
    const char* Name;
    std::array<float, 3> Extent;
    AnsiString Message;  // empty: passes
  } cases[] = {
      {"x over the smaller maximum only", {800, 10, 3}, ""},
      {"y over the smaller maximum only", {10, 800, 3}, ""},
      {"x over both", {1000.5f, 10, 3}, Large(1000.5f, 1000)},
      {"y over both", {10, 1200, 3}, Large(1200, 1000)},
      {"z is not a plan size", {10, 10, 900}, ""},
      {"x under both minima", {0.5f, 10, 3}, Small(0.5f, 1)},
  };
  CheckedExpert& expert = BoundExpert();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // A piece left from the previous case would be checked first and could decide the result.
    job.Part.Pieces.clear();
    // The stock is zero on purpose: the sizes compared here come from the model extent.
    job.Part.AddPiece({0, 0, 0}, c.Extent);
    EXPECT_EQ(expert.Run(&CExpert::CheckBoundaryDimensions), c.Message.empty());
    // A passing case has no message to compare, so the text is read only after an expected
    // failure.
    if (!c.Message.empty()) {
      EXPECT_EQ(expert.Message(), c.Message);
    }
  }

  // The maximum is measured on the stock the machine starts from, the minimum on the piece.
  machine->Adjust = [](CMaterialShape& stock, const CMaterialShape& piece) {
    stock = piece;
    // Shapes are held in inches, so the 20 mm allowance is converted before it is added.
    stock.X += MmToInch(20);
    stock.Y += MmToInch(20);
  };
  job.Part.Pieces.clear();
  job.Part.AddPiece({0, 0, 0}, {0.5f, 990, 3});  // stock 20.5 x 1010
  EXPECT_FALSE(expert.Run(&CExpert::CheckBoundaryDimensions));
  // The piece breaks both rules, and the maximum is reported: 1010 exceeds 1000 and 500, while the
  // 0.5 width under the minimum of 1 goes unmentioned.
  EXPECT_EQ(expert.Message(), Large(1010, 1000));
  job.Part.Pieces.clear();
  // The stock is now 20.5 x 920, which fits under 1000, so the minimum decides. It fails on the
  // piece's own 0.5; measured on the 20.5 of the stock it would have passed.
  job.Part.AddPiece({0, 0, 0}, {0.5f, 900, 3});
  EXPECT_FALSE(expert.Run(&CExpert::CheckBoundaryDimensions));
  EXPECT_EQ(expert.Message(), Small(0.5f, 1));
}

// A machined model stands a little lower than designed (a 20 mm plate's model is 19.91 high):
// the notice names the height the user drew. A piece lower than the allowance stays as measured.
TEST_F(SizeChecksTest, TheNoticeNamesTheDesignedHeightNotTheModels) {
  // Turns on the comparison of all three sizes; without face changes the height would not be
  // looked at.
  machine->FNoFaceChanges = false;
  machine->Height = 20;
  // Raised above both heights so that each case fails and produces a notice to read.
  limits.Properties[7] = 25;  // the thinnest part the machine takes
  struct Case {
    const char* Name;
    float ModelHeight;
    // The height expected in the message: 19.91 is close enough to the designed 20 to be named as
    // 20, while 15 is not and stays 15.
    double Named;
  } cases[] = {{"the model of the 20 mm plate", 19.91f, 20}, {"a piece lower than the plate", 15, 15}};
  CheckedExpert& expert = BoundExpert();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    job.Part.Pieces.clear();
    job.Part.AddPiece({120, 80, 20}, {120, 80, c.ModelHeight});
    EXPECT_FALSE(expert.Run(&CExpert::CheckBoundaryDimensions));
    EXPECT_EQ(expert.Message(), Small(c.Named, 25));
  }
}

// A part fails when one size exceeds 1000, two exceed 500 or three exceed 100. The message quotes
// that maximum and the smallest size above it: 1200 x 1100 gives 1100 against 1000, and 300 x 200
// x 150 gives 150 against 100.
TEST_F(SizeChecksTest, WithFaceChangesTheSortedSizesMeetTheSortedMaxima) {
  machine->FNoFaceChanges = false;
  // Only the x minimum is raised, so that turning a 100 x 10 x 10 part changes the verdict. Cases
  // meant to test the maxima need an x of at least 50, or this minimum would fail them.
  limits.Properties[5] = 50;  // the smallest size along x
  struct Case {
    const char* Name;
    std::array<float, 3> Extent;
    AnsiString Message;
  } cases[] = {
      {"within a thousandth of a millimetre of the largest maximum", {1000.0005f, 60, 10}, ""},
      {"over the largest maximum", {1000.01f, 60, 10}, Large(1000.01f, 1000)},
      {"the middle size over the largest maximum", {1200, 1100, 10}, Large(1100, 1000)},
      {"two sizes over the middle maximum", {600, 600, 10}, Large(600, 500)},
      {"three sizes over the smallest maximum, named by the smallest", {300, 200, 150}, Large(150, 100)},
      {"any orientation fits", {60, 90, 1000}, ""},
      // The minima are compared axis by axis: the same part turned passes or fails.
      {"too short along x", {10, 100, 10}, Small(10, 50)},
      {"turned", {100, 10, 10}, ""},
      {"too thin along z", {100, 100, 0.5f}, Small(0.5f, 1)},
  };
  CheckedExpert& expert = BoundExpert();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    job.Part.Pieces.clear();
    job.Part.AddPiece({0, 0, 0}, c.Extent);
    EXPECT_EQ(expert.Run(&CExpert::CheckBoundaryDimensions), c.Message.empty());
    if (!c.Message.empty()) {
      EXPECT_EQ(expert.Message(), c.Message);
    }
  }
}

// A piece whose solid has not been built has no model extents: its stock stands for its sizes,
// so a plate that fits passes and one too narrow is named with its stock width, never as 0.
TEST_F(SizeChecksTest, APieceWithoutASolidIsMeasuredByItsStock) {
  struct Case {
    const char* Name;
    std::array<float, 3> Stock;
    AnsiString Message;
  } cases[] = {
      {"a plate within the limits", {100, 60, 1.5f}, ""},
      {"too narrow", {0.5f, 60, 1.5f}, Small(0.5f, 1)},
      {"too long", {1200, 60, 1.5f}, Large(1200, 1000)},
  };
  CheckedExpert& expert = BoundExpert();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    job.Part.Pieces.clear();
    // The zero extent is what marks the solid as not built; the same sizes given as extent would
    // not exercise the fallback to the stock.
    job.Part.AddPiece(c.Stock, {0, 0, 0});
    EXPECT_EQ(expert.Run(&CExpert::CheckBoundaryDimensions), c.Message.empty());
    if (!c.Message.empty()) {
      EXPECT_EQ(expert.Message(), c.Message);
    }
  }
}

// The second piece is too long and the third too narrow, so either would fail alone. Only the
// second may appear in the message and in the error's lines.
TEST_F(SizeChecksTest, TheFirstFailingPieceIsNamedAndTheRestAreNotLookedAt) {
  Drawer d = Draw();
  CGroup* first = d.Rectangle(0, 0, 10, 10);
  CGroup* second = d.Rectangle(20, 0, 30, 10);
  CGroup* third = d.Rectangle(40, 0, 50, 10);
  job.Part.AddPiece({10, 10, 3}, {10, 10, 3}, first);
  job.Part.AddPiece({10, 10, 3}, {2000, 10, 3}, second);
  job.Part.AddPiece({10, 10, 3}, {0.1f, 10, 3}, third);
  CheckedExpert& expert = BoundExpert();
  int adjusted = 0;
  machine->Adjust = [&](CMaterialShape& stock, const CMaterialShape& piece) {
    ++adjusted;
    // The hook replaces the machine's own adjustment, so it must fill in the stock itself as well
    // as count.
    stock = piece;
  };
  EXPECT_FALSE(expert.Run(&CExpert::CheckBoundaryDimensions));
  EXPECT_EQ(expert.Message(), Large(2000, 1000));
  EXPECT_EQ(Lines(*expert.GetExpertError()), (std::vector<CDrawingPrim*>{second}));
  // One adjustment for the first piece, which passes, and one for the second, which fails; a third
  // would mean the loop ran on.
  EXPECT_EQ(adjusted, 2);
}

// Two sizes stay at 32 inches and the last varies: 32.00009 makes 96.00009, within the tolerance
// of 96, and 32.0002 makes 96.0002, beyond it.
TEST_F(SizeChecksTest, TheOversizeLimitHoldsInclusivelyWithinATenThousandthOfAnInch) {
  const float third = static_cast<float>(InchToMm(32));  // three of them make 8 feet
  struct Case {
    float Last;
    bool Passes;
  } cases[] = {{third, true},
               {static_cast<float>(InchToMm(32.00009)), true},
               {static_cast<float>(InchToMm(32.0002)), false},
               {static_cast<float>(InchToMm(40)), false}};
  CheckedExpert& expert = BoundExpert();
  for (const Case& c : cases) {
    job.Part.Pieces.clear();
    // The extents add up to 3 mm only, so the failures show that the stock sizes are summed.
    job.Part.AddPiece({third, third, c.Last}, {1, 1, 1});
    EXPECT_EQ(expert.Run(&CExpert::CheckOversizePart), c.Passes) << c.Last;
  }
  // Belongs to the last case, the one with 40 inches; reordering the cases would change the
  // expected height.
  EXPECT_EQ(expert.Message(), "Error: The length (" + FormatLengthInDisplayUnitsDefault(third) + ") + width (" +
                                  FormatLengthInDisplayUnitsDefault(third) + ") + height (" +
                                  FormatLengthInDisplayUnitsDefault(static_cast<float>(InchToMm(40))) +
                                  ") of a part exceeds 8 feet.\nPlease redesign by connecting together multiple smaller "
                                  "parts.");
  EXPECT_EQ(expert.GetExpertError()->GetErrorPrimsCount(), 0);

  // The limit is written as the user writes numbers.
  OversizeFeet = 2.5;
  for (const char* locale : kTestLocales) {
    ScopedProcessLocale scoped(locale);
    EXPECT_FALSE(expert.Run(&CExpert::CheckOversizePart));
    const AnsiString feet = std::string(locale) == "C" ? "2.5" : "2,5";
    EXPECT_NE(expert.Message().find("exceeds " + feet + " feet."), AnsiString::npos) << expert.Message();
    // The expected length is formatted inside the loop, under the same locale as the message.
    EXPECT_NE(expert.Message().find("(" + FormatLengthInDisplayUnitsDefault(third) + ")"), AnsiString::npos);
  }
}

TEST_F(SizeChecksTest, TheThicknessMustSuitTheStockTheMachineStartsFrom) {
  TRawMaterial steel;
  steel.Name = "Steel";
  steel.Code = 12;
  owner.RawMaterial = &steel;
  job.Part.Thickness = 3;
  // In inches, so the material the machine is asked about must come out as 254 x 508 mm.
  machine->Stock = CMaterialShape(10, 20, 1.5, 1);
  PlainChooser chooser(*machine);
  CheckedExpert& expert = BoundExpert();
  expert.SetShowHints(true);
  EXPECT_TRUE(expert.Run(&CExpert::CheckThicknessForHeight));
  // Stops the test here if nothing was asked, since the next line takes the first element.
  ASSERT_EQ(machine->ShapesAsked.size(), 1u);
  // Refers into a vector that grows with later runs, so it must not be used after the next Run.
  const TShapedMaterial& asked = machine->ShapesAsked[0];
  EXPECT_EQ(asked.ShapeKind, 2);
  EXPECT_EQ(asked.FRawMaterial, &steel);
  EXPECT_EQ(asked.RawMaterialCode, 12);
  EXPECT_EQ(asked.ShapeInfo, nullptr);
  EXPECT_DOUBLE_EQ(asked.Width, 254);
  EXPECT_DOUBLE_EQ(asked.Length, 508);
  // The thickness comes from the job's part, not from the stock, whose 1.5 inches would be 38.1
  // mm.
  EXPECT_DOUBLE_EQ(asked.Thickness, 3);
  EXPECT_EQ(machine->BoundFabricatorAsked, (std::vector<bool>{false}));

  const AnsiString text = "Part material thickness (" + FormatLengthInDisplayUnitsDefault(3) +
                          ") is not appropriate for your design height.\nPlease select another thickness above " +
                          FormatLengthInDisplayUnitsDefault(InchToMm(1.5)) + " using Job | Material.";
  // The machine refuses the stock, or its chooser does.
  machine->ShapeAcceptable = false;
  EXPECT_FALSE(expert.Run(&CExpert::CheckThicknessForHeight));
  EXPECT_EQ(expert.Message(), "Error: " + text);
  EXPECT_EQ(expert.GetExpertError()->FCorrection.ManualCommand, 48);
  // With the machine accepting again, the next failure can only come from the chooser.
  machine->ShapeAcceptable = true;
  machine->Chooser = &chooser;
  chooser.Answer = 3;
  EXPECT_FALSE(expert.Run(&CExpert::CheckThicknessForHeight));
  // Read from a fabricator's data, the message speaks of some fabricators only.
  struct MarkingChooser : PlainChooser {
    using PlainChooser::PlainChooser;
    std::function<void()> Mark;
    std::uint8_t CheckShapedMaterial(TShapedMaterial&) override {
      Mark();
      return 1;
    }
  } marking(*machine);
  // Looks up the running check at the moment of the call, so Mark is meaningful only during a Run.
  marking.Mark = [&] { dynamic_cast<CZOVExpertCheck*>(expert.GetRunningCheck())->MarkFabricatorDependent(); };
  machine->Chooser = &marking;
  // The refusal now counts against the record alone: the check passes, and the text lands in the
  // record's own error without the "Error: " prefix.
  EXPECT_TRUE(expert.Run(&CExpert::CheckThicknessForHeight));
  EXPECT_EQ(job.Records[0]->Own.FMessage, text);
  // The choosers are locals and the machine outlives them, so the pointer is cleared before they
  // go.
  machine->Chooser = nullptr;
}
