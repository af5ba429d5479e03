// Plans ship a part only between fabricators of countries that can make the whole requested
// machine sequence. When some country can, the candidates of the others go; when none can, the
// machine that makes the sequence impossible is named.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"

class IPlanCandidates;

// A country that lacks some step of the sequence.
struct TCountryWOAllMachines {
  AnsiString Country;
  // Steps with no candidate in the country.
  std::int32_t MissingCount = 0;
  // A candidate of a step the country lacks (the last such step, its last candidate), named in
  // the message; MissingCandidate is -1 when that step has no candidates at all, and both are
  // -1 when the country lacks nothing.
  std::int32_t MissingStep = -1;
  std::int32_t MissingCandidate = -1;
};

// Machine-type ids that a message prefers to name among countries missing as many steps: the
// processes a customer most readily leaves out.
inline constexpr std::int32_t kFinishMachineTypeID = 6;
inline constexpr std::int32_t kBendMachineTypeID = 10;
inline constexpr std::int32_t kTappingMachineTypeID = 19;

TCountryWOAllMachines CountMissingSteps(const IPlanCandidates& candidates,
                                        const AnsiString& country);

// The distinct countries of all candidates, ordered by name.
std::vector<AnsiString> CandidateCountries(const IPlanCandidates& candidates);

// Whether a ranks before b: fewer missing steps first; among equal counts, a Finish, Bend or
// Tapping machine before any other. Records equal on both keys do not rank.
bool RanksBefore(const IPlanCandidates& candidates, const TCountryWOAllMachines& a,
                 const TCountryWOAllMachines& b);

// The name of the record's missing machine: a finisher's finishing process, else the machine
// type's name; the step's process when the step has no candidates.
AnsiString MissingMachineName(const IPlanCandidates& candidates,
                              const TCountryWOAllMachines& record);

// The text that tells the user which machine cannot be part of the sequence.
AnsiString UnsupportedSequenceText(const AnsiString& machineName);

// Keeps only candidates of countries that have every step and answers the empty text; when no
// country has every step, changes nothing and answers the text naming the missing machine of
// the best-ranked country (the first by name among equals). A sequence without steps passes.
AnsiString RestrictToCompleteCountries(IPlanCandidates& candidates);
