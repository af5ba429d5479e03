/*
 * Turns a tool, or the demands made on one, into a single line of English, and builds the report
 * of a failed tool search out of such lines. FormatToolRequirement writes the line piece by piece,
 * leaving out what does not apply to the kind of tool. FormatToolSearchReport uses it for the
 * requirement and again for the tools where the search stopped, so both read alike and can be
 * compared. Nothing is kept between calls.
 */
#include "millops/tool_search_texts.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "foundation/unit_text.h"
#include "mill/cut_tool.h"
#include "millops/treatment_zone.h"

namespace {

// Indexed by tool kind, as is the label table below, so both must keep the same order and length;
// the "toolKind < 9" tests guard that length.
const char* const kToolKindNames[] = {"End Mills",     "Face Mills", "Grooving Mills", "Rounding Mills",  "Angular Mills",
                                      "Drills",        "Reamers",    "Taps",           "Centering Drills"};
const char* const kAddDimensionLabels[] = {"Edge bottom rounding radius", "", "Max groove depth", "Rounding radius",
                                           "Edge bottom rounding radius", "", "", "", ""};

// The format must take exactly one double. Text beyond 127 characters is cut off by snprintf, not
// written past the buffer.
AnsiString Printf(const char* format, double value) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

AnsiString Length(double mm) { return FormatLengthInDisplayUnitsDefault(mm); }

}  // namespace

AnsiString FormatToolRequirement(std::uint8_t toolKind, double diameter, double workingLength, double overallLength,
                                 double addDimension, double sideAngleDeg, char subType) {
  const AnsiString name = toolKind < 9 ? kToolKindNames[toolKind] : "";
  AnsiString text;
  if (diameter != DBL_MAX)
    text = "'" + name + "' with diameter " + Length(diameter) + " mm";
  else
    text = "'" + name + " with UNLIMITED diameter";
  if (toolKind != cttTap) text += ", working length " + Length(workingLength);
  text += ", overall length " + Length(overallLength);
  // A side within 0.001 degree of 90 counts as straight and is left out; 45 gives ", side angle
  // 45.00 deg".
  if (std::fabs(90.0 - sideAngleDeg) >= 0.001) text += Printf(", side angle %.2f deg", sideAngleDeg);
  const AnsiString label = toolKind < 9 ? kAddDimensionLabels[toolKind] : "";
  if (!label.empty() && addDimension > 1e-9) text += ", " + label + " " + Length(addDimension);
  // For a tap the additional dimension has two meanings. With 'M' it is a pitch, a length
  // converted to display units; with 'U' it is a count, so 20 is printed as "20.000" without
  // conversion.
  if (toolKind == cttTap) {
    if (subType == 'M') text += ", thread pitch " + Length(addDimension);
    if (subType == 'U') text += Printf(", threads per inch %.3f", addDimension);
  }
  switch (toolKind) {
    case cttEndMill:
      if (subType == 'D') text += ", rounded mill";
      break;
    case cttFaceMill:
      if (subType == 'F') text += ", finishing mill";
      if (subType == 'R') text += ", rough mill";
      break;
    case cttRoundingMill:
      if (subType == 'C') text += ", concave mill";
      if (subType == 'V') text += ", convex mill";
      break;
    case cttAngularMill:
      if (subType == 'C') text += ", chamfering mill";
      break;
    case cttTap:
      if (subType == 'M') text += ", thread type is 'ISO Metric'";
      if (subType == 'U') text += ", thread type is 'Unified National'";
      break;
    default:
      break;
  }
  return text;
}

AnsiString FormatToolSearchReport(const CBaseTreatmentZone& zone, std::uint8_t toolKind, double toolDiameter,
                                  double workingLength, double reachLength, double minAddDimension,
                                  double sideAngleDeg, char subType, const ctCutToolParams* lastTool,
                                  const ctCutToolParams* nextTool) {
  AnsiString text = "Target mill operation is '" + zone.GetName() + "'. ";
  text += "Mill operations code looking for tool with following parameters: ";
  text += FormatToolRequirement(toolKind, toolDiameter, workingLength, reachLength, minAddDimension, sideAngleDeg,
                                subType) +
          ". ";
  // Both tools are described under the kind that was searched for; the kind is not read from the
  // tool itself.
  const auto describe = [toolKind](const ctCutToolParams& tool) {
    return FormatToolRequirement(toolKind, tool.Diameter, tool.Length, tool.OverallLength, tool.AddDimension,
                                 tool.Angle, tool.ToolSubType);
  };
  // Which pointers are set tells how far the search came: both, it stopped between two tools; the
  // last alone, it ran to the end; the next alone, it never began. With neither, no sentence is
  // added.
  if (lastTool != nullptr && nextTool != nullptr) {
    text += "Tool selection process was stopped between next tools: TOOL1-" + describe(*lastTool) + " and TOOL2-" +
            describe(*nextTool) + ". ";
  } else if (lastTool != nullptr) {
    text += "Tool selection process searched through all the tools in the library. ";
    text += "Last tool which was checked is: " + describe(*lastTool) + ". ";
  } else if (nextTool != nullptr) {
    text += "Tool selection process was not started at all. Please send this drawing to developer ASAP. This is "
            "possible bug. ";
  }
  text += "Tool with required or near parameters was not found in the tool library. ";
  return text;
}
