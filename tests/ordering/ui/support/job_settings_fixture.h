// The Job settings dialog on the works fixture: a plain finisher over the sample price file's
// finishing tables (offers by the sample fabricators' statuses, compatibility as the test sets
// it), the sample materials, decorative items that make real check boxes in the control they
// are given, and a settings store of the test's own.
#pragma once

#include <QApplication>
#include <QCheckBox>
#include <QLayout>
#include <QTest>
#include <map>
#include <set>

#include "foundation/data_table.h"
#include "foundation/material_tables.h"
#include "foundation/price_file_fixture.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"
#include "machines/finishing_methods.h"
// The job fixture names a variable "slots", which Qt's keyword macro would take.
#undef slots
#include "jobs/support/records_fixture.h"
#include "machines/support/used_methods.h"
#include "ordering/ui/job_settings_dlg.h"
#include "ordering/ui/js_finishing_page.h"
#include "ordering/ui/js_general_pages.h"
#include "ordering/ui/js_other_pages.h"

namespace js_test {

using namespace works_test;

// The sample price file, read once per test program.
inline TCryptIniFile& SampleStore() {
  static TCryptIniFile store{price_test::SampleFolder() + "/zov.dat", false, price_test::SampleKeys()};
  store.FReadOnly = true;
  return store;
}

// A finisher over FINISHING_TABLE, FINISHING_PRICING, StockPowderCoatColorsTable and the
// fabricators' statuses of the sample price file. One process per method, as the real one.
// A chosen finish keeps the finisher in the part.
class SampleFinisher : public UsedMethodsFinisher<MethodsFinisher>, public IFinisherChoices {
public:
  SampleFinisher(IMachineOwner& owner, std::int32_t mti) : UsedMethodsFinisher<MethodsFinisher>(owner, mti), Table(&SampleStore(), "FINISHING_TABLE") {
    Table.Open();
    for (std::int32_t i = 0; i < Table.GetRecordCount() && Table.SetCurrentRecord(i); ++i) {
      const std::int32_t id = Table.GetCode(Table.GetCurrentRecord());
      Methods.push_back({id, static_cast<std::uint8_t>(Table.GetIntField("Type")), Table.GetField("Names")});
      SubTypes[id] = Table.GetIntField("FinishSubType");
    }
    std::map<std::int32_t, std::int32_t> statusOfFab;
    TDataTable fabricators(&SampleStore(), "Fabricators");
    fabricators.Open();
    for (std::int32_t i = 0; i < fabricators.GetRecordCount() && fabricators.SetCurrentRecord(i); ++i)
      statusOfFab[fabricators.GetIntField("ID")] = fabricators.GetIntField("Status");
    TDataTable pricing(&SampleStore(), "FINISHING_PRICING");
    pricing.Open();
    for (std::int32_t i = 0; i < pricing.GetRecordCount() && pricing.SetCurrentRecord(i); ++i) {
      // A row of a fabricator the price file does not list offers nothing, as for the finisher.
      const auto found = statusOfFab.find(pricing.GetIntField("FabID"));
      const std::int32_t status = found == statusOfFab.end() ? 0 : found->second;
      if (status == 3 || status == 4) Offered.insert(pricing.GetIntField("MethodID"));
    }
  }

  // ---- IFinisherMethods
  std::uint8_t GetMethodType(std::int32_t id) override {
    const TFinishingMethod* method = FindMethod(id);
    ZASSERT_TEXT(method != nullptr, "FinProcessID != NULL");
    return method->Type;
  }
  bool IsMethodOfType2Or6(std::int32_t id) override { return GetMethodType(id) == 2 || GetMethodType(id) == 6; }

  // ---- IFinisherChoices
  TDataTable* GetFinishingTable() override { return &Table; }
  const TFinishingMethod* FindMethod(std::int32_t id) override {
    for (const TFinishingMethod& method : Methods)
      if (method.ID == id) return &method;
    return nullptr;
  }
  AnsiString GetTypeName(std::uint8_t type) override {
    static const char* const kNames[] = {"- Undefined -", "Plating Rack", "Brush",  "Polish",         "Organic", "Powder coat",
                                         "Mechanical",    "Plating Barrel", "Spray", "Heat treatment", "Lubricant"};
    return type < 11 ? kNames[type] : "";
  }
  bool HasSelectableSides(std::int32_t id) override {
    const std::uint8_t type = GetMethodType(id);
    return (type == 2 || type == 6) && SubTypes[id] != 1;
  }
  bool IsMethodOffered(std::int32_t id) override { return Offered.count(id) != 0; }
  bool IsMethodCompatible(std::int32_t id) override { return Incompatible.count(id) == 0; }
  void RemoveUsedMethod(std::int32_t id, bool markChanged) override {
    for (auto it = Used.begin(); it != Used.end(); ++it)
      if (it->MethodID == id) {
        Used.erase(it);
        if (markChanged) ++ChangeMarks;
        return;
      }
  }
  void SetUsedMethodSides(int index, std::uint32_t option) override {
    ZASSERT_TEXT(index >= 0 && index < GetUsedMethodsCount(), "_UsedMethodIndex < UsedMethodsCount");
    Used[static_cast<std::size_t>(index)].Sides = option;
  }
  void GetStockColors(std::vector<AnsiString>& colors) override {
    TDataTable table(&SampleStore(), "StockPowderCoatColorsTable");
    table.Open();
    colors.clear();
    for (std::int32_t i = 0; i < table.GetRecordCount() && table.SetCurrentRecord(i); ++i) colors.push_back(table.GetField("RALCOLOR"));
  }
  AnsiString GetPowderCoatColor() override { return PowderCoatColor; }
  void SetPowderCoatColor(const AnsiString& color) override { PowderCoatColor = color; }
  double GetRoundCornerRadius() override { return RoundCornerRadius; }
  void SetRoundCornerRadius(double mm) override { RoundCornerRadius = mm; }

  TDataTable Table;
  std::map<std::int32_t, std::int32_t> SubTypes;
  std::set<std::int32_t> Offered;
  std::set<std::int32_t> Incompatible;
  AnsiString PowderCoatColor;
  double RoundCornerRadius = 0.0;
};

// Decorative items that make one real check box per item in the control they are given and
// delete them when read back, counting both.
class BoxDecorativeItems : public PlainDecorativeItems {
public:
  using PlainDecorativeItems::PlainDecorativeItems;
  void BuildCheckBoxes(const std::vector<TDecorativeItem*>& items, TControlRef control, bool hint) override {
    PlainDecorativeItems::BuildCheckBoxes(items, control, hint);
    ++Builds;
    EXPECT_TRUE(Out.empty()) << "a new set while the last one is still shown";
    auto* parent = static_cast<QWidget*>(control);
    for (TDecorativeItem* item : items) {
      auto* box = new QCheckBox(QString::fromStdString(item->Caption), parent);
      box->setObjectName(QString("Decorative%1").arg(item->ID));
      box->setChecked(item->Checked);
      if (parent->layout() != nullptr) parent->layout()->addWidget(box);
      item->CheckBox = box;
      Out.push_back(item);
    }
  }
  void ReadCheckBoxes(const std::vector<TDecorativeItem*>& items, bool accepted) override {
    ++Reads;
    for (TDecorativeItem* item : Out) {
      auto* box = static_cast<QCheckBox*>(item->CheckBox);
      if (accepted && box != nullptr) item->Checked = box->isChecked();
      delete box;
      item->CheckBox = nullptr;
    }
    Out.clear();
    (void)items;
  }
  // Checking 4 checks 6; unchecking 6 unchecks 4.
  void CheckBoxClicked(TControlRef clicked) override {
    ++ClickCount;
    auto* box = static_cast<QCheckBox*>(clicked);
    if (box == Box(4) && box->isChecked() && Box(6) != nullptr) Box(6)->setChecked(true);
    if (box == Box(6) && !box->isChecked() && Box(4) != nullptr) Box(4)->setChecked(false);
  }
  QCheckBox* Box(std::int32_t id) {
    TDecorativeItem* item = FindItem(id);
    return item != nullptr ? static_cast<QCheckBox*>(item->CheckBox) : nullptr;
  }
  std::vector<TDecorativeItem*> Out;
  int Builds = 0;
  int ClickCount = 0;
};

class JobSettingsTest : public WorksTest {
protected:
  JobSettingsTest() {
    TRegistry().DeleteKey(kAppSettingsKey);
    RegisterMachineKind(mtFinisher, [this](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      auto finisher = NewMachine<SampleFinisher>(owner, mti);
      SetKindFlags(*finisher, mtFinisher);
      return finisher;
    });
    TJobSlots slots = GetJobSlots();
    slots.DecorativeItems = [this]() {
      auto items = std::make_unique<BoxDecorativeItems>(DecorativeIDs);
      Boxes = items.get();
      return items;
    };
    SetJobSlots(std::move(slots));
    CreateMaterialTables(SampleStore());
  }
  ~JobSettingsTest() override {
    delete Dialog.data();
    DestroyWorks();
    FreeMaterialTables();
    TRegistry().DeleteKey(kAppSettingsKey);
  }

  SampleFinisher& Finisher() { return Machine<SampleFinisher>(mtFinisher); }
  // The part on a laser line in the sample's aluminium.
  void WithMaterial() {
    AddLine(Design(), 0, mtLaserCutter);
    UseMachines({mtLaserCutter});
    Part().FRawMaterialCode = 1;
  }
  // The dialog shown without waiting on the page (it frees itself when it closes).
  TJobSettingsDlg& Open(std::int8_t page) {
    Dialog = new TJobSettingsDlg;
    Dialog->FModeless = true;
    Dialog->Execute(Job(), page);
    return *Dialog;
  }
  bool Closed() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return Dialog.isNull();
  }
  static void StoreSetting(const char* name, int value) {
    TRegistry registry;
    registry.OpenKey(kAppSettingsKey, true);
    registry.WriteInteger(name, value);
  }
  std::vector<AnsiString> Warnings() const {
    std::vector<AnsiString> texts;
    for (const auto& m : Dialogs.Messages) texts.push_back(m.second);
    return texts;
  }

  BoxDecorativeItems* Boxes = nullptr;
  QPointer<TJobSettingsDlg> Dialog;
};

}  // namespace js_test
