// What shipping reads of the plan builder: the steps of the requested machine sequence, each
// with its candidate fabricators, and the removal of a country's candidates. The plan builder
// (the fabricator-set chooser of jobs) implements it over its own steps and candidates; tests
// use plain ones.
#pragma once

#include <cstdint>

#include "foundation/types.h"
#include "shipping/geo_location.h"

class IPlanCandidates {
public:
  virtual ~IPlanCandidates();

  // The steps in sequence order.
  virtual std::int32_t GetStepsCount() const = 0;
  // The name of the part's process that the step performs.
  virtual AnsiString GetStepProcessName(std::int32_t step) const = 0;

  // A step's candidates in order.
  virtual std::int32_t GetCandidatesCount(std::int32_t step) const = 0;
  // Where the candidate fabricator lies; the country is "U.S.A." when its record names none.
  virtual CGeoLocation GetCandidateLocation(std::int32_t step, std::int32_t index) const = 0;
  // The price file's machine-type id of the candidate's single-fab record (6 "Finish", ...).
  virtual std::int32_t GetCandidateMachineTypeID(std::int32_t step, std::int32_t index) const = 0;
  // The name of the part's process that the candidate's single-fab record performs (for a
  // finisher, its finishing process).
  virtual AnsiString GetCandidateProcessName(std::int32_t step, std::int32_t index) const = 0;

  // Removes every candidate located in the country (compared as exact text) from every step
  // and destroys it.
  virtual void RemoveCountry(const AnsiString& country) = 0;
};
