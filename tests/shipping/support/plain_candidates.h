// A plan builder's steps and candidates as plain data, for the tests of what shipping asks of
// them.
#pragma once

#include <string>
#include <vector>

#include "shipping/plan_candidates.h"

namespace shipping_test {

// One option for carrying out a step. The defaults let a test name just the country when the
// machine and process don't matter.
struct PlainCandidate {
  std::string country;
  std::int32_t machineType = 8;
  std::string process = "";
};

struct PlainStep {
  std::string process;
  std::vector<PlainCandidate> candidates;
};

class PlainCandidates : public IPlanCandidates {
 public:
  PlainCandidates() = default;
  explicit PlainCandidates(std::vector<PlainStep> steps) : Steps(std::move(steps)) {}

  std::int32_t GetStepsCount() const override { return std::int32_t(Steps.size()); }
  AnsiString GetStepProcessName(std::int32_t step) const override { return At(step).process; }
  std::int32_t GetCandidatesCount(std::int32_t step) const override {
    return std::int32_t(At(step).candidates.size());
  }
  // Only the country is filled in; state and city stay blank.
  CGeoLocation GetCandidateLocation(std::int32_t step, std::int32_t index) const override {
    return CGeoLocation(At(step, index).country, "", "");
  }
  std::int32_t GetCandidateMachineTypeID(std::int32_t step, std::int32_t index) const override {
    return At(step, index).machineType;
  }
  // The candidate's own process, with no fallback to the step's when it is empty.
  AnsiString GetCandidateProcessName(std::int32_t step, std::int32_t index) const override {
    return At(step, index).process;
  }
  // Edits Steps in place: with candidates A, B, A, removing A leaves B at index 0, so counts and
  // indexes read earlier no longer hold. Emptied steps stay, keeping step numbers stable.
  void RemoveCountry(const AnsiString& country) override {
    // Recorded even when no candidate matches, and again on a repeated call, so tests see each
    // request in order.
    Removed.push_back(country);
    for (PlainStep& s : Steps)
      std::erase_if(s.candidates, [&](const PlainCandidate& c) { return c.country == country; });
  }

  // The countries of each step's candidates, in order.
  std::vector<std::vector<std::string>> Countries() const {
    std::vector<std::vector<std::string>> countries;
    for (const PlainStep& s : Steps) {
      // Added before the candidates are read, so an emptied step still yields an empty list at its
      // own index.
      countries.emplace_back();
      for (const PlainCandidate& c : s.candidates) countries.back().push_back(c.country);
    }
    return countries;
  }

  std::vector<PlainStep> Steps;
  std::vector<std::string> Removed;

 private:
  // A negative step converts to a huge index, so at() throws std::out_of_range for it just as for
  // one past the end.
  const PlainStep& At(std::int32_t step) const { return Steps.at(std::size_t(step)); }
  const PlainCandidate& At(std::int32_t step, std::int32_t index) const {
    return At(step).candidates.at(std::size_t(index));
  }
};

}  // namespace shipping_test
