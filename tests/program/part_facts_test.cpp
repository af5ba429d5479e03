// The part's facts in the running program. Job | Price (F9) asks them twice: the part's own
// facts (the specifications' checks, the plan search) and the price calculators' facts of the
// part's manufacturing copy. Where the two copies write alike, as a milled block's do once its
// operations are set, the solid is built once for both; and what each caller has is what it
// computes afresh on its own, bit for bit, for a flat laser plate, a bent one and a milled block.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/part_solids.h"
#include "jobs/vellworks.h"
#include "program/support/batch_designs.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"

using namespace program_test;

namespace {

// The installed solid builder, counting the solids it is asked for.
class CountingBuilder : public IPartSolidBuilder {
public:
  explicit CountingBuilder(IPartSolidBuilder& builder) : builder_(builder) {}
  std::unique_ptr<IPartSolid> BuildBentPart(CPart& part, CCollectionDrawingContainer& drawing,
                                            const std::vector<CDrawingPrim*>& bendLines) override {
    ++Builds;
    return builder_.BuildBentPart(part, drawing, bendLines);
  }
  std::unique_ptr<IPartSolid> BuildMachinedPart(CPart& part, CCollectionDrawingContainer& drawing) override {
    ++Builds;
    return builder_.BuildMachinedPart(part, drawing);
  }
  std::unique_ptr<IPartSolid> BuildFlatPart(CPart& part, CCollectionDrawingContainer& drawing) override {
    ++Builds;
    return builder_.BuildFlatPart(part, drawing);
  }
  int Builds = 0;

private:
  IPartSolidBuilder& builder_;
};

// The names of the figures that differ in a bit; "" when none does.
std::string DifferentFigures(const TPartProperties& a, const TPartProperties& b) {
  const auto same = [](const auto& x, const auto& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  const struct {
    const char* Name;
    bool Same;
  } figures[] = {
      {"weight", same(a.Weight, b.Weight)},
      {"volume", same(a.Volume, b.Volume)},
      {"surface area", same(a.SurfaceArea, b.SurfaceArea)},
      {"bounding box volume", same(a.BoundingBoxVolume, b.BoundingBoxVolume)},
      {"contour length", same(a.ContourLength, b.ContourLength)},
      {"molded volume", same(a.MoldedVolume, b.MoldedVolume)},
      {"stock size", same(a.StockSize, b.StockSize)},
      {"model extent", same(a.ModelExtent, b.ModelExtent)},
      {"centre of mass", same(a.CenterOfMass, b.CenterOfMass)},
  };
  std::string names;
  for (const auto& figure : figures)
    if (!figure.Same) names += (names.empty() ? "" : ", ") + std::string(figure.Name);
  return names;
}

// A block 25.4 mm high milled from 31.75 mm aluminium, with two rounded pockets 5 mm deep
// (14 x 10 mm, corners of 4 mm) and two drilled holes of 8 mm through it. "" when drawn.
std::string DrawPocketedBlock(const std::string&) {
  auto* top = dynamic_cast<CMachineDrawingContainer*>(MainForm->Editor().GetDesign()->GetContainer(0));
  if (top == nullptr) return "no top view";
  const double height = 25.4, r = 4;
  CGroup* block = top->AddRectangle(true, false, {0, 0}, {56, 20});
  block->SetLineMachineTool(mtMill);
  for (int i = 0; i < block->GetItemsCount(); ++i) block->GetItem(i)->SetHeight(1, height);
  for (const double x : {4.0, 30.0}) {
    const double y = 4, w = 14, h = 10;
    std::vector<CGraphic*> lines = {
        top->AddStraight(true, {x + r, y}, {x + w - r, y}),
        top->AddArc(true, {x + w - r, y + r}, r, -M_PI / 2, M_PI / 2),
        top->AddStraight(true, {x + w, y + r}, {x + w, y + h - r}),
        top->AddArc(true, {x + w - r, y + h - r}, r, 0, M_PI / 2),
        top->AddStraight(true, {x + w - r, y + h}, {x + r, y + h}),
        top->AddArc(true, {x + r, y + h - r}, r, M_PI / 2, M_PI / 2),
        top->AddStraight(true, {x, y + h - r}, {x, y + r}),
        top->AddArc(true, {x + r, y + r}, r, M_PI, M_PI / 2)};
    CGroup* pocket = top->NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    pocket->SetLineMachineTool(mtMill);
    pocket->SetHeight(1, height - 5);
    CCircle* hole = top->AddCircleForMachine(mtMill, true, x + 19, y + 5, 4);
    if (hole == nullptr) return "no hole";
    hole->SetHeight(1, 0);
  }
  CJob& job = *Vellworks->GetJob();
  GiveJobCustomerAndMaterial(job, 31.75, 1);
  job.SetQuantity(10);
  if (!MainForm->Works()->UpdateUsedMachines()) return "the part's machines were not taken";
  return TakeMillTolerances();
}

}  // namespace

TEST(PartFactsInTheProgram, PriceBuildsTheSolidOnceAndEachCallerHasWhatItComputesAfresh) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  const std::string folder = ScratchFolder("part-facts", "shared");
  ToBuildFolder();
  const struct {
    const char* Name;
    std::function<std::string(const std::string& file)> Draw;
    // Whether the manufacturing copy writes as the part's own copy (a sheet's is the sheet
    // expert's, processed already), and the solids a price builds: the own copy's, and one of
    // each other drawing the price calculators ask about.
    bool Shared;
    int PriceBuilds;
  } designs[] = {
      {"laser plate", [](const std::string& file) { return SaveBatchDesign(file, TBatchDesign::Laser); }, false, 1},
      {"bent plate", [](const std::string& file) { return SaveBatchDesign(file, TBatchDesign::Bent); }, false, 1},
      // The plans of the fabricator whose mill's tools give the block other operations price
      // the manufacturing copy with those: another drawing.
      {"milled block", DrawPocketedBlock, true, 2},
  };
  for (const auto& design : designs) {
    SCOPED_TRACE(design.Name);
    PlainStart();
    RunProgram([&] {
      ASSERT_EQ(design.Draw(folder + "/" + design.Name + ".zov"), "");
      CPart& part = *Vellworks->GetJob()->GetPart();
      QAction* price = MainForm->FindAction("AnalyzeMI");
      ASSERT_NE(price, nullptr);
      // The first price gives a mill's lines their operations, which the design keeps: the
      // part's own copy, made before, is another drawing than the manufacturing copy made after.
      ASSERT_FALSE(PriceThePart(price, 240000).Rows.empty());

      IPartSolidBuilder* installed = GetPartSolidBuilder();
      ASSERT_NE(installed, nullptr);
      CountingBuilder counting(*installed);
      SetPartSolidBuilder(&counting);
      part.SetAllOutdated(true);
      const TPricedPlans priced = PriceThePart(price, 240000);
      const int pricing = counting.Builds;
      TPartProperties own, given;
      part.ComputeProperties(nullptr, own, false, false);
      part.ComputeProperties(part.GetManufacturingDrawing(), given, true, false);
      const int builds = counting.Builds;
      // Each afresh, the other's measure dropped.
      part.SetAllOutdated(true);
      TPartProperties givenAfresh, ownAfresh;
      part.ComputeProperties(part.GetManufacturingDrawing(), givenAfresh, true, false);
      part.SetAllOutdated(true);
      part.ComputeProperties(nullptr, ownAfresh, false, false);
      SetPartSolidBuilder(installed);

      EXPECT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
      EXPECT_EQ(pricing, design.PriceBuilds);
      EXPECT_EQ(counting.Builds, builds + 2);
      EXPECT_GT(own.Volume, 0.0);
      EXPECT_EQ(DifferentFigures(own, ownAfresh), "");
      EXPECT_EQ(DifferentFigures(given, givenAfresh), "");
      if (design.Shared) {
        // One solid: only the stock sizes, which each caller picks, tell them apart.
        EXPECT_EQ(builds, pricing);
        TPartProperties givenWithOwnSizes = given;
        std::memcpy(givenWithOwnSizes.StockSize, own.StockSize, sizeof own.StockSize);
        EXPECT_EQ(DifferentFigures(own, givenWithOwnSizes), "");
      }
    });
  }
}
