// A price validation of a sheet part of 500 laser lines, with the sample price file's
// fabricators (the laser offered by three of them): once over a changed design, which is
// prepared and checked afresh, and once over the unchanged design, whose checks answer from
// memory. Run from the build folder (the sample price file is found from there).
#include <benchmark/benchmark.h>

#include <memory>

#include "jobs/job_expert.h"
#include "jobs/job_experts.h"
#include "jobs/job_validator.h"
#include "jobs_bench_fixture.h"

namespace {

using namespace works_test;

class BenchWorks : public jobs_bench::SampleWorks {
public:
  BenchWorks() {
    TJobSlots slots = GetJobSlots();
    slots.Validator = [](CJob& job) -> std::unique_ptr<IJobValidator> { return std::make_unique<CJobValidator>(job); };
    SetJobSlots(std::move(slots));
    LoadSample();
    SetExpertJob(Works().GetExpertSide());
    // 500 laser lines side by side.
    for (int i = 0; i < 500; ++i) AddLine(Design(), 0, mtLaserCutter, 12.0 * i);
    UseMachines({mtLaserCutter});
    Part().FRawMaterialCode = 1;
    TShippingAddress address;
    address.Country = "U.S.A.";
    address.State = "IL";
    Job().SetShippingAddress(address);
  }
  ~BenchWorks() override {
    DestroyWorks();
    SetExpertJob(nullptr);
  }
  bool Validate() { return GetJobValidator(Job())->Validate(memPrice, false); }
  void Change() { Part().SetValidationOutdated(true); }
};

void BM_PriceValidationOfAChangedDesign(benchmark::State& state) {
  BenchWorks works;
  for (auto _ : state) {
    works.Change();
    benchmark::DoNotOptimize(works.Validate());
  }
}
BENCHMARK(BM_PriceValidationOfAChangedDesign)->Unit(benchmark::kMicrosecond);

void BM_PriceValidationOfAnUnchangedDesign(benchmark::State& state) {
  BenchWorks works;
  works.Validate();
  for (auto _ : state) benchmark::DoNotOptimize(works.Validate());
}
BENCHMARK(BM_PriceValidationOfAnUnchangedDesign)->Unit(benchmark::kMicrosecond);

// The one-machine-per-line check over 500 open lines whose machines alternate (laser and punch),
// none meeting another: every line has a free end and a partner of the other machine.
void BM_OneMachinePerLineOfAMixedDesign(benchmark::State& state) {
  class MixedWorks : public jobs_bench::SampleWorks {
  public:
    MixedWorks() {
      LoadSample();
      SetExpertJob(Works().GetExpertSide());
      for (int i = 0; i < 500; ++i) AddLine(Design(), 0, i % 2 == 0 ? mtLaserCutter : mtPunch, 12.0 * i);
      UseMachines({mtLaserCutter, mtPunch});
    }
    ~MixedWorks() override {
      DestroyWorks();
      SetExpertJob(nullptr);
    }
    using SampleWorks::Job;
  } works;
  CJobExpert expert(works.Job());
  expert.FDoNotRecordErrors = true;
  expert.Prepare();
  for (auto _ : state) benchmark::DoNotOptimize(expert.CheckOneMachinePerLine());
}
BENCHMARK(BM_OneMachinePerLineOfAMixedDesign)->Unit(benchmark::kMicrosecond);

}  // namespace
