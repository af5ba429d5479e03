// The Voronoi diagram of the points of an outline polygon, for the region thickness
// (region_thickness.h): Fortune's sweep over the points, with the Voronoi vertices that fall
// inside a clipping box and, on request, the branches (edges) around one site.
//
// The sites are points only; a vertex is the centre of a circle through three outline points.
// The sweep line is horizontal and moves down. Sites are float points in mm. The sweep works in
// doubles relative to an origin of its own (the highest site): breakpoints, circle centres and
// sweep positions are never rounded to floats, so that an outline far from the drawing's origin
// is worked as precisely as one near it, and a moved copy of an outline gets the diagram of the
// original, moved. (Rounded to floats at a few hundred mm, the centres of cocircular points
// differed by more than the tolerance below, and the sweep dropped events it needed.) A
// vertex's centre is given in double and, rounded, as floats; a coordinate not computed yet
// holds FLT_MAX. Unless said otherwise, tolerances are the float 0.0001.
//
// The diagram never copies the points: a site points into the caller's point array (normally a
// CPolygon's), which must outlive the diagram. Two points are the same site only when they are
// the same array element.
//
// Cost: the front is a balanced tree of arcs and the circle events wait in a priority queue, so
// one construction takes O(n log n) for n points. Events are handled highest sweep position
// first and, at one position, from left to right along the front. A diagram and a creator that
// are built again keep their sites, vertices, branches and arcs (and the room of their lists)
// for the next build, so that measuring many outlines in turn allocates almost nothing.
#pragma once

#include <array>
#include <cfloat>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "geometry/point.h"

struct TVoronoiVertex;
struct TVoronoiBranch;

// Objects handed out one by one and taken back all at once; a taken-back object is handed out
// again, reset by the caller, with the room its lists had.
template <class T>
class TReusedObjects {
public:
  T* Take() {
    if (Used == Chunks.size() * kChunk) Chunks.push_back(std::make_unique<T[]>(kChunk));
    T* taken = &Chunks[Used / kChunk][Used % kChunk];
    ++Used;
    return taken;
  }
  void ReturnAll() { Used = 0; }

private:
  // In chunks of their own, so that taken objects never move.
  static constexpr std::size_t kChunk = 64;
  std::vector<std::unique_ptr<T[]>> Chunks;
  std::size_t Used = 0;
};

// One site: a point of the outline.
struct TContourPoint {
  const T2DCoordDef* Coord = nullptr;
  // The point relative to the build's origin (exact: a difference of floats).
  double X = 0.0;
  double Y = 0.0;
  // Vertices that have this site among theirs, in creation order.
  std::vector<TVoronoiVertex*> Vertices;
  // Branches separating this site from another, in creation order.
  std::vector<TVoronoiBranch*> Branches;
};

// A Voronoi vertex: the centre of a circle through its sites.
struct TVoronoiVertex {
  // The branches that meet here, in the order they were made. Never two for one pair of sites.
  std::vector<TVoronoiBranch*> Branches;
  // The sites of the left, middle and right arc of the event that made the vertex. Where later
  // events found the same centre (cocircular points), the vertex took their further sites.
  std::vector<TContourPoint*> ContourPoints;
  // The centre, and the centre rounded to floats.
  double CentreX = FLT_MAX;
  double CentreY = FLT_MAX;
  float x = FLT_MAX;
  float y = FLT_MAX;
  // The other centres (x, y) of the events that found this vertex, each the centre of an empty
  // circle of its own: points that are cocircular but for rounding give centres a little apart.
  std::vector<std::pair<double, double>> MergedCentres;

  bool HasSite(const TContourPoint* site) const;
  // The branch of this vertex that separates the two sites (either order), or null.
  TVoronoiBranch* FindBranch(const TContourPoint* a, const TContourPoint* b) const;
  // Takes the branch; a second branch for one pair of sites is an internal error.
  void AddBranch(TVoronoiBranch* branch);
};

// A Voronoi edge between two sites.
struct TVoronoiBranch {
  // The vertex it was made from, and the other end or null (an open branch).
  TVoronoiVertex* Vertices[2] = {nullptr, nullptr};
  // The site whose branches were being built, then the other.
  TContourPoint* ContourPoints[2] = {nullptr, nullptr};

  bool Separates(const TContourPoint* a, const TContourPoint* b) const {
    return (ContourPoints[0] == a && ContourPoints[1] == b) || (ContourPoints[0] == b && ContourPoints[1] == a);
  }
};

class CVoronoiDiagram {
public:
  CVoronoiDiagram() = default;
  ~CVoronoiDiagram();
  CVoronoiDiagram(const CVoronoiDiagram&) = delete;
  CVoronoiDiagram& operator=(const CVoronoiDiagram&) = delete;

  // Frees every branch, vertex and site.
  void Clear();
  // Makes the branches around the site that do not exist yet: for each of its vertices, in
  // order, one branch to each other site of that vertex (in the vertex's order) unless the
  // vertex already has one for that pair. The far end is the first other vertex of the site
  // that the other site shares and that has no branch of the pair yet; none: an open branch.
  void BuildSiteBranches(TContourPoint* site);
  // The site of that very point (for a point coinciding with an earlier one, that one's site);
  // a point that was not given to the build is an internal error.
  TContourPoint* FindContourPoint(const T2DCoordDef* point) const;

  // The sites, highest first once built.
  std::vector<TContourPoint*> ContourPoints;
  // Creation order.
  std::vector<TVoronoiBranch*> Branches;
  std::vector<TVoronoiVertex*> Vertices;

private:
  friend class CVoronoiDiagramCreator;
  void AddBranch(TVoronoiVertex* vertex, TContourPoint* site, TContourPoint* other);
  TContourPoint* NewSite(const T2DCoordDef* point);
  TVoronoiVertex* NewVertex(double x, double y);

  // Sites by their point, sorted by the point's address once the creator filled it.
  std::vector<std::pair<const T2DCoordDef*, TContourPoint*>> SiteIndex;
  TReusedObjects<TContourPoint> SiteStore;
  TReusedObjects<TVoronoiVertex> VertexStore;
  TReusedObjects<TVoronoiBranch> BranchStore;
};

// One arc of the beach line (the front). The creator keeps the arcs in front order (Prev,
// Next) and in a treap over that order (Parent, Left, Right, Priority).
struct TParabolicArc {
  TContourPoint* Site = nullptr;
  // The breakpoint with the next arc to the right, as last worked out, relative to the build's
  // origin. The last arc keeps FLT_MAX; where two parabolas give no breakpoint, BreakX is the
  // arc's own site's X.
  double BreakX = FLT_MAX;
  double BreakY = FLT_MAX;
  // The right neighbour's site and the sweep position BreakX and BreakY were last worked out
  // for (none: to be worked out).
  const TContourPoint* BreakNext = nullptr;
  double BreakL = 0.0;

  TParabolicArc* Prev = nullptr;
  TParabolicArc* Next = nullptr;
  TParabolicArc* Parent = nullptr;
  TParabolicArc* Left = nullptr;
  TParabolicArc* Right = nullptr;
  std::uint32_t Priority = 0;
  // Changes whenever a neighbour changes, so that a queued event of an older triple is stale.
  std::uint32_t Version = 0;
  // The last event queued with this arc in the middle (an index into the creator's events), or
  // none; it stands while Version is the one it was queued with.
  std::uint32_t Event = UINT32_MAX;
  bool InFront = false;
  std::uint32_t Mark = 0;  // the creator's stamp of the last order question that passed here
};

// A circle event: the middle of three consecutive arcs vanishes when the sweep reaches the
// lowest point of the circle through their sites.
struct TCircleEvent {
  // Relative to the build's origin, as the sites' X and Y.
  double CentreX = FLT_MAX;
  double CentreY = FLT_MAX;
  TParabolicArc* Arcs[3] = {nullptr, nullptr, nullptr};  // left, middle, right

  // The distance from the centre to the first arc's site.
  double GetRadius() const;
  // CentreY - radius: the sweep position of the event (relative, as CentreY), worked out
  // without cancellation for a large circle above its sites.
  double GetSweepPosition() const;
};

// y of the parabola of the site (px, py) with the directrix L, at x.
double ParabolaY(double px, double py, double L, double x);

class CVoronoiDiagramCreator {
public:
  CVoronoiDiagramCreator() = default;
  // Clears, which also empties the diagram it filled.
  ~CVoronoiDiagramCreator();
  CVoronoiDiagramCreator(const CVoronoiDiagramCreator&) = delete;
  CVoronoiDiagramCreator& operator=(const CVoronoiDiagramCreator&) = delete;

  // Clears the creator and the diagram, then fills the diagram's sites (one per place: points
  // with equal coordinates share the site of the first of them, which FindContourPoint gives for
  // each) and the vertices whose centres lie in the box (within 0.0001). At least two places.
  // The sweep's origin is the highest site (the first given among equals), so a moved copy of
  // the points is worked in the same relative coordinates.
  void Build(const std::vector<const T2DCoordDef*>& _InputPoints, CVoronoiDiagram* _VoronoiDiagram, double minX,
             double minY, double maxX, double maxY);
  // Empties the diagram it points to and drops the front and the queued events.
  void Clear();

  CVoronoiDiagram* VoronoiDiagram = nullptr;  // not owned
  double MinX = 0.0;
  double MinY = 0.0;
  double MaxX = 0.0;
  double MaxY = 0.0;
  // The origin of the relative coordinates.
  double OriginX = 0.0;
  double OriginY = 0.0;

private:
  // A queued event with what tells whether it still stands.
  struct TQueuedEvent {
    TCircleEvent Event;
    double Position = 0.0;        // the sweep position
    std::uint32_t Version = 0;    // the middle arc's version when queued
  };
  // The queue orders small entries (the sweep position and where the event is stored), so that
  // taking the top moves little.
  struct TQueueEntry {
    double Position = 0.0;
    std::uint32_t Index = 0;  // into Events
  };
  struct TQueueOrder {
    bool operator()(const TQueueEntry& a, const TQueueEntry& b) const { return a.Position < b.Position; }
  };

  void HandleSiteEvent(TContourPoint* site);
  void HandleCircleEvent(const TCircleEvent& event);
  // The breakpoint (x, y) of two neighbouring arcs at the sweep position L, all relative;
  // false when the two parabolas give none.
  static bool FindBreakpoint(const TParabolicArc* left, const TParabolicArc* right, double L, double& x, double& y);
  // Works out the arc's breakpoint with its right neighbour at L into BreakX, BreakY (the
  // last arc keeps FLT_MAX) and returns BreakX.
  double UpdateBreakpoint(TParabolicArc* arc, double L);
  // Queues the event of the triple around the arc when it is one.
  void CheckCircleEvent(TParabolicArc* a, TParabolicArc* b, TParabolicArc* c, double L);
  static bool FitCircle(const TParabolicArc* a, const TParabolicArc* b, const TParabolicArc* c, TCircleEvent& event);
  // After the last site: whether no breakpoint is left inside the box's x range and above its
  // bottom at the sweep position P.
  bool CanStop(double P);
  // The next event to handle (TopEvents[Chosen]), null when none is queued.
  const TQueuedEvent* PeekEvent();
  // The chosen event, taken out of the waiting ones to be handled.
  TCircleEvent TakeChosenEvent();
  bool IsLive(const TQueuedEvent& queued) const;
  bool IsLive(const TQueueEntry& entry) const { return IsLive(Events[entry.Index]); }
  void PushEvent(const TQueueEntry& entry);
  TQueueEntry PopEvent();
  // A vertex made before at the relative centre (x, y), within 0.0001 in both coordinates, or
  // null.
  TVoronoiVertex* FindCoincidentVertex(double x, double y) const;
  // Re-checks, at L, the triples whose middle arc got a new neighbour.
  void NeighboursChanged(std::initializer_list<TParabolicArc*> arcs, double L);
  // The arc's right neighbour was split off into `right`, an arc of the same site: a standing
  // event of the arc is the same circle and is handed over to it (true); none: false.
  bool HandOverEvent(TParabolicArc* arc, TParabolicArc* right);

  // The front.
  TParabolicArc* NewArc(TContourPoint* site);
  void InsertArcBefore(TParabolicArc* before, TParabolicArc* arc);  // before null: append
  void RemoveArc(TParabolicArc* arc);
  void RotateUp(TParabolicArc* arc);
  // Whether a lies left of b in the front.
  bool Precedes(TParabolicArc* a, const TParabolicArc* b);
  std::uint32_t MarkStamp = 0;  // marks the paths Precedes climbs
  // The leftmost arc that takes a new site at x on the sweep line L (both relative).
  TParabolicArc* FindArcAbove(double x, double L);

  TReusedObjects<TParabolicArc> ArcPool;  // every arc made; removed ones stay until Clear
  TParabolicArc* Root = nullptr;
  TParabolicArc* FrontFirst = nullptr;
  TParabolicArc* FrontLast = nullptr;
  std::uint32_t RandomState = 0x9E3779B9u;
  TParabolicArc* StopWitness = nullptr;  // an arc whose breakpoint was last seen inside the box

  // The vertices made so far by cells of the coincidence tolerance: an open-addressing table
  // (a cell may hold several vertices), at most half full.
  struct TCellSlot {
    std::int64_t CellX = 0;
    std::int64_t CellY = 0;
    double X = 0.0;  // the vertex's relative centre
    double Y = 0.0;
    TVoronoiVertex* Vertex = nullptr;  // null: a free slot
  };
  std::vector<TCellSlot> VertexCells;
  std::size_t VertexCellCount = 0;
  // The relative centres of the diagram's vertices, in creation order.
  std::vector<std::pair<double, double>> VertexCentres;
  void AddToVertexCells(TVoronoiVertex* vertex, double x, double y);
  void PlaceInVertexCells(TVoronoiVertex* vertex, double x, double y);
  std::size_t CellSlot(std::int64_t cx, std::int64_t cy) const;
  // Blocks of two by two cells that hold a vertex, by their column and row modulo 64 (a word per
  // column, a bit per row): a clear bit tells that no block of that column and row holds one.
  std::array<std::uint64_t, 64> MarkedBlocks{};
  static std::uint64_t BlockBit(std::int64_t by) { return std::uint64_t{1} << (by & 63); }
  void MarkBlock(std::int64_t bx, std::int64_t by);

  // The build's working lists, kept for their room.
  struct TPlaceEntry {
    std::uint64_t Place = 0;
    std::uint32_t Index = 0;
  };
  std::vector<TPlaceEntry> Places;
  std::vector<std::uint32_t> Leaders;
  std::vector<std::uint64_t> HeightOrder;
  std::vector<TContourPoint*> InputSites;

  // Every event queued in this build, in queuing order.
  std::vector<TQueuedEvent> Events;
  // Pending events, highest sweep position on top; stale entries are dropped when met.
  std::vector<TQueueEntry> CircleEvents;
  // The events at the highest position PeekEvent met, taken out of the queue (cocircular points
  // give many at one position): they wait here until handled or until a higher one comes, so
  // that each is taken from the queue once. TopEvents[Chosen] is the one PeekEvent chose.
  std::vector<TQueueEntry> TopEvents;
  double TopPosition = 0.0;
  std::size_t Chosen = 0;
  // The first Compared waiting events were compared: TopEvents[Chosen] comes first of them.
  std::size_t Compared = 0;
  bool HasPending = false;
};
