// Scoped bindings of single-fab records to their machines: bound on entry, unbound on every way
// out when the binding was this scope's own doing (a record already bound stays bound).
#pragma once

#include "jobs/manufacturing_plan.h"
#include "jobs/single_fab_record.h"

// One record.
class TRecordBinding {
public:
  explicit TRecordBinding(CSingleFabRecord* record) : FRecord(record), FBound(record->BindToMachineTool(true)) {}
  ~TRecordBinding() {
    if (FBound) FRecord->BindToMachineTool(false);
  }
  TRecordBinding(const TRecordBinding&) = delete;
  TRecordBinding& operator=(const TRecordBinding&) = delete;

  // Whether this scope made the binding (false when the record was already bound).
  bool Bound() const { return FBound; }

private:
  CSingleFabRecord* FRecord;
  bool FBound;
};

// Every record of a plan.
class TPlanRecordsBinding {
public:
  explicit TPlanRecordsBinding(CManufacturingPlan* plan) : FPlan(plan), FBound(plan->BindSFRs(true)) {}
  ~TPlanRecordsBinding() {
    if (FBound) FPlan->BindSFRs(false);
  }
  TPlanRecordsBinding(const TPlanRecordsBinding&) = delete;
  TPlanRecordsBinding& operator=(const TPlanRecordsBinding&) = delete;

private:
  CManufacturingPlan* FPlan;
  bool FBound;
};
