// The machining program of one face (view) of a milled part for one fabricator machine entry of
// the mill: the passes in the order they run (each one tool's run, operation_pass.h), the tools
// the face's zones use (a tool's number in the NC program is its place in this list plus one),
// the workholding fixtures chosen for the face, the face's home point, the NC program's origin
// and the part's extent on the face. The sequencer makes one per face and entry, fills its
// passes, lets it choose its fixtures, times its passes and decides its fixture station; the NC
// program of the face is written from it (WriteNCProgram).
//
// Fixtures: the face is held in a mill vise, on its through holes, under downward-force clamps
// or in side-wall clamps, chosen from the kinds of its regions (milled, turned), the drilled
// through holes that can bolt it down, the straight outline edges that lie on the outline's box,
// the regions lower than the outline and whether the part needs a clamping allowance. Some
// choices put a paired fixture on the opposite face too. After timing, a face takes a
// dual-station fixture when making many parts two at a time saves time, and a fixture that
// another face's equal fixture serves need not be made (MarkReusedFixtures).
//
// Lengths are millimetres in the face's drawing coordinates; fixture times hours.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/lists.h"
#include "foundation/types.h"
#include "geometry/point.h"
#include "mill/cut_tool.h"
#include "mill/mill_services.h"
#include "millops/operation_assigner.h"
#include "toolpaths/operation_pass.h"

class CDrawingPrim;
class CMachineDrawingContainer;
class CMill;
class CStraight;
class IMachineProperties;

// What a face's sequence reads of its mill; CMillFaceMachine answers it from the mill, tests
// give plain answers.
class IFaceSequenceMachine {
public:
  virtual ~IFaceSequenceMachine() = default;
  // The machine-tool types whose lines the mill machines, in the mill's order.
  virtual std::vector<std::uint8_t> GetLineTypes() = 0;
  // Whether the part has lines of the type.
  virtual bool UsesLineType(std::uint8_t type) = 0;
  // A named real constant of the mill ("TimeToCreateFixture0", ...).
  virtual double GetRealConstant(const char* key) = 0;
  // The part needs the clamping allowance.
  virtual bool NeedsClampingSurcharge() = 0;
  // The cutting-tool library's record of the code; false when the library lacks it (and has
  // told the user that the price file is out of date).
  virtual bool GetToolParams(std::int32_t code, ctCutToolParams& tool) = 0;
  // The mill's current fabricator machine ID and its fabricator machine entry (null without).
  virtual std::int32_t GetFabricatorMachineID() = 0;
  virtual IMachineProperties* GetFabricatorMachine() = 0;
  // The fabricator machine record the mill is bound to (its working area is properties 8 and
  // 9); null when none is bound.
  virtual IMachineProperties* GetBoundMachineProperties() = 0;
  // The part's extent in the Top view and its height.
  virtual void GetPartSize(double& x, double& y, double& z) = 0;
  // The blank the part is cut from (CMill::GetPartBlank); unknown (all sizes 0) when the machine
  // cannot tell.
  virtual TMillBlank GetPartBlank() = 0;
  // The parts to make: the quantity and the expected rejects.
  virtual std::int32_t GetQuantityWithRejects() = 0;
};

class CMillFaceMachine : public IFaceSequenceMachine {
public:
  explicit CMillFaceMachine(CMill& mill) : FMill(mill) {}
  std::vector<std::uint8_t> GetLineTypes() override;
  bool UsesLineType(std::uint8_t type) override;
  double GetRealConstant(const char* key) override;
  bool NeedsClampingSurcharge() override;
  bool GetToolParams(std::int32_t code, ctCutToolParams& tool) override;
  std::int32_t GetFabricatorMachineID() override;
  IMachineProperties* GetFabricatorMachine() override;
  IMachineProperties* GetBoundMachineProperties() override;
  void GetPartSize(double& x, double& y, double& z) override;
  TMillBlank GetPartBlank() override;
  std::int32_t GetQuantityWithRejects() override;

private:
  CMill& FMill;
};

// The blank a face is cut from, in the face's drawing coordinates: where it lies across the
// view (its footprint round the part's outline) and the heights of its top and bottom. Its top
// stands above the part's top by what the face faces off (or what the opposite face leaves).
struct TFaceBlank {
  bool Known = false;
  double MinX = 0.0, MinY = 0.0, MaxX = 0.0, MaxY = 0.0;
  double Top = 0.0, Bottom = 0.0;
};

// The fixtures of a face, in the order they were added.
using CFixtureTypeList = std::vector<TFixtureType>;

// The fabricator machine properties of the working area (its two sizes, inches).
inline constexpr int kWorkingAreaProperty1 = 8;
inline constexpr int kWorkingAreaProperty2 = 9;

// The smallest drill (mm) whose through holes can bolt a part down.
inline constexpr double kSmallestFixingHole = 3.0;

// Where the NC program's header comes from: the open design's file path and the clock (the
// present local time when empty). Start-up fills the design's path; tests fix the clock.
struct TNCProgramSources {
  std::function<AnsiString()> DesignFileName;
  std::function<TDateTime()> Clock;
};
// Answers the sources in force before.
TNCProgramSources SetNCProgramSources(TNCProgramSources sources);
TNCProgramSources GetNCProgramSources();

// The design's name as it may stand in an NC comment: no parenthesis can close the comment or
// open another (they become brackets) and no line break can start a block (it becomes a blank).
AnsiString NCCommentText(const AnsiString& text);
// The word of a tool kind in the NC program's tool table: "ENDMILL", "FACE MILL", ... "TAP",
// "CENTER DRILL"; empty for another kind.
AnsiString NCToolKindWord(std::uint8_t toolType);

// The sum of the absolute angles between consecutive points as seen from the centre, each
// between -pi/2 and pi/2 (points opposite each other give about 0); 0 for fewer than two points.
double AngleSpread(const std::vector<T2DPoint>& points, const T2DPoint& centre);
// The straight edges of the outline, in its order, each once, that lie along a side of its
// bounding box.
std::vector<CStraight*> GetOutlineBoxEdges(CDrawingPrim* outline);

class COperationSequence : public IOperationPassOwner {
public:
  // Builds the tool list from the view's zones at once. The mill is read through the adapter
  // made here; the other form reads the machine given (not owned).
  COperationSequence(CMill& mill, CMachineDrawingContainer* container);
  COperationSequence(IFaceSequenceMachine& machine, CMachineDrawingContainer* container);
  COperationSequence(const COperationSequence&) = delete;
  COperationSequence& operator=(const COperationSequence&) = delete;
  virtual ~COperationSequence();

  // Clears the passes' toolpaths, deletes the passes and the fixtures, zeroes the origin and
  // builds the tool list afresh; the face, the home point and the part size stay.
  virtual void Clear();
  // Clear, then copies of the other's passes (references only, nothing built), its origin and
  // copies of its fixtures.
  virtual void Assign(const COperationSequence& other);

  // ---- passes
  // Takes the pass (this sequence becomes its owner) and answers its index.
  std::int32_t AddPass(COperationPass* pass);
  std::int32_t GetPassCount() const;
  // Null outside the list.
  COperationPass* GetPass(std::int32_t index) const;
  // Clears every pass's toolpath; answers the number of passes.
  std::int32_t ClearToolpaths();
  // The G, T and M words of every pass's NC lines.
  std::int32_t GetNCWordCount() const;

  // ---- fixtures
  // Chooses the face's fixtures; the opposite face's list (null when that face has no
  // sequence) may receive a paired fixture.
  void ChooseFixtures(CFixtureTypeList* opposite);
  // Every fixture single station, not reused, served by no face.
  void ResetFixtures();
  // Decides single or dual station for every fixture of the face from its machining time
  // (seconds, the sum of its passes' total times) and answers the decision; resets the
  // fixtures first.
  bool DecideStation(double machiningSeconds);

  // ---- the NC program of the face: header, tool table, program number, start blocks, the
  // passes' lines numbered, stop and end. With a known blank the header's part size and
  // ";STOCK/BLOCK" give the blank's size, the latter then where its corner stands from the
  // program's zero: its left and front edges' X and Y, and its top's Z (how far the top stands
  // above the zero); without one they give the part's box with the fixed -25.40,-25.40,25.40.
  std::vector<AnsiString> WriteNCProgram();

  // ---- IOperationPassOwner
  TFacePoint GetHomePoint() override { return Home; }
  TFacePoint GetOrigin() override { return Origin; }
  // The first record of the tool list with the code; -1 without.
  std::int32_t IndexOfTool(std::int32_t toolCode) override;
  std::int32_t GetFabricatorMachineID() override;
  IMachineProperties* GetFabricatorMachine() override;
  double GetLatheMachineTimeRatio() override { return LatheMachineTimeRatio; }
  // The blank's top while it stands above the part's top: up to and during the pass that faces
  // it (every pass when none does).
  double GetStockTop(const COperationPass& pass) override;
  // An earlier pass drilled a hole of at least the radius at the point down to z (a drill, a
  // helper drill or a spot), or roughed a pocket round it down to z.
  bool IsMetalGoneAt(const COperationPass& pass, double x, double y, double z, double radius) override;
  // The highest own region raised inside the zone's line above the line's top (an island or boss
  // standing over a shallow pocket's rim): its height; -DBL_MAX when none stands so high.
  double GetRaisedTopIn(const CBaseTreatmentZone* zone) override;

  // The sequencer that holds the sequence; not owned.
  IMillOperationSequence* Sequencer = nullptr;
  std::unique_ptr<TDGListT<COperationPass>> Passes;
  IFaceSequenceMachine* Machine;  // not owned (unless OwnMachine holds it)
  CMachineDrawingContainer* Container;  // not owned
  TRecentToolsList Tools;
  std::uint8_t Face = 5;
  TFacePoint Home;
  // The NC program's zero: the smaller X and Y of the part outline's box and the part's height.
  TFacePoint Origin;
  // The outline box's width and depth and the part's height.
  TFacePoint PartSize;
  TFaceBlank Blank;
  CFixtureTypeList Fixtures;
  // The mill's "LatheMachineTimeRatio" when the sequence was made.
  double LatheMachineTimeRatio = 1.0;

private:
  void BuildToolList();
  std::unique_ptr<IFaceSequenceMachine> OwnMachine;
};

// Over the faces' sequences (index: face; null: no sequence), after every face's station
// decision: each fixture neither reused nor paired serves every equal, unpaired fixture of the
// other faces, which become reused with its station and its face as their source.
void MarkReusedFixtures(const std::vector<COperationSequence*>& faces);
// The fixtures of the class that must be made (not reused) over the faces.
std::int32_t CountNewFixtures(const std::vector<COperationSequence*>& faces, std::uint8_t fixtureClass);
// The creation time of a fixture of the class (hours; 0 for class 5 and others) and the setup
// time of the class over the faces: one setup plus one per dual-station fixture, reused ones
// included.
double GetFixtureCreateTime(IFaceSequenceMachine& machine, std::uint8_t fixtureClass);
double GetFixtureSetupTime(IFaceSequenceMachine& machine, const std::vector<COperationSequence*>& faces,
                           std::uint8_t fixtureClass);
