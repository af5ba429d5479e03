// The CNC punch's expert: the checks it registers with their modes and classes; lines smaller
// than the bound turret's smallest punchable radius and straight; lines no catalogue tool
// punches, told with the smallest tool's size; the notice of convex curves (which the arc-size
// check then leaves alone); the advice to mill a thick sheet; plastics only where the turret
// allows them; the several-designs notice; and the tolerance's name.
#include <gtest/gtest.h>

#include <vector>

#include "drawing/circular.h"
#include "experts/expert_error.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "support/cnc_punch_fixture.h"

namespace {

class CNCPunchExpertTest : public CNCPunchTest {
protected:
  CNCPunchExpertTest() {
    turret = &AddTurret(22, {{5, 6.35}, {6, 6.35}});
    UseTools({"2;0.125;0", "2;0.5;0", "2;1;0", "1;1;0.25", "1;0.5;0.125"});
    binding = std::make_unique<PricingBinding>(*punch, turret);
  }
  ~CNCPunchExpertTest() override { binding.reset(); }

  template <class E>
  std::vector<TExpertError*> Run(bool (E::*method)(), std::uint8_t mode = memNormal) {
    return Expert().Run(method, mode);
  }
  static std::vector<CDrawingPrim*> Prims(const TExpertError* error) {
    std::vector<CDrawingPrim*> prims;
    for (int i = 0; i < error->GetErrorPrimsCount(); ++i) prims.push_back(error->GetErrorPrimRecord(i).Prim);
    return prims;
  }
  static AnsiString TooSmall(const char* word, double mm) {
    return AnsiString("Error: Selected line is too small to be machined.\nPlease revise the design by enlarging ") +
           word + " to " + FormatLengthInDisplayUnitsDefault(mm) + ".";
  }
  CArc* Arc(double cx, double cy, double r, double start, double sweep) {
    CArc* arc = Top()->AddArcForMachine(kCNCPunchLine, true, cx, cy, r, start, sweep);
    SetUndoTracked(arc, true);
    return arc;
  }
  // A 100 x 60 plate whose top right corner is rounded with radius r (a convex arc).
  CGroup* RoundedPlate(double r) {
    std::vector<CGraphic*> lines{
        Top()->AddStraightForMachine(kCNCPunchLine, true, 0, 0, 100, 0),
        Top()->AddStraightForMachine(kCNCPunchLine, true, 100, 0, 100, 60 - r),
        Arc(100 - r, 60 - r, r, 0, M_PI / 2),
        Top()->AddStraightForMachine(kCNCPunchLine, true, 100 - r, 60, 0, 60),
        Top()->AddStraightForMachine(kCNCPunchLine, true, 0, 60, 0, 0),
    };
    for (CGraphic* line : lines) SetUndoTracked(line, true);
    CGroup* group = Top()->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    SetUndoTracked(group, true);
    group->SetLineMachineTool(kCNCPunchLine);
    return group;
  }

  PlainRecord* turret = nullptr;
  std::unique_ptr<PricingBinding> binding;
};

TEST_F(CNCPunchExpertTest, ItRegistersThePunchChecksAfterTheSheetChecks) {
  RunnableCNCPunchExpert& expert = Expert();
  const auto registered = expert.DesignRegistrations();
  auto* self = static_cast<CExpert*>(&expert);
  auto* sheet = static_cast<CSheetExpert*>(&expert);
  auto* punchExpert = static_cast<CCNCPunchExpert*>(&expert);
  ASSERT_FALSE(registered.empty());
  EXPECT_TRUE(registered.front().Method == CheckMethod(self, &CExpert::CheckSplines)) << "the splines first";
  struct Expected {
    TExpertCheckMethod Method;
    TExpertModes Modes;
    std::uint8_t Class;
  };
  const Expected tail[] = {
      {CheckMethod(punchExpert, &CCNCPunchExpert::AdviseConvexCurves), NormalAndPriceModes, ecPlanWarning},
      {CheckMethod(sheet, &CSheetExpert::CheckSharpCorners), NormalAndPriceModes, ecError},
      {CheckMethod(static_cast<CBasicPunchExpert*>(&expert), &CBasicPunchExpert::CheckPartThicknessSpecified),
       NormalPriceAnd3DModes, ecError},
      {CheckMethod(sheet, &CSheetExpert::AdviseSeveralDesigns), NormalAndPriceModes, ecPlanWarning},
      {CheckMethod(sheet, &CSheetExpert::AdviseSeveralDesigns), AnalyzeModes, ecWarning},
      {CheckMethod(punchExpert, &CCNCPunchExpert::CheckLinesLargeEnough), NormalAndPriceModes, ecError},
      {CheckMethod(punchExpert, &CCNCPunchExpert::CheckToolAvailable), NormalAndPriceModes, ecError},
      {CheckMethod(punchExpert, &CCNCPunchExpert::AdviseMillForThickMaterial), AnalyzeModes, ecWarning},
  };
  ASSERT_GE(registered.size(), std::size(tail) + 1);
  const std::size_t first = registered.size() - std::size(tail);
  for (std::size_t i = 0; i < std::size(tail); ++i) {
    EXPECT_TRUE(registered[first + i].Method == tail[i].Method) << i;
    EXPECT_TRUE(registered[first + i].Modes == tail[i].Modes) << i;
    EXPECT_EQ(registered[first + i].Class, tail[i].Class) << i;
  }
  AnsiString name;
  expert.GetGeneralToleranceName(name);
  EXPECT_EQ(name, "tolerance of punch placement");
}

TEST_F(CNCPunchExpertTest, LinesSmallerThanTheTurretPunchesAreTooSmall) {
  // A 1/16 inch tool punches holes of 1.58 mm in one hit: only the turret's limit stops them.
  binding.reset();
  UseTools({"2;0.0625;0", "2;0.5;0", "1;1;0.25", "1;0.5;0.125"});
  binding = std::make_unique<PricingBinding>(*punch, turret);
  Plate(100, 60);
  // The turret punches radii from 0.8 mm and straights from 1.6 mm.
  struct Case {
    const char* What;
    double Radius;
    bool Reported;
  };
  const Case cases[] = {
      {"just above the limit less 0.0001", 0.8 - 0.0001 + 1e-6, false},
      {"the limit", 0.8, false},
      {"smaller", 0.79, true},
  };
  for (const Case& c : cases) {
    CCircle* hole = Hole(50, 30, c.Radius);
    const auto errors = Run(&CCNCPunchExpert::CheckLinesLargeEnough);
    if (!c.Reported) {
      EXPECT_TRUE(errors.empty()) << c.What;
    } else {
      ASSERT_EQ(errors.size(), 1u) << c.What;
      EXPECT_EQ(errors[0]->FMessage, TooSmall("diameter", 1.6)) << c.What;
      EXPECT_EQ(Prims(errors[0]), std::vector<CDrawingPrim*>{hole});
    }
    Top()->DeleteItem(hole);
  }
  // With straights from 5 mm: a slot 5 mm long less 0.00005 passes, 4 mm does not (its short
  // edges have the 3.175 mm wide tool).
  turret->Properties[50] = 5.0;
  for (const auto& [length, reported] : {std::pair{5.0 - 0.00005, false}, std::pair{4.0, true}}) {
    CGroup* slot = Cutout(40, 20, 40 + length, 20 + 6.35);
    const auto errors = Run(&CCNCPunchExpert::CheckLinesLargeEnough);
    if (!reported) {
      EXPECT_TRUE(errors.empty()) << length;
    } else {
      ASSERT_EQ(errors.size(), 1u) << length;
      EXPECT_EQ(errors[0]->FMessage, TooSmall("length", 5.0));
    }
    Top()->DeleteRegionGroup(slot);
  }
  // Without a bound turret there is nothing to compare with.
  binding.reset();
  Hole(50, 30, 0.5);
  EXPECT_TRUE(Run(&CCNCPunchExpert::CheckLinesLargeEnough).empty());
}

TEST_F(CNCPunchExpertTest, LinesNoToolPunchesAreToldTheSmallestToolsSize) {
  Plate(100, 60);
  // Round tools of 1/8 inch and more: a 2 mm hole has no tool to nibble it.
  CCircle* hole = Hole(30, 30, 1.0);
  auto errors = Run(&CCNCPunchExpert::CheckToolAvailable);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage, TooSmall("diameter", 3.175));
  EXPECT_EQ(Prims(errors[0]), std::vector<CDrawingPrim*>{hole});
  Top()->DeleteItem(hole);
  // A 2 x 2 mm square hole: no tool narrower than its edges; the narrowest one at least that
  // wide is 3.175 mm.
  Cutout(30, 30, 32, 32);
  errors = Run(&CCNCPunchExpert::CheckToolAvailable);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage, TooSmall("length", 3.175));
}

TEST_F(CNCPunchExpertTest, ConvexCurvesGetANoticeAndAreLeftOutOfTheArcSizes) {
  CGroup* plate = RoundedPlate(0.5);  // a convex corner arc smaller than the smallest radius
  auto* corner = dynamic_cast<CArc*>(plate->GetItem(2));
  auto errors = Run(&CCNCPunchExpert::AdviseConvexCurves);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0]->FMessage,
            "Convex curves are time-consuming on this machine.\nConsider lowering your cost by chamfering corners "
            "instead.");
  EXPECT_EQ(Prims(errors[0]), std::vector<CDrawingPrim*>{corner});
  // The sheet's arc-size check does not report the convex arc; a small hole it still does.
  auto sizes = Expert().Run(&CSheetExpert::CheckCircleAndArcSizes, memAnalyze);
  EXPECT_TRUE(sizes.empty());
  Hole(50, 30, 0.5);
  sizes = Expert().Run(&CSheetExpert::CheckCircleAndArcSizes, memAnalyze);
  ASSERT_EQ(sizes.size(), 1u);
  // A plate without curves gets no notice.
  FreshDesign();
  Plate(100, 60);
  EXPECT_TRUE(Run(&CCNCPunchExpert::AdviseConvexCurves).empty());
}

TEST_F(CNCPunchExpertTest, OnePieceIsToldAboutSeveralDesignsAndAThickSheetAboutMilling) {
  Plate(100, 60);
  EXPECT_EQ(Run(&CSheetExpert::AdviseSeveralDesigns).size(), 1u);
  Rectangle(150, 0, 200, 40, kThroughCut, kCNCPunchLine);
  EXPECT_TRUE(Run(&CSheetExpert::AdviseSeveralDesigns).empty()) << "two parts on one sheet";

  // 0.157 inch is 3.9878 mm.
  for (const auto& [thickness, advised] : {std::pair{3.98, false}, std::pair{3.9878, false}, std::pair{4.0, true}}) {
    SetThickness(thickness);
    const auto errors = Run(&CCNCPunchExpert::AdviseMillForThickMaterial, memAnalyze);
    ASSERT_EQ(errors.size(), advised ? 1u : 0u) << thickness;
    if (advised) {
      EXPECT_EQ(errors[0]->FMessage, "Specified material thickness (" + FormatLengthInDisplayUnitsDefault(4.0) +
                                         ") can be punched but it is recommended to change to Mill 3-Axis CNC for "
                                         "improved machining of thick materials.");
    }
  }
}

TEST_F(CNCPunchExpertTest, PlasticsOnlyWhereTheTurretAllowsThem) {
  Plate(100, 60);
  TRawMaterial plastic;
  plastic.Code = 5;
  plastic.Class = 2;
  plastic.Name = "Polycarbonate sheet";
  struct Case {
    TRawMaterial* Material;
    double Allowed;
    bool Reported;
  };
  const Case cases[] = {{&plastic, 0, true}, {&plastic, 1, false}, {&aluminium, 0, false}};
  for (const Case& c : cases) {
    owner.RawMaterial = c.Material;
    turret->Properties[48] = c.Allowed;
    const auto errors = Run(static_cast<bool (CExpert::*)()>(&CExpert::CheckMaterialCompatibility));
    ASSERT_EQ(errors.size(), c.Reported ? 1u : 0u) << c.Material->Name << " " << c.Allowed;
    if (c.Reported) {
      EXPECT_EQ(errors[0]->FMessage.rfind("Material type selected (Polycarbonate sheet) is not compatible.", 0), 0u)
          << errors[0]->FMessage;
      EXPECT_EQ(errors[0]->FCorrection.ManualCommand, 48);
    }
  }
}

}  // namespace
