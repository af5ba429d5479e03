#include "part3d/part_solid_builder.h"

#include <cfloat>

#include "drawing/collection.h"
#include "jobs/part.h"
#include "machines/fabrication_machine.h"
#include "pricing/pricing_log.h"

void CMachinedPartSolid::GetBounds(double minimum[3], double maximum[3]) {
  T3DCoordDef lo{}, hi{};
  solid_->GetBounds(lo, hi);
  if (lo.x == FLT_MAX) {
    for (int i = 0; i < 3; ++i) minimum[i] = maximum[i] = 0.0;
    return;
  }
  minimum[0] = lo.x;
  minimum[1] = lo.y;
  minimum[2] = lo.z;
  maximum[0] = hi.x;
  maximum[1] = hi.y;
  maximum[2] = hi.z;
}

void CMachinedPartSolid::GetCenterOfMass(double center[3]) {
  const T3DCoordDef c = solid_->GetCenterOfMass();
  center[0] = c.x;
  center[1] = c.y;
  center[2] = c.z;
}

std::unique_ptr<CMachinedPartSolid> BuildMachinedPartSolid(CCollectionDrawingContainer& drawing, int mainMachineType) {
  // The builder changes the design it reads (selection groups, tool paths, roles): it gets a
  // copy of its own.
  std::unique_ptr<CCollectionDrawingContainer> copy(drawing.CreateManufacturingCopy(0, true));
  if (copy == nullptr) return nullptr;
  copy->ClearMachineFromViews(mttComment);
  copy->ClearMachineFromViews(mttExport);
  auto solid = std::make_unique<CMachine3DPrimitive>();
  const TMachinedBuildResult build = BuildMachinedPart3D(*solid, *copy, DBL_MAX, false, false, mainMachineType);
  if (!build.Built || solid->Faces.GetCount() == 0) return nullptr;
  return std::make_unique<CMachinedPartSolid>(std::move(solid), build);
}

std::unique_ptr<IPartSolid> CPartSolidBuilder::BuildMachinedPart(CPart& part, CCollectionDrawingContainer& drawing) {
  CFabricationMachine* machine = part.GetMainFabricationMachine();
  std::unique_ptr<CMachinedPartSolid> solid =
      BuildMachinedPartSolid(drawing, machine != nullptr ? static_cast<int>(machine->GetMTT()) : -1);
  if (solid == nullptr) {
    LogPricing("3D model: no solid could be built from the views; the part is measured by its stock.");
    return nullptr;
  }
  const TMachinedBuildResult& build = solid->Build();
  if (build.GaveUp > 0)
    LogPricing("3D model: " + std::to_string(build.GaveUp) +
               " solid operation(s) gave up; the model lacks those items.");
  if (build.Dropped > 0)
    LogPricing("3D model: " + std::to_string(build.Dropped) + " outline(s) could not be built into the model.");
  return solid;
}
