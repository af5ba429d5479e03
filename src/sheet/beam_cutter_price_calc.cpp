/*
 * Works out the hours a beam machine needs for one part and keeps the figures in FLast.
 * CalcPartRunTime reads speeds and times from the machine's properties, walks the regions of the
 * first drawing container in index order to count pierces and sum cut and slew lengths, then adds
 * the corner turns and takes off the saving from shared edges. Lengths are gathered in millimetres
 * and become metres just before the division by a speed; times stay in minutes until the return
 * converts them to hours. The price grid and the fabricator lines are written from the same record
 * that gives the result.
 */
#include "sheet/beam_cutter_price_calc.h"

#include <cmath>
#include <cstdio>
#include <typeinfo>

#include "drawing/bend_tap_services.h"
#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/graphic.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/costing_texts.h"
#include "machines/fabricator_records.h"
#include "machines/material_records.h"
#include "machines/material_shape.h"
#include "pricing/fabrication_price_calculator.h"
#include "pricing/info_collection.h"
#include "regions/region_analyzer.h"
#include "sheet/beam_cutter.h"

namespace {

// Copies of the part are tiled on a sheet of this size (mm) to find the edges they share.
constexpr double kSharingSheetSize = 1000.0;

// The format must hold exactly one conversion for a double; text beyond 95 characters is cut off.
AnsiString Printf(const char* format, double value) {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// Gives null for a missing or empty drawing and for a first container of another class, so callers
// must test the result.
CMachineDrawingContainer* TopOf(CCollectionDrawingContainer* drawing) {
  if (drawing == nullptr || drawing->GetCount() == 0) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(drawing->GetContainer(0));
}

// Takes the start of the first member or the end of the last one. An empty region or a member that
// is not a CGraphic gives false and leaves the point unwritten.
bool EndPointOf(CDrawingPrim* region, bool last, T2DPoint& point) {
  const int count = region->GetItemsCount();
  if (count == 0) return false;
  auto* member = dynamic_cast<CGraphic*>(region->GetItem(last ? count - 1 : 0));
  return member != nullptr && CGraphic::GetDefinedEndPoint(member, last ? 1 : 0, point);
}

}  // namespace

CBeamCutterPriceCalc::CBeamCutterPriceCalc(CMachineTool& machine) : CSheetPriceCalc(machine) {}

bool CBeamCutterPriceCalc::IsTappedHole(CDrawingPrim* region) {
  // Only a region that is one circle, exactly a circle, can be a tapped hole.
  CDrawingPrim* only = region->GetItemsCount() == 1 ? region->GetItem(0) : region;
  // typeid demands the exact class; a dynamic_cast would also let classes derived from CCircle
  // through.
  if (only == nullptr || typeid(*only) != typeid(CCircle)) return false;
  ITapCircleQuery* tapper = GetTapCircleQuery();
  // Without a tapping service no hole counts as tapped, and the circle is timed as an ordinary
  // cut.
  return tapper != nullptr && tapper->GetTapCircle(only) != nullptr;
}

double CBeamCutterPriceCalc::CalcPartRunTime(TRunTimeExtra&) {
  IMachineProperties* properties = FMachineTool.AnyMachineProperties();
  ZASSERT_TEXT(properties != nullptr, "FFabMachineTool->AnyMachineProperties != NULL");
  auto* beam = dynamic_cast<CBeamCutter*>(&FMachineTool);
  ZASSERT_TEXT(beam != nullptr, "BeamCutter != NULL");

  TBeamRunTime r;
  r.SlewSpeed = InchToMeter(properties->GetFloatProperty(38, true));
  AnsiString speedText;
  // The explanation text is requested only when the breakdown is on; otherwise the null pointer
  // asks for the speed alone.
  r.CuttingSpeed = beam->GetPartCuttingSpeed(RunTimeInfoOn ? &speedText : nullptr);
  // A fabricator machine without a speed for the material cannot cut it: the record fails with
  // a reason instead of dividing by nothing.
  if (!(std::fabs(r.CuttingSpeed) > 1e-10))
    throw EPriceCalculation("Machine #" + std::to_string(properties->GetMachID()) + " has no cutting speed for " +
                            (beam->GetRawMaterial() != nullptr ? beam->GetRawMaterial()->Name : AnsiString("the material")) +
                            " at this thickness.");
  // A time the fabricator does not give counts nothing.
  r.PierceSeconds = properties->IsPropertyMissing(48) ? 0.0 : properties->GetFloatProperty(48, false);
  r.TurnSeconds = properties->IsPropertyMissing(49) ? 0.0 : properties->GetFloatProperty(49, false);

  CInfoCollection* info = RunTimeInfoOn ? RunTimeInfo : nullptr;
  if (info != nullptr) {
    info->AddStaticText("Cutting speed calculation:", "", false);
    info->AddMemo(speedText, false);
  }

  const std::uint8_t code = GetMachineType();
  const bool cutsTapped = beam->MakesTappableHoles();
  CMachineDrawingContainer* top = TopOf(GetDrawing());
  T2DPoint previous{0.0, 0.0};
  if (top != nullptr) {
    const CMachineDrawingContainer::TQueryBatch batch(*top);
    const int count = top->GetRegionCount(code);
    for (int k = 0; k < count; ++k) {
      CDrawingPrim* region = top->GetRegion(code, k);
      if (region == nullptr) continue;
      CSheetParams* params = SheetParamsOfItem(region);
      // A region without sheet parameters counts as a full through cut: both fractions default to
      // 1.
      const double depth = params != nullptr ? params->GetDepthFraction() : 1.0;
      const double second = params != nullptr ? params->GetSecondFraction() : 1.0;
      // Every through cut starts with a pierce, set explicitly or left at its defaults.
      if (depth >= 1.0 && second >= 1.0) ++r.Pierces;
      // The pierce is already counted above, so a tapped hole adds only that. Skipping here also
      // leaves the previous end point alone, and the next slew is measured from the line before
      // the hole.
      if (!cutsTapped && IsTappedHole(region)) continue;
      ++r.CutLines;
      // A fraction of zero adds no cutting time, yet the region still counts as a line and still
      // moves the head. Example: 2000 mm at 4 m/min adds 2 / 4 = 0.5 minutes.
      if (depth > 0.0 && second > 0.0) {
        const double length = region->GetLength();
        r.CutLength += length;
        r.CutMinutes += Scale1e3Down(length) / r.CuttingSpeed;
      }
      T2DPoint start{};
      if (k > 0 && EndPointOf(region, false, start))
        r.SlewLength += std::hypot(start.x - previous.x, start.y - previous.y);
      // The end is remembered as the start of the next slew; if it is undefined, the earlier point
      // stays.
      T2DPoint end{};
      if (EndPointOf(region, true, end)) previous = end;
    }
    C2DAnalyzer analyzer;
    r.Turns = analyzer.CountSharpCorners(top, code);
  }

  r.SharedLength = CalcCommonCutSaving(*this, nullptr, kSharingSheetSize, kSharingSheetSize);
  // A shared edge is slewed over instead of cut again, so the saving is the difference of the two
  // times. Example: 500 mm at 2 m/min cutting and 20 m/min slewing saves 0.25 - 0.025 = 0.225
  // minutes. The speed test prevents a division by zero.
  if (r.SharedLength > 1.0 && r.SlewSpeed > 1e-10) {
    const double metres = Scale1e3Down(r.SharedLength);
    r.Saving = metres / r.CuttingSpeed - metres / r.SlewSpeed;
    // If slewing is slower than cutting the difference is negative, and sharing must not make the
    // part dearer.
    if (r.Saving < 0.0) r.Saving = 0.0;
  }
  r.SlewMinutes = r.SlewSpeed > 1e-10 ? Scale1e3Down(r.SlewLength) / r.SlewSpeed : 0.0;
  r.PierceMinutes = r.Pierces * r.PierceSeconds / 60.0;
  r.TurnMinutes = r.Turns * r.TurnSeconds / 60.0;
  // CutMinutes covers the full length, shared edges included, so the saving is taken off once,
  // here.
  r.TotalMinutes = r.CutMinutes - r.Saving + r.SlewMinutes + r.PierceMinutes + r.TurnMinutes;
  // Stored only after the figures are complete: a call that throws above leaves the previous
  // record in place.
  FLast = r;

  if (info != nullptr) {
    info->AddStaticText("Cutting time for one piece (or set):", "", false);
    // Qty, Parameter, Unit, Value and Amount; in a breakdown of limited depth the rows join the
    // deepest grid as every step's do.
    info->BeginGrid(4, false, true);
    // FormatDuration is given hours, hence seconds / 3600 and minutes / 60 in these rows.
    info->AddRow(std::to_string(r.Pierces), "Pierce", "(const) " + FormatDuration(r.PierceSeconds / 3600.0),
                 FormatDuration(r.PierceMinutes / 60.0), "");
    info->AddRow(FormatNumber(Scale1e3Down(r.CutLength), 3, -1), "Cut", Printf("%.2f m/min", r.CuttingSpeed),
                 FormatDuration(r.CutMinutes / 60.0), "m");
    // Quantity and time are negative so that the rows add up to the total.
    if (r.Saving > 0.0)
      info->AddRow(FormatNumber(-Scale1e3Down(r.SharedLength), 3, -1), "Shared cut",
                   Printf("Slew - Cut speed = %.2f m/min", r.SlewSpeed - r.CuttingSpeed), FormatDuration(-r.Saving / 60.0),
                   "m");
    info->AddRow(std::to_string(r.Turns), "Turn", "(const) " + FormatDuration(r.TurnSeconds / 3600.0),
                 FormatDuration(r.TurnMinutes / 60.0), "");
    if (r.SlewMinutes > 0.0)
      info->AddRow(FormatNumber(Scale1e3Down(r.SlewLength), 3, -1), "Slew", Printf("%.2f m/min", r.SlewSpeed),
                   FormatDuration(r.SlewMinutes / 60.0), "m");
    info->AddTotalRow("Total", FormatDuration(r.TotalMinutes / 60.0));
  }

  if (FabInfoRunTimeOn && GetFabInfoComposer() != nullptr) {
    FMachineTool.AddFabInfoLine("Time for one workpiece:");
    FMachineTool.AddFabInfoLine("Pierce: " + std::to_string(r.Pierces) + " X " + FormatDurationHours(r.PierceSeconds / 3600.0) +
                                " = " + FormatDurationHours(r.PierceMinutes / 60.0));
    if (r.CutLines > 0) {
      const bool inches = CurrentLengthUnit.load() == 1;
      // Metres per minute become inches per minute: 2.54 x 1000 / 25.4 = 100.
      const double speed = inches ? r.CuttingSpeed * 1000.0 / 25.4 : r.CuttingSpeed;
      char buffer[256];
      std::snprintf(buffer, sizeof buffer,
                    inches ? "Cutting: %d line(s) -> %s @ %.2f in/min = %s" : "Cutting: %d line(s) -> %s @ %.2f m/min = %s",
                    r.CutLines, FormatLengthInDisplayUnits(r.CutLength, 2).c_str(), speed,
                    FormatDurationHours(r.CutMinutes / 60.0).c_str());
      FMachineTool.AddFabInfoLine(buffer);
    }
    if (r.SharedLength > 0.0 && r.Saving > 0.0)
      FMachineTool.AddFabInfoLine("Simulation reduced cut length by " + FormatLengthInDisplayUnitsDefault(r.SharedLength) +
                                  " by sharing adjacent edges.");
    // Turns and slews have no line of their own here but are in the total, so it need not equal
    // the sum of the lines above.
    FMachineTool.AddFabInfoLine("Total = " + FormatDurationHours(r.TotalMinutes / 60.0));
  }
  return r.TotalMinutes / 60.0;
}

double CBeamCutterPriceCalc::CalcPositioningTime() {
  IMachineProperties* properties = FMachineTool.AnyMachineProperties();
  ZASSERT_TEXT(properties != nullptr, "FFabMachineTool->AnyMachineProperties != NULL");
  const double slew = InchToMeter(properties->GetFloatProperty(38, true));
  CMaterialShape part;
  GetFabricationMachine().GetPartBlockShape(part);
  // The block is measured in inches. Example: 30 x 40 has a diagonal of 50, half is 25 inches or
  // 0.635 m; there and back at 12.7 m/min takes 1.27 / 12.7 = 0.1 minutes. A zero slew speed gives
  // no time.
  const double halfDiagonal = Scale1e3Down(InchToMm(std::hypot(part.X, part.Y) / 2.0));
  const double minutes = slew > 1e-10 ? 2.0 * halfDiagonal / slew : 0.0;
  if (RunTimeInfoOn && RunTimeInfo != nullptr)
    RunTimeInfo->AddRow("1.0", "Setup/remove positioning time per part, pcs", FormatDuration(minutes / 60.0),
                        FormatDuration(minutes / 60.0), "");
  return minutes / 60.0;
}
