#include "wizards/box_wizard.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/placement.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "forming/bender.h"
#include "forming/bender_expert.h"
#include "foundation/common.h"
#include "foundation/registry_manager.h"
#include "foundation/unit_text.h"
#include "jobs/job.h"
#include "jobs/multiple_fabs_manager.h"
#include "jobs/part.h"
#include "jobs/single_fab_record.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "part3d/bend_line_edges.h"
#include "sheet/sheet_machine.h"

namespace {

constexpr const char* kLengthValue = "Length";
constexpr const char* kWidthValue = "Width";
constexpr const char* kHeightValue = "Height";

bool Positive(double value) { return std::isfinite(value) && value > 0.0; }

// The laser's four limits while the record is its current one.
TBoxLaserLimits LimitsOf(CSheetMachine& laser) {
  TBoxLaserLimits limits;
  limits.MinRadius = laser.GetMinRadius();
  limits.MinInnerRegionDistance = laser.GetMinInnerRegionDistance();
  limits.MinBoundaryDistance = laser.GetMinBoundaryDistance();
  limits.InnerRegionThinLimit = laser.GetInnerRegionThinLimit();
  return limits;
}

}  // namespace

TBoxSettings LoadBoxSettings() {
  TBoxSettings settings;
  CRegistryManager key(kBoxWizardKey, false);
  if (!key.FOpened) return settings;
  const auto read = [&](const char* name, double& value) {
    try {
      const double kept = key.ReadFloatDef(name, value);
      if (Positive(kept)) value = kept;
    } catch (const ERegistryException&) {
      // A value of another type: the first run's stands.
    }
  };
  read(kLengthValue, settings.Length);
  read(kWidthValue, settings.Width);
  read(kHeightValue, settings.Height);
  return settings;
}

bool SaveBoxSettings(const TBoxSettings& settings) {
  try {
    CRegistryManager key(kBoxWizardKey, true);
    if (!key.FOpened) return false;
    key.WriteFloat(kLengthValue, settings.Length);
    key.WriteFloat(kWidthValue, settings.Width);
    key.WriteFloat(kHeightValue, settings.Height);
  } catch (const ERegistryException&) {
    return false;
  }
  return true;
}

TBoxLaserLimits ReadBoxLaserLimits(CVellworks& shop) {
  auto* laser = dynamic_cast<CSheetMachine*>(shop.MachineToolByMTT(mtLaserCutter));
  if (laser == nullptr) return {};
  std::vector<CSingleFabRecord*> records;
  if (CJob* job = shop.GetJob(); job != nullptr && job->GetMultipleFabsManager() != nullptr)
    job->GetMultipleFabsManager()->GetSFRsOfMachineTypeID(static_cast<std::uint8_t>(laser->GetMTI()), records);
  if (records.empty()) return LimitsOf(*laser);
  // Each record is made the laser's current one by hand: binding through the record would look
  // for the part's laser process, which a design without laser lines does not have yet.
  ISingleFabRecord* const boundBefore = laser->GetSFR();
  TManufacturingProcess* const processBefore = laser->GetMfgProcess();
  struct TRestore {
    CSheetMachine& Laser;
    ISingleFabRecord* Record;
    TManufacturingProcess* Process;
    ~TRestore() {
      Laser.SetSFR(Record);
      Laser.SetMfgProcess(Process);
    }
  } restore{*laser, boundBefore, processBefore};
  TBoxLaserLimits least;
  bool first = true;
  for (CSingleFabRecord* record : records) {
    laser->SetSFR(record);
    const TBoxLaserLimits limits = LimitsOf(*laser);
    if (first) {
      least = limits;
      first = false;
      continue;
    }
    least.MinRadius = std::min(least.MinRadius, limits.MinRadius);
    least.MinInnerRegionDistance = std::min(least.MinInnerRegionDistance, limits.MinInnerRegionDistance);
    least.MinBoundaryDistance = std::min(least.MinBoundaryDistance, limits.MinBoundaryDistance);
    least.InnerRegionThinLimit = std::min(least.InnerRegionThinLimit, limits.InnerRegionThinLimit);
  }
  return least;
}

TBoxBenderLimits ReadBoxBenderLimits(CVellworks& shop) {
  TBoxBenderLimits limits;
  auto* bender = dynamic_cast<CBender*>(shop.MachineToolByMTT(mtBending));
  if (bender == nullptr) return limits;
  limits.MinDistanceToEdgeCoef = bender->GetRealConstant("MinDistanceToEdgeCoef");
  limits.PerpendicularBendsCoef = bender->GetRealConstant("MinDistanceBetweenPerpendicularBendLinesPerThickness");
  limits.ParallelBendsCoef = bender->GetRealConstant("MinDistanceBtwLinesCoef");
  return limits;
}

TBoxPattern BoxPattern(const TBoxSettings& settings, const TBoxLaserLimits& laser, const TBoxBenderLimits& bender) {
  const double t = settings.Thickness;
  TBoxPattern pattern;
  // The fold turns each flange about the inside face of its bend: the flange's outside face then
  // stands one thickness beyond the bend line, and its edge the flange's length above the base's
  // inside face.
  pattern.BaseLength = settings.Length - 2.0 * t;
  pattern.BaseWidth = settings.Width - 2.0 * t;
  pattern.Flange = settings.Height - t;
  pattern.Rounding = std::max(0.0, laser.MinRadius);
  // The ends of two perpendicular bend lines lie the relief apart along each edge, so sqrt(2)
  // times it apart; the cut-out is no narrower than the laser cuts, and wider than its rounding
  // so that the bend lines end on straight edges.
  const double apart = bender.PerpendicularBendsCoef * t / std::numbers::sqrt2;
  pattern.Relief = std::max({apart, laser.InnerRegionThinLimit, laser.MinBoundaryDistance,
                             laser.MinInnerRegionDistance, pattern.Rounding});
  if (pattern.Rounding > 0.0 && pattern.Relief - pattern.Rounding < 1e-3) pattern.Relief = pattern.Rounding + 1e-3;
  return pattern;
}

double LeastBoxHeight(const TBoxSettings& settings, const TBoxLaserLimits& laser, const TBoxBenderLimits& bender) {
  const double t = settings.Thickness;
  return t + std::max(bender.MinDistanceToEdgeCoef * t, laser.InnerRegionThinLimit);
}

std::string CheckBoxSettings(const TBoxSettings& settings, const TBoxLaserLimits& laser,
                             const TBoxBenderLimits& bender) {
  if (!Positive(settings.Length) || !Positive(settings.Width) || !Positive(settings.Height) ||
      !Positive(settings.Thickness) || !std::isfinite(settings.BendRadius) || settings.BendRadius < 0.0)
    return kBoxSizeError;
  const double least = LeastBoxHeight(settings, laser, bender);
  if (settings.Height < least - 1e-9)
    return FormatMessageText(kBoxHeightError, TrimZeroDecimals(FormatLengthInCurrentUnits(least, true)));
  // The base must hold both bends' inside radii and keep the parallel bend lines as far apart as
  // the press brake needs, and every bend line must keep a length between the corner cut-outs.
  const TBoxPattern pattern = BoxPattern(settings, laser, bender);
  const double base = std::min(pattern.BaseLength, pattern.BaseWidth);
  const double needed = std::max(2.0 * settings.BendRadius, bender.ParallelBendsCoef * settings.Thickness);
  if (base < needed - 1e-9 || base - 2.0 * pattern.Relief < 1e-3) return kBoxTooSmallError;
  return {};
}

namespace {

TAddedBox DrawBox(CMachineDrawingContainer& view, const TBoxPattern& p) {
  const double lb = p.BaseLength, wb = p.BaseWidth, f = p.Flange, d = p.Relief, r = p.Rounding;
  const double pi = std::numbers::pi;
  std::vector<CGraphic*> lines;
  const auto straight = [&](double x0, double y0, double x1, double y1) {
    lines.push_back(view.AddStraightForMachine(mtLaserCutter, true, x0, y0, x1, y1));
  };
  // The cut-out's inner corner, rounded about the centre from the start angle through a quarter.
  const auto rounding = [&](double cx, double cy, double start) {
    if (r > 0.0) lines.push_back(view.AddArcForMachine(mtLaserCutter, true, cx, cy, r, start, pi / 2));
  };
  // Counter-clockwise from the lower flange's outer edge.
  straight(d, -f, lb - d, -f);
  straight(lb - d, -f, lb - d, d - r);
  rounding(lb - d + r, d - r, pi / 2);
  straight(lb - d + r, d, lb + f, d);
  straight(lb + f, d, lb + f, wb - d);
  straight(lb + f, wb - d, lb - d + r, wb - d);
  rounding(lb - d + r, wb - d + r, pi);
  straight(lb - d, wb - d + r, lb - d, wb + f);
  straight(lb - d, wb + f, d, wb + f);
  straight(d, wb + f, d, wb - d + r);
  rounding(d - r, wb - d + r, 3 * pi / 2);
  straight(d - r, wb - d, -f, wb - d);
  straight(-f, wb - d, -f, d);
  straight(-f, d, d - r, d);
  rounding(d - r, d - r, 0.0);
  straight(d, d - r, d, -f);
  for (CGraphic* line : lines) view.UndoRecordObjAdded(line, false);
  TAddedBox added;
  added.Outline = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  added.Outline->MachineType = mtLaserCutter;
  view.UndoRecordGroupAdded(added.Outline, false);
  for (CGraphic* line : lines) view.UndoRecordGroupMembership(line, false);

  // The right bend line first: the fold keeps the side left of its first line flat, the base.
  const double ends[4][4] = {{lb, d, lb, wb - d}, {d, 0.0, lb - d, 0.0}, {lb - d, wb, d, wb}, {0.0, wb - d, 0.0, d}};
  for (int i = 0; i < 4; ++i) {
    CStraight* bend = view.AddStraightForMachine(mtBending, true, ends[i][0], ends[i][1], ends[i][2], ends[i][3]);
    bend->MachineType = mtBending;
    CBenderParams* params = BenderParamsOf(bend);
    if (params == nullptr) {
      // A view without the shop's machines gives the line no parameters of the press brake.
      auto owned = std::make_unique<CBenderParams>();
      params = owned.get();
      bend->ReplaceMachineParams(owned.release(), true);
    }
    params->BendAngle = pi / 2;
    view.UndoRecordObjAdded(bend, false);
    added.BendLines[i] = bend;
  }
  // The bender's own correction puts each line's ends onto the outline, as the press brake's
  // check wants them.
  for (CStraight*& bend : added.BendLines) {
    const std::int32_t ident = bend->GetIdent();
    AdjustBendLineToRegionEdges(bend);
    // A line the correction replaced by its pieces is gone (null here); the pieces stay drawn.
    bend = dynamic_cast<CStraight*>(view.FindObjByIdent(ident));
  }
  return added;
}

}  // namespace

TAddedBox AddBoxToView(CMachineDrawingContainer& view, const TBoxPattern& p) {
  // The press brake's check must not ask about the bend lines while the wizard builds them; the
  // flag goes back on every way out.
  TBendCorrectionWithoutAskingScope quiet;
  const int undoStart = view.UndoList->GetCount();
  const std::int32_t firstLine = view.NextObjIdent, firstGroup = view.NextGroupIdent;
  view.StartUndoTransaction();
  TAddedBox added;
  try {
    added = DrawBox(view, p);
  } catch (...) {
    // Half a box is no box: the view goes back to what it was, lines the undo list never heard
    // of included.
    view.RollBackUndoTo(undoStart);
    const bool suspended = view.UndoSuspended;
    view.UndoSuspended = true;
    for (int i = view.GetGroupObjCount() - 1; i >= 0; --i)
      if (view.GetGroupObj(i)->GetIdent() >= firstGroup) view.DeleteItem(view.GetGroupObj(i));
    for (int i = view.GetGraphObjCount() - 1; i >= 0; --i)
      if (view.GetGraphObj(i)->GetIdent() >= firstLine) view.DeleteItem(view.GetGraphObj(i));
    view.UndoSuspended = suspended;
    throw;
  }
  // One step for Undo, whatever the corrections recorded.
  view.UndoJoinTransactionsSince(undoStart);

  view.ClearSelection();
  view.SelectItem(added.Outline);
  for (CStraight* bend : added.BendLines)
    if (bend != nullptr) view.SelectItem(bend);
  MoveGroupBesideOthers(view.ftmpGroup.get());
  return added;
}

TAddedBox CreateFoldingBox(CVellworks& shop, CMachineDrawingContainer& view, const TBoxSettings& settings,
                           const TBoxLaserLimits& laser, const TBoxBenderLimits& bender) {
  TBendCorrectionWithoutAskingScope quiet;
  const TAddedBox added = AddBoxToView(view, BoxPattern(settings, laser, bender));
  if (auto* press = dynamic_cast<CBender*>(shop.MachineToolByMTT(mtBending))) press->FBendRadius = settings.BendRadius;
  if (CJob* job = shop.GetJob()) {
    job->FFoldingBoxThickness = settings.Thickness;
    if (CPart* part = job->GetPart()) {
      // The pattern's reliefs, flanges and bend distances are those of the box's sheet: the part is
      // priced and checked at that thickness, not at the one the job had before.
      if (part->GetThickness() != settings.Thickness) {
        part->SetThickness(settings.Thickness);
        part->Set3DOutdated(true);
      }
      part->UpdateUsedMachines();
    }
  }
  shop.SetModified(true);
  return added;
}
