// Extrusion: the customer draws the cross-section of the part in the Top view and gives the
// length at which the extruded bar is cut. The shop knows it as one composite machine (type code
// 2) made of the extrusion run (machine-type ID 5, "Extrude Run"), which presses and cuts the
// parts, and the die (ID 4, "Extrude Tool"), which is made before the run. The length is no
// field of the machine: it is the height of the cross-section's outer region, so it travels with
// the drawing and its undo. The run adds the length tolerance, the area limits per fabricator
// machine and raw material (price-file table "EXTRUDE_RAW_MATERIALS") and the summary of the
// cross-section its expert and both price calculators read.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "machines/fabrication_machine.h"
#include "machines/tool_machine.h"

class CMachineDrawingContainer;

// The registered class name of the extrusion's property panel.
inline constexpr const char* kExtrusionControlsFormClass = "TExtrusionControlsForm";
inline constexpr const char* kExtrusionConstantsSection = "EXTRUSIONSMACHINE";
inline constexpr const char* kExtrusionRawMaterialsTable = "EXTRUDE_RAW_MATERIALS";
// The block of the design file after the halves' blocks: the tag with its zero byte, the block
// length and the run's two reserved integers.
inline constexpr char kExtrusionTag[] = "Extrusion1.8";
inline constexpr std::int32_t kExtrusionTagBytes = 13;
inline constexpr std::int32_t kExtrusionBlockLength = 29;
inline constexpr const char* kNewerDrawingVersionText = "You need newer version of program for reading this drawing";
// The price component of the die.
inline constexpr std::int32_t kExtrudeToolComponentId = 42;
inline constexpr const char* kExtrudeToolComponentCaption = "Extrude tool cost";
// The die is never thinner than this (mm), and otherwise 5 times the profile's larger size.
inline constexpr double kMinDieThickness = 250.0;
inline constexpr double kDieThicknessPerSize = 5.0;

// The summary of a cross-section; all 0 for a view without lines.
struct TExtrusionProfileInfo {
  double Width = 0.0;              // mm, the outer region's bounding box
  double Height = 0.0;             // mm
  double InnerWidthSum = 0.0;      // mm, the other regions' boxes
  double InnerHeightSum = 0.0;     // mm
  double OuterPerimeter = 0.0;     // mm of the outer region's lines
  double InnerPerimeterSum = 0.0;  // mm of the other regions' lines
  double OuterArea = 0.0;          // mm²
  double InnerAreaSum = 0.0;       // mm²
  std::int32_t InnerRegionCount = 0;
  std::int32_t ElementCount = 0;  // drawing items of every region
  std::int32_t ChainCount = 0;    // runs of lines joined end to end in the view
  double NetArea = 0.0;           // mm² of material: OuterArea - InnerAreaSum
};

// One record of "EXTRUDE_RAW_MATERIALS": a fabricator machine and a raw material it extrudes,
// with the cross-section areas it takes (square inches).
struct TExtrusionAreaLimits {
  std::int32_t FabID = 0;
  std::int32_t RawMatID = 0;
  double MinArea = 0.0;
  double MaxArea = 0.0;
};

// The runs of lines joined end to end (within 0.0001 mm) among the lines of a machine in the
// view; a closed circle is a run of its own.
std::int32_t CountConnectedChains(CMachineDrawingContainer* view, std::uint8_t machineType);

class CExtrusionRun;
class CExtrusionTool;

class CExtrusion : public CRunAndToolFabricationMachine {
public:
  CExtrusion(IMachineOwner& owner, std::int32_t mti);

  AnsiString GetProcessName() override { return "Extrusion"; }
  AnsiString GetProcessParticiple() override { return "extruded"; }
  // The halves' blocks, then the tag, the block length 29 and the run's reserved integers.
  void SaveToStream(TStream& stream) override;
  // A stream without the tag is left where the halves' blocks ended; a block of a version this
  // program does not know is reported and skipped, never past the stream's end.
  bool LoadFromStream(TStream& stream) override;

  CExtrusionRun* GetRun() const;
  CExtrusionTool* GetTool() const;

  std::array<char, 16> FTag{};

protected:
  void CreateSubMachines() override;
};

class CExtrusionRun : public CRunFabricationMachine {
public:
  CExtrusionRun(IMachineOwner& owner, std::int32_t mti);

  // ---- the machine base
  AnsiString GetProcessName() override { return "Extrusion run"; }
  void InitAppropriateColumn() override;
  void AddConstants() override;
  // Some record of the area table lists the material.
  bool IsRawMaterialAppropriate(TRawMaterial* material) override;
  // A record of the bound fabricator machine lists the material.
  bool IsRawMaterialAvailable(TRawMaterial* material) override;
  // Length of part, length tolerance, cross-section tolerance.
  void GetSpecifications(std::vector<TMachineSpecification>& lines, std::uint8_t purpose) override;
  // The part length: the largest line height of the Top view's extrusion regions.
  double GetPartHeight() override;
  bool IsShapedMaterialAcceptable(TShapedMaterial*, bool) override { return true; }
  // "Length: <length>" or "Length: Undefined"; empty for a region without items.
  AnsiString GetLineKindText(CMachineDrawingPrim* line) override;

  // ---- the extrusion's own operations
  double GetLength() { return GetPartHeight(); }
  // The outermost region takes the length, every other region 0; nothing without a region.
  // Without one outermost region (two outlines side by side) every region takes 0.
  void SetLength(double length);
  // The summary of the view's cross-section; without one, of the Top view of the part's
  // manufacturing copy, so that the die is priced from the lines that are made (a shop without
  // that copy reads the design's Top view).
  TExtrusionProfileInfo GetProfileInfo(CMachineDrawingContainer* view = nullptr);
  double GetNetCrossSectionArea(CMachineDrawingContainer* view = nullptr) { return GetProfileInfo(view).NetArea; }
  // Whether the net area suits the material at the bound fabricator machine (0.0001 mm² of
  // tolerance); otherwise tooSmall and limit (mm²) tell which limit it misses. Without a
  // record for the pair: false, limit 0, tooSmall as the caller set it.
  bool CheckCrossSectionArea(TRawMaterial* material, bool& tooSmall, double& limit,
                             CMachineDrawingContainer* view = nullptr);
  // The records of the area table (empty without a price file).
  const std::vector<TExtrusionAreaLimits>& GetAreaLimits() const { return FAreaLimits; }
  void SetAreaLimits(std::vector<TExtrusionAreaLimits> limits) { FAreaLimits = std::move(limits); }

  // Memory only: every new machine object starts from "ExMachineAccuracy" (inches) in mm.
  double FLengthTolerance = 0.0;
  // They only travel through the design file.
  std::int32_t FReserved1 = 0;
  std::int32_t FReserved2 = 0;

private:
  CMachineDrawingContainer* DesignTop();
  CMachineDrawingContainer* ManufacturingTop();
  void ReadAreaLimits();

  std::vector<TExtrusionAreaLimits> FAreaLimits;
};

class CExtrusionTool : public CToolFabricationMachine {
public:
  CExtrusionTool(IMachineOwner& owner, std::int32_t mti);

  AnsiString GetProcessName() override { return "Extrusion tool"; }
  void InitAppropriateColumn() override;
  // Component 42: the die's cost lines, written by the die's calculator.
  bool WriteFabInfoComponent(std::int32_t componentId) override;
  // The die's thickness: 5 x the profile's larger size, at least 250 mm.
  double GetPartHeight() override;
  // Length and width of the die: the profile's width and height; height is left alone.
  void GetPartDimensions(double& length, double& width, double& height);

  CExtrusionRun* GetRun() const;
};
