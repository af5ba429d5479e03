// The combination analyzer: the last expert of a price validation and of the Analyze command's
// normal pass. Every manufacturing process
// needs a usable fabricator machine, and some country must have fabricators for all of them.
#pragma once

#include <vector>

#include "experts/abstract_expert.h"

class CJob;
class CSingleFabRecord;
struct TManufacturingProcess;

class CComboAnalyzerExpert : public CZOVAbstractExpert {
public:
  explicit CComboAnalyzerExpert(CJob& job);

  void RegisterDesignChecks() override;
  bool Validate() override;

  // Fails with the first own error of the records of a process none of whose records is usable
  // (silently when none has a text).
  bool CheckEveryProcessHasFabricator();
  bool CheckCommonCountry();
  // Fails, silently, when every fabricator that makes a process refused the design.
  bool CheckNoProcessRefusedByAll();

  // The countries of the usable records of the process, each once, in the order met.
  std::vector<AnsiString> GetProcessCountries(TManufacturingProcess* process);
  // The countries of all processes, each once.
  std::vector<AnsiString> GetAllCountries();

private:
  void GetProcesses(std::vector<TManufacturingProcess*>& processes);
  void GetRecords(TManufacturingProcess* process, std::vector<CSingleFabRecord*>& records);

  CJob& FOwnerJob;
};
