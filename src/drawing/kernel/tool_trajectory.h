// The tool-centre trajectory around the closed contour of a region: the constructor turns the
// region's lines into a walking sequence, walks a tool circle of the given radius along it on
// one side and adds the path to the region's view as new straights and arcs, one new group per
// closed run (or one offset circle for a lone circle or arc). The caller reads the result
// lists, then deletes the builder; everything added stays in the view.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "foundation/lists.h"
#include "geometry/tool_path.h"

class CArc;
class CDrawingContainer;
class CDrawingPrim;
class CGraphic;

// The machine-tool value that gives created lines the region's own line settings.
inline constexpr std::uint8_t kRegionLineSettings = 255;

class CInstrumentTrajectoryBuilder;

// A region's cleaned working copy kept for several builds round the same region (a pocket's
// ring is offset for the next ring and again for the spots it leaves), so that its lines are
// copied, cleaned and deleted once: the first build given it (while MayMake is on) makes it,
// the later ones take it as the clean-up left it. The region must stay as it is meanwhile. The
// copy goes, unrecorded, with this object or at Drop.
class CTrajectoryWorkingCopy {
public:
  CTrajectoryWorkingCopy() = default;
  ~CTrajectoryWorkingCopy() { Drop(); }
  CTrajectoryWorkingCopy(const CTrajectoryWorkingCopy&) = delete;
  CTrajectoryWorkingCopy& operator=(const CTrajectoryWorkingCopy&) = delete;

  // Deletes the copy now.
  void Drop();

  // Whether a build that finds no copy here may make one; off, builds only take one.
  bool MayMake = true;

private:
  friend class CInstrumentTrajectoryBuilder;
  CDrawingContainer* View = nullptr;
  CDrawingPrim* Region = nullptr;
  CDrawingPrim* Copy = nullptr;
  bool Exact = false;
  // The clean-up is done, and the copy's polygon before it told (missing or fictitious).
  bool Cleaned = false;
  bool VerdictKnown = false;
  bool Walkable = false;
  // The copy's members before the clean-up beside the region's own, at the same places.
  std::vector<std::pair<CDrawingPrim*, CDrawingPrim*>> Own;
  // Whether the first build read the region as its clean-up would leave a copy of it, making
  // none (Copy stays null): the lines' pieces so read, the outline's area before the clean-up,
  // and how far the area after it may lie from that.
  bool Settled = false;
  std::vector<TToolPathPiece> SettledPieces;
  double SettledArea = 0.0;
  double SettledSlack = 0.0;
};

class CInstrumentTrajectoryBuilder {
public:
  // side 1: the tool works inside the region, 0: outside. useRegion 0 works on a duplicate of
  // the region, so that the caller's lines stay as they are. A radius outside [0.0001, 1000]
  // or a region without a view builds nothing and leaves FTrajectories null; so does side 1
  // when the tool does not fit inside. Throws "Debug error: Algorithm inaccuracy" when the
  // region's lines do not chain; the view is then left as it was.
  CInstrumentTrajectoryBuilder(CDrawingPrim* region, double toolRadius, bool side,
                               std::uint8_t machineTool, bool useRegion);
  // The same, working (useRegion 0) on the shared copy of the region when one is given.
  CInstrumentTrajectoryBuilder(CDrawingPrim* region, double toolRadius, bool side, std::uint8_t machineTool,
                               bool useRegion, CTrajectoryWorkingCopy* shared);
  ~CInstrumentTrajectoryBuilder();
  CInstrumentTrajectoryBuilder(const CInstrumentTrajectoryBuilder&) = delete;
  CInstrumentTrajectoryBuilder& operator=(const CInstrumentTrajectoryBuilder&) = delete;

  // Results (the lists do not own their items).
  CDrawingPrim* FFirstTrajectory = nullptr;
  std::unique_ptr<TListT<CDrawingPrim>> FTrajectories;
  CDrawingPrim* FLastTrajectory = nullptr;
  // For every emitted trajectory piece, the contour line along which it was made (a spline
  // for the pieces made along its approximation, the undivided line for both halves of a
  // halved one), at the same index. Working on a duplicate, they are the caller's own lines.
  std::unique_ptr<TListT<CGraphic>> FSourcePieces;
  std::unique_ptr<TListT<CGraphic>> FTrajectoryPieces;
  // The region's concave and convex arcs.
  std::unique_ptr<TListT<CArc>> FInnerArcList;
  std::unique_ptr<TListT<CArc>> FOuterArcList;

  double FToolRadius = 0.0;
  bool FSide = false;
  std::uint8_t FMachineToolType = kRegionLineSettings;

  // Gives a line the settings the trajectory's own lines get: the machine-tool type asked for,
  // or (kRegionLineSettings) those of the view's first remembered record, where the build put
  // the region's (so that lines a caller adds beside the trajectory match it).
  void ApplyLineSettings(CGraphic* line);

private:
  void Build(CDrawingPrim* region, double toolRadius, bool useRegion, CTrajectoryWorkingCopy* shared);
  void Record(CGraphic* line);

  CDrawingContainer* FContainer = nullptr;
};
