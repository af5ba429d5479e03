// The mill's operation sequencer: for every fabricator machine entry of the mill and every face
// of the part it faces the blank first, then orders the face's zoned regions (higher main zone
// first, then nearer to where the tool stands; the part's outline last), groups their zones into
// passes of one tool each
// (zones of one tool that follow each other in a region go together, and the last pass goes on
// while its tool still has work that is ready, so tool changes stay few), chooses the face's
// workholding fixtures, times the passes by building their toolpaths once and decides single or
// dual stations. The mill and its price calculator read it through IMillOperationSequence; the
// NC code view asks it for a face's program.
//
// Everything a build works with (the lathe time ratio, the reference point of the region order
// and the tool's start point) belongs to the sequencer, so two parts may be sequenced at once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/types.h"
#include "geometry/point.h"
#include "mill/mill_services.h"
#include "toolpaths/operation_sequence.h"

class CCollectionDrawingContainer;
class CDrawingPrim;
class CMachineDrawingContainer;
class CMill;

// What the sequencer reads of its mill beyond what a face's sequence reads; CMillSequencerMachine
// answers it from the mill, tests give plain answers.
class ISequencerMachine : public IFaceSequenceMachine {
public:
  // The fabricator machine entries, their IDs and the selection of one (entry 0 when none has
  // the ID); the current entry's index (below 0 when the mill has none).
  virtual int GetMachineIdCount() = 0;
  virtual std::int32_t GetMachineIdAt(int index) = 0;
  virtual void SelectMachineId(std::int32_t machineID) = 0;
  virtual int GetMachineIndex() = 0;
  // The last face the mill machines: 5, or 0 for a part made from one side.
  virtual std::uint8_t GetLastFace() = 0;
  // The material group code of the part's raw material; 0 without one.
  virtual std::int32_t GetRawMaterialGroup() = 0;
  // The part's progress window.
  virtual bool IsProgressVisible() = 0;
  virtual void StepProgress(std::int32_t amount) = 0;
};

class CMillSequencerMachine : public ISequencerMachine {
public:
  explicit CMillSequencerMachine(CMill& mill) : FMill(mill), FFace(mill) {}
  std::vector<std::uint8_t> GetLineTypes() override { return FFace.GetLineTypes(); }
  bool UsesLineType(std::uint8_t type) override { return FFace.UsesLineType(type); }
  double GetRealConstant(const char* key) override { return FFace.GetRealConstant(key); }
  bool NeedsClampingSurcharge() override { return FFace.NeedsClampingSurcharge(); }
  bool GetToolParams(std::int32_t code, ctCutToolParams& tool) override { return FFace.GetToolParams(code, tool); }
  std::int32_t GetFabricatorMachineID() override { return FFace.GetFabricatorMachineID(); }
  IMachineProperties* GetFabricatorMachine() override { return FFace.GetFabricatorMachine(); }
  IMachineProperties* GetBoundMachineProperties() override { return FFace.GetBoundMachineProperties(); }
  void GetPartSize(double& x, double& y, double& z) override { FFace.GetPartSize(x, y, z); }
  TMillBlank GetPartBlank() override { return FFace.GetPartBlank(); }
  std::int32_t GetQuantityWithRejects() override { return FFace.GetQuantityWithRejects(); }
  int GetMachineIdCount() override;
  std::int32_t GetMachineIdAt(int index) override;
  void SelectMachineId(std::int32_t machineID) override;
  int GetMachineIndex() override;
  std::uint8_t GetLastFace() override;
  std::int32_t GetRawMaterialGroup() override;
  bool IsProgressVisible() override;
  void StepProgress(std::int32_t amount) override;

private:
  CMill& FMill;
  CMillFaceMachine FFace;
};

class CMillOperationSequencer : public IMillOperationSequence {
public:
  // The mill is read through the adapter made here; the other form reads the machine given (not
  // owned). The design's views are not owned.
  CMillOperationSequencer(CCollectionDrawingContainer* views, CMill& mill);
  CMillOperationSequencer(CCollectionDrawingContainer* views, ISequencerMachine& machine);
  ~CMillOperationSequencer() override;
  CMillOperationSequencer(const CMillOperationSequencer&) = delete;
  CMillOperationSequencer& operator=(const CMillOperationSequencer&) = delete;

  // ---- IMillOperationSequence
  void Build() override;
  TMillSequenceTiming CalculateTiming() override;
  std::int32_t CountNCWords() override { return GetNCWordCount(); }
  int GetPassCount(std::uint8_t face) override;
  TMillPass GetPass(std::uint8_t face, int index) override;
  void GetFixtures(std::uint8_t face, std::vector<TFixtureType>& fixtures) override;
  std::vector<AnsiString> GetRecommendedFixtures() override { return GetFixtureReport(); }
  std::unique_ptr<std::vector<AnsiString>> GetNCProgram(std::uint8_t face) override;

  // The face's sequence of the current entry; null for a face outside 0..last face. A current
  // entry outside the entries is the list's index error.
  COperationSequence* GetFaceSequence(int face);
  void SetFaceSequence(int face, COperationSequence* sequence);
  std::int32_t GetNCWordCount();
  std::int32_t GetTotalPassCount();
  // "Recommended workholding fixtures:" and one "Jig %d: %s For %s view." line per fixture to
  // make; empty when no face has a fixture.
  std::vector<AnsiString> GetFixtureReport();
  // The face's regions with zones in their machining order, after a build.
  const std::vector<CDrawingPrim*>& GetRegionOrder(int face) const { return FRegions[face]; }

  // ---- the region order: the higher main-zone Top Z first, then the centroid nearer to the
  // reference point.
  static bool RegionBefore(CDrawingPrim* first, CDrawingPrim* second, const T2DPoint& reference);
  static bool HasOperations(CDrawingPrim* region);

protected:
  // The design's view of the face; null when the design lacks it.
  virtual CMachineDrawingContainer* GetView(int face);

private:
  void SetupFace(std::uint8_t face, CDrawingPrim*& firstOuter);
  void MakePasses(std::uint8_t face);
  int FillPass(COperationPass* pass, std::vector<CDrawingPrim*>& regions, bool allZones, int k);
  static int AddZoneRun(COperationPass* pass, CDrawingPrim* region, int zone);
  void SortRegions(std::vector<CDrawingPrim*>& regions, std::size_t from);
  int CurrentEntry();
  std::vector<COperationSequence*> CurrentFaces();

  std::unique_ptr<ISequencerMachine> FOwnMachine;
  ISequencerMachine& FMachine;
  CCollectionDrawingContainer* FViews;
  CMachineDrawingContainer* FContainer = nullptr;
  std::uint8_t FFace = 0;
  std::uint8_t FLastFace = 0;
  std::vector<CDrawingPrim*> FRegions[6];
  // One slot per face and entry; each slot owns its sequence.
  std::vector<std::vector<std::unique_ptr<COperationSequence>>> FEntries;
  // The build's own state.
  double FLatheRatio = 1.0;
  T2DPoint FReference{0.0, 0.0};
  TFacePoint FStartPoint;
};

// The factory start-up installs: a sequencer of the design's views for the mill.
std::unique_ptr<IMillOperationSequence> MakeMillOperationSequencer(CCollectionDrawingContainer& design, CMill& mill);
