/*
 * Keeps the spur-gear wizard's values between runs, checks them and draws the gear they describe.
 * Gear() turns the settings into the module, tooth count and pressure angle that the geometry code
 * works with; the bore check and the drawing both go through it, so they judge and draw the same
 * gear. AddGearToView relies on settings that CheckGearSettings has passed, and makes one drawing
 * object for each outline piece.
 */
#include "wizards/gear_wizard.h"

#include <cmath>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/placement.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "foundation/common.h"
#include "foundation/registry_manager.h"
#include "foundation/unit_text.h"

namespace {

constexpr const char* kUsePitchValue = "Use Diametral Pitch";
constexpr const char* kModuleValue = "Module";
constexpr const char* kPitchValue = "Diametral Pitch";
constexpr const char* kTeethValue = "Number of Teeth";
constexpr const char* kPressureAngleValue = "Pressure Angle";
constexpr const char* kBoreValue = "Bore Diameter";
constexpr int kPressureAngleCount = static_cast<int>(sizeof kGearPressureAngles / sizeof kGearPressureAngles[0]);

}  // namespace

// A pitch of 10 teeth per inch gives a module of 25.4 / 10 = 2.54 mm. An index outside the table
// falls back to entry 1, 20 degrees, so the lookup stays within the array even for settings that
// did not come through LoadGearSettings.
TGearData TGearSettings::Gear() const {
  TGearData gear;
  gear.Module = UseDiametralPitch ? ModuleFromDiametralPitch(DiametralPitch) : Module;
  gear.Teeth = Teeth;
  const int index = PressureAngleIndex >= 0 && PressureAngleIndex < kPressureAngleCount ? PressureAngleIndex
                                                                                       : kDefaultPressureAngleIndex;
  gear.PressureAngle = kGearPressureAngles[index] * kPi / 180.0;
  return gear;
}

bool IsValidGearSize(double value) { return std::isfinite(value) && value > 0.0; }

// Starts from the first run's values and overwrites a checked field only once its stored value is
// in range, so a rejected value leaves the default standing.
TGearSettings LoadGearSettings() {
  TGearSettings settings;
  const TGearSettings first;
  CRegistryManager key(kGearWizardKey, false);
  if (!key.FOpened) return settings;
  // Each value on its own: one damaged by hand leaves the others as they were kept.
  const auto read = [&](auto&& step) {
    try {
      step();
    } catch (const ERegistryException&) {
      // A value of another type: the first run's stands.
    }
  };
  read([&] { settings.UseDiametralPitch = key.ReadBoolDef(kUsePitchValue, first.UseDiametralPitch); });
  read([&] {
    const double m = key.ReadFloatDef(kModuleValue, first.Module);
    if (IsValidGearSize(m)) settings.Module = m;
  });
  read([&] {
    const double p = key.ReadFloatDef(kPitchValue, first.DiametralPitch);
    if (IsValidGearSize(p)) settings.DiametralPitch = p;
  });
  read([&] {
    const std::int32_t z = key.ReadIntegerDef(kTeethValue, first.Teeth);
    if (z >= kFewestGearTeeth && z <= kMostGearTeeth) settings.Teeth = z;
  });
  read([&] {
    const std::int32_t a = key.ReadIntegerDef(kPressureAngleValue, first.PressureAngleIndex);
    if (a >= 0 && a < kPressureAngleCount) settings.PressureAngleIndex = a;
  });
  read([&] {
    const double b = key.ReadFloatDef(kBoreValue, first.BoreDiameter);
    // Unlike the module and the pitch, 0 is accepted here, since it stands for a gear without a
    // bore.
    if (std::isfinite(b) && b >= 0.0) settings.BoreDiameter = b;
  });
  return settings;
}

bool SaveGearSettings(const TGearSettings& settings) {
  try {
    CRegistryManager key(kGearWizardKey, true);
    if (!key.FOpened) return false;
    key.WriteBool(kUsePitchValue, settings.UseDiametralPitch);
    key.WriteFloat(kModuleValue, settings.Module);
    key.WriteFloat(kPitchValue, settings.DiametralPitch);
    key.WriteInteger(kTeethValue, settings.Teeth);
    key.WriteInteger(kPressureAngleValue, settings.PressureAngleIndex);
    key.WriteFloat(kBoreValue, settings.BoreDiameter);
  } catch (const ERegistryException&) {
    return false;
  }
  return true;
}

std::string CheckGearSettings(const TGearSettings& settings) {
  if (settings.Teeth < kFewestGearTeeth || settings.Teeth > kMostGearTeeth) return kGearTeethError;
  const TGearData gear = settings.Gear();
  const double root = GearCircles(gear).Root;
  // The negated less-than makes a NaN bore fail as well, and the finite test also stops minus
  // infinity. With module 2 and 20 teeth the root diameter is 40 - 5 = 35 mm, so a bore of 35 is
  // refused and 34.9 passes.
  if (!(settings.BoreDiameter < root) || !std::isfinite(settings.BoreDiameter))
    return FormatMessageText(kGearBoreError, TrimZeroDecimals(FormatLengthInCurrentUnits(root, true)));
  return {};
}

TAddedGear AddGearToView(CDrawingContainer& view, const TGearSettings& settings) {
  const std::vector<TGearPiece> pieces = GearOutline(settings.Gear());
  std::vector<CGraphic*> lines;
  lines.reserve(pieces.size());
  // Opened before the first line is added, so that the lines, the group, the memberships and the
  // bore recorded below belong to one undo step.
  view.StartUndoTransaction();
  for (const TGearPiece& piece : pieces) {
    CGraphic* line = nullptr;
    switch (piece.Kind) {
      case TGearPiece::Flank: line = view.AddSpline(true, piece.Points); break;
      case TGearPiece::Radial: line = view.AddStraight(true, piece.Points[0], piece.Points[1]); break;
      case TGearPiece::TipArc:
      case TGearPiece::RootArc:
        line = view.AddArc(true, T2DPoint{0.0, 0.0}, piece.Radius, piece.StartAngle, piece.Sweep);
        break;
    }
    view.UndoRecordObjAdded(line, false);
    lines.push_back(line);
  }
  TAddedGear added;
  added.Outline = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  view.UndoRecordGroupAdded(added.Outline, false);
  for (CGraphic* line : lines) view.UndoRecordGroupMembership(line, false);
  // The bore is added after the outline has been grouped, so it stays an object of its own and has
  // to be selected separately below.
  if (settings.BoreDiameter > 0.0) {
    added.Bore = view.AddCircle(true, T2DPoint{0.0, 0.0}, settings.BoreDiameter / 2.0);
    view.UndoRecordObjAdded(added.Bore, false);
  }
  view.ClearSelection();
  view.SelectItem(added.Outline);
  if (added.Bore != nullptr) view.SelectItem(added.Bore);
  MoveGroupBesideOthers(view.ftmpGroup.get());
  return added;
}
