// Prices of raw materials by delivery country, the thicknesses a material comes in, and the
// price of the part's stock at a fabricator with its texts.
#include <gtest/gtest.h>

#include "foundation/units.h"
#include "support/material_tables.h"

namespace {

// Exchange rate 1 and no cost adjustment, so that the table's prices are the prices.
class MaterialPricesTest : public MaterialTablesTest {
protected:
  MaterialPricesTest() {
    Constants["MaterialsCostAdjust"] = 0;
    Constants["DizuRupeeExchangeRate"] = 1;
    Constants["CurrentRupeeExchangeRate"] = 1;
    Countries.Regions = {{1, 0}, {2, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {40, 3}, {171, 0}, {83, 2}, {9, 7}};
  }
};

// Material 1 has a price in every column; material 2 only its base price; material 3 none at all.
std::string PricedMaterials() {
  return "[RAW_MATERIALS_TABLE]\n" + RawMaterialsStructure() + "\n" +
         RawRow(1, 1, "Priced", {{73, "10"}, {74, "11"}, {75, "12"}, {76, "13"}, {79, "14"}, {78, "15"}, {89, "16"}}) +
         "\n" + RawRow(2, 2, "Base only", {{74, "5"}, {73, "0"}, {89, "1e-11"}}) + "\n" +
         RawRow(3, 3, "Unpriced", {{89, "3"}}) + "\n";
}

}  // namespace

TEST_F(MaterialPricesTest, EachCountryTakesItsColumnAndAMissingPriceFallsBack) {
  LoadTables(PricedMaterials());
  struct Case {
    std::int32_t Material, Country;
    double Price;
    int Source;
  } cases[] = {
      // Regions 0 to 5, and the two countries of their own column (40 in region 3, 171 in 0).
      {1, 1, 10, 5}, {1, 2, 11, 7}, {1, 3, 12, 8}, {1, 4, 13, 9}, {1, 5, 14, 11}, {1, 6, 15, 6},
      {1, 40, 16, 12}, {1, 171, 16, 12},
      // A region without a column: no price, so the base price.
      {1, 9, 11, 7},
      // Zero (or almost zero) prices fall back to the base price, surcharged in region 0, also
      // for the two countries, by their region.
      {2, 1, 5 * 1.8, 5}, {2, 3, 5, 7}, {2, 6, 5, 7}, {2, 40, 5, 7}, {2, 171, 5 * 1.8, 5},
  };
  for (const Case& c : cases) {
    std::uint8_t source = 99;
    const double price = List->FindRawMaterial(c.Material)->GetPriceForCountry(c.Country, source);
    EXPECT_DOUBLE_EQ(price, c.Price) << c.Material << " in " << c.Country;
    EXPECT_EQ(source, c.Source) << c.Material << " in " << c.Country;
  }

  // A country the price file lacks is its fault, not the program's.
  std::uint8_t source = 99;
  EXPECT_THROW(List->FindRawMaterial(1)->GetPriceForCountry(77, source), EDataInvalid);
  EXPECT_EQ(source, 99);
}

TEST_F(MaterialPricesTest, ThicknessesComeFromStockSizesElseFromTheStandardOnesInRange) {
  LoadTables("[RAW_MATERIALS_TABLE]\n" + RawMaterialsStructure() + "\n" +
             RawRow(1, 1, "Stocked", {{74, "9"}, {80, "0.05"}, {81, "0.06"}}) + "\n" +
             RawRow(2, 2, "Ranged", {{74, "4"}, {80, "0.1"}, {81, "0.25"}}) + "\n" +
             RawRow(3, 3, "Unbounded", {{89, "2.5"}}) + "\n" + RawRow(4, 4, "Floor only", {{80, "0.25"}}) + "\n" +
             "[SHAPED_MATERIALS_TABLE]\n"
             "Structure=SHAPED_MATERIALS_TABLECount;Names;RawMaterialCode;Height;Price\n"
             "1=1;a;1;12.7;6\n2=2;b;1;3;8\n3=3;c;1;6.35;7\n"
             "[SHAPE_THICKNESSES]\n"
             "Structure=SHAPE_THICKNESSESCount;Names;Thickness\n"
             "1=1;;12.7\n2=2;;2.54\n3=3;;1\n4=4;;6.35\n5=5;;6.36\n6=6;;2.5\n");
  std::vector<double> thicknesses;
  // Stock sizes win over the range and the standard list.
  List->FindRawMaterial(1)->GetAvailableThicknesses(thicknesses);
  EXPECT_EQ(thicknesses, (std::vector<double>{3, 6.35, 12.7}));
  // The range's ends (0.1 and 0.25 inch) are listed.
  List->FindRawMaterial(2)->GetAvailableThicknesses(thicknesses);
  EXPECT_EQ(thicknesses, (std::vector<double>{2.54, 6.35}));
  List->FindRawMaterial(3)->GetAvailableThicknesses(thicknesses);
  EXPECT_EQ(thicknesses, (std::vector<double>{1, 2.5, 2.54, 6.35, 6.36, 12.7}));
  List->FindRawMaterial(4)->GetAvailableThicknesses(thicknesses);
  EXPECT_EQ(thicknesses, (std::vector<double>{6.35, 6.36, 12.7}));

  std::vector<TShapeInfo> shapes;
  EXPECT_TRUE(List->FindRawMaterial(1)->GetShapesInfo(shapes));
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_DOUBLE_EQ(shapes[0].Height, 3);
  EXPECT_FALSE(List->FindRawMaterial(2)->GetShapesInfo(shapes));
  EXPECT_TRUE(shapes.empty());

  // The stock-size price of the thickness, else the mean of them; without sizes the base price,
  // else the special countries' price.
  const TRawMaterial& stocked = *List->FindRawMaterial(1);
  EXPECT_DOUBLE_EQ(stocked.GetPricePerKgForThickness(6.35), 7);
  EXPECT_DOUBLE_EQ(stocked.GetPricePerKgForThickness(0), 7);
  EXPECT_DOUBLE_EQ(stocked.GetPricePerKgForThickness(5), 7);
  EXPECT_DOUBLE_EQ(stocked.GetPricePerKgForThickness(12.7), 6);
  EXPECT_DOUBLE_EQ(List->FindRawMaterial(2)->GetPricePerKgForThickness(3), 4);
  EXPECT_DOUBLE_EQ(List->FindRawMaterial(3)->GetPricePerKgForThickness(3), 2.5);
}

namespace {

// A stock of the materials below: "Sheet" (density 0.1 lb per cubic inch, base 10 $/kg,
// region-0 price 8, area price 20 $/sq m, turned-stock price in country 83 of 6) and "Pellets"
// (base 4, powder price 3).
class StockPriceTest : public MaterialPricesTest {
protected:
  StockPriceTest() {
    LoadTables("[RAW_MATERIALS_TABLE]\n" + RawMaterialsStructure() + "\n" +
               RawRow(1, 1, "Sheet", {{5, "0.1"}, {73, "8"}, {74, "10"}, {77, "20"}, {92, "6"}}) + "\n" +
               RawRow(2, 2, "Pellets", {{5, "0.05"}, {74, "4"}, {82, "3"}}) + "\n");
    Fabricators.Add(100, 1);          // in region 0
    Fabricators.Add(200, 83).HousePrices = {{1, 9.5}, {2, 1}};
    Fabricators.Add(300, 3);          // region 2: the base price of Sheet
    stock.Owner = List.get();
    Use(1, 2, 254, 508, 25.4);        // 10 x 20 x 1 inch: 20 pounds
  }
  void Use(std::int32_t code, std::uint8_t kind, double width, double length, double thickness) {
    stock.RawMaterialCode = code;
    stock.FRawMaterial = List->FindRawMaterial(code);
    stock.ShapeKind = kind;
    stock.Width = width;
    stock.Length = length;
    stock.Thickness = thickness;
  }
  TShapedMaterial stock;
};

}  // namespace

TEST_F(StockPriceTest, WeightPriceTakesTheFirstPriceThatApplies) {
  EXPECT_NEAR(stock.GetWeightLb(), 20, 1e-9);
  struct Case {
    const char* What;
    std::uint8_t Kind;
    std::int32_t Fabricator;
    bool Custom;
    double PricePerKg;
    int Source;
  } cases[] = {
      {"house price", 2, 200, false, 9.5, 1},
      {"house price before custom", 2, 200, true, 9.5, 1},
      {"custom price", 2, 100, true, 7.5, 42},  // the source stays as it was
      {"country price", 2, 100, false, 8, 0},
      {"country price, region 2", 2, 300, false, 10, 0},
      {"turned stock in country 83 without house price", 5, 200, false, 6, 0},
  };
  for (const Case& c : cases) {
    stock.ShapeKind = c.Kind;
    stock.HasCustomPrice = c.Custom;
    stock.CustomPricePerKg = 7.5;
    stock.PriceSource = 42;
    if (c.Kind == 5 && c.Fabricator == 200) Fabricators.ById[200]->HousePrices.erase(1);
    const double price = stock.GetWeightPrice(Fabricators.FabricatorByID(c.Fabricator));
    EXPECT_NEAR(price, LbToKg(20) * c.PricePerKg, 1e-9) << c.What;
    EXPECT_EQ(stock.PriceSource, c.Source) << c.What;
  }
  EXPECT_THROW(stock.GetWeightPrice(nullptr), EAssertionFailed);
}

TEST_F(StockPriceTest, AreaPricedThinSheetCostsAtLeastItsWeight) {
  // 1 x 2 m of 1 mm sheet: 2 sq m at 20 $/sq m = 40 $; its weight (about 6.1 lb) at 8 $/kg is less.
  Use(1, 2, 1000, 2000, 1);
  stock.FRawMaterial->Density = 0.05;
  EXPECT_TRUE(stock.UsesAreaPrice());
  EXPECT_NEAR(stock.GetStockPrice(100), 40, 1e-9);
  // With a heavier material the weight costs more than the area.
  stock.FRawMaterial->Density = 1.0;
  const double weightPrice = LbToKg(stock.GetWeightLb()) * 8;
  ASSERT_GT(weightPrice, 40);
  EXPECT_NEAR(stock.GetStockPrice(100), weightPrice, 1e-9);

  // 1/8 inch and thicker sheet, and kind-1 stock of any thickness.
  Use(1, 2, 1000, 2000, 3.2);
  EXPECT_FALSE(stock.UsesAreaPrice());
  stock.ShapeKind = 1;
  EXPECT_TRUE(stock.UsesAreaPrice());
}

TEST_F(StockPriceTest, BulkStockIsPricedPerPound) {
  // A powder price wins over the fabricator's house price.
  Use(2, 3, 100, 100, 100);
  EXPECT_NEAR(stock.GetStockPrice(200), 3 * 0.45359702, 1e-12);
  EXPECT_NEAR(stock.GetPricePerLb(200), 3 * 0.45359702, 1e-12);  // the stock price itself
  // Without one: the weight price of one pound (house price included) x "SheetToPowderCostCoef".
  stock.FRawMaterial->PowderPricePerKg = 0;
  stock.ShapeKind = 4;
  EXPECT_NEAR(stock.GetStockPrice(200), LbToKg(1) * 1 * 0.65, 1e-12);
  EXPECT_NEAR(stock.GetStockPrice(100), LbToKg(1) * 4 * 1.8 * 0.65, 1e-12);
  try {
    stock.GetStockPrice(999);
    FAIL();
  } catch (const EAssertionFailed& e) {
    EXPECT_NE(e.Message().find("Fabricator != NULL"), AnsiString::npos);
  }
}

TEST_F(StockPriceTest, UnitPricesAndTexts) {
  const double price = stock.GetStockPrice(100);  // 20 lb at 8 $/kg
  EXPECT_NEAR(price, LbToKg(20) * 8, 1e-9);
  EXPECT_NEAR(stock.GetPricePerLb(100), price / 20, 1e-12);
  EXPECT_NEAR(stock.GetPricePerKg(100), price / 20 * 2.2046, 1e-12);
  EXPECT_NEAR(stock.GetPricePerSqInch(100), price / 200, 1e-12);
  EXPECT_NEAR(stock.GetPricePerSqM(100), price / (0.254 * 0.508), 1e-9);
  EXPECT_NEAR(stock.GetPricePerCubicInch(100), price / 200, 1e-12);
  EXPECT_NEAR(stock.GetVolume(), 254 * 508 * 25.4, 1e-6);

  ScopedLengthUnit millimetres(0);
  EXPECT_EQ(stock.GetPriceText(100), "8.00 $/kg");
  stock.PriceSource = 2;
  stock.HasCustomPrice = 1;
  stock.CustomPricePerKg = 8;
  EXPECT_EQ(stock.GetPriceText(100), "25.4 mm thick: 562.46 $/sq m");
  {
    ScopedLengthUnit inches(1);
    EXPECT_EQ(stock.GetPriceText(100), "25.4 mm thick: 0.36 $/sq in");
  }

  // A stock without size costs nothing per unit instead of dividing by zero.
  Use(1, 2, 0, 508, 25.4);
  EXPECT_EQ(stock.GetPricePerLb(100), 0);
  EXPECT_EQ(stock.GetPricePerSqM(100), 0);
}

TEST_F(StockPriceTest, SizeTextInTheDisplayUnit) {
  Use(1, 2, 254, 508, 2);
  ShowUnitsSetting = false;
  {
    ScopedLengthUnit millimetres(0);
    EXPECT_EQ(stock.GetSizeText(0), "508 x 254 x 2 mm");
    EXPECT_EQ(stock.GetSizeText(1), "508 x 254 x 2");
    EXPECT_EQ(stock.GetSizeText(2), "508 x 254 x 2");
    ShowUnitsSetting = true;
    EXPECT_EQ(stock.GetSizeText(2), "508 x 254 x 2 mm");
    ShowUnitsSetting = false;
  }
  ScopedLengthUnit inches(1);
  EXPECT_EQ(stock.GetSizeText(0), "20 x 10 x 0.079 \"");
}
