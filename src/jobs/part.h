// The designed part of the job: ties the editor's design to the machines that make it (the
// part's used processes), its material choice, the drawing states that tell which results are
// out of date, and its working copies of the design for manufacturing and validation.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "drawing/collection_operations.h"
#include "drawing/drawing_states.h"
#include "foundation/progress.h"
#include "jobs/manufacturing_processes.h"
#include "machines/fabrication_machine.h"
#include "machines/material_records.h"
#include "machines/materials_list.h"
#include "experts/part_data.h"

class CDrawingContainer;
class CDrawingPrim;
class CJob;
class IPartPieces;
class IWorksEditor;
class TStream;

// The part's drawing-state slots (each remembers the design as it was when its result was made).
enum TPartStateSlot : std::int8_t {
  psWorking = 1,             // overwritten by every comparison
  psValidation = 2,
  psValidationStarted = 3,
  psPrice = 4,
  psPriceInfo = 5,           // the breakdown the pricing-information window shows
  psProperties = 6,
  psPieces = 7,
  psOrderCalc = 8,           // the order price and delivery dates without a new part price
  psPlans = 9,
  psTurnedMilled = 10,       // the mill's turned or milled classification
};

// The tolerance of a new design (a value of the tolerances table).
inline constexpr double kNewDesignTolerance = 10.0;
// Without a main machine the stock is a 48 x 48 inch sheet.
inline constexpr double kDefaultStockSizeInch = 48.0;
// The price a stock record starts with before a stock size prices it.
inline constexpr double kUnpricedStockPricePerKg = 99.99;

class CPart : public IPartMachineFlags {
public:
  // The part of a job; its design is the one its shop's editor shows (none without an editor).
  explicit CPart(CJob& job);
  ~CPart() override;
  CPart(const CPart&) = delete;
  CPart& operator=(const CPart&) = delete;

  // A new design: no machines, machine material code -1, tolerance 10, the editor's design
  // emptied, validation, price and breakdown outdated.
  void Reset();

  CJob& GetJob() const { return FJob; }
  IWorksEditor* GetEditor() const { return FEditor; }

  // ---- what is out of date
  bool IsValidationOutdated();
  bool IsPriceOutdated();
  bool IsPriceInfoOutdated();
  // The 3D preview's model no longer shows the part (the material chooser's OK sets it; the
  // preview clears it when it has built the model again). Main thread only.
  bool Is3DOutdated() const { return F3DOutdated; }
  void Set3DOutdated(bool outdated) { F3DOutdated = outdated; }
  bool IsOrderCalcOutdated();
  bool ArePlansOutdated();
  bool IsValidationOrPriceOutdated();
  // True marks a result outdated, false records the design as the result's. Marking the
  // validation marks the price; marking the price records the order calculation (a new price
  // recomputes it anyway) and drops the calculated plans; marking the order calculation marks
  // the breakdown and the plans and drops the plans; recording the plans records the order
  // calculation.
  void SetValidationOutdated(bool outdated);
  void SetPriceOutdated(bool outdated);
  void SetOrderCalcOutdated(bool outdated);
  void SetPlansOutdated(bool outdated);
  // Records the design as the part price's alone (the job calculator after validating), the
  // breakdown left as it is.
  void SetPriceStateCurrent() { MarkState(psPrice, false); }
  // Records the design as the breakdown's (a breakdown was just built).
  void MarkPriceInfoCurrent() { MarkState(psPriceInfo, false); }
  // The price and the breakdown outdated, so that the next calculation prices afresh, with the
  // calculated plans kept (the chosen one is about to be priced).
  void MarkPriceForRecalculation();
  // The price, then every slot.
  void SetAllOutdated(bool outdated);
  // Null without a design.
  CDrawingStatesManager* GetDrawingStates() const { return FDrawingStates.get(); }
  // Whether a slot reports a change; true without a design.
  bool IsStateChanged(TPartStateSlot slot);

  // ---- the machines, in the order of the used processes
  int GetMachinesCount() const { return FProcesses->GetUsedProcessesCount(); }
  // An index outside the list is an internal error.
  CMachineTool* GetMachine(int index) const;
  // The machine's process at index (-1 appends); with notify the machine hears of it.
  void AddMachine(CMachineTool* machine, int index, bool notify);
  void RemoveMachine(int index);
  int IndexOfMachine(const CMachineTool* machine) const;
  // Removes the shop's machine of the code when the part uses it.
  void RemoveMachineByType(std::uint8_t code);
  void RemoveFinishers();
  void ClearMachines() { FProcesses->ClearUsedProcesses(); }
  // Removes every machine without lines in the design; true when one was removed.
  bool RemoveUnusedMachines();
  // The removal, then every machine of the shop with lines adds itself; the last answer.
  bool UpdateUsedMachines();

  // The machines of a kind; the indexed ones answer null past the end.
  int GetFabricationMachinesCount() const;
  CFabricationMachine* GetFabricationMachine(int index) const;
  int GetRunAndToolMachinesCount() const;
  // The tool half of the index-th composite.
  CFabricationMachine* GetRunAndToolMachine(int index) const;
  int GetVisibleMachinesCount() const;
  CMachineTool* GetVisibleMachine(int index) const;
  // The priced machines: the tool halves of the composites first, then every machine with a
  // composite replaced by its run half.
  int GetPricedMachinesCount() const;
  CMachineTool* GetPricedMachine(int index) const;
  // The first fabrication machine that is neither a null machine nor a secondary process
  // (bending, tapping, finishing); null when none.
  CFabricationMachine* GetMainFabricationMachine() const;

  bool UsesMachineType(std::uint8_t code) const;
  bool UsesMill() const { return UsesMachineType(mtMill); }
  bool UsesBender() const { return UsesMachineType(mtBending); }
  bool UsesVacMold() const { return UsesMachineType(mtVacMold); }
  CMachineTool* GetMachineOfType(std::uint8_t code) const;
  bool UsesPricedMachineMTI(std::int32_t mti) const;
  bool UsesPricedMachineLike(const CMachineTool* machine) const;
  // A priced machine is a sheet-cutting machine (the kinds say so; so does the mill).
  bool UsesSheetMachine() const;
  bool HasRealMachines() const;
  // The shop's machine of the code has lines in the design.
  bool IsMachineTypeDrawn(std::uint8_t code);
  // A fabrication machine of the part shapes the part in depth (mill, injection molding).
  bool HasMachineWithFlagCleared() override;
  // A fabrication machine of the part works on several faces and needs the prepared copy
  // (mill, vacuum molding).
  bool HasMachineNeedingPreparedCopy() const;
  // A machine of the part takes no standard stock thickness (extrusion, injection molding).
  bool HasMachineWithoutSheetStock() const;
  // Every fabrication machine processes the regions of the drawing, mode 0 for the part's facts,
  // model and bends, 1 for the 3D preview; with a list, the shop's bender adds the bend lines of
  // the drawing's Top view to it (a missing bender is an internal error). True.
  bool ProcessRegionsForMachines(CCollectionDrawingContainer* drawing, std::vector<CDrawingPrim*>* bendLines,
                                 std::uint8_t mode = 0);
  // Every fabrication machine assigns its operations; true when one had an assigner.
  bool RunOperationAssigners();
  // Holds (and releases) the extents of every fabrication machine over a long computation.
  void FreezeStockSizes();
  void ThawStockSizes();
  // Sets up the progress bar of a validation in a mode.
  void CountValidationSteps(std::uint8_t mode);

  // ---- material
  // The raw material of FRawMaterialCode; null for -1 or a code the list lacks.
  TRawMaterial* GetRawMaterial();
  std::int32_t GetMachineMaterialCode() const { return FMachineMaterialCode; }
  // Any code but -1 tells every machine of the part that the material changed.
  void SetMachineMaterialCode(std::int32_t code);
  double GetThickness() const { return FThickness; }
  void SetThickness(double mm) { FThickness = mm; }
  CMaterialsList& GetMaterialsList() { return *FMaterialsList; }
  // The part's stock record, filled anew.
  TShapedMaterial* GetShapedMaterial();
  // A new stock record of the raw material (or the part's), owned by the caller and bound to
  // no materials list.
  std::unique_ptr<TShapedMaterial> NewMaterialShape(TRawMaterial* rawMaterial);
  void FillShapedMaterial(TShapedMaterial& record, TRawMaterial* rawMaterial);
  void RefreshShapedMaterial();
  // The "CostDiscount" of the tolerances row of the part's tolerance; 0 when none has it.
  double GetToleranceCostDiscount() const;

  // ---- the design and its working copies
  CCollectionDrawingContainer* GetDesign() const { return FDesign; }
  CDrawingContainer* GetFirstDesignView() const;
  // Made on first use and kept until freed; null without a design.
  CCollectionDrawingContainer* GetManufacturingDrawing();
  CCollectionDrawingContainer* GetValidationDrawing();
  CDrawingContainer* GetFirstManufacturingView();
  void FreeManufacturingDrawings();

  CProgressManager& GetProgress() const { return *FProgress; }
  CManufacturingProcessesManager& GetProcesses() const { return *FProcesses; }
  // The part's pieces; null while nothing computes them.
  IPartPieces* GetPieces() const { return FPieces.get(); }

  // ---- the part block of the design file (design_blocks.cpp)
  // The machines' own settings in the order of the used machines, then the material.
  void WritePartBlock(TStream& stream);
  // 0 read, 1 a damaged block or a machine code without a machine (what was read stays). The
  // used machines become those with lines in the design.
  std::uint8_t ReadPartBlock(TStream& stream);

  // ---- the part's physical facts (part_properties.cpp), kept until the design changes
  // The facts of a drawing (a piece's copy, the manufacturing copy the price calculators read),
  // or without one the part's own, computed when the design changed. With sizesFromOutline the
  // stock sizes are the main machine's outline in the drawing's Top view and the part's
  // thickness. The part's own facts are kept until the design or what the part makes it of (its
  // machines, material, thickness) changes. What the processing and the solid builder make of a
  // working copy is kept for the few copies measured last, the part's own among them, while the
  // design is unchanged and the part makes it of the same: a drawing that writes as the part's
  // own copy does (but for the idents once handed out) is measured once for both.
  void ComputeProperties(CCollectionDrawingContainer* drawing, TPartProperties& out, bool sizesFromOutline,
                         bool showProgress);
  double GetWeight();
  double GetVolume();
  double GetSurfaceArea();
  double GetContourLength();
  // The quick facts of a part made flat: the main machine's regions in the Top view times the
  // thickness; all zero without a main machine.
  TPartProperties ComputeFlatProperties(CCollectionDrawingContainer* drawing);
  // One record per piece of a flat part of several pieces, each with its own design copy; else
  // one record of the whole part. Rebuilt when the design changed.
  TPartDataList& Get3DModel(bool showProgress);
  // The largest model extent over the records; 0 for none.
  double GetLargestPieceExtent();
  // The closed outer regions of the design's Top view, comment and export lines left out.
  std::int32_t GetPiecesCount();
  bool HasSeveralPieces(std::int32_t& count);
  bool IsSetOfParts();
  // The design-complexity points of a design for a machine-tool type (254: every line).
  double GetProgrammingPoints(CCollectionDrawingContainer* design, std::uint8_t code);
  // Over one view: classes of alike primitives, primitives, classes of alike regions, regions.
  std::array<std::int32_t, 4> CountProgrammingItems(CDrawingContainer* view, std::uint8_t code);
  // "3 parts", "Set of 2 parts", "4 sets of 2 parts".
  AnsiString GetQuantityText();
  // In millimetres whatever the display unit; without a main machine an internal error.
  AnsiString GetStockText();
  AnsiString GetSizeText();
  bool IsMainMachineVacMold();

  // Set by the material chooser, which edits them with the thickness.
  std::int32_t FRawMaterialCode = -1;
  double FTolerance = kNewDesignTolerance;
  bool FGrainVertical = false;

private:
  // What the part's facts read of the part beside the drawing: its machines (and which of them
  // makes the part), the material and the thickness.
  struct TFactsInputs {
    std::vector<const CMachineTool*> Machines;
    const CFabricationMachine* Main = nullptr;
    const TRawMaterial* Material = nullptr;
    double Density = 0.0;
    double Thickness = 0.0;
    double Tolerance = 0.0;
    std::int32_t RawMaterialCode = -1;
    std::int32_t MachineMaterialCode = -1;
    bool GrainVertical = false;
    bool operator==(const TFactsInputs&) const = default;
  };
  // What the machines' processing and the solid builder made of a working copy, and the
  // design's contour length: the facts but for the stock sizes, which each caller picks.
  struct TCopyMeasure {
    TPartProperties Model;  // the solid's figures; without a solid all zero
    TPartProperties Flat;   // the flat computation's, of a part made flat
    bool ModelBuilt = false;
    bool IsFlat = false;
    bool Molded = false;
    double OutlineSize[2] = {0.0, 0.0};  // the main machine's outline in the processed Top view
    double ContourLength = 0.0;
  };
  // A measure kept with what it was measured from: the working copy as written with the least
  // ident counters, what the part made it of, and the design as it stood.
  struct TKeptMeasure {
    std::vector<std::uint8_t> Drawing;
    TFactsInputs Inputs;
    CDrawingState Design;
    TCopyMeasure Measure;
  };
  TFactsInputs CurrentFactsInputs();
  // The measure of a working copy read from the drawing's writing with the least ident counters
  // (the drawing itself is left as it is): equal writings, the same design and the same inputs
  // are one computation, whichever caller asked first.
  TCopyMeasure MeasureDrawing(CCollectionDrawingContainer& drawing, const TFactsInputs& inputs);
  // The working copy processed by the machines and measured, without the cache; without a copy
  // only the design's contour length.
  TCopyMeasure MeasureWorkingCopy(CCollectionDrawingContainer* working);
  // The facts of a measure with the stock sizes asked for.
  TPartProperties FinishProperties(const TCopyMeasure& measure, bool sizesFromOutline);

  std::unique_ptr<CCollectionDrawingContainer> MakeManufacturingDrawing();
  void MarkState(TPartStateSlot slot, bool outdated);
  void InvalidateJobPlans();

  CJob& FJob;
  IWorksEditor* FEditor;
  CCollectionDrawingContainer* FDesign = nullptr;
  std::unique_ptr<CCollectionDrawingContainer> FManufacturingDrawing;
  std::unique_ptr<CCollectionDrawingContainer> FValidationDrawing;
  std::unique_ptr<CDrawingStatesManager> FDrawingStates;
  std::unique_ptr<CProgressManager> FProgress;
  std::unique_ptr<CManufacturingProcessesManager> FProcesses;
  std::unique_ptr<CMaterialsList> FMaterialsList;
  std::unique_ptr<TShapedMaterial> FShapedMaterial;
  std::unique_ptr<IPartPieces> FPieces;
  // The part's own facts, kept apart for the machine's stock sizes [0] and the outline's [1];
  // FPropertiesKept tells which slots hold the facts of the design as it stands.
  TPartProperties FProperties[2];
  TFactsInputs FPropertiesInputs[2];
  bool FPropertiesKept[2] = {false, false};
  // The working copies' measures (the part's own copy's, the given drawings'), the one asked
  // last at the back.
  std::vector<TKeptMeasure> FMeasures;
  std::mutex FMeasuresLock;
  TPartDataList FPartDataList;
  std::int32_t FMachineMaterialCode = -1;
  double FThickness = 0.0;
  bool F3DOutdated = false;
};

// The part's pieces as the job's bulk packing measures them: the volumes of Get3DModel's
// records. The maker of the job slots' Pieces, installed at start-up.
std::unique_ptr<IPartPieces> MakePartPieces(CPart& part);
