// What the mill machine takes from the subsystems above it: the treatment zones that operation
// planning gives a region (IMillRegionOperations), the operation sequence that the sequencer
// builds and times for the part (IMillOperationSequence), and the factories of the mill's
// companions that those subsystems install at start-up: the sequence, the operation assigner and
// the simulator. The property panel comes by class name ("TMillControlsForm", machine_companions.h).
// Until a factory is installed the mill has no such companion: no sequence (the rejection factor
// is 1), no assigner (no operations are assigned) and no simulator.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/types.h"
#include "machines/machine_companions.h"

class CCollectionDrawingContainer;
class CDrawingPrim;
class CMachineParams;
class CMachineSimulator;
class CMill;

// ---------------------------------------------------------------- the part's blank

// The blank a milled part is cut from, as the price's material charges for it: its plan sizes
// along the Top view's x and y, and its thickness (mm). Operation planning faces and contours the
// part out of it, the NC programs state it and start their rapids above it, and the simulator
// shows it. All 0 when the mill cannot tell.
struct TMillBlank {
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;
  bool IsKnown() const { return X > 0.0 && Y > 0.0 && Z > 0.0; }
};

// ---------------------------------------------------------------- treatment zones

// The operation kinds of a treatment zone.
enum TMillZoneKind : std::uint8_t {
  mzPlainSurface = 0,
  mzVolumeRemoval = 1,
  mzInnerContour = 2,
  mzOuterContour = 3,
  mzPartBlankFinish = 4,
  mzDrill = 5,
  mzHelperDrill = 6,
  mzGroove = 7,
  mzThread = 8,
  mzEdgeEffect = 9,
  mzOuterCorners = 10,
  mzInnerCorners = 11,
  mzCenteringDrill = 12,
};

// The tool code of a zone without a tool.
inline constexpr std::int32_t kNoMillTool = -1;

// The tool status of a zone: a tool is assigned, or no tool of the needed size was found; other
// values are other planning errors.
inline constexpr std::uint8_t kMillToolAssigned = 1;
inline constexpr std::uint8_t kMillNoToolOfSize = 0;

// One treatment zone as the mill and its calculator read it.
struct TMillZone {
  std::uint8_t Kind = mzPlainSurface;
  std::int32_t ToolCode = kNoMillTool;
  double ToolDiameter = 0.0;  // mm
  double Volume = 0.0;        // the removed volume, cubic mm
  std::uint8_t ToolStatus = kMillToolAssigned;
  // The tool diameters (mm) the planner considered for the zone.
  std::vector<double> Candidates;
  // A vertical zone (a contour) that takes its height from its parent layer instead of its own.
  bool HeightFromLayer = false;
};

// The treatment zones of one region, as operation planning stores them in the region's
// operation parameters (which implement this beside CMachineOperationParams).
class IMillRegionOperations {
public:
  virtual ~IMillRegionOperations() = default;
  virtual int GetZoneCount() = 0;
  // A bad index is the list's index error.
  virtual TMillZone GetZone(int index) = 0;
  // The region is machined from its inside: a pocket or a hole.
  virtual bool IsMachinedInside() = 0;
  // The planner's error for the region; empty when it planned the region.
  virtual AnsiString GetPlannerError() = 0;
  // The primitives the planner's error names (none unless the planner keeps them).
  virtual void GetPlannerErrorPrimitives(std::vector<CDrawingPrim*>& primitives) { primitives.clear(); }
};

// The zones of a line's parameters (its operation parameters); null when the parameters are of
// another kind or carry no zones.
IMillRegionOperations* MillOperationsOf(CMachineParams* params);

// ---------------------------------------------------------------- the operation sequence

// The workholding fixture of a face: class 0 mill vise on the side walls, 1 through-hole
// fixture, 2 downward-force clamps on the top surface, 3 side-wall clamps or jaws, 4 custom-made
// fixture, 5 magnetic table. Times are hours; sizes the part's extent (mm) on the face it was
// chosen for.
struct TFixtureType {
  TFixtureType() = default;
  // Single station, not reused.
  TFixtureType(std::uint8_t fixtureClass, double createTime, double setupTime, double sizeX, double sizeY,
               double sizeZ, bool paired)
      : Class(fixtureClass), CreateTime(createTime), SetupTime(setupTime), SizeX(sizeX), SizeY(sizeY),
        SizeZ(sizeZ), Paired(paired) {}
  double GetCreateTime() const { return CreateTime; }
  double GetSetupTime() const { return SetupTime; }
  // "Hold side walls with mill vise. Single station." ("Dual station." when it is).
  AnsiString GetText() const;

  std::uint8_t Class = 0;
  bool DualStation = false;
  // The fixture is the one made for another face (ReusedFace; 6 none).
  bool Reused = false;
  std::uint8_t ReusedFace = 6;
  double CreateTime = 0.0;
  double SetupTime = 0.0;
  double SizeX = 0.0, SizeY = 0.0, SizeZ = 0.0;
  // Chosen together with the opposite face's fixture: never serves another face nor is served.
  bool Paired = false;
};
inline constexpr int kFixtureClassCount = 6;
// "Hold side walls with mill vise" ... "Hold using magnetic table"; empty outside 0..5.
AnsiString FixtureClassDescription(std::uint8_t fixtureClass);
// Whether one fixture can serve both: the same class (never a custom-made one), the same X and Y
// (or the second's X and Y the first's Y and Z, the part turned on its side), and for the
// clamps on the top surface the same Z; sizes within 0.0001 mm.
bool SameFixture(const TFixtureType& first, const TFixtureType& second);

// The timing of one pass, seconds.
struct TMillPassTiming {
  double Cutting = 0.0;
  double Rapid = 0.0;
  double ToolChange = 0.0;
  double Total = 0.0;
};

// One pass of a face's sequence: one tool's run over its operations.
struct TMillPass {
  std::int32_t ToolCode = 0;
  double CutLength = 0.0;  // mm of cutting toolpath
  TMillPassTiming Timing;
  std::int32_t Moves = 0;
  // The zone of the pass's first operation.
  TMillZone Zone;
};

// The timing of the whole sequence for the mill's current machine entry, seconds, summed over
// every pass of every face.
struct TMillSequenceTiming {
  double Work = 0.0;
  double Idle = 0.0;
  double ToolChange = 0.0;
  double Total = 0.0;
  std::int32_t Moves = 0;
};

class IMillOperationSequence {
public:
  virtual ~IMillOperationSequence() = default;
  // Orders the part's operations into passes per face, with their fixtures.
  virtual void Build() = 0;
  // Times the sequence for the mill's current machine entry.
  virtual TMillSequenceTiming CalculateTiming() = 0;
  // The G, T and M words of the NC lines of every pass over faces 0 to the mill's last face.
  virtual std::int32_t CountNCWords() = 0;
  // A face's passes and fixtures; none for a face without a sequence or beyond the last face.
  virtual int GetPassCount(std::uint8_t face) = 0;
  virtual TMillPass GetPass(std::uint8_t face, int index) = 0;
  virtual void GetFixtures(std::uint8_t face, std::vector<TFixtureType>& fixtures) = 0;
  // "Recommended workholding fixtures:" followed by "Jig %d: %s For %s" lines.
  virtual std::vector<AnsiString> GetRecommendedFixtures() = 0;
  // The NC program of a face for the current machine entry, written from the lines its passes
  // hold; null when the face has no pass.
  virtual std::unique_ptr<std::vector<AnsiString>> GetNCProgram(std::uint8_t) { return nullptr; }
};

// Makes the sequence of a design for the mill; the sequencer's subsystem installs it. Each
// setter returns the factory it replaced.
using TMillSequenceFactory =
    std::function<std::unique_ptr<IMillOperationSequence>(CCollectionDrawingContainer& design, CMill& mill)>;
TMillSequenceFactory SetMillSequenceFactory(TMillSequenceFactory factory);
std::unique_ptr<IMillOperationSequence> MakeMillSequence(CCollectionDrawingContainer& design, CMill& mill);

// The mill's operation assigner (one per assignment) and simulator (one per mill, made with it).
TOperationAssignerFactory SetMillOperationAssignerFactory(TOperationAssignerFactory factory);
// An empty factory when none is installed.
TOperationAssignerFactory MillOperationAssignerFactory();
using TMillSimulatorFactory = std::function<std::unique_ptr<CMachineSimulator>(CMill& mill)>;
TMillSimulatorFactory SetMillSimulatorFactory(TMillSimulatorFactory factory);
std::unique_ptr<CMachineSimulator> MakeMillSimulator(CMill& mill);

// The mill's expert (made on first use); the milling expert installs its factory at start-up.
TExpertFactory SetMillExpertFactory(TExpertFactory factory);
TExpertFactory MillExpertFactory();

// The class name under which the UI registers the mill's property panel.
inline constexpr const char* kMillControlsFormClass = "TMillControlsForm";
