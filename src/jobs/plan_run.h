// What the plan calculation run (CMultipleFabsManager::RunPlanCalculation, plan_run.cpp) decides
// about errors: which of the job's errors never become error plans, and which exceptions are
// internal errors rather than a failed run.
#pragma once

#include <exception>


class TExpertError;

// The two marks that keep an error out of the error plans: a silent error (never meant to be
// shown) and a plan warning (advice kept with a plan, not a failure). FindErrorPlan passes over
// plans whose error has the first.
bool IsErrorPlanExclusionFirst(const TExpertError& error);
bool IsErrorPlanExclusionSecond(const TExpertError& error);

// An internal error (a failed check) ends the run as it ends any operation; every other
// exception of the run only fails the run.
bool IsFatalRunException(const std::exception& e);

// The program's plan calculation: the job's validate-and-price runs the job's plan calculation
// (SetPlanCalculationRunner, job.h), and the job's texts learn the parent program's
// fabricator-information run modes 1 and 6 (SetParentFabInfoModeTest, job_texts.h). The start-up
// installs both; Remove puts back what was there.
void InstallPlanCalculation();
void RemovePlanCalculation();
