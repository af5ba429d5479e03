/*
 * Keeps a shipping plan inside countries that can perform the whole machine sequence, or names a
 * machine that stands in the way. RestrictToCompleteCountries drives it: CandidateCountries lists
 * the countries, CountMissingSteps records the gaps of each, and the records decide between
 * removing candidates and choosing one record with RanksBefore for the message. A record holds
 * step and candidate indexes, not copies, so it can be looked up only while the candidates stay
 * unchanged.
 */
#include "shipping/sequence_countries.h"

#include <set>

#include "foundation/app_info.h"
#include "shipping/plan_candidates.h"

IPlanCandidates::~IPlanCandidates() = default;

namespace {

bool IsPreferredMachine(const IPlanCandidates& candidates, const TCountryWOAllMachines& record) {
  // Stops before -1 is used as a candidate index; a step without candidates does not count as
  // preferred.
  if (record.MissingCandidate < 0) return false;
  const std::int32_t type =
      candidates.GetCandidateMachineTypeID(record.MissingStep, record.MissingCandidate);
  return type == kFinishMachineTypeID || type == kBendMachineTypeID ||
         type == kTappingMachineTypeID;
}

}  // namespace

TCountryWOAllMachines CountMissingSteps(const IPlanCandidates& candidates,
                                        const AnsiString& country) {
  TCountryWOAllMachines record;
  record.Country = country;
  for (std::int32_t step = 0; step < candidates.GetStepsCount(); ++step) {
    const std::int32_t count = candidates.GetCandidatesCount(step);
    bool found = false;
    for (std::int32_t i = 0; i < count && !found; ++i)
      found = candidates.GetCandidateLocation(step, i).Country == country;
    if (found) continue;
    ++record.MissingCount;
    // The machine named must be one the country lacks, not a stranger met on the way to a
    // step the country has.
    record.MissingStep = step;
    // Gives -1 by itself when the step has no candidates. If steps 0 and 2 are missing, with 1 and
    // 3 candidates, the record ends with count 2, step 2, candidate 2.
    record.MissingCandidate = count - 1;
  }
  return record;
}

std::vector<AnsiString> CandidateCountries(const IPlanCandidates& candidates) {
  // The set drops duplicates and sorts, and that order settles ties in
  // RestrictToCompleteCountries.
  std::set<AnsiString> countries;
  for (std::int32_t step = 0; step < candidates.GetStepsCount(); ++step)
    for (std::int32_t i = 0; i < candidates.GetCandidatesCount(step); ++i)
      countries.insert(candidates.GetCandidateLocation(step, i).Country);
  return {countries.begin(), countries.end()};
}

bool RanksBefore(const IPlanCandidates& candidates, const TCountryWOAllMachines& a,
                 const TCountryWOAllMachines& b) {
  if (a.MissingCount != b.MissingCount) return a.MissingCount < b.MissingCount;
  // False both ways when both or neither are preferred, so a later equal record does not displace
  // an earlier one in the caller's scan.
  return IsPreferredMachine(candidates, a) && !IsPreferredMachine(candidates, b);
}

AnsiString MissingMachineName(const IPlanCandidates& candidates,
                              const TCountryWOAllMachines& record) {
  if (record.MissingStep < 0) return AnsiString();
  if (record.MissingCandidate < 0) return candidates.GetStepProcessName(record.MissingStep);
  const std::int32_t type =
      candidates.GetCandidateMachineTypeID(record.MissingStep, record.MissingCandidate);
  if (type == kFinishMachineTypeID)
    return candidates.GetCandidateProcessName(record.MissingStep, record.MissingCandidate);
  return MachineTypeName(std::uint32_t(type));
}

AnsiString UnsupportedSequenceText(const AnsiString& machineName) {
  return "Including " + machineName +
         " in the requested machine sequence is not currently supported. Please contact " +
         MakerSupportAddress() + ".";
}

AnsiString RestrictToCompleteCountries(IPlanCandidates& candidates) {
  const std::int32_t steps = candidates.GetStepsCount();
  // Without this exit an empty sequence would reach the branch for no candidates and ask for the
  // name of step 0, which does not exist.
  if (steps == 0) return AnsiString();
  std::vector<TCountryWOAllMachines> incomplete;
  bool someComplete = false;
  for (const AnsiString& country : CandidateCountries(candidates)) {
    TCountryWOAllMachines record = CountMissingSteps(candidates, country);
    if (record.MissingCount == 0)
      someComplete = true;
    else
      incomplete.push_back(record);
  }
  if (someComplete) {
    // Removal waits until every country has been counted. A complete country has a candidate in
    // each step, so no step is left empty.
    for (const TCountryWOAllMachines& record : incomplete) candidates.RemoveCountry(record.Country);
    return AnsiString();
  }
  if (incomplete.empty()) {
    // No step has a candidate anywhere: the first step is as impossible as any.
    TCountryWOAllMachines none;
    // MissingCandidate stays -1, which makes MissingMachineName answer with the step's process
    // name.
    none.MissingStep = 0;
    return UnsupportedSequenceText(MissingMachineName(candidates, none));
  }
  // The first record that no other ranks before; among equals the first by country name.
  const TCountryWOAllMachines* best = &incomplete.front();
  for (const TCountryWOAllMachines& record : incomplete)
    if (RanksBefore(candidates, record, *best)) best = &record;
  return UnsupportedSequenceText(MissingMachineName(candidates, *best));
}
