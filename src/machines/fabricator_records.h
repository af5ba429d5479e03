// The fabricators' machine records as the machine framework reads them. The fabricators
// manager of the job model loads them from the price file and implements these interfaces;
// tests install plain records.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"

class CMachineTool;

// One fabricator's machine of a kind: numeric properties addressed by number (property k is
// value k of its price-file row; lengths in millimetres).
class IMachineProperties {
public:
  virtual ~IMachineProperties() = default;

  // Property k, 1 to 70. A property that this fabricator machine lacks reads 0 without demand;
  // with demand it is a fault of the price file, reported as the price-file error (EDataInvalid,
  // with the offer to update the price file), never as a value.
  virtual double GetFloatProperty(int index, bool demand) = 0;
  // The fabricator machine's ID (the code of its price-file row).
  virtual std::int32_t GetMachID() = 0;
  // A record without a fabricator, or one whose fabricator's status is 3 or 4.
  virtual bool IsEnabled() = 0;

  // The two state marks: the mark a price calculation sets on the record it prices, and the
  // read-notification mark (while set, every property read tells the fabricators manager).
  virtual bool GetAccessFlag() = 0;
  virtual void SetAccessFlag(bool value) = 0;
  virtual bool GetNotifyFlag() = 0;
  virtual void SetNotifyFlag(bool value) = 0;
};

// The fabricator machine records of the price file.
class IFabricatorRecords {
public:
  virtual ~IFabricatorRecords() = default;
  // Fills the list (emptied first) with the records of a price-file machine-type ID, in the
  // price file's order. The records belong to the implementation.
  virtual void GetMachinesOfTypeID(std::int32_t mti, std::vector<IMachineProperties*>& records) = 0;
};

// One process priced at one fabricator machine, as the machine bound to it sees it.
class ISingleFabRecord {
public:
  virtual ~ISingleFabRecord() = default;
  // The record's fabricator machine; null when it has none.
  virtual IMachineProperties* GetMachineProperties() = 0;
  // The machine whose process the record prices.
  virtual CMachineTool* GetMachineTool() = 0;
};
