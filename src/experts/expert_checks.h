// The checks of an expert: one registered rule (a method of the expert that answers true when
// the design passes) with its level, the validation modes it runs in, its error class, its
// prerequisites and the copies of the errors it reported. A check remembers its result until it
// is told to forget it, runs once per view when asked, and, in a machine expert, once per
// fabricator machine when its outcome depends on the fabricator. Beside them the two caches
// the check methods use: a cache object a check may carry, and a machine expert's number per
// region.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <unordered_map>
#include <vector>

#include "experts/expert_error.h"
#include "foundation/lists.h"
#include "foundation/types.h"

class CAbstractExpert;
class CZOVAbstractExpert;
class CBasicMachineExpert;

// The validation modes; kNoExpertRun marks an expert outside a run.
enum TMachineExpertModes : std::uint8_t { memNormal = 0, memPrice = 1, mem3DCanBeShown = 2, memAnalyze = 3 };
inline constexpr std::uint8_t kNoExpertRun = 4;

// A set of validation modes.
class TExpertModes {
public:
  constexpr TExpertModes() = default;
  constexpr TExpertModes(std::initializer_list<TMachineExpertModes> modes) {
    for (TMachineExpertModes mode : modes) Bits = static_cast<std::uint8_t>(Bits | (1u << mode));
  }
  constexpr bool Contains(std::uint8_t mode) const { return mode < kNoExpertRun && (Bits & (1u << mode)) != 0; }
  constexpr bool operator==(const TExpertModes&) const = default;

private:
  std::uint8_t Bits = 0;
};

// The mode sets the registrations share.
inline constexpr TExpertModes NormalModes{memNormal};
inline constexpr TExpertModes NormalAndPriceModes{memNormal, memPrice};
inline constexpr TExpertModes PriceModes{memPrice};
inline constexpr TExpertModes NormalAnd3DModes{memNormal, mem3DCanBeShown};
inline constexpr TExpertModes NormalPriceAnd3DModes{memNormal, memPrice, mem3DCanBeShown};
inline constexpr TExpertModes AnalyzeModes{memAnalyze};

// A check method bound to its expert. Two bindings of the same member function to the same
// expert compare equal (a prerequisite names the check it waits for so).
using TExpertCheckFunc = bool (CAbstractExpert::*)();
struct TExpertCheckMethod {
  CAbstractExpert* Object = nullptr;
  TExpertCheckFunc Func = nullptr;

  explicit operator bool() const { return Object != nullptr && Func != nullptr; }
  bool operator==(const TExpertCheckMethod&) const = default;
};

// Binds a check method of an expert class: CheckMethod(this, &CMyExpert::CheckSomething).
template <class TExpert>
TExpertCheckMethod CheckMethod(TExpert* expert, bool (TExpert::*func)()) {
  return TExpertCheckMethod{expert, static_cast<TExpertCheckFunc>(func)};
}

// A cache object a check may carry: its owner makes, attaches and frees it; the expert resets
// it when caching is switched on and off.
class TExpertCheckCache {
public:
  virtual ~TExpertCheckCache() = default;
  virtual void Reset() { Valid = false; }
  bool Valid = false;
};

class CExpertCheck {
public:
  explicit CExpertCheck(CAbstractExpert* expert);
  virtual ~CExpertCheck();
  CExpertCheck(const CExpertCheck&) = delete;
  CExpertCheck& operator=(const CExpertCheck&) = delete;

  // ---- virtual operations
  // Runs the method once (a plain check), per view, or per fabricator machine.
  virtual bool Execute();
  virtual void AfterRun() {}
  // A failure that lets the level go on.
  virtual bool IsFailureAcceptable() { return false; }
  // The remembered run: executes only when the check has not run since its result was
  // forgotten (every time with FAlwaysRun). A method that throws leaves the check to run again.
  virtual bool Run();
  // Keeps a copy of an error the running method reported; answers the copy.
  virtual TExpertError* AddError(TExpertError* error);

  bool HasMode(std::uint8_t mode) const { return FModes.Contains(mode); }
  // Forgets the result and the errors.
  void ForgetResult();
  // Only the "ran" state: a declined correction lets the check run again next time.
  void ForgetRan() { FRan = false; }
  void ClearErrors() { Errors.clear(); }
  int GetErrorsCount() const { return static_cast<int>(Errors.size()); }
  TExpertError* GetError(int index) const { return Errors.at(static_cast<std::size_t>(index)).get(); }

  CAbstractExpert* FExpert;
  TExpertCheckMethod FMethod;
  std::uint8_t FLevel = 0;
  TExpertModes FModes;
  // Methods of other checks of the same expert that run first.
  std::vector<TExpertCheckMethod> FPrerequisites;
  std::uint8_t FErrorClass = ecError;
  TExpertCheckCache* FCache = nullptr;  // not owned
  bool FRan = false;
  bool FLastResult = true;
  bool FAlwaysRun = false;
  AnsiString FName;
  std::vector<std::unique_ptr<TExpertError>> Errors;
};

// A check of an expert that examines the part's drawing: per view, fabricator dependence,
// acceptable failures, and the validator that collects its errors.
class CZOVExpertCheck : public CExpertCheck {
public:
  explicit CZOVExpertCheck(CAbstractExpert* expert);

  bool Execute() override;
  bool IsFailureAcceptable() override;
  // Tells the job's validator first (also when the result is remembered).
  bool Run() override;
  TExpertError* AddError(TExpertError* error) override;

  // The validator's notification: the running check read fabricator data, so its outcome
  // concerns only some fabricators. Nothing for a check that may not depend on them.
  void MarkFabricatorDependent() {
    if (FMayDependOnFabricator) FFabricatorDependent = true;
  }

  CZOVAbstractExpert* FZOVExpert;
  bool FFabricatorDependent = false;
  bool FPerView = false;
  bool FMayDependOnFabricator = true;
};

// A check of a machine expert: a fabricator-dependent outcome is found for each single-fab
// record, and each failing record gets its own copy of the error.
class CMachineExpertCheck : public CZOVExpertCheck {
public:
  explicit CMachineExpertCheck(CAbstractExpert* expert);

  bool Execute() override;
  void AfterRun() override;
  TExpertError* AddError(TExpertError* error) override;
  // Executes with the record at the index as the expert's current one (bound to its machine
  // for the time); unbound when the expert has fewer records.
  bool ExecuteForRecord(int index);

  CBasicMachineExpert* FMachineExpert;
};

// A machine expert's numbers per region (a region's thickness, for example), for one run.
struct TRegionExpertChecksCacheRecord {
  bool Valid = false;
  const void* Key = nullptr;  // the region, compared by identity
  double Value = 0.0;
  // Where the value was found (a region's narrowest place), when the check keeps a place.
  double X = 0.0;
  double Y = 0.0;
};

class CExpertChecksCache {
public:
  TRegionExpertChecksCacheRecord* Find(const void* key);
  TRegionExpertChecksCacheRecord* Add(const void* key);
  TRegionExpertChecksCacheRecord* FindOrAdd(const void* key);
  void Clear() {
    Index.clear();
    Records.FreeAll();
  }
  int GetCount() const { return Records.GetCount(); }

private:
  TListT<TRegionExpertChecksCacheRecord> Records{true, true};
  // The records by key, so that a check over thousands of regions asks in constant time.
  std::unordered_map<const void*, TRegionExpertChecksCacheRecord*> Index;
};
