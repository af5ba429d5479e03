// The press brake's expert: whether the bend lines of a design can be bent. Their shape and
// whether their ends meet the part's edges (with a repair that moves them there), their length,
// crossings and duplicates, the material thickness, the inside radius against the standard
// radii, the thickness and the fabricator's smallest radius, bends in line with an edge, the
// "matchbox" case where the tool blocks the workpiece, and, in an analysis, the Model Bends
// notice, the structure, the angles and the distances to edges, holes and other bends.
//
// The repair and the matchbox test need the part's 3D geometry (IBendGeometry); until it is
// installed each says that it could not be checked in this build, never passing silently.
#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "experts/common_expert.h"
#include "experts/expert_checks.h"
#include "geometry/point.h"

class CBender;
class CDrawingPrim;
class CStraight;

// One bend line attached to one region of the part's main fabrication machine (both of its
// ends lie on the region's outline).
struct TBendLineDef {
  bool IsInnerRegion = false;  // the region is not one of the view's outer regions
  CStraight* BendLine = nullptr;
  CDrawingPrim* Region = nullptr;
};
using TBendLineDefsList = std::vector<TBendLineDef>;

// Two bend lines of one part closer together than the press brake allows.
struct TErrorBendLineDistDef {
  CStraight* Line1 = nullptr;
  CStraight* Line2 = nullptr;
  T2DPoint Point1;  // the nearest points of the two segments
  T2DPoint Point2;
  double Distance = 0.0;          // mm
  double RequiredDistance = 0.0;  // mm
  double Angle = 0.0;             // radians, 0 parallel to pi/2 perpendicular
};
using TErrorBendLineDistList = std::vector<TErrorBendLineDistDef>;

// The last tool-collision result while the validator allows check caches.
class TBenderExpertMatchboxCheckCache : public TExpertCheckCache {
public:
  void Reset() override {
    TExpertCheckCache::Reset();
    Blocked = false;
  }
  bool Blocked = false;
};

// Set while the folding-box wizard builds its design: the bend-end repair runs without asking
// and without repainting the editor.
extern std::atomic<bool> BendCorrectionWithoutAsking;

// Sets BendCorrectionWithoutAsking for its life and puts back what was there before.
class TBendCorrectionWithoutAskingScope {
public:
  TBendCorrectionWithoutAskingScope() : FBefore(BendCorrectionWithoutAsking.exchange(true)) {}
  ~TBendCorrectionWithoutAskingScope() { BendCorrectionWithoutAsking.store(FBefore); }
  TBendCorrectionWithoutAskingScope(const TBendCorrectionWithoutAskingScope&) = delete;
  TBendCorrectionWithoutAskingScope& operator=(const TBendCorrectionWithoutAskingScope&) = delete;

private:
  bool FBefore;
};

// The messages of the checks, as the user reads them.
inline constexpr const char* kBendLinesGrouped =
    "Error: Bend lines can not be grouped.\nPlease apply the Ungroup command to the selection.";
inline constexpr const char* kBendLineNotStraight = "Error: Bend line is not straight.\nPlease use straight bends only.";
inline constexpr const char* kBendEndsNotAtEdges = "Error: Bend line ends do not end at edges.\nPlease correct the design.";
// The same refusal with what was measured: how far each end lies from the part's nearest edge,
// or that the ends lie on edges and the line crosses one between them.
inline constexpr const char* kBendEndsAway =
    "Error: Bend line ends do not end at edges: its start lies %s and its end %s from the nearest edge of the "
    "part.\nPlease correct the design.";
inline constexpr const char* kBendEndsCrossEdge =
    "Error: Bend line ends do not end at edges: its ends lie on edges of the part, but it crosses an edge between "
    "them.\nPlease correct the design.";
// An end this near an outline lies on it.
inline constexpr double kEndOnEdge = 0.0001;  // mm
inline constexpr const char* kBendEndsQuestion = "Error: Bend line ends do not end at edges. Correct automatically?";
inline constexpr const char* kBendLineOutside = "Error: Selected bend line is located outside the part bounds.";
inline constexpr const char* kModelBendsNotice =
    "It is recommended to use the Job | Model Bends command to check your design from a side view.";
inline constexpr const char* kMatchboxBending =
    "Your bending structure requires special bending equipment because the workpiece will be blocked by the tool "
    "during conventional bending.\nConsider revising your design";
// The subjects of the checks that need the part's 3D geometry.
inline constexpr const char* kBendEndsSubject = "Bend line ends";
inline constexpr const char* kMatchboxSubject = "Matchbox bending";

class CBenderExpert : public CExpert {
public:
  explicit CBenderExpert(CMachineTool& machine);
  ~CBenderExpert() override;

  // ---- overrides of the framework
  // None: the material checks of the common expert do not concern bending.
  void RegisterMaterialChecks() override {}
  // The common expert's, then the sixteen bend checks and, for an analysis, the lines whose
  // ends the part geometry must judge.
  void RegisterDesignChecks() override;
  // The common preparation, then the outer regions and the bend lines of the examined view.
  void PrepareRun() override;
  void FinishRun() override;
  // No line passes the filter: the general line checks leave bend lines alone.
  bool AcceptsItem(CDrawingPrim* item) override;

  // ---- the checks, in their order of registration
  bool CheckBendLineShapes();
  bool CheckBendLineLength();
  bool CheckBendLinesIntersect();
  bool CheckCoincidingBendLines();
  bool CheckMaterialThickness();
  bool CheckRadiusSet();
  bool CheckRadiusForThickness();
  bool CheckMinRadius();
  bool CheckBendsInLineWithEdge();
  bool CheckMatchboxBending();
  bool CheckModelBendsNotice();
  bool CheckBendStructure();
  bool CheckBendAngles();
  bool CheckDistanceToEdge();
  bool CheckDistanceBetweenBends();
  bool CheckDistanceToHoles();
  // Analysis only, while the part geometry is missing: the bend lines whose ends could not be
  // judged (the other analysis checks pass them over).
  bool CheckBendEndsJudged();

  // ---- own operations
  // The definitions of this run, built without reporting on first use.
  TBendLineDefsList& GetBendLineDefs();
  // Builds the definitions anew; with report the shape and end errors are reported (and the
  // ends offered for repair).
  void BuildBendLineDefs(bool report);
  // The pairs of bend lines of one region closer than t x (p + (pi/2 - angle) x (q - p) x 2/pi).
  TErrorBendLineDistList FindCloseBendLines(TBendLineDefsList& defs, double thickness, double perpendicularCoef,
                                            double parallelCoef, bool stopAtFirst);
  // The part's thickness (mm); a part without a main fabrication machine is an internal error.
  double GetMaterialThickness();
  double GetMinDistanceToEdge();

  CBender& GetBender() const { return *FBender; }
  const std::vector<CDrawingPrim*>& GetBendLines() const { return FBendLines; }
  TBenderExpertMatchboxCheckCache& GetMatchboxCache() { return FMatchboxCache; }

private:
  // The code of the part's main fabrication machine (the mill's is 0), mtUndefined when it has
  // none.
  std::uint8_t MainMachineType();
  // A demanded property of the fabricator machine the expert runs for; null when none is bound.
  bool BoundProperty(int index, double& value);
  // Reports the text as a warning that lets the level go on (a plan warning outside an analysis).
  void ReportNotChecked(const char* subject, CDrawingPrim* line);
  // Asks for, and runs, the repair of a bend line whose ends miss the edges.
  void OfferEndRepair(CStraight* straight);
  // The refusal of the line's ends with what was measured.
  AnsiString EndsNotAtEdgesText(CStraight* straight);
  bool IsStandardRadius(double radius) const;

  CBender* FBender;
  std::vector<CDrawingPrim*> FBendLines;
  std::vector<CDrawingPrim*> FOuterRegions;
  std::unique_ptr<TBendLineDefsList> FBendLineDefs;
  std::vector<CDrawingPrim*> FUnjudgedLines;
  TBenderExpertMatchboxCheckCache FMatchboxCache;
};
