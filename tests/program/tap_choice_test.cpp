// The tapping machine chooses the tap of a tapping circle through the cutting-tool catalogue's
// tap search: Job | Analyze (F8) accepts a thread the sample catalogue carries (M6x1, 1/4-20 UNC)
// and refuses one whose type or pitch it lacks, however close the diameter; and Job | Price (F9)
// prices the accepted thread at a tapping machine.
#include <gtest/gtest.h>

#include <QAction>

#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/machine_drawing_container.h"
#include "forming/tap.h"
#include "mill/cut_tool.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "experts/expert_error.h"
#include "machines/machine_types.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"

using namespace program_test;

TEST(TapChoiceInTheProgram, AnalyzeAcceptsTheThreadsTheCatalogueCarriesAndRefusesAnotherTypeOrPitch) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  RunOnTopView([&](CMachineDrawingContainer* top) {
    MachineRectangle(*top, {0, 0}, {120, 80}, mtLaserCutter);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 1.5, 1);

    struct TThreadCase {
      const char* Name;
      std::uint8_t Type;
      double Nominal;  // mm
      double Pitch;    // mm for metric threads, threads per inch otherwise
      double Drill;    // mm, the laser's hole
      bool Carried;
    };
    const std::vector<TThreadCase> cases = {
        {"M6x1", kThreadMetric, 6.0, 1.0, 5.0, true},
        {"1/4-20 UNC", kThreadUnified, 6.35, 20.0, 5.1, true},
        {"M6x0.75 (no fine M6 tap)", kThreadMetric, 6.0, 0.75, 5.2, false},
        {"M6 as an inch thread of 1 per inch", kThreadUnified, 6.0, 1.0, 5.0, false},
        {"M7x1 (no M7 tap)", kThreadMetric, 7.0, 1.0, 6.0, false},
    };
    const std::string refused = "Error: The values of Type, Diameter, or Pitch is not supported.";
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const TThreadCase& c = cases[i];
      SCOPED_TRACE(c.Name);
      // Each case its own hole along the plate; the cases before it are all carried threads now.
      const double x = 15.0 + 22.0 * static_cast<double>(i);
      ASSERT_NE(top->AddCircleForMachine(mtLaserCutter, true, x, 40, c.Drill / 2), nullptr);
      CCircle* thread = top->AddCircleForMachine(mtTap, true, x, 40, c.Nominal / 2);
      ASSERT_NE(thread, nullptr);
      CTapParams* params = TapParamsOf(thread);
      ASSERT_NE(params, nullptr);
      params->Thread.ThreadType = c.Type;
      params->Thread.NominalDiameter = c.Nominal;
      params->Thread.Pitch = c.Pitch;
      // The first case brings the tapping machine into the part; later ones change no machine.
      const bool changed = MainForm->Works()->UpdateUsedMachines();
      if (i == 0) {
        ASSERT_TRUE(changed);
      }
      job.GetPart()->SetAllOutdated(true);

      AnalyzeNotices();
      bool refusedHere = false;
      std::string all;
      for (int i = 0; job.FLastErrors != nullptr && i < job.FLastErrors->GetCount(); ++i) {
        const TExpertError* error = job.FLastErrors->GetItem(i);
        all += error->FMessage + "\n";
        if (error->FMessage.rfind(refused, 0) == 0) refusedHere = true;
      }
      EXPECT_EQ(refusedHere, !c.Carried) << all;

      // What F8 accepts, F9 prices at a tapping machine of the sample.
      if (i == 0) {
        const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 60000);
        ASSERT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
        bool tapped = false;
        for (const auto& row : priced.Rows)
          for (const char* tapper : {"15", "55", "93"})
            tapped = tapped || row[2].find(tapper) != std::string::npos;
        EXPECT_TRUE(tapped) << ::testing::PrintToString(priced.Rows);
      }
      // A refused thread is taken back to the carried one of its diameter's nearest catalogue tap, so
      // that the next case's answer is its own.
      if (!c.Carried) {
        params->Thread.ThreadType = kThreadMetric;
        params->Thread.Pitch = c.Nominal == 6.0 ? 1.0 : 1.25;
        params->Thread.NominalDiameter = c.Nominal == 6.0 ? 6.0 : 8.0;
      }
    }
  });
}
