// The main window's answers to the editor that need no window: what the status bar says about
// the selection, whether selected lines may become one group, which popup a right click opens,
// which edit commands are enabled, when the open-line marker shows, and the repair of old line
// parameters after a design is read.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/types.h"
#include "geometry/point.h"

class CCollectionDrawingContainer;
class CDrawingContainer;
class CDrawingPrim;
class CGroup;
class CMachineParams;

// The machine-tool type the selected lines share; 255 when they do not all share one (or
// nothing is selected).
inline constexpr std::uint8_t kMixedMachines = 255;
std::uint8_t SelectionMachineType(CGroup* selection);

// "%d %s selected" with the plural of "line", or "%d %s" for the lines of the view.
AnsiString SelectedLinesText(int count);
AnsiString ViewLinesText(int count);

// Whether the item is a copy shown from another view (generated, or auxiliary).
bool IsAuxiliaryItem(CDrawingPrim* item);
// Whether the item (or, for a group, any member) links to an item of another view.
bool IsOtherViewItem(CDrawingPrim* item);

// ---- grouping

enum class TGroupingVeto : std::uint8_t {
  None,             // the group may be made
  SingleItem,       // refused without a message
  MultipleMachines, // "Multiple machines ..." Yes/No
  SettingsDiffer,   // "Settings for selected lines ..." Yes/No
  OtherView,        // refused with a warning
  Boundary,         // refused with a warning
};
inline constexpr const char* kMultipleMachinesQuestion =
    "Multiple machines applied to one line are not permitted.\nWould you like to automatically assign a single "
    "machine for the line?";
inline constexpr const char* kSettingsDifferQuestion =
    "Settings for selected lines are not all the same. Set all to match one of the lines? If not, choose Line | "
    "Machine and review or adjust settings manually.";
inline constexpr const char* kOtherViewGroupingText =
    "Selection includes line(s) from other view(s) and cannot be grouped.";
inline constexpr const char* kBoundaryGroupingText = "Selection includes user boundary line and cannot be grouped.";

// The selected items (primitives and nested groups, in that order) examined pair by pair; the
// first failing test decides, then the outcome of the highest priority among the failures found
// is not sought: the scan ends at the first.
TGroupingVeto CheckGrouping(CGroup* selection);
// Every selected item after the first takes the first's machine, parameters and height.
void ApplyFirstLineSettings(CGroup* selection);

// ---- popups and commands

enum class TEditorPopup : std::uint8_t { None, Editor, Line };
// The popup a right click opens: pickedIdent is the item under the cursor at the last pick (0 or
// less for none), pan whether the editor scrolls; inSelection whether the picked item's outermost
// group is the selection group.
TEditorPopup PopupForRightClick(std::int32_t pickedIdent, bool pan, const std::function<bool(std::int32_t)>& inSelection);

struct TEditCommandStates {
  bool Group = false;
  bool Ungroup = false;
  bool CopyCutDelete = false;
  bool ZoomToSelection = false;
};
TEditCommandStates EditCommandStates(CGroup* selection);

// Whether the open-line marker shows: the group's box corners in window pixels must lie more
// than 10 pixels apart in x or y, and its two free ends (window pixels) at most 6 apart.
bool OpenLineMarkerShown(const T2DPoint& boxMin, const T2DPoint& boxMax, const T2DPoint& end1, const T2DPoint& end2);
inline constexpr const char* kOpenLineText = "This line is open.";

// ---- after a design is read

// Lines of the machine-tool type whose parameters are not of the machine's own kind get fresh
// default parameters (makeDefault), owned by the line. Each line is judged on its own: a line
// that already has the machine's parameters does not stop the repair of the others. Returns the
// number of lines repaired.
int RepairLineParams(CCollectionDrawingContainer& design, std::uint8_t machineType,
                     const std::function<CMachineParams*()>& makeDefault);
