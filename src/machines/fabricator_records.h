// The fabricators' machine records as the machine framework and the price calculators read
// them. The fabricators manager of the job model loads them from the price file and implements
// these interfaces; tests install plain records.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/types.h"

class CMachineTool;
class CPriceComponentsManager;
class CTimeComponentsManager;
struct TFinPricingRecord;

// The price-file table of the fabricators' machines; a row's code is the machine's ID.
inline constexpr const char* kFabricationTableName = "FABRICATION_TABLE";
// The highest property number of a fabricator machine (properties are numbered from 1).
inline constexpr int kMachinePropertiesCount = 70;

// A demanded property that the price file marks as missing (-1) is a fault of the price file,
// decided once for every reader: the price-file error naming the table, the machine's row and
// the property, handed to the installed price-file handler (the update offer) and thrown as
// EDataInvalid. Never a value, never an internal-error restart.
AnsiString MissingMachinePropertyText(std::int32_t machineID, int index);
[[noreturn]] void RaiseMissingMachineProperty(std::int32_t machineID, int index);

// One fabricator's machine of a kind: numeric properties addressed by number (property k is
// value k of its price-file row; lengths in millimetres).
class IMachineProperties {
public:
  virtual ~IMachineProperties() = default;

  // Property k, 1 to 70; tells the fabricators' property-access handler first while the notify
  // mark is set. A property that this fabricator machine lacks reads 0 without demand; with
  // demand it is RaiseMissingMachineProperty.
  virtual double GetFloatProperty(int index, bool demand) = 0;
  // The whole-number copy of property k, for the properties kept as integers; the same rules.
  virtual std::int32_t GetIntProperty(int index, bool demand) = 0;
  // Whether property k is missing; tells nobody.
  virtual bool IsPropertyMissing(int index) = 0;
  // The fabricator machine's ID (the code of its price-file row); tells the handler first.
  virtual std::int32_t GetMachID() = 0;
  // The price-file machine-type ID the record is filed under (a lathe's 24 under the mill's
  // 1), and whether it is such a lathe. Tell nobody.
  virtual std::int32_t GetMTI() = 0;
  virtual bool IsLathe() = 0;
  // The machine's fabricator ID, its name and its quality level in the price file.
  virtual std::int32_t GetFabricatorID() = 0;
  virtual AnsiString GetMachineName() = 0;
  virtual AnsiString GetQualityLevel() = 0;
  // A record without a fabricator, or one whose fabricator's status is 3 or 4 (active).
  virtual bool IsEnabled() = 0;

  // The two state marks: the mark a price calculation sets on the record it prices, and the
  // read-notification mark (while set, every property read tells the fabricators manager).
  virtual bool GetAccessFlag() = 0;
  virtual void SetAccessFlag(bool value) = 0;
  virtual bool GetNotifyFlag() = 0;
  virtual void SetNotifyFlag(bool value) = 0;
};

// Told of a read of fabricator data (see IFabricatorRecords::SetOnPropertyAccess).
using TPropertyAccessHandler = std::function<void()>;

// The fabricator machine records of the price file.
class IFabricatorRecords {
public:
  virtual ~IFabricatorRecords() = default;
  // Fills the list (emptied first) with the records of a price-file machine-type ID, in the
  // price file's order. The records belong to the implementation.
  virtual void GetMachinesOfTypeID(std::int32_t mti, std::vector<IMachineProperties*>& records) = 0;
  // The one handler told of every property read of a record whose notify mark is set and of
  // every read of a fabricator's country; empty when none. A price calculation installs its
  // own around the run time it computes and puts the one it replaced back.
  virtual TPropertyAccessHandler SetOnPropertyAccess(TPropertyAccessHandler handler) = 0;
};

// One price component of a record as the fabricator information lists it.
struct TPriceComponentLine {
  std::int32_t Id = -1;
  AnsiString Caption;
  double Total = 0;  // the component's cost for the job's quantity, dollars
};

// One process priced at one fabricator machine, as the machine bound to it sees it: what the
// costing texts read, and what the price calculators of every kind read and write while the
// record is bound. The job model's single-fab records implement it; tests use plain records.
class ISingleFabRecord {
public:
  virtual ~ISingleFabRecord() = default;
  // The record's fabricator machine; null when it has none.
  virtual IMachineProperties* GetMachineProperties() = 0;
  // The machine whose process the record prices.
  virtual CMachineTool* GetMachineTool() = 0;
  // The fabricator: positive for a fabricator of the price file, -1 for the maker's own work,
  // 0 for none.
  virtual std::int32_t GetFabID() = 0;
  // The fabricator machine's ID (the maker's -1 for the maker's record, 0 for a record without
  // a fabricator machine), and the text that names the record (the ID when it is negative, else
  // the machine's GetMachineText for the record).
  virtual std::int32_t GetMachineID() = 0;
  virtual AnsiString GetMachineText() = 0;
  // The finishing offer the record prices (the finisher's records); null for every other one.
  virtual TFinPricingRecord* GetFinishingOffer() = 0;

  // Whether the record is a run-time record of a price run, the only kind the price calculators
  // price; whether it prices the machine's rush service (always false for the others).
  virtual bool IsRunTimeRecord() = 0;
  virtual bool IsRush() = 0;

  // What the last price calculation of the record found: hours and dollars. The calculators
  // write them while the record is bound; the total time and cost include the setup.
  virtual double GetPreparationTime() = 0;
  virtual void SetPreparationTime(double hours) = 0;
  virtual double GetSetupTime() = 0;
  virtual void SetSetupTime(double hours) = 0;
  virtual double GetTotalTime() = 0;
  virtual void SetTotalTime(double hours) = 0;
  virtual double GetInspectionTime() = 0;
  virtual void SetInspectionTime(double hours) = 0;
  virtual double GetToolChangeTimePerPart() = 0;
  virtual void SetToolChangeTimePerPart(double hours) = 0;
  virtual double GetFaceChangeTimePerPart() = 0;
  virtual void SetFaceChangeTimePerPart(double hours) = 0;
  virtual double GetSetupCost() = 0;
  virtual void SetSetupCost(double dollars) = 0;
  virtual double GetTotalCost() = 0;
  virtual void SetTotalCost(double dollars) = 0;
  // The fabricator-profit percentage the last calculation applied (run-time records only;
  // setting it on another record is an internal error).
  virtual double GetFabricatorProfitPerc() = 0;
  virtual void SetFabricatorProfitPerc(double percent) = 0;

  // The record's own component lists, which a price calculation binds and fills (the pricing
  // engine's classes; the machines only pass them on).
  virtual CPriceComponentsManager& GetPriceComponentsManager() = 0;
  virtual CTimeComponentsManager& GetTimeComponentsManager() = 0;
  // Its price components, in their order, as the fabricator information lists them.
  virtual std::int32_t GetPriceComponentsCount() = 0;
  virtual TPriceComponentLine GetPriceComponent(std::int32_t index) = 0;
};
