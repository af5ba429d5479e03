// The press brake (type code 6, machine-type ID 10): its lines are bend lines, straights drawn on
// the flat part that another machine cuts first. The bender holds the part-wide bend settings
// (one inside radius for every bend and whether the machinist tests the fit of mating parts),
// gives each bend line its angle and direction (CBenderParams), writes its own block into the
// design file, describes itself in specification lines and fabricator instructions, and answers
// the bend-line queries of its expert, its price calculator, its panel, the part's region
// processing, the plan hints and the packing of bent parts.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "drawing/machine_params.h"
#include "foundation/types.h"
#include "jobs/machine_facts.h"
#include "jobs/plan_hints.h"
#include "machines/fabrication_machine.h"
#include "machines/shape_chooser.h"

class CDrawingContainer;
class CDrawingPrim;
class CMachineDrawingContainer;
class CMachineDrawingPrim;
class CStraight;

// The registered class name of the bender's property panel.
inline constexpr const char* kBenderControlsFormClass = "TBenderControlsForm";

// The inside radius every bend takes until the customer chooses one, mm.
inline constexpr double kDefaultBendRadius = 1.5;

inline constexpr const char* kMatingPartsInstruction =
    "Mating parts: If the parts mate, cut all parts immediately but bend only one set. If parts don't mate "
    "properly: use best judgement to correct the bend positions and proceed with production if possible (if a "
    "mod is needed you will be paid + $10). Notify Tessaline of bend position changes. If not possible to rescue "
    "the design, cancel job and ship one set for customer analysis (you will be paid for the full job + $10 "
    "less finishing.)";

// The parameters of one bend line: its angle (radians; greater than 0 bends up, towards the
// viewer, 0 or less down) and the inside radius, which the bender overwrites from its own each
// time it processes its regions.
class CBenderParams : public CMachineParams {
public:
  explicit CBenderParams(TComponent* owner = nullptr);
  const char* ClassName() const override { return "CBenderParams"; }

  // Copies the angle and the radius from other bender parameters; anything else copies nothing.
  void Assign(TComponent* source) override;
  // Version 1001, the angle, the radius.
  void WriteData() override;
  // 1001 reads the angle and the radius; the older layout (no version word) the angle only.
  // The radius is 1.5 afterwards whatever was stored: the bender sets it when it processes its
  // regions.
  void ReadData() override;
  // Code 101 on a line's parameters: the line's machine name, a blank and the bender's settings
  // text of the line.
  AnsiString GetPropertyText(int index) override;

  double BendAngle = 0.0;
  double InsideRadius = kDefaultBendRadius;
};

// Registers CBenderParams with the streamed classes, so that designs holding bend lines load.
void RegisterBenderParamsClass();

// The bender parameters of a line or of a group's first member; null for other lines.
CBenderParams* BenderParamsOf(CDrawingPrim* item);
// The straight of a bend line: the line itself or a group's first member; null for anything else.
CStraight* BendStraightOf(CDrawingPrim* item);

// A length as the default length text (needed decimals, unit suffix), always in millimetres
// whatever the display unit; the display unit is left alone (other threads read it).
AnsiString FormatLengthInMm(double mm);
// The angle text of the display angle unit for an angle given in degrees.
AnsiString FormatAngleFromDegrees(double degrees);

class CBender : public CRunFabricationMachine, public IBendLineSource, public IMatingPartsBender {
public:
  CBender(IMachineOwner& owner, std::int32_t mti);

  // ---- the machine base
  AnsiString GetProcessName() override { return "Bending"; }
  AnsiString GetProcessParticiple() override { return "bent"; }
  // Materials marked "ColdFormAppropriate" can be bent.
  void InitAppropriateColumn() override;
  void AddConstants() override;
  // The base instructions; then the mating-parts instruction when there are several bent parts
  // and the customer asked for the fit test.
  void WriteFabInstructions(CInfoRE& richText) override;
  // Reserved flag 0 and radius 1.5; the mating-parts request stays.
  void Prepare() override;
  // The base data, then version 2003, the reserved flag, the radius (mm) and the mating flag.
  void SaveToStream(TStream& stream) override;
  bool LoadFromStream(TStream& stream) override;
  void GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) override;
  void GetTechFields(std::vector<TTechFieldDef>& fields) override;
  std::unique_ptr<CMachineParams> CreateLineParams() override;
  // Gives every bend line of view 0 the bender's inside radius.
  void ProcessDesignCopy(CCollectionDrawingContainer* collection) override;
  // "Angle: <angle> (up|down); Inside radius: <radius>" of the item's first member.
  AnsiString GetLineKindText(CMachineDrawingPrim* line) override;
  // A fold is one straight line: a straight, or a group that holds one. Arcs, circles, splines,
  // texts and outlines are not offered the press brake.
  bool AcceptsLine(CMachineDrawingPrim* line) override;

  // ---- bend lines
  // Empties the list and appends every bend line of the view (the design's Top view without
  // one), in order; answers their number.
  int GetBendLines(std::vector<CDrawingPrim*>& lines, CMachineDrawingContainer* view = nullptr);
  void GetBendLines(std::vector<CDrawingPrim*>& lines, CDrawingContainer* view) override;
  // Whether the bend lies between two parts of the outline that it does not reach to the end of
  // (an internal or semi-internal bend) rather than running from edge to edge; the outlines are
  // those of the line's view (the design's Top view without one).
  bool IsInternalBend(CDrawingPrim* line, CMachineDrawingContainer* view = nullptr);
  void CountBends(int& internalCount, int& externalCount);
  // Whether more than one outer outline of the Top view holds a bend line.
  bool HasSeveralBentParts();
  // The folding test of the part geometry with the bending punch, answered again from memory
  // while the design state is the same; kept in FToolBlocked. Without the part geometry it
  // answers false (the expert warns that it could not check).
  bool CheckToolCollision(CCollectionDrawingContainer* collection = nullptr);
  double GetMaterialThickness();
  // The die opening by the material thickness, mm.
  double GetDieOpening();
  double GetLongestBendLineLength();
  static void GetStandardBendRadii(std::vector<double>& radii);
  // The largest fabricator property over the enabled bender machines (0 without any).
  double GetLargestFabricatorProperty(int index);

  // ---- the plan hints
  bool MayHaveMatingParts() override { return HasSeveralBentParts(); }
  bool TestFitsMatingParts() override { return FMatingPartsTest; }

  double FMaxBendAngle = 0;  // degrees
  double FMinBendAngle = 0;  // degrees
  std::uint8_t FReserved = 0;
  double FBendRadius = kDefaultBendRadius;  // mm
  bool FMatingPartsTest = false;
  bool FToolBlocked = false;

private:
  struct TCollisionKey {
    CCollectionDrawingContainer* Collection = nullptr;
    const void* Geometry = nullptr;
    double ToolWidth = 0.0;
    double Radius = 0.0;
    double Thickness = 0.0;
    std::vector<std::uint64_t> States;
    bool operator==(const TCollisionKey&) const = default;
  };
  std::mutex FCollisionLock;
  TCollisionKey FCollisionKey;
  bool FCollisionKnown = false;
  bool FCollisionBlocked = false;
};

// Refuses a stock the strongest press brake of the fabricators cannot bend along the longest
// bend line.
class CBenderShapeChooser : public CShapeChooser {
public:
  using CShapeChooser::CShapeChooser;
  // 1 when the stock is unsuitable, else 0.
  std::uint8_t CheckShapedMaterial(TShapedMaterial& material) override;
  bool IsShapeUnsuitable(TShapedMaterial& material);
};
