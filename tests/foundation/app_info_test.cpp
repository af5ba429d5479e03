/*
 * Checks the naming helpers, quantity and currency scaling, the system information text, the
 * material tables read from a sample price file, and the support address setting. Several tests
 * replace process-wide state: the source of constants, the price file information, the tables or a
 * stored setting. Each puts back or clears what it replaced at its end, because other tests rely
 * on the defaults.
 */
#include "foundation/app_info.h"

#include <gtest/gtest.h>

#include "foundation/material_tables.h"
#include "foundation/registry_manager.h"
#include "price_file_fixture.h"

using namespace price_test;

TEST(AppInfo, NamesAndTests) {
  EXPECT_EQ(MachineTypeName(13), "Undefined");
  EXPECT_EQ(MachineTypeName(0), "Undefined");
  EXPECT_EQ(MachineTypeName(27), "Router CNC");
  EXPECT_EQ(MachineTypeName(8), "Laser Cut");
  // 0 and -1 have names of their own; the other codes tested, of either sign, are shown as a
  // number.
  EXPECT_EQ(MaterialOwnerName(0), "unknown");
  EXPECT_EQ(MaterialOwnerName(-1), "Tessaline");
  EXPECT_EQ(MaterialOwnerName(-4), "Fab -4");
  EXPECT_EQ(MaterialOwnerName(7), "Fab 7");
  // Only the dotted spelling matches.
  EXPECT_FALSE(IsUSA("USA"));
  EXPECT_TRUE(IsUSA("U.S.A."));
  EXPECT_TRUE(IsHomeCountryCode(1));
  EXPECT_TRUE(IsSpecialCountryCode(83));
  EXPECT_EQ(DxfFileNameFor("/home/me/Designs/part.zov"), "/home/me/Designs/part.dxf");
  // The dot belongs to the folder name, so the extension is appended and nothing is cut off.
  EXPECT_EQ(DxfFileNameFor("/home/me.d/part"), "/home/me.d/part.dxf");
}

TEST(AppInfo, QuantityRangeRoundsOutward) {
  // The rows fit a margin of a tenth for 10 to 20 and a twentieth for 50 and 100, with low rounded
  // down and high rounded up: 15 ± 1.5 gives 13 and 17, 50 ± 2.5 gives 47 and 53. At 9 there is no
  // margin.
  struct Case {
    int q, low, high;
  } cases[] = {{9, 9, 9}, {10, 9, 11}, {15, 13, 17}, {20, 18, 22}, {50, 47, 53}, {100, 95, 105}};
  for (const Case& c : cases) {
    std::int32_t low = 0, high = 0;
    QuantityRange(c.q, low, high);
    EXPECT_EQ(low, c.low) << c.q;
    EXPECT_EQ(high, c.high) << c.q;
  }
}

TEST(AppInfo, RupeeScalingAndSystemInfo) {
  EXPECT_DOUBLE_EQ(ScaleByRupeeExchangeRate(10.0), 10.0);  // no constants yet
  auto previous = SetRealConstantSource([](const AnsiString& name) {
    // Gives 45.5 for this one name and 50 for any other, so 100 scales to 100 * 45.5 / 50 = 91.
    return name == "DizuRupeeExchangeRate" ? 45.5 : 50.0;
  });
  EXPECT_DOUBLE_EQ(ScaleByRupeeExchangeRate(100.0), 91.0);
  SetRealConstantSource(previous);

  TZovSystemInfo info = GetZovSystemInfo();
  // Only the start is compared, since the compilation date changes with the build.
  EXPECT_EQ(info.Program.rfind("Version 1.10. Compilation Date: ", 0), 0u) << info.Program;
  EXPECT_FALSE(info.OperatingSystem.empty());
  // Three different days, so that dates swapped in the text would show.
  struct Info : IPriceFileInfo {
    std::int32_t GetPriceFileVersion() override { return 112; }
    TDateTime GetUploadingDate() override { return 45365; }  // 2024-03-14
    TDateTime GetPriceFileDate() override { return 45366; }
    TDateTime GetLastUpdateDate() override { return 45367; }
  } priceInfo;
  SetPriceFileInfo(&priceInfo);
  info = GetZovSystemInfo();
  // The registered pointer refers to a local object, so it must be cleared before the test
  // returns.
  SetPriceFileInfo(nullptr);
  EXPECT_EQ(info.PriceFile, "112, uploaded 03/14/24. File date on disk: 03/15/24, downloaded 03/16/24.");
}

TEST(MaterialTables, OpenFromTheSamplePriceFile) {
  TCryptIniFile store(SampleFolder() + "/zov.dat", false, SampleKeys());
  store.FReadOnly = true;
  CreateMaterialTables(store);
  EXPECT_EQ(MaterialGroupNameByCode(3), "Acrylic");
  EXPECT_EQ(SupplierNameByCode(2), "Karnavati Polymers");
  EXPECT_EQ(RawMaterialNameByCode(4), "Birch plywood");

  // A lookup leaves the cursor where it was, also for a code that does not exist.
  MaterialGroupsTable->SetCurrentCode(2);
  EXPECT_EQ(MaterialGroupNameByCode(99), "");
  EXPECT_EQ(MaterialGroupsTable->FCurrentCode, 2);

  // Asserted because the field reads that follow depend on the current record.
  ASSERT_TRUE(RawMaterialsTable->SetCurrentCode(3));
  // This name matches group 3 above: a raw material's field can show text from the table it refers
  // to.
  EXPECT_EQ(RawMaterialsTable->GetField("GroupName"), "Acrylic");
  EXPECT_EQ(RawMaterialsTable->GetField("Supplier Name"), "Karnavati Polymers");
  EXPECT_EQ(RawMaterialsTable->GetNameField(), "Cast acrylic, clear");
  ASSERT_TRUE(ShapedMaterialsTable->SetCurrentCode(3));
  EXPECT_EQ(ShapedMaterialsTable->GetField("RawMaterialName"), "Cast acrylic, clear");
  ASSERT_TRUE(RejectionPercentsTable->SetCurrentCode(3));
  EXPECT_EQ(RejectionPercentsTable->GetField("MachineTypeNameDef"), "Water Jet");
  EXPECT_DOUBLE_EQ(MaxMaterialTolerance(), 10.0);
  for (TDataTable* t : {HouseMaterialsTable, ShapeThicknessesTable, MovingPartTimeOnWeightTable,
                        MovingPartTimeOnSizesTable, LiaisonsTable})
    EXPECT_GT(t->GetRecordCount(), 0) << t->TableName;
  EXPECT_EQ(store.ReadInt("General", "CurZovDatVersion", 0), RequiredZovDatVersion);

  FreeMaterialTables();
  // After freeing, a lookup by code gives an empty name instead of failing.
  EXPECT_EQ(MaterialGroupsTable, nullptr);
  EXPECT_EQ(MaterialGroupNameByCode(3), "");
  // Opening, searching and freeing the tables must leave the store unchanged.
  EXPECT_FALSE(store.IsModified());
}

TEST(AppInfo, SupportAddressIsASettingWithTheMakersDefault) {
  CRegistryManager settings(kAppSettingsKey, true);
  // A value left by an earlier run would otherwise decide the first check.
  settings.DeleteValue(kSupportAddressSetting);
  EXPECT_EQ(MakerSupportAddress(), "support@tessaline.com");
  settings.WriteString(kSupportAddressSetting, "help@example.org");
  EXPECT_EQ(MakerSupportAddress(), "help@example.org");
  // A blank text counts as not set, and so does the value of another type written below.
  settings.WriteString(kSupportAddressSetting, "  ");
  EXPECT_EQ(MakerSupportAddress(), "support@tessaline.com");
  settings.WriteInteger(kSupportAddressSetting, 5);
  EXPECT_EQ(MakerSupportAddress(), "support@tessaline.com");
  settings.DeleteValue(kSupportAddressSetting);
}
