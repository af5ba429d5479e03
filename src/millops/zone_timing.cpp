// How long a treatment zone takes on the mill's current fabricator machine, and why: the working
// time of its cutting moves, the slew time of its repositioning and plunging moves and the time
// to change to its tool, each with the explanation the timing window prints; and the feed and
// spindle speed of its tool that the cutting-tool library answers.
#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "foundation/number_text.h"
#include "foundation/units.h"
#include "machines/fabricator_records.h"
#include "machines/material_records.h"
#include "millops/mill_operation_params.h"
#include "millops/treatment_zone.h"

namespace {

// The fabricator machine's X-Y and Z idle feeds (in/min).
constexpr int kIdleFeedXYProperty = 38;
constexpr int kIdleFeedZProperty = 39;
constexpr const char* kNoToolText = "Tool is not assigned.";

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

// At most length - 1 characters and the terminating zero; nothing without a buffer.
void CopyText(char* buffer, std::uint16_t length, const std::string& text) {
  if (buffer == nullptr || length == 0) return;
  const std::size_t n = std::min<std::size_t>(text.size(), length - 1u);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

std::string Duration(double seconds) { return FormatDurationHours(seconds / 3600.0); }

}  // namespace

// Why the zone's moves cannot be timed: no toolpath gave their lengths. Empty when they are known.
std::string CBaseTreatmentZone::UntimedMovesReason(const char* what, bool cuttingOnly) {
  bool known = false;
  if (cuttingOnly) {
    GetToolpathLength();  // measures when it can
    known = ToolpathLength >= 0.0;
  } else {
    known = HasMeasuredLengths();
  }
  if (known) return std::string();
  const AnsiString name = GetName();
  if (OperationParams != nullptr && OperationParams->HasPlannerError())
    return Format("The selected line cannot be machined as designed, so operation %s has no toolpath: the %s cannot be "
                  "calculated.\n",
                  name.c_str(), what);
  return Format("The toolpath of operation %s could not be built: the %s cannot be calculated.\n", name.c_str(), what);
}

bool CBaseTreatmentZone::IsAutomaticToolChange() const {
  return ToolInHolder != 0 || (HasTool() && Tool.MountType == 'P');
}

void CBaseTreatmentZone::GetSpeedAndFeed(double& feed, double& speed, std::int32_t machineID) {
  feed = speed = 0.0;
  if (OperationParams == nullptr) return;
  if (machineID < 0) {
    IMachineProperties* machine = OperationParams->GetCurrentFabricatorMachine();
    machineID = machine != nullptr ? machine->GetMachID() : -1;
  }
  TRawMaterial* material = OperationParams->GetJobMaterial();
  // No material, no height or no tool: nothing to cut, and nothing the timing may stop on.
  if (material == nullptr || GetHeight() == 0.0 || !HasTool()) return;
  double power = 0.0;
  OperationParams->CalcToolSpeedAndFeed(machineID, Tool.Code, material->Code, MmToInch(GetHeight()),
                                        MmToInch(GetRadialCuttingWidth()), IsFinishing(), feed, speed, power);
}

TMillToolSpeedAndFeed CBaseTreatmentZone::GetSpeedAndFeedRecord(std::int32_t machineID) {
  TMillToolSpeedAndFeed record;
  if (OperationParams == nullptr || !HasTool()) return record;
  TRawMaterial* material = OperationParams->GetJobMaterial();
  if (material == nullptr || GetHeight() == 0.0) return record;
  OperationParams->CalcToolSpeedAndFeed(machineID, Tool.Code, material->Code, MmToInch(GetHeight()),
                                        MmToInch(GetRadialCuttingWidth()), IsFinishing(), record.Feed, record.Speed,
                                        record.Power);
  return record;
}

double CBaseTreatmentZone::GetToolFeed() {
  double feed = 0.0, speed = 0.0;
  GetSpeedAndFeed(feed, speed);
  return feed;
}

double CBaseTreatmentZone::GetToolIdleFeed() {
  IMachineProperties* machine = OperationParams != nullptr ? OperationParams->GetCurrentFabricatorMachine() : nullptr;
  // A mill machine without its idle feed is the price file's data error.
  return machine != nullptr ? machine->GetFloatProperty(kIdleFeedXYProperty, true) : 0.0;
}

double CBaseTreatmentZone::GetWorkingTimeText(char* buffer, std::uint16_t length) {
  if (!HasTool()) {
    CopyText(buffer, length, kNoToolText);
    return 0.0;
  }
  double feed = 0.0, speed = 0.0;
  GetSpeedAndFeed(feed, speed);
  const bool text = buffer != nullptr && length != 0;
  TRawMaterial* material = OperationParams != nullptr ? OperationParams->GetJobMaterial() : nullptr;
  std::string explanation;
  if (text && material != nullptr) explanation = Format("\nJob material is %s.\n", material->Name.c_str());
  // A zone without a height, or a tool without a feed or speed on the job material, cuts for no
  // time the program could tell: it shows 0 s and says why.
  const char* missing = nullptr;
  if (material == nullptr) missing = "Job material is not chosen: the tool feed cannot be calculated.\n";
  else if (GetHeight() == 0.0) missing = "Zone height is 0: the tool feed cannot be calculated.\n";
  else if (!(feed > 0.0)) missing = "Tool feed for job material is not above 0: the working time cannot be calculated.\n";
  else if (!(speed > 0.0))
    missing = "Tool cutting speed for job material is not above 0: the working time cannot be calculated.\n";
  // Without a toolpath there is no length to time: 0 s rather than a time of the unmeasured mark.
  const std::string untimed = missing == nullptr ? UntimedMovesReason("working time", true) : std::string();
  if (!untimed.empty()) missing = untimed.c_str();
  if (missing != nullptr) {
    if (text) CopyText(buffer, length, explanation + missing + Format("Time used to perform working passes is: %s.\n", Duration(0.0).c_str()));
    return 0.0;
  }
  const double inches = MmToInch(GetToolpathLength());
  double t = inches / feed * 60.0;
  // Any cutting at all takes at least a second.
  if (t > 0.0 && t < 1.0) t = 1.0;
  if (text) {
    const AnsiString name = GetName();
    explanation += Format("Tool feed in operation %s for job material is : %.3f in/min.\n", name.c_str(), feed);
    explanation += Format("Toolpath length in operation %s is %.3f in.\n", name.c_str(), inches);
    explanation += Format("Time used to perform working passes is: %s.\n", Duration(t).c_str());
    CopyText(buffer, length, explanation);
  }
  return t;
}

double CBaseTreatmentZone::GetToolChangeTimeText(char* buffer, std::uint16_t length) {
  const double factor = OperationParams != nullptr ? OperationParams->GetMillConstant("V1SlewTimeOptFactor") : 0.0;
  const double automatic =
      OperationParams != nullptr ? OperationParams->GetMillConstant("OperationToolChangeTime") * factor : 0.0;
  const double manual =
      OperationParams != nullptr ? OperationParams->GetMillConstant("OperationManualToolChangeTime") * factor : 0.0;
  double t = 0.0;
  std::string explanation;
  const bool text = buffer != nullptr && length != 0;
  if (UsesPreviousTool()) {
    explanation = "Used tool from previous operation.\n";
  } else if (HasTool()) {
    if (IsAutomaticToolChange()) {
      t = automatic;
      if (text) explanation = Format("Slew time needed to replace the cutting tool is %s.\n", Duration(t).c_str());
    } else {
      t = manual;
      if (text)
        explanation = Format("Slew time needed to manually replace the cutting tool is %s.\n", Duration(t).c_str());
    }
  }
  CopyText(buffer, length, explanation);
  return t;
}

double CBaseTreatmentZone::GetSlewTimeText(char* buffer, std::uint16_t length) {
  const double k = OperationParams != nullptr ? OperationParams->GetMillConstant("V1SlewTimeOptFactor") : 0.0;
  const double feed = GetToolFeed();
  const double idleXY = GetToolIdleFeed();
  IMachineProperties* machine = OperationParams != nullptr ? OperationParams->GetCurrentFabricatorMachine() : nullptr;
  double idleZ = machine != nullptr ? machine->GetFloatProperty(kIdleFeedZProperty, false) : 0.0;
  if (!(idleZ > 0.0)) idleZ = idleXY;
  if (!HasTool()) {
    CopyText(buffer, length, kNoToolText);
    return 0.0;
  }
  const bool text = buffer != nullptr && length != 0;
  // Without an idle feed or a tool feed the moves take no time the program could tell: 0 s and
  // the reason.
  if (!(idleXY > 0.0)) {
    if (text) CopyText(buffer, length, "Tool idle feed of the fabricator machine is not above 0: the slew time cannot be calculated.\n");
    return 0.0;
  }
  if (!(feed > 0.0)) {
    if (text) CopyText(buffer, length, "Tool feed for job material is not above 0: the slew time cannot be calculated.\n");
    return 0.0;
  }
  if (const std::string untimed = UntimedMovesReason("slew time", false); !untimed.empty()) {
    if (text) CopyText(buffer, length, untimed);
    return 0.0;
  }
  std::string explanation;
  const double slewXY = MmToInch(GetSlewXYLength());
  const double partXY = slewXY / idleXY * 60.0 * k;
  if (text)
    explanation += Format("Slew X-Y toolpath length is %.2f in.\nTime needed for slew tool moves is <Slew toolpath length> "
                          "(%.2f in) / <Tool slew rate> (%.2f in/min) = %s.\n",
                          slewXY, slewXY, idleXY, Duration(partXY).c_str());
  const double slewZ = MmToInch(GetSlewZLength());
  const double partZ = slewZ / idleZ * 60.0 * k;
  if (text)
    explanation += Format("Slew Z toolpath length is %.2f in.\nTime needed for slew tool moves is <Slew toolpath length> "
                          "(%.2f in) / <Tool slew rate> (%.2f in/min) = %s.\n",
                          slewZ, slewZ, idleZ, Duration(partZ).c_str());
  // The tool plunges at half its feed.
  const double workZ = MmToInch(GetWorkZLength());
  const double plungeFeed = 0.5 * feed;
  const double partWork = workZ / plungeFeed * 60.0 * k;
  if (text)
    explanation += Format("Working Z toolpath length is %.2f in.\nTime needed for working Z tool moves is <Work Z toolpath "
                          "length> (%.2f in) / <Tool Z feed rate> (%.2f in/min) = %s.\n",
                          workZ, workZ, plungeFeed, Duration(partWork).c_str());
  CopyText(buffer, length, explanation);
  return partXY + partZ + partWork;
}
