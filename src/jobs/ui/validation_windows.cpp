/*
 * Adds or clears two window callbacks in the validation services; each function copies the current
 * set, edits that copy and writes it back, which keeps the other entries.
 */
#include "jobs/ui/validation_windows.h"

#include "jobs/job_validator.h"
#include "jobs/ui/incompatible_machines_form.h"
#include "jobs/ui/info_form.h"

void InstallValidationWindows() {
  TValidationServices services = GetValidationServices();
  services.ShowJobWarnings = [](CJob& job) { ShowJobWarnings(job); };
  services.ShowLines = ShowLinesInInfoForm;
  SetValidationServices(std::move(services));
}

void RemoveValidationWindows() {
  TValidationServices services = GetValidationServices();
  services.ShowJobWarnings = nullptr;
  services.ShowLines = nullptr;
  SetValidationServices(std::move(services));
}
