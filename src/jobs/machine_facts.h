// What the part and the job ask of machine kinds of later subsystems: the mill (how it machines
// the part, the line types that bound the part, the turned flag of its lines), the bender (its
// bend lines) and mill operation planning (the part's outer boundary in a view). The kinds
// implement these beside their machine or their line parameters; the part finds them on the
// shop's machine of the code, and a machine without them answers as a machine that does
// neither. The outer-boundary search is installed at start-up; without it a view has none.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class CDrawingContainer;
class CDrawingPrim;
class CMachineDrawingContainer;

class IMillPartFacts {
public:
  virtual ~IMillPartFacts() = default;
  // The part is turned, or milled with every surface machined: no stock tolerance applies.
  virtual bool AreAllSurfacesMachined() = 0;
  // The height of the part as drawn for the mill.
  virtual double GetDrawnPartHeight() = 0;
  // The mill turns the part (lathe work).
  virtual bool IsTurned() = 0;
  // The customer allows machining on a manual (non-CNC) machine.
  virtual bool AllowsManualMachining() = 0;
  // The machine-tool types of the lines that bound the part for the mill (emptied first).
  virtual void GetOutlineLineTypes(std::vector<std::uint8_t>& types) = 0;
};

// The turned flag of a mill line's parameters: set on the lines the lathe turns (the toolpaths
// feed them as lathe work), cleared on the others. The mill's line parameters implement it
// beside their machine parameters; a line whose parameters lack it is no mill line.
class ITurnedLineParams {
public:
  virtual ~ITurnedLineParams() = default;
  virtual bool IsTurned() = 0;
  virtual void SetTurned(bool turned) = 0;
};

// The part's outer boundary line in a view, among the regions of the given line types; null
// when the view has none. Mill operation planning installs it; it returns what it replaced.
using TPartOuterRegionFinder =
    std::function<CDrawingPrim*(CMachineDrawingContainer& view, const std::vector<std::uint8_t>& lineTypes)>;
TPartOuterRegionFinder SetPartOuterRegionFinder(TPartOuterRegionFinder finder);
// Null without an installed search.
CDrawingPrim* FindPartOuterRegion(CMachineDrawingContainer& view, const std::vector<std::uint8_t>& lineTypes);

class IBendLineSource {
public:
  virtual ~IBendLineSource() = default;
  // Appends the bend lines of a view.
  virtual void GetBendLines(std::vector<CDrawingPrim*>& lines, CDrawingContainer* view) = 0;
};

// How the mill finishes the part's surfaces, for the job's advice: the surface-finish value the
// customer chose and whether sawed and sheared edges are machined. The mill implements it beside
// its machine; a mill without it gives no such advice.
class IMillSurfaceFacts {
public:
  virtual ~IMillSurfaceFacts() = default;
  // The chosen roughness, microns.
  virtual double GetSurfaceFinish() = 0;
  virtual bool GetMachinePreCutSurfaces() = 0;
};

// The regions of the line types in a view that lie under the reference region without being
// nested in it, are not hidden, whose enclosing region is not lower, and whose height is below
// the given height, in the view's order (appended); with candidates, only those among them (a
// question about the reference's neighbours, which the caller has found: the view's other
// regions are not asked about). Mill operation planning installs it; it returns what it
// replaced. Without it no region is found.
using TRegionsBelowHeightCollector = std::function<void(
    CMachineDrawingContainer& view, CDrawingPrim* reference, const std::vector<std::uint8_t>& lineTypes,
    double height, const std::vector<CDrawingPrim*>* candidates, std::vector<CDrawingPrim*>& regions)>;
TRegionsBelowHeightCollector SetRegionsBelowHeightCollector(TRegionsBelowHeightCollector collector);
void CollectRegionsBelowHeight(CMachineDrawingContainer& view, CDrawingPrim* reference,
                               const std::vector<std::uint8_t>& lineTypes, double height,
                               std::vector<CDrawingPrim*>& regions,
                               const std::vector<CDrawingPrim*>* candidates = nullptr);
