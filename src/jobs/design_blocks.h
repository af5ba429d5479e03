// The part and job blocks that follow the drawing section of a design file: the machines' own
// settings and the part's material (the part block), then the stored plan, the quantity, the
// order settings, the customer's figures and texts and the decorative items (the job block,
// the last item of the file). Writing always gives the current layouts; reading accepts every
// older one and never trusts the file: counts and lengths are checked against the bytes left.
#pragma once

#include <cstdint>

#include "jobs/job_slots.h"

class CJob;
class TStream;

inline constexpr std::int32_t kPartBlockVersion = 1003;
inline constexpr std::int32_t kJobBlockVersion = 1024;
// The stored plan's record inside the job block.
inline constexpr std::int32_t kPlanRecordVersion = 1007;

// The job's stored plan as its record in the job block. The job's plans (the plan slot's
// object) implement it beside IJobPlans; the blocks find it there.
class IStoredPlanRecord {
public:
  virtual ~IStoredPlanRecord() = default;
  virtual void WriteStoredPlan(TStream& stream) = 0;
  // 0 read, 1 damaged, 2 a version at or below 1000, 3 a version at or above 1008.
  virtual std::uint8_t ReadStoredPlan(TStream& stream) = 0;
};

// The job's blocks of the design file, made for the job through the job slots.
class CDesignFileBlocks : public IJobBlocks {
public:
  explicit CDesignFileBlocks(CJob& job) : FJob(job) {}
  // The part block, then the job block.
  void Write(TStream& stream) override;
  // The part block's result when not 0, else the job block's. A stream that ends right after
  // the drawing section (designs saved before the blocks existed) leaves the reset job as it
  // is and reads as 0.
  std::uint8_t Read(TStream& stream) override;

private:
  CJob& FJob;
};

// Reads past the settings block of a machine kind that the shop lacks, so that a design listing
// it still opens; answers the stop flag as a machine's LoadFromStream does. A kind registers its
// reader at start-up; without one such a block makes the part block unreadable.
using TMachineBlockSkipper = bool (*)(TStream& stream);
void RegisterMachineBlockSkipper(std::uint8_t code, TMachineBlockSkipper skipper);
void UnregisterMachineBlockSkipper(std::uint8_t code);
bool HasMachineBlockSkipper(std::uint8_t code);

// Installs (and removes) the blocks' maker in the job slots; the start-up calls it before the
// works object is made.
void InstallDesignFileBlocks();
void RemoveDesignFileBlocks();
