// The designs that the batch verbs' tests and the pricing history's benchmark price in the
// running program: a 120 x 80 mm plate, ten of them, with two comments of the customer's own and
// one to the machinist. Of 1.5 mm aluminium cut by the laser: plain, with a bend across it, with
// an M6 thread in a hole, or with both; or milled 25.4 mm high from 31.75 mm aluminium stock with
// a round pocket 10 mm deep and an 8 mm hole through it, which the mill's planners and operation
// sequencer price for real. Each is drawn into the program's open design and saved.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "editor/editor_control.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/straight.h"
#include "forming/tap.h"
#include "foundation/thread_spec.h"
#include "jobs/job.h"
#include "jobs/vellworks.h"
#include "machines/comment_machine.h"
#include "machines/machine_types.h"
#include "mill/mill.h"
#include "program/support/ordered_part.h"

namespace program_test {

enum class TBatchDesign : std::uint8_t { Laser, Bent, Tapped, BentAndTapped, Milled };

inline const char* BatchDesignName(TBatchDesign kind) {
  switch (kind) {
    case TBatchDesign::Laser: return "laser";
    case TBatchDesign::Bent: return "bent";
    case TBatchDesign::Tapped: return "tapped";
    case TBatchDesign::BentAndTapped: return "bent and tapped";
    case TBatchDesign::Milled: return "milled";
  }
  return "";
}

// The centre of the tapped hole and the M6 thread's sizes: the tap circle is the thread's
// nominal diameter, the laser hole its tap's drill.
inline constexpr double kTappedHoleX = 30.0, kTappedHoleY = 20.0;
inline constexpr double kM6Nominal = 6.0, kM6Drill = 5.0;

// The milled plate: its height, the stock it is milled from and the pocket's floor.
inline constexpr double kMilledPlateHeight = 25.4, kMilledStock = 31.75, kMilledPocketFloor = 15.4;

// The milled plate's lines, and the mill taking the tightest tolerances its fabricators offer
// (saved with the design), so that its specifications pass. "" when done.
inline std::string DrawMilledPlate(CMachineDrawingContainer& top) {
  CGroup* plate = top.AddRectangle(true, false, {0, 0}, {120, 80});
  plate->SetLineMachineTool(mtMill);
  for (int i = 0; i < plate->GetItemsCount(); ++i) plate->GetItem(i)->SetHeight(1, kMilledPlateHeight);
  CCircle* pocket = top.AddCircleForMachine(mtMill, true, 85, 40, 15);
  CCircle* hole = top.AddCircleForMachine(mtMill, true, 30, 40, 4);
  if (pocket == nullptr || hole == nullptr) return "no pocket or hole";
  pocket->SetHeight(1, kMilledPocketFloor);
  hole->SetHeight(1, 0);
  return "";
}

inline std::string TakeMillTolerances() {
  auto* mill = dynamic_cast<CMill*>(Vellworks->MachineToolByMTT(mtMill));
  if (mill == nullptr) return "the shop has no mill";
  std::vector<double> tolerances;
  mill->GetDistinctPropertyValues(11, tolerances);
  if (tolerances.empty()) return "the mill offers no tolerance";
  mill->FAccuracy = tolerances.back();
  tolerances.clear();
  mill->GetDistinctPropertyValues(12, tolerances);
  if (tolerances.empty()) return "the mill offers no tolerance of repositioning";
  mill->FFaceChangeAccuracy = tolerances.back();
  return "";
}

// Draws the design of the kind into the program's open design (the top view) and saves it as
// the file; "" when done, else what went wrong.
inline std::string SaveBatchDesign(const std::string& file, TBatchDesign kind) {
  auto* top = dynamic_cast<CMachineDrawingContainer*>(MainForm->Editor().GetDesign()->GetContainer(0));
  if (top == nullptr) return "no top view";
  const bool milled = kind == TBatchDesign::Milled;
  if (milled) {
    const std::string failure = DrawMilledPlate(*top);
    if (!failure.empty()) return failure;
  } else {
    CGroup* plate = top->AddRectangle(true, false, {0, 0}, {120, 80});
    plate->SetLineMachineTool(mtLaserCutter);
  }
  if (kind == TBatchDesign::Bent || kind == TBatchDesign::BentAndTapped)
    top->AddStraightForMachine(mtBending, true, 0, 40, 120, 40);
  if (kind == TBatchDesign::Tapped || kind == TBatchDesign::BentAndTapped) {
    if (top->AddCircleForMachine(mtLaserCutter, true, kTappedHoleX, kTappedHoleY, kM6Drill / 2) == nullptr)
      return "no hole";
    CCircle* thread = top->AddCircleForMachine(mtTap, true, kTappedHoleX, kTappedHoleY, kM6Nominal / 2);
    CTapParams* params = thread != nullptr ? TapParamsOf(thread) : nullptr;
    if (params == nullptr) return "the tapping circle has no thread settings";
    params->Thread.ThreadType = kThreadMetric;
    params->Thread.NominalDiameter = kM6Nominal;
    params->Thread.Pitch = 1.0;
    params->Thread.LastFlag = 1;
  }
  top->AddStraightForMachine(mtComment, true, 0, 100, 50, 100);
  top->AddStraightForMachine(mtComment, true, 60, 100, 110, 100);
  CMachineDrawingPrim* toMachinist = top->AddStraightForMachine(mtComment, true, 0, 110, 50, 110);
  auto* comment = toMachinist != nullptr ? dynamic_cast<CCommentParams*>(toMachinist->GetMachineParams()) : nullptr;
  if (comment == nullptr) return "the comment has no comment settings";
  comment->ToMachinist = true;
  CJob& job = *Vellworks->GetJob();
  GiveJobCustomerAndMaterial(job, milled ? kMilledStock : 1.5, 1);
  job.SetQuantity(10);
  if (!MainForm->Works()->UpdateUsedMachines()) return "the part's machines were not taken";
  if (milled) {
    const std::string failure = TakeMillTolerances();
    if (!failure.empty()) return failure;
  }
  if (!Vellworks->SaveDesign(file)) return "the design was not saved as " + file;
  return "";
}

}  // namespace program_test
