// The named constants of a machine read from the price file through the factory start-up
// installs: the machine's own section, the registered default, and the section changed later.
#include "pricing/machine_constants_manager.h"

#include <gtest/gtest.h>

#include "foundation/price_file_fixture.h"
#include "machines/support/plain_shop.h"

using namespace price_test;

namespace {

// A store over a file that does not exist, filled from an ini text and never written.
class StoreWith {
public:
  explicit StoreWith(const std::string& text) {
    store.SetText(text);
    store.DiscardChanges();
  }
  ~StoreWith() { store.DiscardChanges(); }
  TempFolder dir;
  TCryptIniFile store{dir.File("zov.dat"), false, SampleKeys()};
};

class ToolChangingMill : public PlainRunMachine {
public:
  ToolChangingMill(IMachineOwner& o, std::int32_t mti) : PlainRunMachine(o, mti, mtMill) { FConstantsSection = "Mill"; }
  void AddConstants() override {
    AddConstant("ExtraTimePerDifTools", "Time", "Tool mounting time", "Mach/Iron-sec",
                "Extra time per each used tool", 10);
  }
  void UseSection(const AnsiString& section) { FConstantsSection = section; }
};

// The general constants and the machines' factory, as start-up installs them.
class InstalledConstants {
public:
  explicit InstalledConstants(TCryptIniFile* store) {
    CreateGeneralConstants(store);
    previous_ = SetMachineConstantsFactory(MakeMachineConstants);
  }
  ~InstalledConstants() {
    SetMachineConstantsFactory(std::move(previous_));
    FreeGeneralConstants();
  }

private:
  TMachineConstantsFactory previous_;
};

}  // namespace

TEST(MachineConstants, AMachineReadsItsSectionOfThePriceFile) {
  StoreWith file("[Mill]\nextratimeperdiftools=12.5\n[General]\nCurZovDatVersion=58\n");
  InstalledConstants installed(&file.store);
  PlainOwner owner;
  owner.Fabricators.Add(1, 1, {{11, 0.1}});
  auto mill = NewMachine<ToolChangingMill>(owner, 1);
  EXPECT_EQ(mill->GetRealConstant("ExtraTimePerDifTools"), 12.5);
  EXPECT_EQ(mill->GetConstantsManager()->GetSection(), "Mill");

  mill->UseSection("Lathe");  // no entry there: the registered default
  EXPECT_EQ(mill->GetRealConstant("ExtraTimePerDifTools"), 10.0);
  EXPECT_EQ(mill->GetIntConstant("ExtraTimePerDifTools"), 10);
  try {
    mill->GetRealConstant("SpindleWarmup");
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Debug error: Internal error attempting to get SpindleWarmup const for Lathe but "
                           "the const is not registered.");
  }
  const auto& manager = static_cast<CMachineConstantsManager*>(mill->GetConstantsManager())->GetManager();
  ASSERT_EQ(manager.GetCount(), 1);
  EXPECT_EQ(manager.GetConst(0)->DefaultValue, "10");
  EXPECT_EQ(manager.GetConst(0)->Type, 1);
  EXPECT_TRUE(manager.GetConst(0)->BuiltIn);
}

TEST(MachineConstants, WithoutAValidPriceFileEveryConstantIsItsDefault) {
  InstalledConstants installed(nullptr);
  PlainOwner owner;
  owner.PriceFileValid = false;
  auto mill = NewMachine<ToolChangingMill>(owner, 1);
  EXPECT_EQ(mill->GetRealConstant("ExtraTimePerDifTools"), 10.0);
}
