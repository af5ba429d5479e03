// The materials list: which raw-material rows load and how their positions become fields, the
// failures of a damaged table, the order and lookups of the three lists, loading once from
// several threads, and the sample price file read independently with python's configparser.
#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "support/material_tables.h"

namespace {

using MaterialsListTest = MaterialTablesTest;

// Each row is written as given, with its own key, and ends in a newline, so further sections can
// be appended straight after the text, as the stock size test does.
std::string RawSection(const std::vector<std::string>& rows) {
  std::string text = "[RAW_MATERIALS_TABLE]\n" + RawMaterialsStructure() + "\n";
  for (const std::string& row : rows) text += row + "\n";
  return text;
}

// Asking for the count loads the list on first use, so a damaged table throws here. The names come
// back in the list's own order, which is what the sorting tests compare.
std::vector<AnsiString> Names(CMaterialsList& list) {
  std::vector<AnsiString> names;
  for (std::int32_t i = 0; i < list.GetRawMaterialsCount(); ++i) names.push_back(list.GetRawMaterial(i)->Name);
  return names;
}

// What the loader should read at a position, as the row gives it: reals "<p>.5", texts "T<p>",
// flags "1".
struct RealField {
  int Position;
  // A pointer to the member lets one loop check many fields of the same type; m.*f.Member picks
  // the field out of the loaded material.
  double TRawMaterial::*Member;
};
struct TextField {
  int Position;
  AnsiString TRawMaterial::*Member;
};
struct FlagField {
  int Position;
  std::uint8_t TRawMaterial::*Member;
};

// These reach their fields unchanged: position 5 is written as "5.5" and Density must read 5.5. As
// the number is made from the position, a field read from a wrong position shows up at once.
// Position 74 is missing here because two derived prices are computed from it.
const RealField kPlainReals[] = {
    {5, &TRawMaterial::Density},           {13, &TRawMaterial::ShearStrength},   {12, &TRawMaterial::Hardness},
    {11, &TRawMaterial::Col11},            {26, &TRawMaterial::Col26},           {27, &TRawMaterial::Col27},
    {28, &TRawMaterial::Col28},            {24, &TRawMaterial::Col24},           {25, &TRawMaterial::Col25},
    {85, &TRawMaterial::ThermalDiffusivity}, {87, &TRawMaterial::MinCornerRadius}, {19, &TRawMaterial::Col19},
    {35, &TRawMaterial::VacMoldSecondsPerInch}, {90, &TRawMaterial::ThinFactorRatio}, {73, &TRawMaterial::PriceRegion0},
    {89, &TRawMaterial::PriceSpecialCountries}, {75, &TRawMaterial::PriceRegion2}, {76, &TRawMaterial::PriceRegion3},
    {78, &TRawMaterial::PriceRegion5},     {79, &TRawMaterial::PriceRegion4},    {80, &TRawMaterial::MinThicknessInch},
    {81, &TRawMaterial::MaxThicknessInch}, {94, &TRawMaterial::Country83ExtraDays},
};
// Rescaled by the exchange rate (x 1.25 here).
const RealField kRescaledReals[] = {
    {77, &TRawMaterial::AreaPrice},
    {82, &TRawMaterial::PowderPricePerKg},
    {92, &TRawMaterial::Country83StockPrice},
};
// Position 97, the last one, is in this table, so the row under test has to carry 98 values,
// counted from 0.
const TextField kTexts[] = {
    {7, &TRawMaterial::Text7},           {8, &TRawMaterial::Text8},
    {9, &TRawMaterial::Text9},           {10, &TRawMaterial::Text10},
    {23, &TRawMaterial::CorrosionRating}, {57, &TRawMaterial::ColdFormRating},
    {58, &TRawMaterial::Rating58},       {59, &TRawMaterial::Rating59},
    {60, &TRawMaterial::Rating60},       {61, &TRawMaterial::MachiningRating},
    {62, &TRawMaterial::Rating62},       {40, &TRawMaterial::PunchToolMaterial},
    {41, &TRawMaterial::ExtrudeToolMaterial}, {42, &TRawMaterial::VacMoldToolMaterial},
    {43, &TRawMaterial::VacMoldDieCutToolMaterial}, {93, &TRawMaterial::InjectionMoldingToolMaterial},
    {67, &TRawMaterial::Text67},         {68, &TRawMaterial::Text68},
    {69, &TRawMaterial::Text69},         {70, &TRawMaterial::Text70},
    {97, &TRawMaterial::SpringTemper},
};
const FlagField kFlags[] = {
    {14, &TRawMaterial::Flag14},        {16, &TRawMaterial::ExtrudeAppropriate},
    {17, &TRawMaterial::LaserCutAppropriate}, {18, &TRawMaterial::PunchAppropriate},
    {88, &TRawMaterial::MaskingFilm},   {91, &TRawMaterial::Flag91},
    {95, &TRawMaterial::PreCutSurfacesMachined}, {96, &TRawMaterial::NeedsQuenching},
    {86, &TRawMaterial::HasGrain},
};

}  // namespace

// The row is loaded once under each locale. In the German one the decimal separator is a comma, so
// a parser that followed the locale would not read "5.5" as 5.5.
TEST_F(MaterialsListTest, EveryPositionLandsInItsFieldWhateverTheLocale) {
  // Position 3 is a signed whole number and 74 the price behind two fields, so neither fits the
  // tables above and both get their own checks.
  std::map<int, std::string> values{{3, "-7"}, {74, "74.5"}};
  for (const RealField& f : kPlainReals) values[f.Position] = std::to_string(f.Position) + ".5";
  for (const RealField& f : kRescaledReals) values[f.Position] = std::to_string(f.Position) + ".5";
  for (const TextField& f : kTexts) values[f.Position] = "T" + std::to_string(f.Position);
  for (const FlagField& f : kFlags) values[f.Position] = "1";

  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    ScopedLocale scoped(locale);
    // A locale that could not be set is skipped, not failed, so on such a machine the remaining
    // one is tested alone.
    if (!scoped.Active) continue;
    LoadTables(RawSection({RawRow(1, 12, "Probe", values, 98)}));
    // An ASSERT, because the next line dereferences the first material.
    ASSERT_EQ(List->GetRawMaterialsCount(), 1) << locale;
    const TRawMaterial& m = *List->GetRawMaterial(0);
    EXPECT_EQ(m.Owner, List.get());
    EXPECT_EQ(m.Code, 12);
    EXPECT_EQ(m.GroupCode, 1);
    EXPECT_EQ(m.Name, "Probe");
    EXPECT_EQ(m.Col3, -7);
    EXPECT_EQ(m.Offered, 1);
    for (const RealField& f : kPlainReals) EXPECT_DOUBLE_EQ(m.*f.Member, f.Position + 0.5) << f.Position << locale;
    // Position 77, for example, holds "77.5" and must arrive as 77.5 * 1.25 = 96.875.
    for (const RealField& f : kRescaledReals)
      EXPECT_DOUBLE_EQ(m.*f.Member, (f.Position + 0.5) * 1.25) << f.Position << locale;
    for (const TextField& f : kTexts) EXPECT_EQ(m.*f.Member, "T" + std::to_string(f.Position)) << f.Position;
    for (const FlagField& f : kFlags) EXPECT_EQ(m.*f.Member, 1) << f.Position;
    // The base price carries the cost adjustment and the exchange rate; the recycling price
    // only the adjustment.
    EXPECT_DOUBLE_EQ(m.BasePricePerKg, 74.5 * 1.04 * 1.25);
    // With 74.5 in the table the adjusted price is 74.5 * 1.04 = 77.48. The recycling price is a
    // fifth of that, 15.496, while the base price goes on to 77.48 * 1.25 = 96.85.
    EXPECT_DOUBLE_EQ(m.RecyclePricePerKg, 0.2 * 74.5 * 1.04);

    // The group row's values.
    EXPECT_EQ(m.Class, 1);
    EXPECT_EQ(m.ClassName, "Metal");
    EXPECT_EQ(m.ThermoFormAppropriate, 0);
    EXPECT_EQ(m.WaterJetAppropriate, 1);
    EXPECT_DOUBLE_EQ(m.Ex_SetupPrice, 90);
    EXPECT_DOUBLE_EQ(m.Ex_ThinFactor, 1.2);
    EXPECT_DOUBLE_EQ(m.Ex_FatFactor, 1.1);
    EXPECT_DOUBLE_EQ(m.Ex_MinFilletRadius, 0.5);
    // The order of this array matters: the group's values are expected to alternate 1, 0, 1, 0
    // along it, so a flag taken from the neighbouring column fails. A new finishing flag needs its
    // place in the sequence and a higher loop bound.
    const std::uint8_t finishing[] = {m.ChromiumPlate, m.NickelPlate,    m.TinPlate,          m.CopperPlate,
                                      m.BrassPlate,    m.GoldPlate,      m.SilverPlate,       m.ZincPlate,
                                      m.CadmiumPlate,  m.BronzePlate,    m.AluminumPlate,     m.SteelPlate,
                                      m.PalladiumPlate, m.Electropolishable, m.Ecoatable,     m.Brushable};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(finishing[i], i % 2 == 0 ? 1 : 0) << i;
  }
}

// Rows 2 to 6 hold something other than the exact text "1" at position 65 and are left out. "01"
// and "1 " are refused although they could pass for the number 1, so the value has to be compared
// as text. Row 6 has 66 values, just enough to reach position 65.
TEST_F(MaterialsListTest, OnlyRowsEnabledWithExactlyOneLoadAndEmptyNumbersReadZero) {
  LoadTables(RawSection({
      RawRow(1, 1, "one", {{14, "01"}}),
      RawRow(2, 2, "zero", {{65, "0"}}),
      RawRow(3, 3, "padded", {{65, "01"}}),
      RawRow(4, 4, "blank after", {{65, "1 "}}),
      RawRow(5, 5, "empty", {{65, ""}}),
      RawRow(6, 6, "short but off", {{65, "0"}}, 66),  // a disabled row needs no more values
      RawRow(7, 7, "plastic", {{2, "2"}, {3, ""}}),
      RawRow(8, 8, "odd class", {{2, "3"}}),
  }));
  // The survivors come in the order of their names, not of the table, where "odd class" is last.
  EXPECT_EQ(Names(*List), (std::vector<AnsiString>{"odd class", "one", "plastic"}));
  const TRawMaterial& one = *List->FindRawMaterial(1);
  EXPECT_EQ(one.Flag14, 0);  // a flag is the text "1" only
  EXPECT_DOUBLE_EQ(one.Density, 0);
  EXPECT_DOUBLE_EQ(one.BasePricePerKg, 0);
  EXPECT_EQ(one.SpringTemper, "");  // 97 values: the last position is optional
  const TRawMaterial& plastic = *List->FindRawMaterial(7);
  // Position 3 was passed as empty text and reads as 0. An empty group code at position 2 is not
  // forgiven like this: it is a conversion error in the damaged table test.
  EXPECT_EQ(plastic.Col3, 0);
  EXPECT_EQ(plastic.ClassName, "Plastic");
  EXPECT_EQ(plastic.ThermoFormAppropriate, 1);
  EXPECT_EQ(plastic.InjectionMoldingAppropriate, 1);
  EXPECT_DOUBLE_EQ(plastic.Ex_ThinFactor, 0);
  // Group 3 is in the group table, so the row loads; only its class has no name. A group that is
  // missing altogether is an error instead.
  EXPECT_EQ(List->FindRawMaterial(8)->ClassName, "");
}

TEST_F(MaterialsListTest, NamesSortByBytesAndLookupsAreExact) {
  LoadTables(RawSection({
      RawRow(1, 5, "brass"),
      RawRow(2, 64, "Plywood"),
      RawRow(3, 91, "Tool steel"),
      RawRow(4, 7, "Zinc"),
      RawRow(5, 8, ""),
      RawRow(6, 9, "Zinc"),
  }));
  // Upper case before lower case; the empty name first; equal names keep the table's order.
  EXPECT_EQ(Names(*List), (std::vector<AnsiString>{"", "Plywood", "Tool steel", "Zinc", "Zinc", "brass"}));
  // Two rows are named "Zinc", with codes 7 and 9. The sort must be stable for code 7 to stand
  // first at index 3, and the lookup by name has to return that same first one.
  EXPECT_EQ(List->GetRawMaterial(3)->Code, 7);
  EXPECT_EQ(List->FindRawMaterialByName("Zinc")->Code, 7);
  EXPECT_EQ(List->FindRawMaterialByName("zinc"), nullptr);
  EXPECT_EQ(List->FindRawMaterialByName("Zinc "), nullptr);
  // 6 is the key of the last row, whose code is 9. The lookup goes by code, so it finds nothing.
  EXPECT_EQ(List->FindRawMaterial(6), nullptr);
  EXPECT_EQ(List->GetPlywoodRawMaterial()->Name, "Plywood");
  EXPECT_EQ(List->GetHolderRawMaterial()->Name, "Tool steel");
  // Six materials make 0 to 5 valid; these are the nearest indexes outside on either side.
  for (std::int32_t index : {-1, 6}) {
    try {
      List->GetRawMaterial(index);
      FAIL() << index;
    } catch (const EAssertionFailed& e) {
      // The message has to contain the text of the failed condition, so renaming the parameter or
      // the list in that assertion breaks this check.
      EXPECT_NE(e.Message().find("_Index >= 0 && _Index < RawMaterialsList->Count"), AnsiString::npos);
    }
  }
}

TEST_F(MaterialsListTest, ADamagedTableIsAnErrorNamingTheRowAndKeepsNoHalfList) {
  // The two lengths follow from the positions: 66 values are needed to reach position 65, which
  // decides whether a row counts, and 97 once it is enabled. So 60 values fail at the first limit
  // and 96 at the second.
  struct Case {
    const char* What;
    std::string Row;
    const char* Text;  // in the message; empty: any message
    // True where the table itself is wrong and EDataInvalid is expected, false where one value
    // cannot be converted and EConvertError is.
    bool DataInvalid;
  } cases[] = {
      {"short row", RawRow(2, 33, "short", {}, 60), "raw material 33 has 60 values where 66 are needed", true},
      {"short enabled row", RawRow(2, 34, "short", {}, 96), "raw material 34 has 96 values where 97 are needed", true},
      {"no group", RawRow(2, 35, "lost", {{2, "12"}}), "raw material 35 belongs to the material group 12", true},
      {"empty group", RawRow(2, 36, "no group", {{2, ""}}), "'' is not a valid integer value", false},
      {"not a number", RawRow(2, 37, "bad", {{5, "1,5"}}), "'1,5' is not a valid floating point value", false},
  };
  for (const Case& c : cases) {
    // The good row stands before the damaged one, so a list kept from a broken load would contain
    // it.
    LoadTables(RawSection({RawRow(1, 1, "good"), c.Row}));
    // The second round shows that the first failure is not remembered as an empty or finished
    // list.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        List->GetRawMaterialsCount();
        FAIL() << c.What;
      } catch (const EDataInvalid& e) {
        EXPECT_TRUE(c.DataInvalid) << c.What;
        // The wording is only searched for, since the message may say more around it; a conversion
        // error below must match in full.
        EXPECT_NE(e.Message().find(c.Text), AnsiString::npos) << c.What << ": " << e.Message();
      } catch (const EConvertError& e) {
        EXPECT_FALSE(c.DataInvalid) << c.What;
        EXPECT_EQ(e.Message(), c.Text) << c.What;
      }
      // Every later use reads the table again and fails the same way: no list of the rows
      // read before the damage.
      EXPECT_THROW(List->FindRawMaterial(1), Exception) << c.What;
    }
  }

  // A group table without a column the loader needs: the price file is out of date.
  List.reset();
  // The list is released before the tables it reads, and a new one is made only after the new
  // tables exist.
  FreeMaterialTables();
  // The group table has just the columns Count, Names and Class, while the raw material row is a
  // good one, so the error can only come from the missing group columns.
  store.SetText("[MATERIAL_GROUPS_TABLE]\nStructure=MATERIAL_GROUPS_TABLECount;Names;Class\n1=1;Metals;1\n" +
                RawSection({RawRow(1, 1, "good")}));
  CreateMaterialTables(store);
  List = std::make_unique<CMaterialsList>(nullptr, &Countries, &Fabricators);
  try {
    List->GetRawMaterialsCount();
    FAIL();
  } catch (const EDataInvalid& e) {
    EXPECT_EQ(e.Message(), kPriceFileOutOfDateText);
  }
}

// No tables are created in this test. That counts as empty lists and failed lookups, not as an
// error, unlike a table that exists but is damaged.
TEST_F(MaterialsListTest, WithoutTablesTheListsAreEmpty) {
  List = std::make_unique<CMaterialsList>(nullptr, &Countries, &Fabricators);
  EXPECT_EQ(List->GetRawMaterialsCount(), 0);
  EXPECT_EQ(List->GetShapesInfoCount(), 0);
  EXPECT_EQ(List->GetStandardThicknessesCount(), 0);
  EXPECT_EQ(List->FindShapeInfo(1, 1.0), nullptr);
}

TEST_F(MaterialsListTest, StockSizesSortByHeightAndThicknessesKeepTheirOrder) {
  // The shapes are deliberately out of order by height, and the last one names raw material 99,
  // which is not in the table. It must still load.
  LoadTables(RawSection({RawRow(1, 1, "Aluminium"), RawRow(2, 3, "Acrylic")}) +
             "[SHAPED_MATERIALS_TABLE]\n"
             "Structure=SHAPED_MATERIALS_TABLECount;Names;RawMaterialCode;Height;Price\n"
             "1=10;Plate;1;6.35;4\n"
             "2=11;Sheet;1;1.5;8\n"
             "3=12;Sheet;3;3;2\n"
             "4=13;Orphan;99;0.5;1\n"
             "[SHAPE_THICKNESSES]\n"
             "Structure=SHAPE_THICKNESSESCount;Names;Thickness\n"
             "1=1;3 mm;3\n"
             "2=2;1 mm;1\n");
  ASSERT_EQ(List->GetShapesInfoCount(), 4);
  std::vector<double> heights;
  for (std::int32_t i = 0; i < 4; ++i) heights.push_back(List->GetShapeInfo(i)->Height);
  // The table's order is 6.35, 1.5, 3, 0.5, so after sorting index 0 is the orphan, 1 and 2 are
  // the sheets and 3 is the plate. The checks below rely on these indexes.
  EXPECT_EQ(heights, (std::vector<double>{0.5, 1.5, 3, 6.35}));
  const TShapeInfo& plate = *List->GetShapeInfo(3);
  EXPECT_EQ(plate.Code, 10);
  EXPECT_EQ(plate.Owner, List.get());
  // The same pointer, not an equal copy: the shape refers to the material that the list holds.
  EXPECT_EQ(plate.RawMaterial, List->FindRawMaterial(1));
  EXPECT_DOUBLE_EQ(plate.Price, 4 * 1.25);
  EXPECT_EQ(List->GetShapeInfo(0)->RawMaterial, nullptr);  // no such raw material

  EXPECT_EQ(List->FindShapeInfo(1, 1.5), List->GetShapeInfo(1));
  // Heights match within a small tolerance: a difference of 5e-10 still finds the sheet and 2e-9
  // no longer does.
  EXPECT_EQ(List->FindShapeInfo(1, 1.5 + 5e-10), List->GetShapeInfo(1));
  EXPECT_EQ(List->FindShapeInfo(1, 1.5 + 2e-9), nullptr);
  // The height 1.5 exists, but for material 1; material 3 has only a sheet of 3. Both the code and
  // the height have to match.
  EXPECT_EQ(List->FindShapeInfo(3, 1.5), nullptr);

  ASSERT_EQ(List->GetStandardThicknessesCount(), 2);
  // Thicknesses are not sorted: 3 stays before 1, as in the table.
  EXPECT_EQ(List->GetStandardThickness(0)->Code, 1);
  EXPECT_DOUBLE_EQ(List->GetStandardThickness(0)->Thickness, 3);
  EXPECT_DOUBLE_EQ(List->GetStandardThickness(1)->Thickness, 1);
  EXPECT_THROW(List->GetShapeInfo(4), EAssertionFailed);
  EXPECT_THROW(List->GetStandardThickness(-1), EAssertionFailed);
}

TEST_F(MaterialsListTest, ThreadsAskingAtOnceFindOneListLoadedOnce) {
  std::vector<std::string> rows;
  // The names run from "Material 999" down to "Material 800", so sorting has to reverse all 200
  // rows, which gives the load some work while the other threads arrive.
  for (int i = 1; i <= 200; ++i) rows.push_back(RawRow(i, i, "Material " + std::to_string(1000 - i), {{74, "2"}}));
  LoadTables(RawSection(rows));
  // Sized before any thread starts, so each thread writes only its own element and nothing is
  // reallocated under the others.
  std::vector<std::int32_t> counts(8);
  std::vector<TRawMaterial*> found(8);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop changes it while the threads run; everything
  // else is shared by reference.
  for (std::size_t t = 0; t < counts.size(); ++t)
    threads.emplace_back([&, t] {
      counts[t] = List->GetRawMaterialsCount();
      found[t] = List->FindRawMaterial(100);
    });
  // All threads are joined before the results are read, so reading them needs no lock.
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < counts.size(); ++t) {
    EXPECT_EQ(counts[t], 200);
    // Equal pointers show that no thread was handed a material from a second list.
    EXPECT_EQ(found[t], found[0]);
  }
  ASSERT_NE(found[0], nullptr);
  EXPECT_EQ(ConstantReads["MaterialsCostAdjust"], 1);  // one load
}

// The sample price file, read by python's configparser with the same rules, gives the same
// materials in the same order with the same prices.
TEST_F(MaterialsListTest, TheSamplePriceFileAgreesWithConfigparser) {
  TCryptIniFile sample(price_test::SampleFolder() + "/zov.dat", false, price_test::SampleKeys());
  sample.FReadOnly = true;
  // The constants must be the sample's own and must be in place before the list first loads,
  // because the prices are computed from them.
  for (const char* name : {"MaterialsCostAdjust", "DizuRupeeExchangeRate", "CurrentRupeeExchangeRate"})
    Constants[name] = sample.ReadReal("General", name, -1);
  CreateMaterialTables(sample);
  // A list of its own, separate from the fixture's; it loads at the first count below.
  CMaterialsList list(nullptr, &Countries, &Fabricators);

  // The script is given the .ini form of the price file, while the loader reads the .dat form with
  // the sample keys, so the two results share no reading code.
  const std::string command = "/usr/bin/python3 " TESS_SOURCE_DIR "/tests/data/sample_raw_materials.py " TESS_DATA_DIR
                              "/price/zov.ini";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::vector<std::string> lines;
  // fgets returns at most 511 characters at a time, so a line of the script has to be shorter than
  // that to arrive in one piece.
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
    std::string line(buffer);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    lines.push_back(line);
  }
  // popen succeeds even if the command cannot be run, as it only starts a shell. The exit status
  // is what tells whether the lines are a complete answer.
  ASSERT_EQ(::pclose(pipe), 0);

  ASSERT_EQ(list.GetRawMaterialsCount(), static_cast<std::int32_t>(lines.size()));
  // Without a minimum, an empty list and an empty output would agree.
  ASSERT_GE(lines.size(), 8u);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // code|name|class name|base price|region-0 price|powder price
    std::vector<std::string> parts;
    std::size_t start = 0;
    // Cuts at each bar and keeps empty fields. The text after the last bar is added below the
    // loop, so five bars give six parts: "7|Zinc||1|2|3" has an empty third part.
    for (std::size_t bar; (bar = lines[i].find('|', start)) != std::string::npos; start = bar + 1)
      parts.push_back(lines[i].substr(start, bar - start));
    parts.push_back(lines[i].substr(start));
    ASSERT_EQ(parts.size(), 6u) << lines[i];
    const TRawMaterial& m = *list.GetRawMaterial(static_cast<std::int32_t>(i));
    EXPECT_EQ(m.Code, std::stoi(parts[0])) << lines[i];
    EXPECT_EQ(m.Name, parts[1]);
    EXPECT_EQ(m.ClassName, parts[2]) << m.Name;
    // The expected prices come through decimal text, so they are compared within 1e-9 and not bit
    // for bit.
    EXPECT_NEAR(m.BasePricePerKg, std::stod(parts[3]), 1e-9) << m.Name;
    EXPECT_NEAR(m.PriceRegion0, std::stod(parts[4]), 1e-9) << m.Name;
    EXPECT_NEAR(m.PowderPricePerKg, std::stod(parts[5]), 1e-9) << m.Name;
  }
  EXPECT_NE(list.GetPlywoodRawMaterial(), nullptr);
  EXPECT_NE(list.GetHolderRawMaterial(), nullptr);
  EXPECT_GE(list.GetShapesInfoCount(), 1);
}
