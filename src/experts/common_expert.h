// The expert every real machine kind builds on: the checks all machine kinds share (material,
// specifications, tooling, part size, line topology, texts, splines, accuracy, corners), the
// per-item filter that decides which lines belong to the machine, and the test the Corner
// command asks before it rounds a selection. Machine kinds register further checks of this
// family themselves or replace the virtual ones. C3DExpert adds the checks of machines that
// give the part heights (line heights, lines inside the boundary line in the other views).
//
// Every check answers true when no error is pending afterwards; a check reports at most one
// error. The corrections a check offers run on the main thread, each as one undo step of the
// design; a declined one leaves the design and the error as they were.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "experts/machine_expert.h"
#include "geometry/point.h"

class CDrawingPrim;
class CFabricationMachine;
class CGroup;
class CMaterialShape;
class TRawMaterial;

// The job commands the manual corrections open.
inline constexpr std::uint8_t kMaterialCommand = 48;
inline constexpr std::uint8_t kOrderOptionsCommand = 53;
// The corner radius the sharp-corner message recommends, mm.
inline constexpr double kRecommendedCornerRadius = 1.2;

class CExpert : public CBasicMachineExpert {
public:
  explicit CExpert(CMachineTool& machine);

  // ---- overrides of the bases
  void RegisterMaterialChecks() override;
  void RegisterDesignChecks() override;
  void RegisterToolingChecks() override;
  void UseDesign() override { FUseWorkingCopy = false; }
  void UseManufacturingCopy() override { FUseWorkingCopy = true; }

  // ---- added operations
  // The line is the machine's own, no linked copy, and no outline brought in from another view.
  virtual bool AcceptsItem(CDrawingPrim* item);
  // Whether a region of any machine takes part in the checks: a line drawn in this view, not a
  // linked outline copy nor one brought in from another view.
  static bool IsCheckableRegion(CDrawingPrim* region);
  virtual bool CheckMaterialCompatibility();
  virtual bool CheckThicknessSpecified();
  virtual bool CheckOutermostLineHeight();
  virtual bool CheckBoundaryDimensions();
  virtual bool CheckThicknessForHeight();
  virtual bool CheckMaterialAvailable();
  virtual bool CheckOversizePart();
  virtual bool CheckLinesInsideInnerLines();
  virtual void GetInnerLinesMessage(AnsiString& text);
  virtual bool CheckTolerancesAchievable();
  virtual bool CheckSpecificationsSet();
  virtual bool CheckMaterialHardness();
  virtual void RegisterLineChecks();
  virtual void GetGeneralToleranceName(AnsiString& text);
  virtual void GetFaceChangeToleranceName(AnsiString& text);
  // The fillet preconditions: each answers true (with the point where it applies) when the
  // selection fails the test.
  virtual bool HasSelfTangentMembers(CDrawingPrim* group, T2DPoint& point);
  virtual bool HasIntersectingMembers(CDrawingPrim* group, T2DPoint& point);
  virtual bool HasUnconnectedMembers(CDrawingPrim* group);
  // True, with the reason and (when a test found one) the point, when the selection must not be
  // filleted. Reports nothing: the caller shows the message.
  virtual bool CheckFilletSelection(CDrawingPrim* group, T2DPoint& point, AnsiString& message);
  // Two members of the group with an end within 0.0001 of the same end of a third: that end.
  bool FindThreeWayPoint(CDrawingPrim* group, T2DPoint& point);

  // ---- checks of the family (registered here, by C3DExpert or by machine kinds)
  bool CheckToolMaterial();
  bool CheckToolingReuse();
  bool CheckAtLeastOneLine();
  bool CheckSingleOuterLine();
  bool CheckOuterLineEnclosesAll();
  bool CheckNestingDepth();
  bool CheckOverlappingMembers();
  bool CheckThreeLinesAtPoint();
  bool CheckGroupConsistency();
  bool CheckCoveringPair();
  bool CheckTIntersections();
  bool CheckSelfCrossing();
  bool CheckIntersectingLines();
  bool CheckCoveringLines();
  bool CheckOpenLines();
  bool CheckTrueTypeText();
  bool CheckSplines();
  bool CheckLinesAboveAccuracy();
  bool CheckSharpCorners();
  bool CheckPositiveHeightInTop();

protected:
  CFabricationMachine* FabricationMachine() const;
  // The part's raw material; none is an internal error.
  TRawMaterial* PartRawMaterial();
  std::uint8_t OwnType() { return static_cast<std::uint8_t>(GetMachineToolType()); }
  // The accepted regions of the machine in the current view, in index order.
  std::vector<CDrawingPrim*> AcceptedRegions();
  // The design item behind an item of the examined drawing (the item itself on the design).
  CDrawingPrim* DesignItemOf(CDrawingPrim* item);
  // The stock the machine starts from for a piece of the given size (inches).
  void AdjustedStock(const float sizesMm[3], CMaterialShape& piece, CMaterialShape& stock);
  // Runs a correction of the design on the main thread (directly when already there).
  void CorrectOnMainThread(const std::function<void()>& correction);
  void RepaintEditor();
  // After a correction the user accepted: the corrected error, the editor repainted.
  void FinishCorrection(bool corrected);

private:
  bool CheckToleranceSet(int property, double& value, void (CExpert::*name)(AnsiString&));
  bool CheckPairSettings(CDrawingPrim* group, CDrawingPrim* a, CDrawingPrim* b, bool& stop);
  CGroup* RealGroupOf(CDrawingPrim* item);
};

// The expert of machines that give the part heights: the mill, the molding machines and their
// tools.
class C3DExpert : public CExpert {
public:
  using CExpert::CExpert;

  void RegisterDesignChecks() override;
  void RegisterLineChecks() override;
  // A per-view hook that machine kinds may fill; passes here.
  virtual bool CheckView3D();
  bool CheckInsideBoundaryLine();
};

// printf with one or more %s texts, for the expert messages.
AnsiString FormatExpertText(const char* format, std::initializer_list<AnsiString> values);
