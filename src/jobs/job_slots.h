// What the job, the part and the works object hold of the parts of the job model that come
// later: the plans and their single-fab records, the payment, the validator, the calculator,
// the design-file blocks, the part's pieces and the decorative items. Each is a small interface
// whose maker is installed at start-up; without a maker the job simply has no such member (no
// plans, no blocks after the drawing section, no pieces). Tests install plain ones.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/types.h"
#include "machines/machine_companions.h"

class CJob;
class CManufacturingPlan;
class CPart;
class CSingleFabRecord;
class TStream;
struct TOrderCost;

// The job's manufacturing plans: the best plans of the last price run and the plan kept in the
// design file. The job never looks into a plan; its single-fab records are the job's
// multiple-fabs manager's (multiple_fabs_manager.h).
class IJobPlans {
public:
  virtual ~IJobPlans() = default;
  // Frees the calculated plans and empties the stored plan (a new design).
  virtual void Reset() = 0;
  // The calculated plans no longer hold for the design.
  virtual void InvalidatePlans() = 0;
  // The validation's progress steps, which the part counts.
  virtual void SetProgressStepCount(std::int32_t steps) = 0;
  // The best plans: the priced plans first, then one per job-level error.
  virtual std::int32_t GetBestPlansCount() = 0;
  virtual CManufacturingPlan* GetBestPlan(std::int32_t index) = 0;
  // Whether the stored plan has single-fab records (an empty one matches no plan).
  virtual bool StoredPlanHasRecords() = 0;
  // Whether a best plan equals the stored plan: its records and legs, one by one.
  virtual bool MatchesStoredPlan(std::int32_t index) = 0;
  // Copies a plan into the stored plan.
  virtual void StorePlan(CManufacturingPlan& plan) = 0;
  // The stored plan's money summary and delivery days.
  virtual const TOrderCost& GetStoredPlanCost() = 0;
  // The stored plan's single-fab records (run-time copies the plan owns), in its order.
  virtual void GetStoredPlanRecords(std::vector<CSingleFabRecord*>& records) = 0;
};

// The payment manager of the job and the payment entered in this run (the order data fill it).
class IJobPayment {
public:
  virtual ~IJobPayment() = default;
};

// Validates the job; made on first use.
class IJobValidator {
public:
  virtual ~IJobValidator() = default;
  // True when the job is valid; reports its own errors.
  virtual bool Validate(std::uint8_t mode, bool ordering) = 0;
};

// Prices the job's selected plan; made on first use.
class IJobCalculator {
public:
  virtual ~IJobCalculator() = default;
  // The selected plan's money summary after pricing; null when no plan could be chosen or the
  // calculation failed.
  virtual TOrderCost* Calculate(bool recalculate) = 0;
};

// The part and job blocks that follow the drawing section in a design file.
class IJobBlocks {
public:
  virtual ~IJobBlocks() = default;
  virtual void Write(TStream& stream) = 0;
  // 0 read, 3 written by a newer program, anything else a failed read. The job is reset before.
  virtual std::uint8_t Read(TStream& stream) = 0;
};

// The separate pieces of the part, computed from its design.
class IPartPieces {
public:
  virtual ~IPartPieces() = default;
  // The volume of each piece in cubic millimetres; throws when the pieces cannot be computed.
  virtual void GetPieceVolumes(std::vector<double>& cubicMm) = 0;
};

// One decorative-finish option the customer may choose.
struct TDecorativeItem {
  std::int32_t ID = 0;
  AnsiString Caption;
  // The surcharge the fabricator adds for the option, in percent.
  double SurchargePercent = 0.0;
  bool Checked = false;
  TControlRef CheckBox = nullptr;  // while the check boxes are shown
};

// The decorative-finish options of the price file (the works object holds them).
class IDecorativeItems {
public:
  virtual ~IDecorativeItems() = default;
  virtual std::int32_t GetCount() = 0;
  virtual TDecorativeItem* GetItem(std::int32_t index) = 0;
  // Null when no item has the ID.
  virtual TDecorativeItem* FindItem(std::int32_t id) = 0;
  // Shows a check box per item (checked as the item's flag) in the control, with the line that
  // suggests dropping manual machining when asked.
  virtual void BuildCheckBoxes(const std::vector<TDecorativeItem*>& items, TControlRef control,
                               bool manualMachiningHint) = 0;
  // Reads the boxes back into the items' flags when accepted, and frees them either way.
  virtual void ReadCheckBoxes(const std::vector<TDecorativeItem*>& items, bool accepted) = 0;
  // The customer clicked one of the boxes: the options that go together follow it.
  virtual void CheckBoxClicked(TControlRef) {}
};

// The makers of the members above. An empty maker means the member is missing.
struct TJobSlots {
  std::function<std::unique_ptr<IJobPlans>(CJob&)> Plans;
  std::function<std::unique_ptr<IJobPayment>(CJob&)> Payment;
  std::function<std::unique_ptr<IJobValidator>(CJob&)> Validator;
  std::function<std::unique_ptr<IJobCalculator>(CJob&)> Calculator;
  std::function<std::unique_ptr<IJobBlocks>(CJob&)> Blocks;
  std::function<std::unique_ptr<IPartPieces>(CPart&)> Pieces;
  std::function<std::unique_ptr<IDecorativeItems>()> DecorativeItems;
};

// Installs the makers for the objects made afterwards; returns the ones replaced.
TJobSlots SetJobSlots(TJobSlots slots);
const TJobSlots& GetJobSlots();
