// The injection molding's experts. Both are thin: they choose which of the framework's checks
// run. The run is checked as a plain machine part (at least one line, one outer line, its size)
// without any line checks; the mold, milled like a part, by the milling expert without its own
// design and line checks, without material checks and with the tooling level passing at once,
// but with the common line checks (open, crossing, covering lines ...) and the 3D expert's
// heights and boundary line.
#pragma once

#include "experts/common_expert.h"
#include "mill/milling_expert.h"

class CInjectionMoldExpert : public C3DExpert {
public:
  using C3DExpert::C3DExpert;

  // The common design checks only, not the 3D expert's.
  void RegisterDesignChecks() override { CExpert::RegisterDesignChecks(); }
  // The framework's registration only: no specification check.
  void RegisterSpecificationChecks() override { C3DExpert::RegisterSpecificationChecks(); }
  // No line checks at all.
  void RegisterLineChecks() override {}
};

class CInjectionMoldToolExpert : public CMillingExpert {
public:
  using CMillingExpert::CMillingExpert;

  // No material checks.
  void RegisterMaterialChecks() override {}
  // The common design checks only, not the milling expert's.
  void RegisterDesignChecks() override { CExpert::RegisterDesignChecks(); }
  // The tooling level passes without checks.
  bool RunToolingChecks() override { return true; }
  // The 3D expert's line checks, not the milling expert's.
  void RegisterLineChecks() override { C3DExpert::RegisterLineChecks(); }
};

// Start-up gives the injection molding's run and mold their experts and price calculators;
// removing takes them away again.
void InstallInjectionMoldCompanions();
void RemoveInjectionMoldCompanions();
