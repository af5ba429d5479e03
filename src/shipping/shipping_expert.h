// The shipping expert: before the plan builder searches for plans, only fabricators of countries
// that can make every step of the requested machine sequence stay candidates; when no country
// can, the machine that makes the sequence impossible is the expert's error and the price run
// ends without plans.
#pragma once

#include <vector>

#include "experts/abstract_expert.h"
#include "foundation/types.h"

class CExpertErrorsManager;
class IExpertJob;
class IPlanCandidates;

class CShippingExpert : public CZOVAbstractExpert {
public:
  // The job it examines for and the plan builder whose candidates it prunes (neither owned).
  CShippingExpert(IExpertJob* ownerJob, IPlanCandidates& candidates);

  // Two design-level checks in normal and price modes: the expert has no pending error, then
  // the sequence's countries. The base's registrations do not happen.
  void RegisterChecks() override;
  // True at once for a sequence without steps; otherwise the design level's result.
  bool Validate() override;

  bool CheckNoError();
  bool CheckSequenceCountries();

  IExpertJob* GetOwnerJob() const { return FOwnerJob; }

private:
  IExpertJob* FOwnerJob;
  IPlanCandidates& FCandidates;
};

// The price run's use of the expert: made for the job, given the validation log when there is
// one, run, and destroyed. A failure adds the expert's error to the job's list and answers
// false: the run then ends without plans.
bool RunShippingExpert(IExpertJob* job, IPlanCandidates& candidates, CExpertErrorsManager& errors,
                       std::vector<AnsiString>* validationLog);
