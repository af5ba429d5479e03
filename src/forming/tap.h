// The tapping machine (type code 10, machine-type ID 19): it cuts internal threads into round
// holes that another machine of the part makes (the fixed punch, the CNC punch, the laser or the
// mill). A tapped hole is two concentric circles in one view: the hole circle of the hole-making
// machine, as large as the tap's drill, and around it a tapping circle of this machine as large
// as the thread's nominal diameter, which carries the thread settings (CTapParams). The machine
// chooses the tap of a tapping circle from the price file's cutting tools, finds the hole of a
// tapping circle and the tapping circle of a hole, lists the taps the fabricator needs, and
// describes a tapped line for the status bar and the design notes.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "drawing/machine_params.h"
#include "foundation/thread_spec.h"
#include "foundation/types.h"
#include "jobs/fab_info_composer.h"
#include "machines/fabrication_machine.h"
#include "mill/cut_tool.h"

class CCircle;
class CCollectionDrawingContainer;
class CCutToolLibrary;
class CDrawingPrim;
class CInfoRE;
class CMachineDrawingContainer;
class CTap;

// The class name under which the panel of the tapping machine registers.
inline constexpr const char* kTapControlsFormClass = "TTapControlsForm";

// The thread settings of one tapping line.
class CTapParams : public CMachineParams {
public:
  explicit CTapParams(TComponent* owner = nullptr);
  const char* ClassName() const override { return "CTapParams"; }

  // The specified flag, the thread and the full-thread flag; as thread length the source's
  // effective one. Anything but tapping parameters copies nothing.
  void Assign(TComponent* source) override;
  // Version 1003: specified, type, hand, nominal diameter, pitch, full thread, effective length.
  void WriteData() override;
  // Versions 1001 to 1003; a stream without a version reads as 1001.
  void ReadData() override;

  // The thread length that counts: the stored one unless the thread runs the whole hole, which
  // is the material's thickness on a part without mill lines and the depth of a milled hole.
  double GetThreadLength();

  double ThreadLength = 0.0;  // mm, as typed
  std::uint8_t Specified = 1;
  TThreadSpec Thread;  // LastFlag is the hand: 1 right, 0 left
  std::uint8_t FullThread = 1;
};

// Registers CTapParams with the streamed classes, so that designs holding tapping lines load.
void RegisterTapParamsClass();

// The tapping parameters of a line or of a group's first member; null for other lines.
CTapParams* TapParamsOf(CDrawingPrim* item);

// What the machine asks of its property panel when it is given to a line.
class ITapControls {
public:
  virtual ~ITapControls() = default;
  // The selection shown cannot be tapped (no round hole, or a linked copy whose master has no
  // suitable thread).
  virtual bool IsSelectionDisabled() = 0;
  // Writes the panel's thread into the tapping circle's parameters and snaps the circle and its
  // hole to the chosen tap's diameters.
  virtual void ApplyToLine(CMachineDrawingPrim* tapCircle, CTapParams* params) = 0;
};

// The taps a part needs, by tool code (ascending).
using TNeededTaps = std::map<std::int32_t, ctCutToolParams>;

class CTap : public CRunFabricationMachine, public INeededTaps {
public:
  CTap(IMachineOwner& owner, std::int32_t mti);
  ~CTap() override;

  // ---- the machine base
  AnsiString GetProcessName() override { return "Tapping"; }
  AnsiString GetProcessParticiple() override { return "tapped"; }
  // Materials marked "MachineAppropriate" can be tapped.
  void InitAppropriateColumn() override;
  void AddConstants() override;
  // The base text, then the needed taps.
  void WriteFabInstructions(CInfoRE& richText) override;
  void WriteSpecLines(CInfoRE& richText) override;
  std::unique_ptr<CMachineParams> CreateLineParams() override;
  // Never retypes the line: a tapping line takes the panel's thread, a hole gets (or keeps) a
  // tapping circle of its own. Answers false.
  bool AssignToLine(CMachineDrawingPrim* line) override;
  // With a mill or mold as main machine the tapping regions leave the copy; for the 3D preview
  // (mode 1) they become thin rings of the main machine around a plugged hole.
  void ProcessRegions(CCollectionDrawingContainer* collection, std::uint8_t mode) override;
  // Every stock shape suits tapping; the stock and the blank are the main machine's.
  bool IsShapedMaterialAcceptable(TShapedMaterial* material, bool useBoundFabricator) override;
  void CalcStockShape(CMaterialShape& shape) override;
  void GetPartBlockShape(CMaterialShape& shape) override;
  void GetPartFlatShape(CMaterialShape& shape) override;
  // The status text of a selected line: "M6x1 thru", " Left Hand" for a left thread.
  AnsiString GetLineKindText(CMachineDrawingPrim* line) override;
  // The design note of a tapping line: "M6 thru  RH".
  virtual AnsiString GetTapNote(CMachineDrawingPrim* line);

  // ---- taps and holes
  // The first tap of the catalogue of the circle's diameter (nominal within 0.01) and, with
  // parameters, of their thread type and pitch (within 0.0001). False, the tool's code -1, when
  // none matches.
  bool ChooseTap(CTapParams* params, double holeDiameter, ctCutToolParams& tool);
  // The drill (minor) diameter of the chosen tap; 0 when none matches.
  double GetRequiredHoleDiameter(CTapParams* params, double holeDiameter);
  // The tapping line of a hole: a tapping line itself, else the tapping circle directly around
  // it (comment and export lines between them are stepped over); null when there is none.
  CDrawingPrim* GetTapCircle(CDrawingPrim* hole);
  // A full circle of a hole-making machine, no height of its own, not the outermost line and no
  // boundary; an auxiliary line counts only with allowLinkedCopies and only as a linked copy.
  static bool IsHoleForTapping(CDrawingPrim* line, bool allowLinkedCopies);
  // The first hole directly inside a tapping line; other lines are their own answer.
  CDrawingPrim* FindHoleInsideTap(CDrawingPrim* tapLine);
  // The hole of the tap's drill diameter on the tapping circle's centre (each within 0.0001).
  CDrawingPrim* FindMatchingHole(CDrawingPrim* tapLine, bool allowLinkedCopies);
  // The matching hole, an ordinary one first; other lines are their own answer.
  CDrawingPrim* FindHoleForTap(CDrawingPrim* tapLine);

  CFabricationMachine* GetMainFabricationMachine();
  double GetMaterialThickness();
  bool PartUsesMill();

  // ---- the taps the fabricator needs
  void CollectNeededTaps(TNeededTaps& taps);
  static int CountNonMetricTaps(const TNeededTaps& taps);
  void WriteNeededTaps(CInfoRE& richText);
  AnsiString GetNeededTapsText() override;
  // The tapping regions over the six views of the design.
  int CountTappingRegions();

  // The catalogue the taps come from (null without a valid price file); tests may give one.
  CCutToolLibrary* GetCutToolLibrary() const { return FCutToolLibrary.get(); }
  void SetCutToolLibrary(std::shared_ptr<CCutToolLibrary> library) { FCutToolLibrary = std::move(library); }
  // The panel's side of a line assignment; the panel itself when it offers it.
  void SetTapControls(ITapControls* controls) { FTapControls = controls; }
  ITapControls* GetTapControls();

private:
  static CMachineDrawingContainer* ViewOfLine(CDrawingPrim* line);
  // A tapping line's tool as ChooseTap picks it for its own settings and diameter.
  bool ChooseTapOfLine(CDrawingPrim* line, ctCutToolParams& tool);

  std::shared_ptr<CCutToolLibrary> FCutToolLibrary;
  ITapControls* FTapControls = nullptr;  // not owned
};

// The designation of a tap record: "M6x1", "1/4-20 UNC".
AnsiString TapDesignation(const ctCutToolParams& tool);
// The diameter of a line that is a circle (twice its radius); 0 for other lines.
double CircleDiameter(CDrawingPrim* line);
// The tapping machine of the works object, or null.
CTap* CurrentTap();

// What the drawing tools and the main window ask of the tapper (through the works object's
// tapping machine; without one: no note, not tapped).
// The design note of a tapping line.
AnsiString TapDescription(CMachineDrawingPrim* line);
// Whether the line can be tapped as a hole.
bool CanTap(CMachineDrawingPrim* line, bool allowLinkedCopies);
// Gives a tapping line the thread of an old design's threaded mill edge.
void FillThread(CMachineDrawingPrim* tapLine, const TMillEdgeParams& edge);
// Whether the circle is a hole with a tapping circle around it (the main window marks it).
bool IsTappedHoleCircle(CDrawingPrim* circle);
// The same for the mill's drill planning, with the catalogue tap's drill diameter when asked:
// false when the hole has no tapping line, or the diameter is asked and no tap matches.
bool GetTappedHoleDrill(CDrawingPrim* hole, double* drillDiameter);
