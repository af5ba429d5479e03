/*
 * Connects the forming machines to the rest of the program. The Register functions enter factories
 * for the machine kinds, along with the line parameter classes some of them need.
 * InstallFormingServices puts this file's bend, tap and plan hint answers in place, and
 * RemoveFormingServices takes them out again using the previous values kept in file variables. The
 * service objects hold no machine of their own and look up the current one at each call.
 */
#include "forming/forming_kinds.h"

#include "drawing/bend_tap_services.h"
#include "drawing/drawing_prim.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/machine_services.h"
#include "forming/bender.h"
#include "forming/extrusion.h"
#include "forming/finisher.h"
#include "forming/injection_mold.h"
#include "forming/tap.h"
#include "forming/vacuum_mold.h"
#include "forming/vacuum_mold_die_cut.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/plan_hints.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "millops/operation_assigner.h"

namespace {

// The cast yields null if there is no bender, and a missing works gives null too, so callers need
// a fallback.
CBender* CurrentBender() {
  CMachineWorks* works = GetMachineWorks();
  return works != nullptr ? dynamic_cast<CBender*>(works->MachineToolByMTT(mttBender)) : nullptr;
}

// The bender's answers and the tapper's.
class CFormingBendTapServices : public IBendTapServices {
public:
  double GetBenderInsideRadius() override {
    CBender* bender = CurrentBender();
    // Without a bender the callers still get a usable radius, the default one.
    return bender != nullptr ? bender->FBendRadius : kDefaultBendRadius;
  }
  double GetBendAngle(CMachineDrawingPrim* bendLine) override {
    // The line's own machine parameters come first; BenderParamsOf is asked only when they are
    // absent or of another class. With neither, the angle is 0.
    auto* params = bendLine != nullptr ? dynamic_cast<CBenderParams*>(bendLine->GetMachineParams()) : nullptr;
    if (params == nullptr) params = BenderParamsOf(dynamic_cast<CDrawingPrim*>(bendLine));
    return params != nullptr ? params->BendAngle : 0.0;
  }
  AnsiString GetTapDescription(CMachineDrawingPrim* hole) override { return TapDescription(hole); }
  bool CanTapHole(CMachineDrawingPrim* line, bool copyFlag) override { return CanTap(line, copyFlag); }
  void FillTapParams(CMachineDrawingPrim* tapLine, const TMillEdgeParams& edge) override { FillThread(tapLine, edge); }
};

// The beam cutters and the mill ask whether a hole is tapped.
class CFormingTapCircleQuery : public ITapCircleQuery {
public:
  CMachineDrawingPrim* GetTapCircle(CMachineDrawingPrim* hole) override {
    CTap* tap = CurrentTap();
    // The cast crosses from the machine side of a line to its drawing side, and gives null for a
    // null hole or an object that is no CDrawingPrim.
    return tap != nullptr ? tap->GetTapCircle(dynamic_cast<CDrawingPrim*>(hole)) : nullptr;
  }
};

// The setters receive the addresses of these two objects, so they have static storage and outlive
// the calls that install them.
CFormingBendTapServices services;
CFormingTapCircleQuery tapQuery;
// Filled on install and given back on removal, so the two calls must be paired. A second install
// in a row would save this file's own services as the previous ones and lose the real ones.
IBendTapServices* previousServices = nullptr;
ITapCircleQuery* previousTapQuery = nullptr;
TTappedHoleQuery previousTappedHoleQuery;

}  // namespace

void RegisterFormingLineClasses() {
  RegisterBenderParamsClass();
  RegisterTapParamsClass();
}

void RegisterTapMachineKind() {
  // The tap parameters are registered here as well as in RegisterFormingLineClasses, so this kind
  // does not depend on the bender's registration.
  RegisterTapParamsClass();
  // The stated return type makes the factory hand over an owning pointer to the base class, the
  // form in which the machine kinds here are created.
  RegisterMachineKind(mtTap, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<CTap>(owner, mti);
  });
}

void RegisterFormingMachineKinds() {
  RegisterFormingLineClasses();
  RegisterMachineKind(mtBending, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<CBender>(owner, mti);
  });
}

void RegisterExtrusionMachineKind() {
  RegisterMachineKind(mtExtrusion, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<CExtrusion>(owner, mti);
  });
}

void RegisterVacMoldMachineKinds() {
  RegisterVacMoldParamsClass();
  RegisterMachineKind(mtVacMold, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<CVacMold>(owner, mti);
  });
  RegisterMachineKind(mtVacMoldDieCut, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<CVacMoldDieCut>(owner, mti);
  });
}

void InstallVacMoldPartFacts() {
  // The job is looked up when the facts are asked for, not when the function is installed, so a
  // later change of job is followed. Without a job or part the facts keep their defaults.
  SetVacMoldPartFacts([](bool showProgress) {
    TPartProperties facts;
    CJob* job = Vellworks != nullptr ? Vellworks->GetJob() : nullptr;
    if (job != nullptr && job->GetPart() != nullptr) job->GetPart()->ComputeProperties(nullptr, facts, false, showProgress);
    return facts;
  });
}

// Clears the function outright; no earlier one was saved to put back.
void RemoveVacMoldPartFacts() { SetVacMoldPartFacts(nullptr); }

void RegisterInjectionMoldingKind() {
  RegisterInjectionMoldingParamsClass();
  RegisterMachineKind(mtInjectionMolding, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<CInjectionMolding>(owner, mti);
  });
}

void RegisterFinisherKind() {
  RegisterMachineKind(mtFinisher, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<CFinisher>(owner, mti);
  });
}

void ShowUnsupportedFinishingMethods() {
  // Nothing happens when there is no current finisher.
  if (CFinisher* finisher = CurrentFinisher()) finisher->ShowUnsupportedFinishingMethods();
}

void InstallFormingServices() {
  previousServices = SetBendTapServices(&services);
  previousTapQuery = SetTapCircleQuery(&tapQuery);
  previousTappedHoleQuery = SetTappedHoleQuery(GetTappedHoleDrill);
  // The sources are set as a whole, so the present ones are fetched and only the bender is
  // replaced; starting from an empty structure would drop the others.
  TPlanHintSources sources = GetPlanHintSources();
  sources.Bender = [](CJob& job) -> IMatingPartsBender* {
    // The bender comes from the shop of the job passed in, not from the current works, and is null
    // if that shop has none.
    return dynamic_cast<CBender*>(job.GetShop().MachineToolByMTT(mtBending));
  };
  SetPlanHintSources(std::move(sources));
}

void RemoveFormingServices() {
  SetBendTapServices(previousServices);
  previousServices = nullptr;
  SetTapCircleQuery(previousTapQuery);
  previousTapQuery = nullptr;
  // The saved query is moved out, so its content must not be relied on until the next install
  // assigns it again.
  SetTappedHoleQuery(std::move(previousTappedHoleQuery));
  TPlanHintSources sources = GetPlanHintSources();
  // The bender source is emptied, not set back to an earlier one, while the other sources pass
  // through unchanged.
  sources.Bender = nullptr;
  SetPlanHintSources(std::move(sources));
}
