/*
 * Keeps the wording of the out-of-date price file error apart from raising it, so the text can be
 * had without a throw; raising passes on that same text.
 */
#include "machines/fabricator_records.h"

#include <string>

#include "foundation/data_table.h"

AnsiString MissingMachinePropertyText(std::int32_t machineID, int index) {
  return AnsiString("Internal error 2. Your pricing file is out of date: table \"") + kFabricationTableName +
         "\", row " + std::to_string(machineID) + " has no property " + std::to_string(index) +
         ". Please choose Order | Update Price File.";
}

void RaiseMissingMachineProperty(std::int32_t machineID, int index) {
  RaiseDataInvalid(MissingMachinePropertyText(machineID, index));
}
