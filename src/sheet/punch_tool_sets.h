// The tool sets of the fixed-tool punch: the punch holder, punch, stripper, die and die holder
// sized from the part, once for its outline (the outer set) and once for the block of its
// inner cutouts (the inner set); and their side views drawn as comment lines for the user. All
// sizes are millimetres.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "foundation/types.h"

class C2DEditor;
class CDrawingContainer;
class CPunchFixedTool;

// One element of a set.
struct TPunchToolPart {
  AnsiString Name;  // always empty
  std::uint8_t Flag = 1;
  double Length = 0.0;  // plan size along the part's length
  double Width = 0.0;   // plan size along the part's width
  double Height = 0.0;  // thickness in the stroke direction
  double Fourth = 0.0;  // always 0

  double Volume() const { return Length * Width * Height; }
};

// The elements of a set, in their stored order.
enum TPunchToolElement : std::uint8_t {
  ptPunchHolder = 0,
  ptPunch = 1,
  ptStripper = 2,
  ptDie = 3,
  ptDieHolder = 4,
};

struct TPunchToolSet {
  std::array<TPunchToolPart, 5> Parts{};
  std::uint8_t IsOuter = 0;
  std::uint8_t IsPresent = 0;

  const TPunchToolPart& operator[](TPunchToolElement element) const { return Parts[element]; }
};

struct TPunchToolsSet {
  TPunchToolSet Outer;
  TPunchToolSet Inner;
};

// The height of the punch holder and the die holder, of the punch above its holder, and of the
// stripper (mm).
inline constexpr double kPunchHolderHeight = 25.0;
inline constexpr double kPunchHeightAboveHolder = 60.0;
inline constexpr double kStripperHeight = 6.35;
inline constexpr double kDieHeight = 60.0;
// The gap between the outer and the inner set when both are drawn (mm).
inline constexpr double kToolSetsGap = 10.0;

// The five elements for a part of thickness t, width w and length l; the flags are the caller's.
TPunchToolSet BuildPunchToolSet(double thickness, double width, double length);
// Both sets of the tool's part: the outer from the part's size, the inner from the extent of its
// inner regions in the Top view (present when that extent is not empty).
TPunchToolsSet BuildPunchToolsSet(CPunchFixedTool& tool);

// The sets as side views, stacked from the die holder up, into the container: the drawn size
// of an element is its width in view 2, its length otherwise. The inner set, when present,
// stands beside the outer one.
void DrawPunchToolSets(const TPunchToolsSet& sets, CDrawingContainer& into, std::uint8_t view);
// The tool's sets drawn into the editor's cleared drawing as comment lines; the machine type of
// new lines is the one before afterwards. setNewLineType switches that type (the works object's
// current machine type); empty leaves it to the works object installed.
void DrawPunchToolsSet(CPunchFixedTool& tool, C2DEditor& editor, std::uint8_t view,
                       const std::function<void(std::uint8_t)>& setNewLineType = {});
