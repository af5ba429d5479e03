// The works object of works_fixture.h with what the records and processes need: a finisher with
// finishing methods and fabricators' offers, a laser that counts its price calculations and
// writes one price component, the program's pricing modes, and fabricators loaded from a small
// price file of the test's own.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "jobs/multiple_fabs_manager.h"
#include "machines/finishing_methods.h"
#include "pricing/cost_components.h"
#include "pricing/pricing_modes.h"
#include "jobs/support/fabricator_tables.h"
#include "jobs/support/works_fixture.h"

namespace works_test {

// The finisher: one process per finishing method, processes equal when their methods are, the
// fabricators' offers, and (as the real finisher) it stays bound after pricing.
class MethodsFinisher : public TestFinisher, public IFinisherMethods {
public:
  MethodsFinisher(IMachineOwner& owner, std::int32_t mti) : TestFinisher(owner, mti, mtFinisher) {
    FUnbindAfterUse = false;
  }

  void AddManufacturingProcess(std::vector<std::unique_ptr<TManufacturingProcess>>& processes) override {
    for (const TFinishingMethod& method : Methods) {
      auto process = std::make_unique<TManufacturingProcess>();
      process->MT = this;
      process->Name = method.Name;
      process->FinProcessID = &method;
      processes.push_back(std::move(process));
    }
  }
  bool AreProcessesEqual(TManufacturingProcess* first, TManufacturingProcess* second) override {
    return first->FinProcessID == second->FinProcessID;
  }
  double CalculatePrice(std::uint8_t) override {
    ++Calculations;
    return 0.0;
  }
  // An offer's record makes the process of the offer's method.
  bool IsMachineOfSFR(ISingleFabRecord* record, TManufacturingProcess* process, bool) override {
    TFinPricingRecord* offer = record->GetFinishingOffer();
    return record->GetMachineTool() == this && offer != nullptr && process->FinProcessID != nullptr &&
           offer->MethodID == process->FinProcessID->ID;
  }
  // Offers have no fabricator machine: they are named by fabricator and method.
  AnsiString GetMachineText(ISingleFabRecord* record) override {
    TFinPricingRecord* offer = record->GetFinishingOffer();
    return "F" + std::to_string(record->GetFabID()) + "/" + std::to_string(offer != nullptr ? offer->MethodID : 0);
  }

  std::uint8_t GetMethodType(std::int32_t) override { return 0; }
  bool IsMethodOfType2Or6(std::int32_t) override { return false; }
  int GetUsedMethodsCount() override { return 0; }
  TFinishingProcessCustomSpecifications GetUsedMethod(int) override { return {}; }
  void ClearUsedMethods(bool) override {}
  int AddUsedMethod(const TFinishingProcessCustomSpecifications&, bool) override { return 0; }
  void RemoveUsedMethod(std::int32_t, bool) override {}
  int GetPricingRecordsCount() override { return static_cast<int>(Offers.size()); }
  TFinPricingRecord* GetPricingRecord(int index) override { return Offers.at(static_cast<std::size_t>(index)).get(); }

  // Offers point at the methods: set both before the works object is made.
  void AddOffer(std::int32_t fabID, std::int32_t methodID) {
    auto offer = std::make_unique<TFinPricingRecord>();
    offer->FabID = fabID;
    offer->MethodID = methodID;
    Offers.push_back(std::move(offer));
  }

  std::vector<TFinishingMethod> Methods;
  std::vector<std::unique_ptr<TFinPricingRecord>> Offers;
  int Calculations = 0;
};

// The laser: each full calculation counts, writes component 1 of the bound record (its machine
// ID in dollars) and notes the record it found bound.
class CountingLaser : public TestRun {
public:
  CountingLaser(IMachineOwner& owner, std::int32_t mti) : TestRun(owner, mti, mtLaserCutter) {}
  double CalculatePrice(std::uint8_t mode) override {
    ++Calculations;
    Modes.push_back(mode);
    ISingleFabRecord* record = GetSFR();
    BoundDuringCalculation.push_back(record);
    TMfgCost cost(1);
    cost.SetJobCost(record->GetMachineID());
    record->GetPriceComponentsManager().SetComponent(1, cost);
    return cost.GetTotal();
  }
  int Calculations = 0;
  std::vector<std::uint8_t> Modes;
  std::vector<ISingleFabRecord*> BoundDuringCalculation;
};

class RecordsTest : public WorksTest {
protected:
  RecordsTest() {
    CreateAppPricingModesManager();
    RegisterMachineKind(mtFinisher, [this](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      auto finisher = NewMachine<MethodsFinisher>(owner, mti);
      finisher->Methods = FinishingMethods;
      for (auto [fab, method] : Offers) finisher->AddOffer(fab, method);
      SetKindFlags(*finisher, mtFinisher);
      return finisher;
    });
    RegisterMachineKind(mtLaserCutter, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      return NewMachine<CountingLaser>(owner, mti);
    });
  }
  ~RecordsTest() override {
    DestroyWorks();
    fabricators_.reset();
    directory_.reset();
    store_.reset();
    FreeAppPricingModesManager();
  }

  // Fabricators of the text, named by the directory's text when one is given; before the works
  // object is made.
  void LoadFabricators(const fab_test::PriceText& text, const std::string& directory = std::string()) {
    store_ = std::make_unique<fab_test::Store>(text.Text());
    if (!directory.empty()) directory_ = std::make_unique<fab_test::Store>(directory);
    fabricators_ = std::make_unique<CFabricatorsManager>(nullptr, &store_->store,
                                                         directory_ ? &directory_->store : nullptr);
    Fabricators = fabricators_.get();
  }

  CMultipleFabsManager& Records() { return *Job().GetMultipleFabsManager(); }
  MethodsFinisher& Finisher() { return Machine<MethodsFinisher>(mtFinisher); }
  CountingLaser& Laser() { return Machine<CountingLaser>(mtLaserCutter); }

  // The machine IDs of the records as their machine texts.
  template <class Record>
  static std::vector<AnsiString> Texts(const std::vector<Record*>& records) {
    std::vector<AnsiString> texts;
    for (Record* record : records) texts.push_back(record->GetMachineText());
    return texts;
  }

  std::vector<TFinishingMethod> FinishingMethods{{31, 1, "Anodize"}, {32, 2, "Powder coat"}, {33, 6, "Paint"}};
  std::vector<std::pair<std::int32_t, std::int32_t>> Offers;  // fabricator, method

private:
  std::unique_ptr<fab_test::Store> store_;
  std::unique_ptr<fab_test::Store> directory_;
  std::unique_ptr<CFabricatorsManager> fabricators_;
};

}  // namespace works_test
