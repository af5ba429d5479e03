// The job's entry to the price of its selected manufacturing plan: it decides how much must be
// computed again (a full price after a reset or a changed design, only the order figures after
// a quantity change), makes sure a plan is selected, prices it and hands back its OrderCost. A
// failure of the price calculation is reported through the job's error report ("Price
// calculaton error") instead of reaching the caller. It owns the order price calculator and the
// delivery-time and holidays calculators the plans' prices and days use.
#pragma once

#include <memory>

#include "jobs/job_slots.h"
#include "jobs/order_price_calculator.h"

class CDeliveryTimeCalculator;
class CHolidaysCalculator;
class CJob;

class CJobCalculator : public IJobCalculator {
public:
  explicit CJobCalculator(CJob& job);
  ~CJobCalculator() override;
  CJobCalculator(const CJobCalculator&) = delete;
  CJobCalculator& operator=(const CJobCalculator&) = delete;

  // Null when no plan could be chosen or the price calculation failed (reported). A failed
  // validation ends with the silent exception; the choice and the validation are unguarded.
  TOrderCost* Calculate(bool recalculate) override;

  COrderPriceCalculator& GetOrderPriceCalculator() { return *FOrderPriceCalculator; }
  CDeliveryTimeCalculator& GetDeliveryTimeCalculator() { return *FDeliveryTimeCalculator; }
  CHolidaysCalculator& GetHolidaysCalculator() { return *FHolidaysCalculator; }

private:
  CJob& FJob;
  std::unique_ptr<COrderPriceCalculator> FOrderPriceCalculator;
  std::unique_ptr<CDeliveryTimeCalculator> FDeliveryTimeCalculator;
  std::unique_ptr<CHolidaysCalculator> FHolidaysCalculator;
};

// The job's calculator when it is this kind (made on first use); null otherwise.
CJobCalculator* GetJobCalculator(CJob& job);
// The job's error report: the validation's report service when installed, else the program's
// internal-error report.
void SendJobErrorReport(CJob& job, const AnsiString& subject, const AnsiString& text);

// Installs the order pricing for the jobs and plans made afterwards: the job's calculator slot,
// the plans' fabricator price calculators and order price, the job delivery-time calculator,
// and the validation's progress steps of the price run. Remove puts back what was there.
void InstallOrderPricing();
void RemoveOrderPricing();
