// The experts of vacuum molding. The forming run's (CVacMoldExpert) checks the part against the
// fabricator's forming sheet and sheet thicknesses, the copies the mold holds and the wall the
// sheet leaves over them, the draw ratio, radii too small for the formed wall, the mold's walls
// and heights, the rules of negative molding, and that a trim line encloses the design, which it
// offers to draw. The mold's (CVacMoldToolExpert) checks its height limits and runs the milling
// expert's wall, edge and hole checks with the mold lent to the mill. The die cutter's
// (CVacMoldDieCutExpert) checks that there is one trim line, that it encloses everything, does
// not lie on the mold's outline and keeps the fabricator's distance from it.
#pragma once

#include <functional>

#include "experts/common_expert.h"
#include "mill/milling_expert.h"

class CVacMoldRun;
class CVacMoldTool;

inline constexpr const char* kVacMoldTooManyCopies =
    "Number of copies of tooling is too high (%s).\nConsider reducing to %s _UsingSpecsDlg_.";
inline constexpr const char* kVacMoldPartTooLarge =
    "Error: Part size is too large (%s) for _MachineName_.\nMaximum dimension is %s. Please revise your design.";
inline constexpr const char* kVacMoldPartTooSmall =
    "Error: Part size is too small (%s) for _MachineName_.\nMinimum dimension is %s. Please revise your design.";
inline constexpr const char* kVacMoldPartTooHigh = "Error: Part is too high (%s).\nPlease reduce height to %s.";
inline constexpr const char* kVacMoldPartTooLow = "Error: Part height is too small (%s).\nPlease increase height to %s.";
inline constexpr const char* kVacMoldOuterWallAngle =
    "Error: Edge side angle should be at least %s.\nPlease revise _UsingLineInfoParticularMachineDlg_";
// An inner wall's least lean grows with its depth; the mold's milling bounds it from above.
inline constexpr const char* kVacMoldInnerWallLeast =
    "Error: For a wall of height %s the edge side angle should be at least %s.\nPlease revise "
    "_UsingLineInfoParticularMachineDlg_";
inline constexpr const char* kVacMoldInnerWallAngle =
    "Error: For a wall of height %s the edge side angle should be between %s and %s.\nPlease revise "
    "_UsingLineInfoParticularMachineDlg_";
inline constexpr const char* kVacMoldInnerWallNoToolAngle =
    "Error: For a wall of height %s the edge side angle should be between %s and %s, and the mold's tools cut none "
    "of the side angles between them.\nPlease make the wall lower, or the region wider with larger corner radii "
    "_UsingLineInfoParticularMachineDlg_.";
inline constexpr const char* kVacMoldInnerWallTooNarrow =
    "Error: For a wall of height %s the edge side angle should be at least %s, and the region's narrowest place or "
    "smallest corner lets the mold be milled to at most %s.\nPlease make the wall lower, or the region wider with "
    "larger corner radii _UsingLineInfoParticularMachineDlg_.";
inline constexpr const char* kVacMoldNoInnerRegion =
    "Error: At least one inner region should be present within the outermost Vacuum Mold boundary line for "
    "negative molding.\nPlease revise the design, or choose Positive molding as the Process type _UsingSpecsDlg_.";
inline constexpr const char* kVacMoldSheetTooThin =
    "Material is too thin (%s).\nConsider increasing material thickness to %s _UsingMaterialDlg_.";
inline constexpr const char* kVacMoldSheetTooThick =
    "Material is too thick (%s).\nConsider limiting material thickness to %s _UsingMaterialDlg_.";
inline constexpr const char* kVacMoldFormedWall =
    "Thickness of formed wall (%s) is unacceptable for given material thickness (%s) selected and part "
    "size.\nConsider decreasing part size or increasing material thickness _UsingMaterialDlg_.";
inline constexpr const char* kVacMoldDrawRatio =
    "Error: Part is too high (%s) given the current part width (%s) and current material selection.\nPlease limit "
    "ratio height/width to %s.";
inline constexpr const char* kVacMoldSmallCircle =
    "Selected circle diameter is too small (%s).\nConsider enlarging to at least %s.";
inline constexpr const char* kVacMoldSmallArc = "Selected arc radius is too small (%s).\nConsider enlarging to at least %s.";
inline constexpr const char* kVacMoldOuterNotHighest =
    "Error: For negative molding, the outermost line must be the highest line in your design.\nPlease revise the "
    "design.";
inline constexpr const char* kVacMoldZeroHeight = "Error: Selected line has zero or negative height.";
inline constexpr const char* kVacMoldLineTooLow =
    "Selected line height is too small (%s).\nConsider increasing to at least %s _UsingLineInfoParticularMachineDlg_.";
inline constexpr const char* kVacMoldNoTrimLine =
    "Error: Outermost cutting line must be present in your design. Add this line automatically?";
inline constexpr const char* kTrimLineCovers = "Error: The selected line directly covers another line.\nPlease revise the design.";
inline constexpr const char* kTrimLineMustEnclose = "Selected line must enclose all other lines.\nPlease revise the design.";
inline constexpr const char* kTrimLineOnlyOne = "Only one line for this machine is allowed.\nPlease revise the design.";
inline constexpr const char* kTrimLineTooClose =
    "Error: Selected lines are too close to each other for material specified.\nPlease set distance to at least %s.";

// The trim allowance x of the die cutter (property 5 of its run) and the lines it draws around
// the outermost line: a circle x further out when the outline is a circle, else the box of the
// outline offset by x, grown by x / 2, with its corners rounded by x / 2. One undo step of the line's view; the
// die cutter becomes a machine of the part. Answers the new group, null when nothing was drawn.
CDrawingPrim* AddAutomaticTrimLine(IMachineOwner& owner, CDrawingPrim* outermost, double allowance);

class CVacMoldExpert : public C3DExpert {
public:
  explicit CVacMoldExpert(CMachineTool& machine);

  // The common checks, with this expert's line and boundary checks, then the vacuum mold's own.
  void RegisterDesignChecks() override;
  void RegisterLineChecks() override;
  void RegisterSpecificationChecks() override {}
  bool CheckBoundaryDimensions() override;

  bool CheckEdgeAngles();
  bool CheckInnerRegionForNegative();
  bool CheckSheetThickness();
  bool CheckCopiesAndFormedWall();
  bool CheckDrawRatio();
  bool CheckSmallRadii();
  bool CheckOutermostHighest();
  bool CheckLineHeights();
  bool CheckTrimLinePresent();

  // The inner wall's refusal: its height, the least angle and the most the mold's milling allows.
  AnsiString InnerWallAngleText(CDrawingPrim* region, double least);

  // Positive molding: the part height; negative: the rim's height minus the lowest region's.
  double GetDrawDepth();
  CVacMoldRun& GetRun() const { return *FRun; }

private:
  CVacMoldRun* FRun;
};

class CVacMoldToolExpert : public CMillingExpert {
public:
  explicit CVacMoldToolExpert(CMachineTool& machine);

  void RegisterMaterialChecks() override {}
  // The common design checks (not the milling expert's), with the milling expert's check of
  // lines inside holes and over empty space among the line checks.
  void RegisterDesignChecks() override;
  void RegisterLineChecks() override;
  bool CheckBoundaryDimensions() override;
  // The mold's lines are the vacuum mold's in Line | Machine, also while the mill checks them.
  AnsiString GetLineMachineName() override;

  // The milling expert's checks, each run with the mold lent to the mill and the mill as the
  // expert's machine.
  bool CheckHeightsDifferFromOuter() override;
  bool CheckSideEdgeAngles() override;
  bool CheckNearEdges() override;
  bool CheckHolesTangentToEdge() override;

  CVacMoldTool* GetMoldTool() const { return FMoldTool; }

private:
  bool OnMill(const std::function<bool()>& check);

  CVacMoldTool* FMoldTool;
};

class CVacMoldDieCutExpert : public CExpert {
public:
  explicit CVacMoldDieCutExpert(CMachineTool& machine);

  // Only the trim line's own three checks. They read the design itself: a prepared copy has no
  // trim lines.
  void RegisterDesignChecks() override;
  void UseManufacturingCopy() override { FUseWorkingCopy = false; }

  bool CheckCoveringMoldLine();
  bool CheckEnclosesAllAndSingle();
  bool CheckDistanceToMold();
};
