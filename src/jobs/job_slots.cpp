/*
 * Keeps one set of makers for the program, exchanged as a whole with the old set returned.
 */
#include "jobs/job_slots.h"

namespace {

TJobSlots& Slots() {
  static TJobSlots slots;
  return slots;
}

}  // namespace

TJobSlots SetJobSlots(TJobSlots slots) {
  std::swap(Slots(), slots);
  return slots;
}

const TJobSlots& GetJobSlots() { return Slots(); }
