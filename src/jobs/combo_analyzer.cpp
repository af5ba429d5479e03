#include "jobs/combo_analyzer.h"

#include <algorithm>

#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/common.h"
#include "experts/machine_expert.h"
#include "jobs/fabricator_properties.h"
#include "jobs/job.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"
#include "pricing/pricing_modes.h"

namespace {

void AppendOnce(std::vector<AnsiString>& list, const AnsiString& name) {
  if (std::find(list.begin(), list.end(), name) == list.end()) list.push_back(name);
}

bool IsUsable(CSingleFabRecord* record) { return record->Enabled && !record->GetExpertError().Error; }

}  // namespace

CComboAnalyzerExpert::CComboAnalyzerExpert(CJob& job) : FOwnerJob(job) {}

void CComboAnalyzerExpert::RegisterDesignChecks() {
  AddCheck(elDesign, PriceModes, CheckMethod(this, &CComboAnalyzerExpert::CheckEveryProcessHasFabricator), ecError,
           0, false);
  AddCheck(elDesign, PriceModes, CheckMethod(this, &CComboAnalyzerExpert::CheckCommonCountry), ecError, 0, false);
  // The Analyze command's normal pass: a design every fabricator of a process refuses is not
  // "Design OK" there while the price finds no plan for it.
  AddCheck(elDesign, NormalModes, CheckMethod(this, &CComboAnalyzerExpert::CheckNoProcessRefusedByAll), ecError, 0,
           false);
}

bool CComboAnalyzerExpert::Validate() {
  CZOVAbstractExpert::Validate();
  return RunLevel(elDesign);
}

void CComboAnalyzerExpert::GetProcesses(std::vector<TManufacturingProcess*>& processes) {
  FOwnerJob.GetPart()->GetProcesses().GetProcessesForPricing(processes);
}

void CComboAnalyzerExpert::GetRecords(TManufacturingProcess* process, std::vector<CSingleFabRecord*>& records) {
  FOwnerJob.GetMultipleFabsManager()->GetSFRsForProcess(process, false, records, true);
  if (AppPricingModesManager != nullptr) AppPricingModesManager->FilterSingleFabRecords(records);
}

bool CComboAnalyzerExpert::CheckEveryProcessHasFabricator() {
  std::vector<TManufacturingProcess*> processes;
  GetProcesses(processes);
  std::vector<CSingleFabRecord*> records;
  for (TManufacturingProcess* process : processes) {
    GetRecords(process, records);
    if (std::none_of(records.begin(), records.end(), IsUsable)) {
      // The records' own errors say why; the first of them stands in the job's list, so that a
      // failed validation never comes without a reason.
      for (CSingleFabRecord* record : records)
        if (!record->GetExpertError().FMessage.empty()) {
          ReportError(record->GetExpertError().FMessage);
          return !FExpertError->Error;
        }
      // No record, or none that says why (all switched off): no fabricator of the price file
      // makes the process.
      ReportError(FormatMessageText(kProcessNotSupportedFormat, process->Name));
      return !FExpertError->Error;
    }
  }
  return true;
}

bool CComboAnalyzerExpert::CheckNoProcessRefusedByAll() {
  std::vector<TManufacturingProcess*> processes;
  GetProcesses(processes);
  std::vector<CSingleFabRecord*> records;
  for (TManufacturingProcess* process : processes) {
    GetRecords(process, records);
    // Silent: the records' reasons stand in the job's list already. A process no fabricator
    // makes is its machine expert's to report.
    if (!records.empty() && std::none_of(records.begin(), records.end(), IsUsable)) return false;
  }
  return true;
}

std::vector<AnsiString> CComboAnalyzerExpert::GetProcessCountries(TManufacturingProcess* process) {
  std::vector<AnsiString> countries;
  std::vector<CSingleFabRecord*> records;
  GetRecords(process, records);
  for (CSingleFabRecord* record : records) {
    if (!IsUsable(record)) continue;
    TFabricatorProperties* fabricator = record->GetFabricatorProperties();
    ZASSERT_TEXT(fabricator != nullptr, "FabProp != NULL");
    AppendOnce(countries, fabricator->GetCountryName());
  }
  return countries;
}

std::vector<AnsiString> CComboAnalyzerExpert::GetAllCountries() {
  std::vector<TManufacturingProcess*> processes;
  GetProcesses(processes);
  std::vector<AnsiString> all;
  for (TManufacturingProcess* process : processes)
    for (const AnsiString& country : GetProcessCountries(process)) AppendOnce(all, country);
  return all;
}

bool CComboAnalyzerExpert::CheckCommonCountry() {
  std::vector<AnsiString> common = GetAllCountries();
  std::vector<TManufacturingProcess*> processes;
  GetProcesses(processes);
  for (TManufacturingProcess* process : processes) {
    const std::vector<AnsiString> own = GetProcessCountries(process);
    for (std::size_t i = common.size(); i-- > 0;)
      if (std::find(own.begin(), own.end(), common[i]) == own.end()) common.erase(common.begin() + static_cast<std::ptrdiff_t>(i));
    if (common.empty()) {
      ReportError(FormatMessageText(
                      "Including %s in the requested machine sequence is not currently supported. Please contact",
                      process->Name) +
                  " " + MakerSupportAddress() + ".");
      return !FExpertError->Error;
    }
  }
  return true;
}
