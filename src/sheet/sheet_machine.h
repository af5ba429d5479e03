// The base of every machine that cuts a part out of flat sheet stock (CNC punch, fixed punch
// run, laser, water jet, wire EDM, router, die-cutter run): the sheet limits the sheet expert
// checks a design against (circle and arc radii, the cut width, the narrowest allowed widths of
// the material and the smallest distances between regions), the per-line sheet parameters and
// the heights they give the regions, the part size and stock shapes from the design and the
// material thickness with the cut width added, the settings block of the design file, and the
// texts of a line's cut.
//
// A kind derives from CSheetMachine, sets its identity and companions in its constructor and
// overrides the limits it computes (the beam cutters their radius and cut width, the punches
// their distances). All lengths are millimetres; stock shapes hold inches.
#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>
#include <vector>

#include "machines/fabrication_machine.h"

class CMachineWorks;
class CSheetParams;

// The version of the sheet part of the settings block.
inline constexpr std::int32_t kSheetSettingsVersion = 1003;
// The thickness the region processing assumes while no material thickness is chosen (mm).
inline constexpr double kUnknownSheetThicknessMm = 12.7;
// The depth a partial cut's text names unless a kind states another (mm).
inline constexpr double kNominalPartialCutDepthMm = 0.5;
// The edge finish of a machine that does not state one.
inline constexpr double kEdgeFinishNotSpecified = DBL_MAX;

class CSheetMachine : public CRunFabricationMachine {
public:
  CSheetMachine(IMachineOwner& owner, std::int32_t mti);

  // ---- the sheet limits (0 switches the matching expert test off)
  virtual double GetMinRadius() { return FMinRadius; }
  virtual void SetMinRadius(double mm) { FMinRadius = mm; }
  virtual double GetCutWidth() { return FCutWidth; }
  virtual void SetCutWidth(double mm) { FCutWidth = mm; }
  // The length of the machine's lines in the Top view of the part's design.
  virtual double GetTotalCutLength();
  // The narrowest allowed width of the outline, and of the material around the inner regions:
  // the material thickness times the thin-factor ratio.
  virtual double GetBoundingRegionThinLimit();
  virtual double GetInnerRegionThinLimit();
  // The smallest allowed distance between two inner regions, and between the outline and a
  // region it directly encloses; no check in the base.
  virtual double GetMinInnerRegionDistance() { return 0.0; }
  virtual double GetMinBoundaryDistance() { return 0.0; }
  // The material's own ratio, else one from its hardness, else 1.5.
  virtual double GetThinFactorRatio();

  // The largest radius of a circle or arc; 0 sets no upper limit (no kind sets one).
  double GetMaxRadius() const { return FMaxRadius; }
  // The nominal depth of a partial cut, shown in its line text.
  double GetPartialCutDepth() const { return FPartialCutDepth; }
  // The roughness of the cut edge in microns; kEdgeFinishNotSpecified when not stated.
  double GetEdgeFinish() const { return FEdgeFinish; }
  void SetEdgeFinish(double microns) { FEdgeFinish = microns; }
  // The part's material thickness, 0 while none is chosen.
  double GetPartThickness();

  // ---- the machine base
  bool IsSheetMachine() override { return true; }
  bool IsSheetMachineOrMill() override { return true; }
  // The fabrication machine's block, then version 1003, the tolerance again, the cut width and
  // the edge finish.
  void SaveToStream(TStream& stream) override;
  // Takes the sheet versions 1001 (cut width in inches), 1002 (no edge finish) and 1003, and
  // blocks without a version word (cut width in inches and two doubles nothing reads).
  bool LoadFromStream(TStream& stream) override;
  // The sheet-curvature line.
  void GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) override;

  // ---- the fabrication machine
  std::unique_ptr<CMachineParams> CreateLineParams() override;
  // Heights and roles of the machine's regions in the Top view: an outline gets the thickness
  // and role 1; an enclosed through cut -1 and role 2; an enclosed line of cut kind 3 the
  // thickness; partial cuts and cuts with a second fraction keep theirs.
  void ProcessDesignCopy(CCollectionDrawingContainer* collection) override;
  // The material thickness is the part's height and the thickness of its blank.
  double GetPartHeight() override { return GetPartThickness(); }
  double GetBlankThickness() override { return GetPartThickness(); }
  // The part size in inches, the largest size first.
  void GetPartBlockShape(CMaterialShape& shape) override;
  // The stock one part needs: the part size with the machine's margins (AdjustStockShape),
  // largest first, and twice the cut width added to the two plan sizes.
  void CalcStockShape(CMaterialShape& shape) override;
  // The cut-kind text of the line.
  AnsiString GetLineKindText(CMachineDrawingPrim* line) override;
  // Partial cuts are drawn lighter.
  TDrawAttributes GetLineStyle(CMachineDrawingPrim* line) override;

protected:
  double FCutWidth = 0.0;
  double FMinRadius = 0.0;
  double FMaxRadius = 0.0;
  double FPartialCutDepth = kNominalPartialCutDepthMm;
  double FEdgeFinish = kEdgeFinishNotSpecified;
};

// The sheet parameters of a line or region (its first member's); null for other parameters.
CSheetParams* SheetParamsOfItem(CMachineDrawingPrim* item);
// The cut-kind text of a line or group: "Thru cut" for a through cut, "Partial cut (~<depth>
// depth)" for a partial cut, empty for the other kinds and for items without members or sheet
// parameters. The depth is in the current units.
AnsiString GetSheetCutKindText(CMachineDrawingPrim* item, double partialCutDepthMm);
// The depth a partial cut's text shows: the laser's, whatever machine the line belongs to; a
// shop without a laser shows the sheet machines' nominal depth.
double PartialCutDepthShown(IMachineOwner& shop);
double PartialCutDepthShown(CMachineWorks* works);
