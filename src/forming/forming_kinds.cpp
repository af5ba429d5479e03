#include "forming/forming_kinds.h"

#include "drawing/bend_tap_services.h"
#include "drawing/drawing_prim.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/machine_services.h"
#include "forming/bender.h"
#include "jobs/job.h"
#include "jobs/plan_hints.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"

namespace {

CBender* CurrentBender() {
  CMachineWorks* works = GetMachineWorks();
  return works != nullptr ? dynamic_cast<CBender*>(works->MachineToolByMTT(mttBender)) : nullptr;
}

// The bender's answers; the tapper's half answers "no tap" until the tapping kind exists.
class CFormingBendTapServices : public IBendTapServices {
public:
  double GetBenderInsideRadius() override {
    CBender* bender = CurrentBender();
    return bender != nullptr ? bender->FBendRadius : kDefaultBendRadius;
  }
  double GetBendAngle(CMachineDrawingPrim* bendLine) override {
    auto* params = bendLine != nullptr ? dynamic_cast<CBenderParams*>(bendLine->GetMachineParams()) : nullptr;
    if (params == nullptr) params = BenderParamsOf(dynamic_cast<CDrawingPrim*>(bendLine));
    return params != nullptr ? params->BendAngle : 0.0;
  }
  AnsiString GetTapDescription(CMachineDrawingPrim*) override { return AnsiString(); }
  bool CanTapHole(CMachineDrawingPrim*, bool) override { return false; }
  void FillTapParams(CMachineDrawingPrim*, const TMillEdgeParams&) override {}
};

CFormingBendTapServices services;
IBendTapServices* previousServices = nullptr;

}  // namespace

void RegisterFormingLineClasses() { RegisterBenderParamsClass(); }

void RegisterFormingMachineKinds() {
  RegisterFormingLineClasses();
  RegisterMachineKind(mtBending, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
    return NewMachine<CBender>(owner, mti);
  });
}

void InstallFormingServices() {
  previousServices = SetBendTapServices(&services);
  TPlanHintSources sources = GetPlanHintSources();
  sources.Bender = [](CJob& job) -> IMatingPartsBender* {
    return dynamic_cast<CBender*>(job.GetShop().MachineToolByMTT(mtBending));
  };
  SetPlanHintSources(std::move(sources));
}

void RemoveFormingServices() {
  SetBendTapServices(previousServices);
  previousServices = nullptr;
  TPlanHintSources sources = GetPlanHintSources();
  sources.Bender = nullptr;
  SetPlanHintSources(std::move(sources));
}
