// What the box and packing tests stand on: the general constants with their defaults (also as
// the foundation's real constants, which the materials list reads), a materials list with the
// woods of a wood box priced in two countries, and the handling tables with the program's
// handling-time instance over them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "foundation/app_info.h"
#include "foundation/material_tables.h"
#include "machines/materials_list.h"
#include "machines/support/material_tables.h"
#include "pricing/pickup_time.h"
#include "shipping/shipped_objects.h"
#include "support/shipping_fixture.h"

namespace shipping_test {

// Home (country 1, delivery region 0) and India (country 83, region 2).
inline constexpr std::int32_t kHome = 1;
inline constexpr std::int32_t kIndia = 83;
// Densities (lb per cubic inch) and prices per kg at home and in India.
inline constexpr double kPlywoodDensity = 0.0217;
inline constexpr double kOakDensity = 0.0271;
inline constexpr double kPlywoodPriceHome = 2.0, kPlywoodPriceIndia = 1.0;
inline constexpr double kOakPriceHome = 4.0, kOakPriceIndia = 2.5;
// Aluminium (code 1) reaches a fabricator in India this many days later than its trucking takes.
inline constexpr double kAluminiumIndiaExtraDays = 3.5;

// A raw material with its density and its prices for regions 0 (column 73) and 2 (column 75).
inline std::string WoodRow(int ident, int code, const std::string& name, double density,
                           double priceHome, double priceIndia) {
  return RawRow(ident, code, name,
                {{5, std::to_string(density)},
                 {73, std::to_string(priceHome)},
                 {74, "1"},
                 {75, std::to_string(priceIndia)}});
}

inline std::string WoodsSection(bool plywood = true, bool oak = true) {
  std::string text = "[RAW_MATERIALS_TABLE]\n" + RawMaterialsStructure() + "\n";
  text += RawRow(1, 1, "Aluminium", {{94, std::to_string(kAluminiumIndiaExtraDays)}}) + "\n";
  if (plywood)
    text += WoodRow(2, 64, "Plywood", kPlywoodDensity, kPlywoodPriceHome, kPlywoodPriceIndia) + "\n";
  if (oak) text += WoodRow(3, 68, "Oak", kOakDensity, kOakPriceHome, kOakPriceIndia) + "\n";
  return text + "\n";
}

// A handling table of "<argument>;<seconds>" rows.
inline std::string HandlingTable(const std::string& name, const std::string& argument,
                                 const std::vector<std::string>& rows) {
  std::vector<std::string> records;
  for (std::size_t i = 0; i < rows.size(); ++i)
    records.push_back(std::to_string(i + 1) + ";Row;" + rows[i]);
  return Table(name, "Names;" + argument + ";Time", records);
}

// 2 s a pound from 10 s at 1 lb; 0.1 s a square inch from 4 s at 10 sq in.
inline std::string HandlingSections() {
  return HandlingTable("MovingPartTimeOnWeightTable", "Weight", {"1;10", "11;30"}) +
         HandlingTable("MovingPartTimeOnSizesTable", "Size", {"10;4", "110;14"});
}

class BoxTest : public ::testing::Test {
public:
  explicit BoxTest(const std::string& generalSection = "", bool plywood = true, bool oak = true)
      : price(MaterialGroupsSection() + WoodsSection(plywood, oak) + HandlingSections() +
              generalSection),
        constants(&price.store) {
    previousSource_ = SetRealConstantSource(GeneralRealConst);
    CreateMaterialTables(price.store);
    Countries.Regions = {{kHome, 0}, {kIndia, 2}};
    Materials = std::make_unique<CMaterialsList>(nullptr, &Countries, nullptr);
    CreateAppPickupTimeInterpolator();
  }
  ~BoxTest() override {
    DestroyAppPickupTimeInterpolator();
    Materials.reset();
    FreeMaterialTables();
    SetRealConstantSource(std::move(previousSource_));
  }

  StoreWith price;
  GeneralConstantsScope constants;
  PlainCountries Countries;
  std::unique_ptr<CMaterialsList> Materials;

private:
  TRealConstantSource previousSource_;
};

// One kind of object on a leg. Packed volume: the pieces' boxes, when not given.
inline TShippedObjectInfo Object(double x, double y, double z, double weight, std::int32_t count,
                                 bool wrapIndividually = false, double packedVolume = -1) {
  TShippedObjectInfo o;
  o.SizeX = x;
  o.SizeY = y;
  o.SizeZ = z;
  o.Weight = weight;
  o.Count = count;
  o.WrapIndividually = wrapIndividually;
  o.PackedVolume = packedVolume >= 0 ? packedVolume : x * y * z * count;
  o.Volume = x * y * z;
  o.Area = 2 * (x * y + x * z + y * z);
  return o;
}

}  // namespace shipping_test
