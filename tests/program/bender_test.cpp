// The press brake in the running program: the shop makes it with its expert, price calculator
// and panel; a laser-cut bracket of 1.5 mm aluminium with bend lines chosen explicitly for the
// press brake is analyzed by Job | Analyze (F8), where a bend line short of the edges gets the
// warning that its ends could not be checked in this build (no part geometry is installed), and
// Job | Price (F9) prices the bending at the sample price file's press brakes, a time per bend.
// The finisher and the part's solid come with later subsystems: the test stands in a plain
// finisher kind and a plate for the bracket, as the laser's test does.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>

#include <set>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "experts/expert_error.h"
#include "forming/bender.h"
#include "jobs/job.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/part.h"
#include "jobs/part_solids.h"
#include "jobs/single_fab_record.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"

using namespace program_test;

namespace {

// The bracket's solid as the part geometry will fold it: here the flat plate, bent or not (this
// build has no bent-part model), so that the plans know the part's extent.
class BracketSolids : public IPartSolidBuilder {
public:
  BracketSolids(double x, double y, double z) : x_(x), y_(y), z_(z) {}
  std::unique_ptr<IPartSolid> BuildBentPart(CPart&, CCollectionDrawingContainer&,
                                            const std::vector<CDrawingPrim*>&) override {
    return std::make_unique<PlateSolid>(x_, y_, z_, x_ * y_ * z_);
  }
  std::unique_ptr<IPartSolid> BuildMachinedPart(CPart&, CCollectionDrawingContainer&) override {
    return std::make_unique<PlateSolid>(x_, y_, z_, x_ * y_ * z_);
  }

private:
  double x_, y_, z_;
};

}  // namespace

TEST(BenderInTheProgram, ABracketIsAnalyzedWithTheEndWarningAndPricedPerBend) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  FinisherKind finisher;
  ToBuildFolder();
  PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    auto* bender = dynamic_cast<CBender*>(Vellworks->MachineToolByMTT(mtBending));
    ASSERT_NE(bender, nullptr) << "the start-up registers the press brake";
    EXPECT_EQ(bender->GetMTI(), 10);
    EXPECT_NE(bender->GetExpert(), nullptr);
    EXPECT_NE(bender->GetControlsForm(), nullptr) << "its panel is registered";

    // A 120 x 80 mm laser bracket with a bend across it and one short of both edges; each line's
    // machine is given explicitly, as Line | Machine gives it.
    MachineRectangle(*top, {0, 0}, {120, 80}, mtLaserCutter);
    CGraphic* across = top->AddStraightForMachine(mtBending, true, 0, 30, 120, 30);
    CGraphic* shortBend = top->AddStraightForMachine(mtBending, true, 20, 60, 100, 60);
    ASSERT_NE(across, nullptr);
    ASSERT_NE(shortBend, nullptr);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 1.5, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    ASSERT_TRUE(job.GetPart()->UsesMachineType(mtBending));

    // Job | Analyze (F8).
    QAction* analyze = MainForm->FindAction("Analyze1");
    ASSERT_NE(analyze, nullptr);
    {
      ModalSteps answers(CloseModal);
      analyze->trigger();
    }
    const CExpertErrorsManager* errors = job.FLastErrors;
    ASSERT_NE(errors, nullptr);
    std::string all;
    int ends = 0, notice = 0;
    for (int i = 0; i < errors->GetCount(); ++i) {
      const TExpertError* error = errors->GetItem(i);
      all += error->FMessage + "\n";
      if (error->FMessage == "Bend line ends could not be checked in this build.") ++ends;
      if (error->FMessage ==
          "It is recommended to use the Job | Model Bends command to check your design from a side view.")
        ++notice;
    }
    EXPECT_GE(ends, 1) << all;
    EXPECT_GE(notice, 1) << all;

    // The user corrects the short line; Job | Price (F9) lists plans with the bending priced.
    MainForm->Editor().ClearSelection();
    top->DeleteItem(shortBend);
    top->AddStraightForMachine(mtBending, true, 0, 60, 120, 60);
    MainForm->Works()->UpdateUsedMachines();
    BracketSolids solids(120.0, 80.0, 1.5);
    IPartSolidBuilder* before = SetPartSolidBuilder(&solids);
    job.GetPart()->SetAllOutdated(true);
    QAction* price = MainForm->FindAction("AnalyzeMI");
    ASSERT_NE(price, nullptr);
    const TPricedPlans priced = PriceThePart(price, 60000);
    SetPartSolidBuilder(before);
    ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
    const std::set<std::int32_t> presses{13, 92, 47};
    int bentPlans = 0;
    for (std::size_t i = 0; i < priced.Rows.size(); ++i) {
      EXPECT_EQ(priced.Rows[i][3], "") << ::testing::PrintToString(priced.Rows[i]);
      CManufacturingPlan* plan = priced.Plans[i];
      ASSERT_NE(plan, nullptr);
      for (std::int32_t k = 0; k < plan->GetSFRsCount(); ++k) {
        CSingleFabRecord* record = plan->GetSFR(k);
        if (record->GetMachineTool() != bender) continue;
        ++bentPlans;
        EXPECT_EQ(presses.count(record->GetMachineID()), 1u) << record->GetMachineID();
        EXPECT_GT(record->PriceComponentsManager.GetTotal(), 0.0);
      }
    }
    EXPECT_EQ(bentPlans, static_cast<int>(priced.Rows.size())) << "every plan bends the bracket";
  });
}
