// The milling expert: whether a design drawn in up to six views can be milled on the 3-axis CNC
// mill. It registers its checks on the levels of the expert framework and owns the checks that
// concern the job as a whole (tolerances, surface finish, compatible materials, raw-stock
// thickness, manual and unsupported machines, the part's size in the side views), the inside
// corners a rotating tool cannot cut, the errors the operation planner left on the regions, the
// arcs a manual machine cannot cut and round features slightly off the centre of a round part;
// two of them offer automatic corrections (a hole diameter the tool library has, a circle moved
// onto the part's centre). The checks of edges, walls, grooves, heights, boundary lines, holes
// and the relation between views come with their own families, which fill the slots of
// TMillingCheckFamilies; an empty slot passes.
//
// The expert is also the base of the molds' tool experts, whose molds are milled.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "experts/common_expert.h"
#include "geometry/point.h"
#include "regions/region_analyzer.h"

class CDrawingPrim;
class CMachineDrawingContainer;
class CMill;
class CMillingExpert;
class IMillLineParams;
class TShapedMaterial;

// The texts the checks report.
inline constexpr const char* kToleranceNotAchievable =
    "Error: You've specified %s that can not be achieved.\nPlease increase to %s _UsingSpecsDlg_.";
inline constexpr const char* kFinishDecrease =
    "Surface finish can not be achieved.\nConsider decreasing to %s _UsingSpecsDlg_.";
inline constexpr const char* kFinishIncrease =
    "Surface finish can not be achieved.\nConsider increasing to %s _UsingSpecsDlg_.";
inline constexpr const char* kStockThickerThanNeeded =
    "Error: The selected material %s is thicker than necessary.\nPlease check \"Job | Settings | Specifications: "
    "Mill 3-Axis CNC | Machine non-essential raw-stock surfaces\" or change the material thickness to %s.";
inline constexpr const char* kStockNotAvailable =
    "Error: Material %s thick is not available.\nPlease check \"Job | Settings | Specifications: Mill 3-Axis CNC | "
    "Machine non-essential raw-stock surfaces\" or change the height of your part to %s.";
inline constexpr const char* kAllSurfacesCost =
    "The selected material is thicker than necessary. You can lower your cost by unchecking \"Job | Settings | "
    "Specifications: Mill 3-Axis CNC | Machine non-essential raw-stock surfaces.\"";
inline constexpr const char* kSmallerStockAvailable =
    "The selected material is thicker than necessary because appropriate smaller shapes are available in Job | "
    "Material. \nPlease select first thickness above %s using Job | Material.";
inline constexpr const char* kManualNotAllowed =
    "Manual machines are not allowed. \nConsider checking Job | Settings | Specifications: Mill 3-Axis CNC | Allow "
    "machining using manual (non-CNC) machine.";
inline constexpr const char* kTooComplexForManual =
    "Desing is too complex for manual milling. \nConsider revising the design.";
inline constexpr const char* kMachineNotSupported = "This machine is not supported yet.";
inline constexpr const char* kSharpCorner =
    "Error: The indicated corner is sharp and cannot be machined.\nPlease Ungroup the line and use Tools | "
    "Corner... to round the corner. %s minimum rounding radius recommended.";
inline constexpr const char* kHoleDiameterQuestion = "Hole diameter will be changed to %s";
inline constexpr const char* kConvexArcs = "Convex arcs can not be machined.\nConsider removing convex arcs.";
inline constexpr const char* kNotCentred =
    "Warning: Selected region is slightly not aligned to the bounding region center. Align automatically?";
inline constexpr const char* kAutoCorrectCaption = "Auto Correct";

// The fabricator machine properties the checks read.
inline constexpr int kMillSideSizeProperty = 10;
inline constexpr int kMillToleranceProperty = 11;
inline constexpr int kMillPositionalAccuracyProperty = 12;
inline constexpr int kMillUnsupportedProperty = 56;
inline constexpr int kMillControlProperty = 58;  // 0 and 1: manual machines
inline constexpr int kMillConvexArcsProperty = 59;

// The checks of the other families, each run on the expert as the framework binds it (the view
// of a per-view check is the expert's working view). The registration of the expert calls them
// in its fixed order; the families install them at start-up.
struct TMillingCheckFamilies {
  using TCheck = std::function<bool(CMillingExpert& expert)>;
  // Edges, side angles, grooves and heights.
  TCheck SideEdgeAngles, NearEdges, FarEdges, Grooves, HeightsDifferFromOuter, RecessWallAngles;
  // Boundary lines, holes and the relation between views.
  TCheck HolesTangentToEdge, SingleUserBoundary, UserBoundaryRules, TangentToRecess, InsideUserBoundary,
      Protrusions, OtherViewIntersections, HoleDepths;
  // Lines inside holes and regions that hang over empty space; empty: the common expert's check.
  TCheck LinesInsideInnerLines;
};
// Installs the families' checks for every milling expert; returns those it replaced.
TMillingCheckFamilies SetMillingCheckFamilies(TMillingCheckFamilies families);
// Fills the slots of the walls, edges, grooves and heights with the expert's own checks of them
// (milling_edge_checks.cpp) and keeps the other families' slots as they are.
void InstallMillingEdgeChecks();
void RemoveMillingEdgeChecks();
// The largest side angle beyond the right angle the side-angle check lets the line's wall lean
// to (radians, the value its message suggests): leaning further, the opposite walls of the
// region's narrowest place or smallest rounded corner would meet above the wall's foot.
double LargestSideAngle(CDrawingPrim* line);
// Fills the slots of the boundary lines, holes and the relation between views with the expert's
// own checks of them (milling_boundary_checks.cpp) and keeps the other families' slots as they are.
void InstallMillingBoundaryChecks();
void RemoveMillingBoundaryChecks();

// What the mill's stock chooser answers beside the base chooser: whether the material offers a
// stock piece smaller than the probe that still suits the part (exact: of the same thickness).
class IMillStockChooser {
public:
  virtual ~IMillStockChooser() = default;
  virtual bool HasSmallerShape(TShapedMaterial& probe, bool exact, double thickness) = 0;
};

class CMillingExpert : public C3DExpert {
public:
  explicit CMillingExpert(CMachineTool& machine);

  // ---- registrations
  void RegisterSpecificationChecks() override;
  void RegisterDesignChecks() override;
  void RegisterLineChecks() override;
  void RegisterMachineSpecificChecks() override;

  // ---- overrides of the common checks
  bool CheckMaterialCompatibility() override;
  bool CheckThicknessForHeight() override;
  bool CheckLinesInsideInnerLines() override;
  bool CheckTolerancesAchievable() override;
  void GetGeneralToleranceName(AnsiString& text) override;
  void GetFaceChangeToleranceName(AnsiString& text) override;

  // ---- the checks a subclass may replace (the molds' tool experts do)
  virtual bool CheckSideEdgeAngles();
  virtual bool CheckNearEdges();
  virtual bool CheckHolesTangentToEdge();
  virtual bool CheckHeightsDifferFromOuter();

  // ---- job-level checks
  bool CheckSurfaceFinish();
  bool AdviseAllSurfacesCost();
  bool AdviseSmallerStock();
  bool CheckManualMachine();
  bool CheckMachineSupported();
  bool CheckSideViewSize();

  // ---- corners, planning errors, arcs and centring
  bool CheckSharpCorners();
  bool CheckMachiningPlanErrors();
  bool CheckConvexArcs();
  bool CheckCenterAlignment();
  // A region of the view with the box of its members where that box holds them exactly.
  struct TBoxedLine {
    CDrawingPrim* Line = nullptr;
    bool Boxed = false;
    double Box[4] = {0.0, 0.0, 0.0, 0.0};
  };
  // Whether the corner of the line between members a and b must be cut by the tool: false where
  // one of its sides lies on a side of a neighbouring region (the material beyond is removed
  // anyway) or the line is not one the expert checks. The view's regions, as MachineLines lists
  // them, with their boxes.
  bool IsCornerFree(CDrawingPrim* line, CDrawingPrim* a, CDrawingPrim* b, const std::vector<TBoxedLine>& lines);
  // The automatic corrections; each answers true.
  bool CorrectHoleDiameter(TExpertError* error, double diameter);
  bool AlignToBoundingCenter(TExpertError* error, const T2DPoint& centre);

  // ---- the families' checks, as the registration calls them
  bool CheckFarEdges();
  bool CheckGrooves();
  bool CheckRecessWallAngles();
  bool CheckSingleUserBoundary();
  bool CheckUserBoundaryRules();
  bool CheckTangentToRecess();
  bool CheckInsideUserBoundary();
  bool CheckProtrusions();
  bool CheckOtherViewIntersections();
  bool CheckHoleDepths();

  // The line checks of the Mill 2D command on one drawing: lines on top of each other, three
  // lines at a point, groups, T intersections, self-crossing and covering lines, each started
  // again after a correction the user accepted, then open lines. True when no error is left;
  // the error stays in the expert's error record.
  bool ValidateLinesFor2DMilling(CMachineDrawingContainer& drawing);

  // ---- what the families' checks reach
  CMill* GetMillMachine() const { return FMillMachine; }
  // The checked lines of the machine in the bound view, in container order.
  std::vector<CDrawingPrim*> CheckedLines() { return AcceptedRegions(); }
  // Every line of the machine's type in the bound view.
  std::vector<CDrawingPrim*> MachineLines();
  CDrawingPrim* UserLineOf(CDrawingPrim* line) { return DesignItemOf(line); }
  // The machine-tool types the mill machines: its own, the vacuum mold's, the injection mold's.
  std::vector<std::uint8_t> MillLineTypes();
  // The expert-mode flag of the machine (the mill's property panel sets it around its queries).
  bool InExpertMode();

  // ---- walls, edges, grooves and heights (milling_edge_checks.cpp): what the slots of the
  // family run on the bound view
  bool CheckLineSideAngles();
  bool CheckLineNearEdges();
  bool CheckLineFarEdges();
  bool CheckLineGrooves();
  bool CheckLineHeights();
  bool CheckLineRecessWalls();
  // The size of one line's near edge against the wall it sits on and the longest chamfering tool
  // of the mill's catalogue: the line's own parameters from the near-edge check (offering the
  // Line | Machine command), or the parameters the mill's line panel edits, for the selected
  // line with its edited height (no command). Without a line the wall is 100000 mm high.
  bool CheckEdgeSize(IMillLineParams& params, CDrawingPrim* line, bool offerCommand);
  // The line has no enclosing region, or the enclosing region touches it and stands up.
  bool IsOnOuterEdge(CDrawingPrim* line);
  // A height of the drawing (a view of the examined collection) in the frame that the Top and
  // Bottom views share: measured from the bottom of the part upwards.
  double ToCommonHeight(CMachineDrawingContainer& drawing, double height);

  // ---- boundary lines, holes and the relation between views (milling_boundary_checks.cpp):
  // what the slots of the family run on the bound view
  bool CheckViewSingleBoundary();
  bool CheckViewBoundaryRules();
  bool CheckLinesInsideBoundary();
  bool CheckLinesTangentToEdge();
  bool CheckLinesOverEmptySpace();
  bool CheckCrossingsOfOtherViews();
  bool CheckViewProtrusions();
  bool CheckSideViewProtrusions();
  bool CheckLinesTangentToRecess();
  bool CheckLineHoleDepths();
  // A copy of the view of the drawing with the lines the other views project into it (the dashed
  // lines, each piece with its own depth), built with every view of the drawing on absolute heights; the views' previous switches go into heightSwitches. On a
  // failure the switches are back before the exception leaves. Null without such a view.
  std::unique_ptr<CMachineDrawingContainer> BuildViewWithProjections(CCollectionDrawingContainer* drawing,
                                                                     std::uint8_t view,
                                                                     std::vector<bool>& heightSwitches);
  // Gives every view of the drawing its switch back and deletes the copy unless keep.
  void ReleaseViewWithProjections(CCollectionDrawingContainer* drawing, std::unique_ptr<CMachineDrawingContainer>& copy,
                                  bool keep, const std::vector<bool>& heightSwitches);
  // The line of another view of the examined drawing that a projected line was made from; null
  // for a line without a link or whose source is gone.
  CDrawingPrim* FindLinkSource(CDrawingPrim* line);

protected:
  CMill* FMillMachine = nullptr;  // not owned; null for the molds' tool machines
  // Every minimum distance between two regions is asked here; it keeps the last closest points.
  C2DAnalyzer FAnalyzer;

private:
  bool RunFamilyCheck(const TMillingCheckFamilies::TCheck TMillingCheckFamilies::*slot);
  // The design's item an error's only line names; null when there is none.
  CDrawingPrim* DesignItemOfError(TExpertError* error);
  // After a correction: the bounds of the editor's selection, the design marked modified.
  void AfterDesignCorrection();
  // The far-edge rounding of the user's line behind the reported one taken away, as one undo
  // step of the design; false when the line cannot be found there.
  bool RemoveFarEdgeRounding(CDrawingPrim* line);
  // The two heights of ToCommonHeight's frame (the top of the part's outline and the highest
  // line of the Bottom view with the Top view's outline), worked out once per call of a check.
  bool CommonHeightFrame(CCollectionDrawingContainer* collection, double& top, double& highest);
};

// The centre of a drawing item: its outline's centroid, the centre of its box where the
// centroid cannot be had; (0, 0) without an item.
void GetRegionCenter(CDrawingPrim* item, T2DPoint& centre);

// Gives the mill its expert: start-up installs it, RemoveMillingExpert takes it away again.
void InstallMillingExpert();
void RemoveMillingExpert();
