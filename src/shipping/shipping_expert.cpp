/*
 * Checks the plan candidates of a job at design level and reports the outcome as an expert error.
 * Validate runs the base validation first and goes on to the design level only when that passed
 * and there are steps. RunShippingExpert wraps one such run for a caller.
 */
#include "shipping/shipping_expert.h"

#include "experts/expert_error.h"
#include "shipping/plan_candidates.h"
#include "shipping/sequence_countries.h"

CShippingExpert::CShippingExpert(IExpertJob* ownerJob, IPlanCandidates& candidates)
    : FOwnerJob(ownerJob), FCandidates(candidates) {
  FName = "Shipping Expert";
}

void CShippingExpert::RegisterChecks() {
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CShippingExpert::CheckNoError), ecError, 0,
           false);
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &CShippingExpert::CheckSequenceCountries),
           ecError, 0, false);
}

bool CShippingExpert::Validate() {
  const bool result = CZOVAbstractExpert::Validate();
  if (FCandidates.GetStepsCount() > 0 && result) return RunLevel(elDesign);
  return result;
}

bool CShippingExpert::CheckNoError() { return !FExpertError->Error; }

bool CShippingExpert::CheckSequenceCountries() {
  const AnsiString message = RestrictToCompleteCountries(FCandidates);
  if (!message.empty()) ReportError(message);
  // Reads the error state rather than the message, so an error already set also fails this check.
  return !FExpertError->Error;
}

bool RunShippingExpert(IExpertJob* job, IPlanCandidates& candidates, CExpertErrorsManager& errors,
                       std::vector<AnsiString>* validationLog) {
  CShippingExpert expert(job, candidates);
  if (validationLog != nullptr) expert.SetLog(validationLog);
  if (expert.Validate()) return true;
  // The expert lives only for this call, so its error must be handed over before returning.
  errors.AddCopy(expert.GetExpertError());
  return false;
}
