// What a price calculator works on in the tests: the bound run-time record with its component
// lists, the job with its drawing and breakdown, a sheet kind on the machine base, and the
// handling-time tables.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "drawing/collection.h"
#include "foundation/crypt_ini.h"
#include "foundation/data_table.h"
#include "foundation/price_file_fixture.h"
#include "machines/support/plain_shop.h"
#include "pricing/info_collection.h"
#include "pricing/pickup_time.h"
#include "pricing/price_calculator.h"

// A fabricator machine that tells the fabricators' handler of every read while its notify mark
// is set, as the price file's records do.
class NotifyingRecord : public PlainRecord {
public:
  NotifyingRecord(std::int32_t id, std::map<int, double> properties, PlainFabricators& fabricators)
      : PlainRecord(id, std::move(properties)), Fabricators(fabricators) {}
  double GetFloatProperty(int index, bool demand) override {
    if (NotifyFlag && Fabricators.OnPropertyAccess) Fabricators.OnPropertyAccess();
    return PlainRecord::GetFloatProperty(index, demand);
  }
  PlainFabricators& Fabricators;
};

// The bound record (a run-time record) with its two managers and the figures the steps store.
class PricingRecord : public ISingleFabRecord {
public:
  PricingRecord(IMachineProperties* properties, CMachineTool* machine) : Properties(properties), Machine(machine) {}
  IMachineProperties* GetMachineProperties() override { return Properties; }
  CMachineTool* GetMachineTool() override { return Machine; }
  std::int32_t GetFabID() override { return 7; }
  std::int32_t GetMachineID() override { return Properties != nullptr ? Properties->GetMachID() : -1; }
  AnsiString GetMachineText() override { return std::to_string(GetMachineID()); }
  TFinPricingRecord* GetFinishingOffer() override { return nullptr; }
  bool IsRunTimeRecord() override { return RunTime; }
  bool IsRush() override { return Rush; }
  double GetPreparationTime() override { return PreparationTime; }
  void SetPreparationTime(double hours) override { PreparationTime = hours; }
  double GetSetupTime() override { return JobSetupTime; }
  void SetSetupTime(double hours) override { JobSetupTime = hours; }
  double GetTotalTime() override { return MachiningTime; }
  void SetTotalTime(double hours) override { MachiningTime = hours; }
  double GetInspectionTime() override { return InspectionTime; }
  void SetInspectionTime(double hours) override { InspectionTime = hours; }
  double GetToolChangeTimePerPart() override { return ToolChangeTime; }
  void SetToolChangeTimePerPart(double hours) override { ToolChangeTime = hours; }
  double GetFaceChangeTimePerPart() override { return 0.0; }
  void SetFaceChangeTimePerPart(double) override {}
  double GetSetupCost() override { return JobSetupCost; }
  void SetSetupCost(double dollars) override { JobSetupCost = dollars; }
  double GetTotalCost() override { return MachiningCost; }
  void SetTotalCost(double dollars) override { MachiningCost = dollars; }
  double GetFabricatorProfitPerc() override { return ProfitPercent; }
  void SetFabricatorProfitPerc(double percent) override { ProfitPercent = percent; }
  CPriceComponentsManager& GetPriceComponentsManager() override { return Prices; }
  CTimeComponentsManager& GetTimeComponentsManager() override { return Times; }
  std::int32_t GetPriceComponentsCount() override { return Prices.GetCount(); }
  TPriceComponentLine GetPriceComponent(std::int32_t index) override {
    TPriceComponent* c = Prices.GetComponentByIndex(index);
    return {c->Id, c->Caption, c->Cost.GetTotal()};
  }

  // The time components of an id.
  std::vector<TTimeComponent> TimesOf(std::int32_t id) const {
    std::vector<TTimeComponent> found;
    for (std::int32_t i = 0; i < Times.GetCount(); ++i)
      if (Times.GetComponentByIndex(i)->Id == id) found.push_back(*Times.GetComponentByIndex(i));
    return found;
  }

  IMachineProperties* Properties;
  CMachineTool* Machine;
  bool RunTime = true;
  bool Rush = false;
  double InspectionTime = -1, ProfitPercent = -1;
  CPriceComponentsManager Prices;
  CTimeComponentsManager Times;
  double PreparationTime = -1, MachiningTime = -1, MachiningCost = -1, JobSetupTime = -1, JobSetupCost = -1;
  double ToolChangeTime = -1;
};

// The rows of a breakdown whose Parameter cell starts with the text, over every grid, each cell
// under the caption of its column (a column without a caption is "").
inline std::vector<std::map<AnsiString, AnsiString>> RowsByColumn(const CInfoCollection& info,
                                                                   const AnsiString& caption) {
  std::vector<std::map<AnsiString, AnsiString>> found;
  for (std::int32_t i = 0; i < info.ControlCount(); ++i) {
    const CInfoGrid* grid = info.GetControl(i)->Grid();
    if (grid == nullptr) continue;
    std::int32_t parameter = -1;
    for (std::int32_t col = 0; col < grid->GetColCount(); ++col)
      if (grid->GetCell(col, 0) == "Parameter") parameter = col;
    if (parameter < 0) continue;
    for (std::int32_t row = 1; row < grid->GetRowCount(); ++row) {
      if (grid->GetCell(parameter, row).rfind(caption, 0) != 0) continue;
      std::map<AnsiString, AnsiString> cells;
      for (std::int32_t col = 0; col < grid->GetColCount(); ++col)
        cells[grid->GetCell(col, 0)] = grid->GetCell(col, row);
      found.push_back(cells);
    }
  }
  return found;
}

class PlainPricingJob : public IPricingJob {
public:
  PlainPricingJob() {
    for (int i = 0; i < 6; ++i) Drawing.AddContainer();
  }
  bool GetInfoMode() override { return InfoMode; }
  CInfoCollection* GetInfoCollection() override { return Info.get(); }
  CCollectionDrawingContainer* GetManufacturingDrawing() override { return &Drawing; }
  std::int32_t GetPiecesCount() override { return Pieces; }
  double GetProgrammingPoints(CCollectionDrawingContainer* design, std::uint8_t code) override {
    PointsAsked = design == &Drawing ? code : 255;
    return Points;
  }
  bool PartUsesBender() override { return Bent; }
  // The breakdown, open at a machine's grid as the machine's price entry leaves it.
  CInfoCollection& OpenInfo() {
    InfoMode = true;
    Info = std::make_unique<CInfoCollection>(kInfoModeFullTree);
    Info->AddNode("Machine", false, -1);
    Info->BeginGrid(4, true, true);
    return *Info;
  }
  // The first cell of each row whose caption starts with the text, over every grid.
  std::vector<AnsiString> QuantitiesOf(const AnsiString& caption) const {
    std::vector<AnsiString> found;
    for (std::int32_t i = 0; Info != nullptr && i < Info->ControlCount(); ++i) {
      const CInfoGrid* grid = Info->GetControl(i)->Grid();
      if (grid == nullptr) continue;
      for (std::int32_t row = 0; row < grid->GetRowCount(); ++row)
        if (grid->GetCell(1, row).rfind(caption, 0) == 0) found.push_back(grid->GetCell(0, row));
    }
    return found;
  }

  // The cells of each row whose caption starts with the text, over every grid.
  std::vector<std::vector<AnsiString>> RowsOf(const AnsiString& caption) const {
    std::vector<std::vector<AnsiString>> found;
    for (std::int32_t i = 0; Info != nullptr && i < Info->ControlCount(); ++i) {
      const CInfoGrid* grid = Info->GetControl(i)->Grid();
      if (grid == nullptr) continue;
      for (std::int32_t row = 0; row < grid->GetRowCount(); ++row)
        if (grid->GetCell(1, row).rfind(caption, 0) == 0) {
          std::vector<AnsiString> cells;
          for (std::int32_t col = 0; col < grid->GetColCount(); ++col) cells.push_back(grid->GetCell(col, row));
          found.push_back(cells);
        }
    }
    return found;
  }

  // The rows whose Parameter cell starts with the text, over every grid, each cell under the
  // caption of its column (so a row written past its columns shows it).
  std::vector<std::map<AnsiString, AnsiString>> ColumnsOf(const AnsiString& caption) const {
    return Info != nullptr ? RowsByColumn(*Info, caption) : std::vector<std::map<AnsiString, AnsiString>>{};
  }

  CMachineCollectionDrawingContainer Drawing;
  bool InfoMode = false;
  std::unique_ptr<CInfoCollection> Info;
  std::int32_t Pieces = 1;
  double Points = 4.0;
  int PointsAsked = -1;
  bool Bent = false;
};

// A sheet-cutting kind on the machine base.
class PlainSheetMachine : public PlainRunMachine {
public:
  using PlainRunMachine::PlainRunMachine;
  bool IsSheetMachine() override { return true; }
};

// The handling times by weight and by size, from a price file of their two tables.
struct PickupTables {
  PickupTables() {
    store.SetText(
        "[MovingPartTimeOnWeightTable]\nStructure=MovingPartTimeOnWeightTableCount;Names;Weight;Time\n"
        "MovingPartTimeOnWeightTableCount=2\nMaxIdent=2\nMaxCode=2\n1=1;Light;1;36\n2=2;Heavy;11;72\n\n"
        "[MovingPartTimeOnSizesTable]\nStructure=MovingPartTimeOnSizesTableCount;Names;Size;Time\n"
        "MovingPartTimeOnSizesTableCount=2\nMaxIdent=2\nMaxCode=2\n1=1;Small;10;18\n2=2;Large;110;36\n\n");
    store.DiscardChanges();
    weights.Open();
    sizes.Open();
    CreateAppPickupTimeInterpolator(&weights, &sizes);
  }
  ~PickupTables() {
    DestroyAppPickupTimeInterpolator();
    store.DiscardChanges();
  }
  price_test::TempFolder dir;
  TCryptIniFile store{dir.File("zov.dat"), false, price_test::SampleKeys()};
  TDataTable weights{&store, "MovingPartTimeOnWeightTable"};
  TDataTable sizes{&store, "MovingPartTimeOnSizesTable"};
};

