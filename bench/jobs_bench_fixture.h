// What the jobs benchmarks share: the works object of the jobs tests over the sample price
// file's fabricators and shipping, with one raw material (aluminium, code 1) in a materials
// table of its own. Run from the build folder (the sample price file is found from there).
#pragma once

#include <memory>

#include "jobs/support/records_fixture.h"
#include "machines/support/material_tables.h"
#include "shipping/support/shipping_fixture.h"

namespace jobs_bench {

class SampleWorks : public works_test::RecordsTest {
public:
  ~SampleWorks() override {
    FreeMaterialTables();
    materials_.DiscardChanges();
  }
  void TestBody() override {}

protected:
  // The aluminium table and the sample's fabricators; a bench calls it where its set-up wants them.
  void LoadSample() {
    materials_.SetText(MaterialGroupsSection() + "[RAW_MATERIALS_TABLE]\n" +
                       RawMaterialsStructure() + "\n" + RawRow(1, 1, "Aluminium") + "\n");
    CreateMaterialTables(materials_);
    fabricators_ = std::make_unique<CFabricatorsManager>(nullptr, &sample_.store);
    PriceFile = &sample_.store;
    Fabricators = fabricators_.get();
  }

private:
  shipping_test::StoreWith sample_{shipping_test::SampleIniText()};
  std::unique_ptr<CFabricatorsManager> fabricators_;
  price_test::TempFolder dir_;
  TCryptIniFile materials_{dir_.File("materials.dat"), false, price_test::SampleKeys()};
};

}  // namespace jobs_bench
