// The finisher on the works object with a price file of its own, for its checks and its prices:
// fabricators 101 (active, laser) and 103 (inactive, laser); methods of every type the checks
// and the calculator tell apart, each offered by 101 at the figures the test gives, and one
// offered only by 103; the stock colours 9005 and 9010; bead blast forbidden on aluminium.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "experts/expert_services.h"
#include "forming/finisher.h"
#include "foundation/material_tables.h"
#include "foundation/price_file_fixture.h"
#include "jobs/fabricators_manager.h"
#include "jobs/job_experts.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/single_fab_record.h"
#include "jobs/support/fabricator_tables.h"
#include "jobs/support/works_fixture.h"

namespace finisher_test {

using namespace works_test;

inline const char* const kOfferValueNames =
    "CostPerJob;CostPerPart;PricePerVolume;PriceForArea;CostPerPerimeter;PricePerWeightKg;Min_days;HoursPerDay;"
    "HrsPerJob;SecPerPart;MinPerVolume;MinPerArea;MaxX;MaxY;GenericMin1;GenericMax1";

// The figures of one offer, in the order of kOfferValueNames.
struct Offer {
  double CostPerJob = 0, CostPerPart = 0, PricePerVolume = 0, PriceForArea = 0, CostPerPerimeter = 0,
         PricePerWeightKg = 0, Min_days = 1, HoursPerDay = 8, HrsPerJob = 0, SecPerPart = 0, MinPerVolume = 0,
         MinPerArea = 0, MaxX = 1, MaxY = 1, GenericMin1 = 0, GenericMax1 = 0;
  std::string Text() const {
    std::string text;
    for (double v : {CostPerJob, CostPerPart, PricePerVolume, PriceForArea, CostPerPerimeter, PricePerWeightKg, Min_days,
                     HoursPerDay, HrsPerJob, SecPerPart, MinPerVolume, MinPerArea, MaxX, MaxY, GenericMin1, GenericMax1}) {
      char number[32];
      std::snprintf(number, sizeof number, "%.10g", v);
      text += std::string(text.empty() ? "" : ";") + number;
    }
    return text;
  }
};

// A laser the fabricators have: it makes them primary ones and is the part's main machine.
class SheetLaser : public TestRun {
public:
  SheetLaser(IMachineOwner& owner, std::int32_t mti) : TestRun(owner, mti, mtLaserCutter) { Sheet = true; }
  bool IsSheetMachineOrMill() override { return true; }
};

class FinisherWorksTest : public WorksTest {
protected:
  FinisherWorksTest() {
    RegisterMachineKind(mtFinisher, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      return NewMachine<CFinisher>(owner, mti);
    });
    RegisterMachineKind(mtLaserCutter, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      return NewMachine<SheetLaser>(owner, mti);
    });
    CreateMaterialTables(SampleStore());
  }
  ~FinisherWorksTest() override {
    SetExpertJob(previousExpertJob_);
    DestroyWorks();
    fabricators_.reset();
    store_.reset();
    FreeMaterialTables();
  }

  static TCryptIniFile& SampleStore() {
    static TCryptIniFile store{price_test::SampleFolder() + "/zov.dat", false, price_test::SampleKeys()};
    store.FReadOnly = true;
    return store;
  }

  // The price file with 101's offers of the methods (the others at the default figures), before
  // the works object is made. Methods: 10 Zinc barrel (type 7), 11 Nickel rack (1), 20 Satin
  // brush with sides (2), 21 Edge brush (2, edge), 30 Mirror polish (3, only at 103), 50 Powder
  // coat (5), 60 Bead blast (6), 65 Surface brush (2), 66 Deburr brush (2), 70 Grain brush (2, no
  // minimum thickness), 77 Matte (5), 82 Glossy (5), 93 Round corners (6, edge).
  void UseOffers(const std::map<int, Offer>& offers = {}) {
    DestroyWorks();
    fab_test::PriceText text;
    text.Fabricator(101, 3).Fabricator(103, 2);
    const std::map<int, std::string> sizes{{11, "0.1"}, {12, "0.1"}};
    text.Machine(11, 8, 101, sizes).Machine(13, 8, 103, sizes);
    std::string finishing = std::string("[FINISHING_TABLE]\nStructure=FINISHING_TABLECount;Names;Type;FinishSubType;") +
                            "BaseMetalCode;DefaultForMostFabs;MaxZ;Features;Appearance;" + kOfferValueNames + "\n";
    const struct {
      int ID;
      const char* Name;
      int Type, SubType;
    } methods[] = {{10, "Zinc clear", 7, 0},     {11, "Bright nickel", 1, 0}, {20, "Satin brush", 2, 0},
                   {21, "Edge blend", 2, 1},     {30, "Mirror polish", 3, 0}, {50, "Powder coat", 5, 0},
                   {60, "Bead blast", 6, 0},     {65, "Surface brush", 2, 0}, {66, "Deburr brush", 2, 0},
                   {70, "Grain brush", 2, 0},    {77, "Matte", 5, 0},        {82, "Glossy", 5, 0},
                   {93, "Round corners", 6, 1}};
    std::string pricing = std::string("[FINISHING_PRICING]\nStructure=FINISHING_PRICINGCount;Names;FabID;MethodID;") +
                          kOfferValueNames + "\n";
    int row = 0;
    for (const auto& m : methods) {
      finishing += std::to_string(m.ID) + "=" + std::to_string(m.ID) + ";" + m.Name + ";" + std::to_string(m.Type) +
                   ";" + std::to_string(m.SubType) + ";0;0;1;Features;Looks;" + Offer().Text() + "\n";
      const auto given = offers.find(m.ID);
      const Offer offer = given != offers.end() ? given->second : Offer();
      ++row;
      pricing += std::to_string(row) + "=" + std::to_string(row) + ";Offer;" + (m.ID == 30 ? "103" : "101") + ";" +
                 std::to_string(m.ID) + ";" + offer.Text() + "\n";
    }
    finishing += pricing;
    finishing +=
        "[StockPowderCoatColorsTable]\nStructure=StockPowderCoatColorsTableCount;Names;RALCOLOR\n"
        "1=1;Jet black;9005\n2=2;Pure white;9010\n"
        "[FinishingCompatibilityTable]\nStructure=FinishingCompatibilityTableCount;Names;Object1;Object2;Relation;"
        "Condition\n1=1;No blasting aluminium;FINID60;MATGR1;Excludes;\n";
    store_ = std::make_unique<fab_test::Store>(text.Text() + "\n" + finishing);
    fabricators_ = std::make_unique<CFabricatorsManager>(nullptr, &store_->store, nullptr);
    Fabricators = fabricators_.get();
    PriceFile = &store_->store;
    IExpertJob* before = SetExpertJob(Works().GetExpertSide());
    if (!expertJobSet_) previousExpertJob_ = before;
    expertJobSet_ = true;
    Part().FRawMaterialCode = 2;  // stainless steel
    Part().SetThickness(1.5);
  }

  CFinisher& Finisher() { return Machine<CFinisher>(mtFinisher); }
  CMachineDrawingContainer& Top() { return dynamic_cast<CMachineDrawingContainer&>(*Design().GetContainer(0)); }

  // A laser rectangle of the Top view; the part's machines and processes brought up to date.
  CGroup* Plate(double x0, double y0, double x1, double y1) {
    CGroup* group = Top().AddRectangle(true, false, {x0, y0}, {x1, y1});
    group->SetLineMachineTool(mtLaserCutter);
    Part().UpdateUsedMachines();
    Part().SetAllOutdated(true);
    Part().FreeManufacturingDrawings();
    return group;
  }
  // The methods chosen, in order, with the sides given (by method).
  void Choose(const std::vector<int>& methods, const std::map<int, std::uint32_t>& sides = {}) {
    Finisher().ClearUsedMethods(false);
    for (int id : methods) {
      const auto given = sides.find(id);
      Finisher().AddUsedMethodSpecs({id, given != sides.end() ? given->second : 0u}, false);
    }
    Part().UpdateUsedMachines();
  }
  TManufacturingProcess* Process(int methodID) { return Part().GetProcesses().FindFinishingProcess(methodID); }
  // The base records of the method's offers.
  std::vector<CSingleFabRecord*> Records(int methodID) {
    std::vector<CSingleFabRecord*> found;
    CMultipleFabsManager& records = *Job().GetMultipleFabsManager();
    for (int i = 0; i < records.GetSFRsCount(); ++i) {
      CSingleFabRecord* record = records.GetSFR(i);
      TFinPricingRecord* offer = record->GetFinishingOffer();
      if (offer != nullptr && offer->MethodID == methodID) found.push_back(record);
    }
    return found;
  }

private:
  std::unique_ptr<fab_test::Store> store_;
  std::unique_ptr<CFabricatorsManager> fabricators_;
  IExpertJob* previousExpertJob_ = nullptr;
  bool expertJobSet_ = false;
};

}  // namespace finisher_test
