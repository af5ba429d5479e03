// The job expert: checks the job as a whole before the machine experts look at their own lines:
// that there is a design, a material and a fabrication machine, that the machines may be
// combined and are in a valid order, the order options and the address; in an analysis also
// advice for the order.
#pragma once

#include <vector>

#include "experts/abstract_expert.h"

class CJob;
class CCollectionDrawingContainer;
class CMachineDrawingContainer;
class CFabricationMachine;
class IFinisherMethodDetails;

class CDrawingPrim;

// Two drawing items, not owned.
struct CDrawingPrimPair {
  CDrawingPrim* First = nullptr;
  CDrawingPrim* Second = nullptr;
};

// The pairs already reported; a pair matches in either order.
class CDrawingPrimPairs {
public:
  void Add(CDrawingPrim* first, CDrawingPrim* second) { FPairs.push_back({first, second}); }
  bool Contains(CDrawingPrim* a, CDrawingPrim* b) const;

private:
  std::vector<CDrawingPrimPair> FPairs;
};

// Machine kinds that may not be used in one design (the laser with the 3-axis mill).
struct TForbiddenMachinePair {
  std::uint8_t First;
  std::uint8_t Second;
};

class CJobExpert : public CZOVAbstractExpert {
public:
  explicit CJobExpert(CJob& job);

  void RegisterDesignChecks() override;
  // The checks that run in every mode but the analysis.
  virtual void RegisterCommonChecks();
  bool Validate() override;

  bool CheckOrderOptions();
  bool CheckDesignNotPriced();
  bool CheckDesignNotEmpty();
  bool CheckOneMachinePerLine();
  bool CheckFabricationMachineUsed();
  bool CheckMachineSequence();
  bool CheckFirstMachine();
  bool CheckToolingFinishing();
  bool CheckCrossingLines();
  bool CheckBackViewMachines();
  bool CheckToolQuantity();
  bool CheckBendingOfMilledParts();
  bool CheckMaterial();
  bool CheckFinishingCombinations();
  bool CheckAddress();
  bool CheckBrushedSurfaceHeight();
  bool CheckBendLinesWithToolingOnly();
  bool CheckDecorativeAdvice();
  bool CheckPacking();
  bool CheckWrappingByValue();
  bool CheckClearPlasticWithoutFilm();
  bool CheckTappedHolesAndPowderCoat();
  bool CheckHolesTooClose();
  bool CheckHolesAndPowderCoat();
  bool CheckPowderCoatWithOtherCoatings();
  bool CheckAnodizeWithoutBaking();
  bool CheckSawedEdges();
  bool CheckBuffPolishWithoutBrushing();
  bool CheckSurfaceMarks();
  bool CheckBakingWithoutAnodize();
  bool CheckBlankSheet();
  bool CheckDecorativeBrushing();

  // Whether a view of the design is flat for the machine: every region of the machine but the
  // view's single outermost one has no height of its own (a cutout or a recess through). True
  // also without a single outermost region. The shipping of mill parts asks it per piece.
  static bool IsFlatView(int view, std::uint8_t machineType, CCollectionDrawingContainer* design);
  // The regions of the machine that stand out of the flat view (none for a flat one).
  static std::vector<CDrawingPrim*> RegionsWithOwnHeight(CMachineDrawingContainer& view, std::uint8_t machineType);
  // Those that keep a milled part from being bent: all of them but plain recesses (a pocket
  // with upright walls, square edges, no grooves and no thread).
  static std::vector<CDrawingPrim*> RegionsBarringBending(CMachineDrawingContainer& view, std::uint8_t machineType);

  // Reports the first forbidden pair the part uses.
  void CheckForbiddenMachinePairs();

  CJob& GetJob() const { return FJob; }

private:
  bool MachineIDsAreValid();
  // The finishing methods chosen, in order (none without a finisher).
  std::vector<std::int32_t> ChosenMethods();
  std::uint8_t MethodType(std::int32_t methodID);
  AnsiString MethodName(std::int32_t methodID);
  bool HasMethodOfType(std::uint8_t type);
  bool IsMethodChosen(std::int32_t methodID);
  // The finisher's method values and specifications; null when the finisher lacks them.
  IFinisherMethodDetails* FinisherDetails();
  // The brushed sides (Top, Bottom) are one plane each that spans the part.
  bool BrushedSidesAreFlat(const std::vector<std::uint8_t>& sides);
  // The main fabrication machine when it is the mill.
  CFabricationMachine* MainMill();

  CJob& FJob;
  CZOVExpertCheck* FWrappingCheck = nullptr;
};
