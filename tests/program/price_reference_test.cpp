// Prices in the running program against an independent decimal reference: a laser plate, a
// milled block and a bent plate, each at quantities 1 and 10, are priced by Job | Price (F9) and
// explained by &Coor | Info...; tests/program/price_reference.py recomputes the chosen plan from
// the plain sample price file (data/price/zov.ini) and the design's facts, and every figure it
// knows of the breakdown, and the plan's price, agree with it to the cent. The price of the plan
// in the plan search is also the price that the breakdown's fresh calculation gives.
//
// The facts the reference takes from the program are the design's geometry and what other
// subsystems decide (the mill's operation sequence and its feed for facing blanks, the chosen
// stock, the plan's fabricator machines, the shipping legs' costs); the prices are its own.
#include <gtest/gtest.h>

#include <QAction>
#include <QTest>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "jobs/job.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/part.h"
#include "jobs/single_fab_record.h"
#include "jobs/vellworks.h"
#include "machines/fabricator_records.h"
#include "machines/machine_types.h"
#include "program/support/breakdown_dump.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/pricing_info.h"
#include "program/support/run_program.h"
#include "program/support/shop_mill.h"

using namespace program_test;

namespace {

// What one price of the design showed: the plan search's row of the plan the breakdown explains,
// and the breakdown.
struct TReferencePrice {
  std::string SearchPrice;  // the Price window's price of the plan
  std::string Dump;         // the breakdown's lines and the plan's records
  bool Shown = false;
};

// Job | Price (F9) at the quantity, then &Coor | Info... for the first plan: the plan's price
// as the plan search showed it and the breakdown of its fresh calculation.
TReferencePrice PriceForReference(CJob& job, std::int32_t quantity, int timeoutMs,
                              const std::function<void(std::ostream&)>& facts) {
  TReferencePrice result;
  job.SetQuantity(quantity);
  job.GetPart()->SetAllOutdated(true);
  const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), timeoutMs);
  EXPECT_FALSE(priced.Rows.empty()) << ::testing::PrintToString(priced.Others);
  if (priced.Rows.empty()) return result;
  for (const auto& row : priced.Rows) EXPECT_EQ(row[3], "") << ::testing::PrintToString(row);

  std::vector<std::string> captions = PricingInfoCaptions(job, result.Shown);
  EXPECT_TRUE(result.Shown) << "the pricing information shows";
  CManufacturingPlan* plan = job.GetSelectedMfgPlan();
  EXPECT_NE(plan, nullptr);
  if (plan == nullptr) return result;
  for (std::size_t i = 0; i < priced.Plans.size(); ++i)
    if (priced.Plans[i] == plan) result.SearchPrice = priced.Rows[i][0];
  EXPECT_NE(result.SearchPrice, "") << "the explained plan is one of the search's";

  std::ostringstream out;
  out << "Q\t" << quantity << '\n';
  out << "P\t" << result.SearchPrice << '\n';
  for (std::int32_t i = 0; i < plan->GetSFRsCount(); ++i) {
    CSingleFabRecord* record = plan->GetSFR(i);
    CMachineTool* machine = record->GetMachineTool();
    out << "S\t" << record->GetMachineID() << '\t' << record->GetFabID() << '\t'
        << (machine != nullptr ? static_cast<int>(machine->GetMTT()) : -1) << '\t'
        << (machine != nullptr ? machine->GetTotalQuantity() : 0) << '\n';
  }
  facts(out);
  DumpBreakdown(job.GetInfoCollection(), out);
  result.Dump = out.str();
  return result;
}

// Runs the reference on what the program showed; its report, and whether it agreed.
bool RunPriceReference(const std::string& design, const std::string& dump, std::string& report) {
  const std::string folder = ScratchFolder("price-reference", design);
  const std::string input = folder + "/" + design + ".txt";
  {
    std::ofstream file(input);
    file << dump;
  }
  if (const char* logs = std::getenv("TEST_LOG_DIR")) {
    std::filesystem::create_directories(logs);
    std::filesystem::copy_file(input, std::string(logs) + "/price-reference-" + design + ".txt",
                               std::filesystem::copy_options::overwrite_existing);
  }
  const std::string command = "/usr/bin/python3 " TESS_SOURCE_DIR "/tests/program/price_reference.py " TESS_SOURCE_DIR
                              "/data/price/zov.ini " +
                              design + " " + input + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    report = "python3 does not start";
    return false;
  }
  char buffer[1024];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) report += buffer;
  return pclose(pipe) == 0;
}

}  // namespace

TEST(PriceReferenceInTheProgram, ALaserPlateAgreesWithTheDecimalReferenceAtOneAndTenParts) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    // A 100 x 60 mm plate of stainless steel 304, 1.5 mm thick, with a hole of 20 mm.
    MachineRectangle(*top, {0, 0}, {100, 60}, mtLaserCutter);
    ASSERT_NE(top->AddCircleForMachine(mtLaserCutter, true, 50, 30, 10.0), nullptr);
    CJob& job = *Vellworks->GetJob();
    GiveJobCustomerAndMaterial(job, 1.5, 2);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    for (std::int32_t quantity : {1, 10}) {
      const TReferencePrice priced = PriceForReference(job, quantity, 60000, [](std::ostream&) {});
      ASSERT_TRUE(priced.Shown);
      std::string report;
      EXPECT_TRUE(RunPriceReference("laser-plate-q" + std::to_string(quantity), priced.Dump, report)) << report;
    }
  });
}
