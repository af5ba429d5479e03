// The 3-axis CNC mill, the one machine that mills a part from solid stock on any of its six
// faces, and that prices a part whose geometry a lathe can make as turned work ("Lathe") or as
// turned and then milled ("Lathe + Milling"). It machines the lines of three type codes: its own
// (0), the vacuum-mold tool's (7) and the injection-mold tool's (20).
//
// The machine holds the customer's settings (surface finish, machining of the raw and the pre-cut
// surfaces, manual machining allowed) with their design-file block, its forty-one named constants,
// the fabricators' mills and lathes that can make the part (its machine entries, one of them
// current), whether the part is turned and/or milled, the part's size and thickness as the mill
// sees them, the stock it needs (a standard round bar for a turned part; blank, clamping and
// flatness allowances for a milled one) and the operation sequence of the part. Its expert, price
// calculator, property panel, stock chooser, line parameters, assigner, sequencer and simulator
// come from later subsystems: the factories of mill_services.h and the panel registry.
//
// Lengths are millimetres; stock shapes hold inches; the surface finish is microns (Ra).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/point.h"
#include "jobs/machine_facts.h"
#include "machines/fabrication_machine.h"
#include "mill/cut_tool_library.h"
#include "mill/mill_services.h"

class CPart;
class TDataTable;
class TMachineProperties;

// The version of the mill's own part of the settings block.
inline constexpr std::int32_t kMillSettingsVersion = 1004;
// The finishing method the mill asks for when the material needs quenching (kerosene quenching).
inline constexpr std::int32_t kQuenchingMethodID = 113;
// The drawing state whose change makes the mill analyse again whether the part is turned.
inline constexpr std::int8_t kTurnedStateSlot = 10;
// The fabricator machine property that says whether a mill finishes part blanks.
inline constexpr int kPartBlankFinishProperty = 67;
// The default surface finish with a price file: the 63 microinch grade, in microns.
inline constexpr double kDefaultMillSurfaceFinish = 1.6;

// The standard round-bar diameters (inches) of turned stock, ascending.
const std::vector<double>& StandardBarDiameters();

// The 13 capability fields of the fabricators' mills and lathes, appended in their order (three
// of them empty entries that keep their places).
void AppendMillCapabilityFields(std::vector<TTechFieldDef>& fields);

// The mill's settings as its block stores them.
struct TMillSettings {
  double SurfaceFinish = 0.0;  // microns
  std::int16_t MachineAllSurfaces = 1;
  std::uint8_t MachinePreCutSurfaces = 0;
  std::uint8_t Turned = 0;
  std::uint8_t AllowManualMachine = 1;
  std::uint8_t Milled = 1;
};

// Reads the mill's own part of the settings block (after the fabrication machine's part) into
// the settings: versions 1000 to 1004 and the oldest layout without a version word (then only the
// surface finish). The finish read is snapped to the standard roughness grades. Answers true when
// the stream ended early (the fields not read keep their values).
bool ReadMillSettings(TStream& stream, TMillSettings& settings);
// Skips a whole mill settings block of a design (the machine base, the two tolerances and the
// mill's part) for a shop without a mill; the stop flag as LoadFromStream answers it.
bool SkipMillSettingsBlock(TStream& stream);

class CMill : public CRunFabricationMachine, public IMillPartFacts, public IMillSurfaceFacts, public IMillFeedSource {
public:
  CMill(IMachineOwner& owner, std::int32_t mti);
  ~CMill() override;

  // ---- settings
  bool GetMachineAllSurfaces();
  bool MachinesAllSurfacesOfView(std::uint8_t face);
  void SetMachineAllSurfaces(bool value) { FSettings.MachineAllSurfaces = value ? 1 : 0; }
  bool GetMachinePreCutSurfaces() override { return FSettings.MachinePreCutSurfaces != 0; }
  void SetMachinePreCutSurfaces(bool value) { FSettings.MachinePreCutSurfaces = value ? 1 : 0; }
  bool GetAllowManualMachine() const { return FSettings.AllowManualMachine != 0; }
  void SetAllowManualMachine(bool value) { FSettings.AllowManualMachine = value ? 1 : 0; }
  double GetSurfaceFinish() override { return FSettings.SurfaceFinish; }
  void SetSurfaceFinish(double microns) { FSettings.SurfaceFinish = microns; }
  const TMillSettings& GetSettings() const { return FSettings; }
  // While the property panel asks the expert about a line it edits, the tolerance and surface
  // finish checks pass.
  bool GetExpertMode() const { return FExpertMode; }
  void SetExpertMode(bool value) { FExpertMode = value; }
  bool HasMilledSurfaces() { return IsMilled(); }
  // The raw material's sawed-or-sheared-edges and needs-quenching attributes; false without one.
  bool IsMaterialPreCut();
  bool IsQuenchingNeeded();
  // 1.6 microns with a price file, else 0.
  double GetDefaultSurfaceFinish();
  double GetPartBlankFinishThickness();
  // The time to fix a part in the vise (hours), which the mill price calculator keeps here; it
  // suspends it to 0 while the template's per-part step runs.
  double GetHandlingTime() const { return FHandlingTime; }
  void SetHandlingTime(double hours) { FHandlingTime = hours; }
  // The template's setup of one part view: the handling time above, in minutes. The mill sets
  // its parts up face by face in their fixtures itself, so the fabricator machine's view setup
  // is never charged on top.
  double GetToolChangeMinutes() override { return FHandlingTime * 60.0; }

  // ---- what a mold machined by the mill lends it for a planning run or a simulation
  struct TLentState {
    std::int32_t MaterialCode = -1;
    TManufacturingProcess* Process = nullptr;
    ISingleFabRecord* SFR = nullptr;
    std::int32_t MTI = 0;
    std::int32_t MachineId = -1;
  };
  TLentState GetLentState();
  void SetLentState(const TLentState& state);

  // ---- the type codes the mill machines: 0, 7, 20
  const std::vector<std::uint8_t>& GetMachineToolTypes() const { return FMachineToolTypes; }
  std::uint8_t GetAssignMachineType() const { return FAssignMachineType; }

  // ---- machine entries: the fabricators' mills and lathes that can make the part
  int GetMachineIdCount() const { return static_cast<int>(FMachineEntries.size()); }
  // An index at or past the end answers the bound record's machine (maybe none); a negative one
  // is the list's index error.
  IMachineProperties* GetMachineEntry(int index);
  // The machine ID of that record; without one the part has no fabricator machine to be priced
  // on, which is told as a plain error.
  std::int32_t GetMachineIdAt(int index);
  // Makes the entry with the ID current (entry 0 when none has it) and answers its index.
  virtual int SelectMachineId(std::int32_t machineID);
  virtual void RebuildMachineEntries();
  // The process whose fabricator machines are the entries: a lent mold's, else the mill's own.
  TManufacturingProcess* EntriesProcess();
  int GetMachineIndex() const { return FMachineIndex; }
  std::int32_t GetMachineId() const { return FMachineId; }
  // Whether the entry (below 0: the current one) finishes part blanks and the part is not turned.
  bool UsesPartBlankFinish(int index);
  // Whether the entry (below 0: the current one) has the stock size limit switch (property 67)
  // set, the part is not turned and both plan sizes of the stock are within 10 inches; false
  // for an entry without a fabricator machine.
  bool IsStockWithinLimits(int index);

  // ---- turning and milling
  bool IsTurned() override;
  bool IsMilled();
  void UpdateTurnedMilledFlags();
  // Adds the kerosene quenching finish when the material needs it, takes it away when not.
  void UpdateQuenchingFinish();

  // ---- geometry
  double GetTypeThickness(std::uint8_t code);
  // 0 four straights, 1 straights and as many quarter arcs (an even number), 2 one circle,
  // 3 anything else or no outline.
  virtual std::uint8_t GetOuterContourShape();
  // The highest face the mill works on: 5 when a machine of the part works on all faces, else 0.
  virtual std::uint8_t GetLastFace();
  bool NeedsClampingSurcharge();
  // The first standard bar diameter strictly above the size plus 2.5 mm (inches); above the
  // table the target itself.
  static double GetBarDiameter(double sizeInches);
  bool IsCircleCentredAt(CDrawingPrim* region, const T2DPoint& point);

  // The arcs the mill price calculator charges extra time for.
  struct TArcCensus {
    int Rotary = 0;           // made on the rotary table
    int CirclesAndArcs = 0;   // made by the tool, adjusted or not
    int AdjustedDiameters = 0;
    int ToolMade = 0;
  };
  // lastRotary, when given, is set to the last region with a rotary arc (unchanged when none).
  TArcCensus CountArcs(CDrawingPrim** lastRotary = nullptr);

  // ---- operations
  bool AssignOperations(std::int32_t machineType) override;
  virtual IMillOperationSequence* BuildOperationSequence(CCollectionDrawingContainer& design);
  IMillOperationSequence* GetSequence() const { return FSequencer.get(); }
  CCutToolLibrary* GetCutToolLibrary() const { return FCutToolLibrary.get(); }
  TDataTable* GetCompatibleMaterials() const { return FCompatibleMaterials.get(); }

  // ---- the machine base
  AnsiString GetProcessName() override;
  AnsiString GetProcessParticiple() override;
  void InitAppropriateColumn() override;
  void AddConstants() override;
  // The settings' defaults.
  void InitState() override;
  void SaveToStream(TStream& stream) override;
  bool LoadFromStream(TStream& stream) override;
  // Before the expert runs: turned and milled again, the quenching finish, the pre-cut edges
  // as the material has them.
  void UpdateDerivedData() override;
  // 1 without a sequence; grows with the NC words of the sequence up to 3.
  double GetRejectionMultiplier() override;
  CMachineSimulator* CreateSimulator() override { return FSimulator.get(); }
  // The sequence built on the copy goes, and the simulator bound to it stops (on the main
  // thread, where it runs).
  void ForgetDesignCopy(const CCollectionDrawingContainer& copy) override;
  bool IsMachineOfSFR(ISingleFabRecord* record, TManufacturingProcess* process, bool check) override;
  bool IsSheetMachineOrMill() override { return true; }

  // ---- the fabrication machine
  // The status-bar text of a selected line: its height, then its edges (mill_line_text.cpp).
  AnsiString GetLineKindText(CMachineDrawingPrim* line) override;
  AnsiString DescribeLine(CMachineDrawingPrim* line);
  AnsiString DescribeLineEdges(CMachineDrawingPrim* line);
  // Every mill line carries the mill's line parameters (edges, grooves, operations).
  std::unique_ptr<CMachineParams> CreateLineParams() override;
  bool IsShapedMaterialAcceptable(TShapedMaterial* material, bool useBoundFabricator) override;
  // Plastics are held to a looser tolerance: "AccAdjustFoPlastics" (inches) is added.
  void AdjustAccuracyValue(double& value) override;
  double GetPartHeight() override;
  // A milled part's regions stand at the heights they are drawn at (pockets, steps, bosses):
  // the working copies of the part's facts and of its solid keep them, where a sheet part's
  // inner regions become through cuts.
  void ProcessDesignCopy(CCollectionDrawingContainer*) override {}
  void GetPlanSize(double& width, double& length) override;
  // The stock margins of the part (see the header).
  void AdjustStockShape(CMaterialShape& result, const CMaterialShape& shape) override;
  double GetBlankThickness() override { return GetPartHeight(); }
  // The stock margins of AdjustStockShape; a milled part's blank is as thick as the stock its
  // material is bought in once that is at least as thick as the margins ask (GetPartBlank).
  CMaterialShape AdjustBlank(const CMaterialShape& blank) override;
  // The blank the part is cut from: the plan sizes of the stock shape with the margins, and the
  // thickness of the stock chosen for the part's material when it is at least as thick as the
  // stock shape needs (else, and for a turned part or a mold lent to the mill, the stock shape's).
  TMillBlank GetPartBlank();

  // ---- region processing of a working copy (mill_regions.cpp)
  // Mode 1 (the 3D preview, the bend tools) also marks tapped holes and moves the outlines of
  // regions with a rounded bottom edge; every mode settles hole bottoms and heights. The design
  // itself is never changed.
  void ProcessRegions(CCollectionDrawingContainer* collection, std::uint8_t mode) override;
  // The first mill region of each side view that the user marked as its boundary takes role 3.
  void MarkSideViewBoundaries(CCollectionDrawingContainer& collection);

  // ---- specifications and texts (mill_texts.cpp)
  void GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) override;
  // The mill's 13 capability fields; a field's place in the list is its number.
  void GetTechFields(std::vector<TTechFieldDef>& fields) override;
  // The base text, the tool counts of a milled part and the recommended workholding fixtures.
  void WriteFabInstructions(CInfoRE& richText) override;
  void WriteFabNotes(IFabInfoComposer& composer) override;
  // The pieces machined besides the quantity to test the program: 1 for 1 to 3, 2 above.
  std::int32_t GetRejectsCount(std::int32_t quantity) override;
  AnsiString GetMachiningNote() override;
  // "Manual" or "CNC" by the record's fabricator machine (property 58).
  AnsiString GetFabMachineName(ISingleFabRecord* record) override;

  // ---- IMillPartFacts
  bool AreAllSurfacesMachined() override;
  double GetDrawnPartHeight() override { return GetPartHeight(); }
  bool AllowsManualMachining() override { return GetAllowManualMachine(); }
  void GetOutlineLineTypes(std::vector<std::uint8_t>& types) override { types = FMachineToolTypes; }

  // ---- IMillFeedSource
  void GetMillMachines(std::vector<IMachineProperties*>& machines) override;
  double GetMaximalSpindleSpeed() override;

private:
  // The part of the works object that owns the mill; null for a shop that is no works object.
  CPart* Part();
  CMachineDrawingContainer* View(int face);
  // Whether a lathe record of the mill process has the machine ID.
  bool IsAlsoLathe(std::int32_t machineID);
  // The passes of ProcessRegions over one view and line type.
  void AddTapMarkers(CMachineDrawingContainer& view, std::uint8_t type);
  void OffsetRoundedBottoms(CMachineDrawingContainer& view, std::uint8_t type);
  CDrawingPrim* BuildOffsetOutline(CMachineDrawingContainer& view, CDrawingPrim* region, double distance,
                                   std::uint8_t type);
  void SettleHeights(CMachineDrawingContainer& view, std::uint8_t type);
  void RaiseOutlinesOnTheirBases(CCollectionDrawingContainer& design);

  std::unique_ptr<TDataTable> FCompatibleMaterials;
  std::unique_ptr<CCutToolLibrary> FCutToolLibrary;
  std::unique_ptr<CMachineSimulator> FSimulator;
  std::unique_ptr<IMillOperationSequence> FSequencer;
  // The design the sequence was built on: its regions are what the sequence's passes hold.
  const CCollectionDrawingContainer* FSequenceDesign = nullptr;
  std::uint8_t FAssignMachineType = 0;
  TMillSettings FSettings;
  std::int32_t FMachineIndex = -1;
  std::int32_t FMachineId = -1;
  std::vector<TMachineProperties*> FMachineEntries;  // the fabricators manager's records
  double FHandlingTime = 0.0;
  bool FExpertMode = false;
  std::vector<std::uint8_t> FMachineToolTypes;
  std::uint8_t FMachineTypeId = 0;
  // The process of a mold lent to the mill (null while the mill is its own): its fabricator
  // machines are the ones that plan and time the mold.
  TManufacturingProcess* FLentProcess = nullptr;
};
