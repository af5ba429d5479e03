// Seeded whole milled parts (tests/toolpaths/support/whole_part_designs.h) drawn as the job's
// part in the running program, priced with Job | Price (F9) so that the mill start-up installs
// plans and sequences them with its own machine and catalogue, and each Top program generated and
// saved from the NC code view as a machinist saves it; the saved file is then run by rs274 and
// replayed from the blank the price charges for with every tool's real shape
// (support/whole_part_replay.h): the blank stated in its header, no rapid into metal, no cut into
// the part or below it, nothing left standing nor round the outline, no empty pass.
//
// A larger run by hand, of seeds the suite does not check: WHOLE_PART_FIRST=<seed> and
// WHOLE_PART_COUNT=<n> check every one of those seeds the shop's mill plans, e.g.
//   WHOLE_PART_FIRST=5000 WHOLE_PART_COUNT=60 TESS_TEST_HANG_SECONDS=590 ctest -R de_DE_mill_whole_parts
#include <gtest/gtest.h>


#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "mill/mill.h"
#include "mill/ui/mill_nc_code_view.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "program/support/blank_block.h"
#include "program/support/nc_code_view_save.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"
#include "program/support/shop_mill.h"
#include "toolpaths/operation_sequencer.h"
#include "toolpaths/support/whole_part_designs.h"
#include "toolpaths/support/whole_part_replay.h"

using namespace program_test;

namespace whole_parts_in_the_program {

// The suite's seeds in order until this many parts are planned by the shop's mill and checked: a
// plateau with its outline lowered, L, rounded and round pockets with islands and pockets inside
// them, drilled, flat-bottomed and through holes, grooves on round walls. The shop's catalogue is
// not the suite's, so a part it refuses (no tool for it) is told and passed over, as is a part no
// bar it stocks holds with the stock the mill wants above the design.
constexpr int kChecked = 8;
constexpr std::uint32_t kLastSeed = 40;

// The job's part cleared and drawn anew in the Top view: its description; height its height.
std::vector<std::string> DrawPart(CMachineDrawingContainer& top, std::uint32_t seed, double& height) {
  MainForm->Editor().ClearSelection();
  CCollectionDrawingContainer* design = MainForm->Editor().GetDesign();
  for (int v = 0; v < design->GetCount(); ++v)
    if (auto* view = dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(v))) view->ClearAll();
  stock_check_test::TDraw draw{top};
  whole_part::CWholePartGenerator generator(draw, seed);
  std::vector<std::string> description = generator.Draw();
  height = generator.Height;
  return description;
}

}  // namespace whole_parts_in_the_program

TEST(MillWholePartsInTheProgram, SeededPartsPlannedByTheMillAreSavedAsProgramsThatCutThemSoundly) {
  using namespace whole_parts_in_the_program;
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  if (!rs274_check::Available()) FAIL() << "rs274 is missing: scripts/bootstrap installs linuxcnc-uspace";
  PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    const std::string folder = ScratchFolder("nc-program", "whole-parts");
    int checked = 0;
    const char* first = std::getenv("WHOLE_PART_FIRST");
    const char* count = std::getenv("WHOLE_PART_COUNT");
    const bool byHand = first != nullptr && count != nullptr;
    const std::uint32_t from = byHand ? static_cast<std::uint32_t>(std::strtoul(first, nullptr, 10)) : 0;
    const std::uint32_t last = byHand ? from + static_cast<std::uint32_t>(std::strtoul(count, nullptr, 10)) - 1 : kLastSeed;
    for (std::uint32_t seed = from; seed <= last && (byHand || checked < kChecked); ++seed) {
      double height = 0;
      const std::vector<std::string> description = DrawPart(*top, seed, height);
      std::string told;
      for (const std::string& line : description) told += "\n  | " + line;
      SCOPED_TRACE(::testing::Message() << "seed " << seed << told);
      CJob& job = *Vellworks->GetJob();
      // Cut from the catalogue's aluminium bar that holds it with the stock the mill wants above
      // the design: the thinner bar, else the thicker one.
      TPricedPlans priced;
      for (const double bar : {25.4, 31.75}) {
        if (height > bar) continue;
        GiveJobCustomerAndMaterial(job, bar, 1);
        MainForm->Works()->UpdateUsedMachines();
        MainForm->UpdateMachineMenus();
        job.GetPart()->SetAllOutdated(true);
        priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 240000);
        if (!priced.Rows.empty()) break;
      }
      if (priced.Rows.empty()) {
        std::printf("seed %u: %.2f mm high, no bar holds it\n", seed, height);
        continue;
      }
      // A part every plan refuses (an expert's error outside the planner's lines) has no program.
      if (std::all_of(priced.Rows.begin(), priced.Rows.end(), [](const auto& row) { return !row[3].empty(); })) {
        std::printf("seed %u: every plan refused: %s\n", seed, priced.Rows.front()[3].c_str());
        continue;
      }
      CMill* mill = ShopMill();
      ASSERT_NE(mill, nullptr);

      // The mill planned every line without an error.
      std::string refusals;
      for (int i = 0; i < top->GetRegionCount(mtMill); ++i)
        if (CMillOperationParams* ops = CMillOperationAssigner::OperationsOf(top->GetRegion(mtMill, i));
            ops != nullptr && !ops->GetPlannerError().empty())
          refusals += "\n  " + std::string(ops->GetPlannerError());
      if (!refusals.empty()) {
        std::printf("seed %u: the shop's mill refuses:%s\n", seed, refusals.c_str());
        continue;
      }

      auto* sequencer = dynamic_cast<CMillOperationSequencer*>(mill->GetSequence());
      ASSERT_NE(sequencer, nullptr) << "start-up installs the sequencer";
      const std::vector<std::string> program =
          SaveTopProgram(*mill, folder, "part_" + std::to_string(seed) + ".nc").Lines;
      ASSERT_GT(program.size(), 10u);
      COperationSequence* sequence = sequencer->GetFaceSequence(0);
      ASSERT_NE(sequence, nullptr);
      whole_part::TOutcome outcome;
      whole_part::ReplayProgram(program, *sequence, *mill->GetCutToolLibrary(), *top, "", outcome, PricedBlank(job));
      std::printf("seed %u: %zu blocks saved, %d passes, %zu faults, origin %.3f %.3f %.3f\n", seed, program.size(),
                  sequence->GetPassCount(), outcome.Faults.size(), sequence->Origin.X, sequence->Origin.Y,
                  sequence->Origin.Z);
      for (const auto& [kind, detail] : outcome.Faults) ADD_FAILURE() << kind << ": " << detail;
      ++checked;
    }
    if (byHand) std::printf("seeds %u to %u: %d planned, saved and replayed\n", from, last, checked);
    else EXPECT_EQ(checked, kChecked) << "the shop's mill plans enough of the seeded parts to check";
  });
}
