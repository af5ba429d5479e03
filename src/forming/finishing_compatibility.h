// The price file's rules that forbid finishing pairings: a rule names two objects (a finishing
// method, a finishing type, a base metal, a raw material, a material group or a named set of
// them), and any rule whose objects match the two things asked about makes them incompatible,
// whichever object each one matches. Relation and Condition are stored with a rule; no answer
// depends on them. The lists are read once, when the manager is made, and only read afterwards,
// so the validation and pricing threads may ask at once.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"

class CFinisher;
class TCryptIniFile;
struct TFinishingMethod;

enum TFinishingObjectKind : std::uint8_t {
  fokNone = 0,           // nothing recognised
  fokFinishingType = 1,  // "FINTY": a finishing type code
  fokMethod = 2,         // "FINID": one finishing method
  fokMaterial = 3,       // "MATID": one raw material
  fokMaterialGroup = 4,  // "MATGR": a material group
  fokBaseMetal = 5,      // "BSMET": a base-metal code of the methods
  fokSet = 6,            // "SETID": a set of objects (one level deep)
};

struct TFinishingObjectRef {
  std::uint8_t Kind = fokNone;
  std::int32_t Code = -1;
  bool operator==(const TFinishingObjectRef&) const = default;
};

struct TFinishingCompatibilityEntry {
  TFinishingObjectRef Object1;
  TFinishingObjectRef Object2;
  AnsiString Relation;
  AnsiString Condition;
};

struct TFinishingCompatibilitySet {
  std::int32_t Code = 0;
  AnsiString Name;
};

struct TFinishingCompatibilitySetEntry {
  std::int32_t SetID = 0;
  TFinishingObjectRef Object;
};

class CFinishingCompatibilityManager {
public:
  // Reads "FinishingCompatibilityTable", "FinishingCompatibilitySetsTable" and
  // "FinishingCompatibilitySetEntriesTable" from the store, in this order. A table the store
  // lacks gives an empty list; a table without a field the rules need is the price file's
  // out-of-date error.
  CFinishingCompatibilityManager(CFinisher& finisher, TCryptIniFile* store);

  // Five letters (case ignored) and the decimal code: "FINID12", "matgr3". Text of five
  // characters or fewer is kind 0 with code -1; a code that is no integer is -1.
  static TFinishingObjectRef ParseObject(const AnsiString& text);

  // No rule relates the part's raw material and the method; the part must have a material
  // ("FFinisher->Part->RawMaterial != NULL").
  bool IsMethodCompatibleWithMaterial(std::int32_t methodID);
  // No rule relates the two methods; the order does not matter.
  bool AreMethodsCompatible(std::int32_t firstMethodID, std::int32_t secondMethodID);
  // Whether the method falls under a finishing-type or finishing-method reference; every other
  // kind is false.
  static bool MethodMatchesObject(const TFinishingMethod& method, const TFinishingObjectRef& object);

  const std::vector<TFinishingCompatibilityEntry>& GetRules() const { return FRules; }
  const std::vector<TFinishingCompatibilitySet>& GetSets() const { return FSets; }
  const std::vector<TFinishingCompatibilitySetEntry>& GetSetEntries() const { return FSetEntries; }

private:
  void LoadRules(TCryptIniFile* store);
  void LoadSets(TCryptIniFile* store);
  void LoadSetEntries(TCryptIniFile* store);
  // FINID to FINTY or BSMET through the finisher's catalogue, MATID to MATGR through the part's
  // materials; equal kinds need nothing. False, the reference unchanged, for every other pair.
  bool ConvertObject(TFinishingObjectRef& object, std::uint8_t kind);
  bool ObjectsMatch(const TFinishingObjectRef& query, const TFinishingObjectRef& rule, bool inSet = false);
  bool PairAllowed(const TFinishingObjectRef& p, const TFinishingObjectRef& q);

  CFinisher& FFinisher;
  std::vector<TFinishingCompatibilityEntry> FRules;
  std::vector<TFinishingCompatibilitySet> FSets;
  std::vector<TFinishingCompatibilitySetEntry> FSetEntries;
};
