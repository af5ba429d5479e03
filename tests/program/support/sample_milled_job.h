// The sample milled design (tests/data/sample_milled_plate.zov) opened in the running program as
// a job ready to be analysed and priced: a copy in the test's scratch folder (the source stays
// untouched), a customer, 1.25 in aluminium stock, the mill's offered tolerances.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/ui/main_form.h"
#include "jobs/job.h"
#include "jobs/vellworks.h"
#include "millops/support/sample_milled_design.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"
#include "program/support/shop_mill.h"

namespace program_test {

// The stock the sample is milled from: 1.25 in (31.75 mm) of aluminium (material 1).
inline constexpr double kSampleStockThickness = 31.75;
inline constexpr std::int32_t kSampleMaterial = 1;

// Opens the copy, gives the job its customer and material and the mill its tolerances; "" when
// done, else what went wrong.
inline std::string OpenSampleMilledJob() {
  // The sample's path is relative to the build folder, which an earlier design may have left.
  ToBuildFolder();
  const char* scratch = std::getenv("TEST_TMPDIR");
  const std::filesystem::path folder = scratch != nullptr ? scratch : "/tmp";
  const std::filesystem::path copy = folder / "sample_milled_plate.zov";
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  std::filesystem::copy_file(sample_design::SampleMilledDesignFile(), copy,
                             std::filesystem::copy_options::overwrite_existing, ec);
  if (ec) return "the sample was not copied: " + ec.message();
  if (!MainForm->OpenDesignFile(copy.string())) return "the sample did not open";
  // Opening moved to the copy's folder; the tests' relative paths start at the build folder.
  ToBuildFolder();
  CJob& job = *Vellworks->GetJob();
  GiveJobCustomerAndMaterial(job, kSampleStockThickness, kSampleMaterial);
  // Opening the design took its machines already: a second take answers false.
  MainForm->Works()->UpdateUsedMachines();
  CMill* mill = ShopMill();
  if (mill == nullptr) return "the shop has no mill";
  bool milled = false;
  for (int i = 0; i < Vellworks->GetPartMachinesCount(); ++i) milled = milled || Vellworks->GetPartMachine(i) == mill;
  if (!milled) return "the part is not milled";
  TakeOfferedTolerances(*mill);
  return ::testing::Test::HasFatalFailure() ? "the mill offers no tolerances" : "";
}

// The sample opened as above and priced by Job | Price (F9); "" when its plans came, else what
// went wrong.
inline std::string PriceSampleMilledJob() {
  const std::string failure = OpenSampleMilledJob();
  if (!failure.empty()) return failure;
  const TPricedPlans priced = PriceThePart(MainForm->FindAction("AnalyzeMI"), 240000);
  if (priced.Rows.empty()) return "no plans; other windows: " + ::testing::PrintToString(priced.Others);
  return "";
}

}  // namespace program_test
