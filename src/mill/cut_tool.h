// The records of the mill's cutting-tool catalogue: one cutting tool as the price file's
// "CUTTING_TOOLS_TABLE" describes it (lengths converted to millimetres), how far it reaches
// sideways at a cutting depth, and the tap record a thread is matched against.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/thread_spec.h"
#include "foundation/types.h"

class TDataTable;

// The tool kinds of the catalogue's "ToolType".
enum TCutToolType : std::uint8_t {
  cttEndMill = 0,        // subtype 'D': AddDimension is a bottom corner radius
  cttFaceMill = 1,
  cttGroovingMill = 2,
  cttRoundingMill = 3,   // subtype 'C' (concave): AddDimension is the rounding radius; 'V' convex
  cttAngularMill = 4,    // subtypes 'G' and 'T' cut angled walls, 'C' and 'T' chamfers
  cttDrill = 5,
  cttReamer = 6,         // an angle other than 90 degrees makes it a chamfering tool
  cttTap = 7,            // subtypes 'M' metric, 'U' unified inch, 'T' taper pipe thread
  cttCenteringDrill = 8,
};

// Thread types of taps and threads (TThreadSpec::ThreadType). The pitch of a metric thread is
// in millimetres, that of the others in threads per inch.
enum : std::uint8_t { kThreadUnified = 0, kThreadMetric = 1, kThreadTaperPipe = 2 };
// The tap lists are kept by thread type under these keys; 3 and 4 stay empty.
inline constexpr int kTapListCount = 5;

// What a tool and a tap have in common: the catalogue's short name, the system abbreviation
// ("UNC") and the row's code (-1 for none).
// One tool's use on a face or in a view: its code, whether it is premounted, and the length it
// cuts there (mm). The mill's price and the tool holder's planning keep lists of them; one type
// for both, since the program holds both.
struct TRecentTool {
  std::int32_t ToolCode = -1;
  bool Premounted = false;
  double PathLength = 0.0;
};

// Premounted tools first, then the longer total toolpath first; equal lengths compare equal.
int CompareRecentTools(const TRecentTool& a, const TRecentTool& b);
// In the order above, keeping the order of records that compare equal.
void SortRecentTools(std::vector<TRecentTool>& tools);

struct CToolDesignationInfo {
  AnsiString Designation;         // "ShortName"
  AnsiString SystemAbbreviation;  // "SystemAbbreviation"
  std::int32_t Code = -1;
};

struct CTapInfo;

// One cutting tool. Lengths in millimetres, angles in degrees. The empty record (code -1) that
// an unknown tool code gives reads as a row of empty cells: empty texts, zeros, the 0.1 mm
// diameter of a tool without one.
struct ctCutToolParams : CToolDesignationInfo {
  AnsiString Name;
  bool CutsZ = false;   // plunges along Z
  bool CutsXY = false;  // cuts in the X-Y plane
  double Length = 0.0;  // cutting length; the rounding radius of a rounding mill
  double OverallLength = 0.0;
  double Diameter = 0.1;  // the working (tip) diameter, 3 decimals; never 0 (0.1)
  double UpperToolDiameter = 0.0;
  double ShankDiameter = 0.0;
  double Angle = 0.0;         // side angle; 90 is a straight side
  double AddDimension = 0.0;  // mm; a unified or taper-pipe tap's threads per inch
  char MountType = 'S';       // 'M', 'P' (changed automatically) or 'S'
  double OrderSurcharge = 0.0;
  std::int32_t FluteMaterialCode = 0;  // 1 HSS, 2 ceramics, 3 cemented carbide
  std::uint8_t ToolType = cttEndMill;
  std::int32_t QuantityOfEdges = 0;  // flutes
  char ToolSubType = ' ';
  double LifeDuration = 0.0;  // minutes
  double Price = 0.0;         // dollars
  double AddDimension2 = 0.0; // a tap's drill diameter
  double TechField1 = 0.0;

  // Fills the record from the current row of the tools table.
  void ReadCurrentRow(TDataTable& tools);

  // How far the tool reaches sideways beyond its working diameter when it cuts to the depth
  // (mm from the tip), and in cutDiameter (when given) the diameter of the cut there. A
  // negative depth counts as 0; a side angle that is not above 0 (a row without an angle) is
  // taken as a straight side.
  double GetCutHalfWidthAtDepth(double* cutDiameter, double depth) const;

  // A tap's record: false, and the record untouched, when the subtype is blank; otherwise the
  // thread type from the letter ('M' metric, 'T' taper pipe, 'U' unified; another letter leaves
  // the record's type), the sizes and the designation.
  bool FillTapInfo(CTapInfo& tap) const;
};

// One tap: its thread (nominal diameter in mm, pitch in mm or threads per inch), its length, the
// diameter of the hole drilled before tapping, and whether it is a special order.
struct CTapInfo : CToolDesignationInfo {
  TThreadSpec Thread;
  double Length = 0.0;
  double DrillDiameter = 0.0;
  double TechField1 = 0.0;
  bool SpecialOrder = false;

  // "M6x1", "M10x1.25", "1/4-20 UNC": the designation, the pitch ("x", 3 decimals at most) of a
  // metric thread or the threads per inch ("-") of the others, and the abbreviation after a
  // blank when there is one.
  AnsiString GetDesignation() const;
};

// The fields a tap comparison looks at.
enum : std::int32_t {
  kTapFieldDiameter = 1,       // nominal diameters closer than 0.01
  kTapFieldThreadType = 2,
  kTapFieldPitch = 4,          // pitches within 0.0001
  kTapFieldDrillDiameter = 8,  // drill diameters closer than 0.01
  kTapFieldLength = 16,        // lengths within 0.0001
  kTapFieldLastFlag = 32,      // the thread's fourth field
  kTapFieldSpecialOrder = 64,
  kTapAllFields = 127,
};

// Whether the listed tap differs from the requested one on a field of the mask.
bool TapInfoDiffers(const CTapInfo& listed, const CTapInfo& requested, std::int32_t mask);

// A length in a given unit (0 mm, 1 inch) with the program's number of decimals, named when the
// show-units setting is on: a thread's length in the thread's own unit.
AnsiString FormatLengthInGivenUnit(double mm, int unit);
