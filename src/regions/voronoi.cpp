#include "regions/voronoi.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <utility>

#include "foundation/assertion.h"

namespace {

// The float tolerance 0.0001, compared in double.
constexpr double kTolerance = static_cast<double>(0.0001f);
// Sites and events closer than this to the sweep line are on it: the order of the sweep is kept
// to the precision of the relative coordinates, so that near-cocircular points (the points of
// an arc) are met in their true order and make the vertices of empty circles only.
constexpr double kSweepTolerance = 1e-9;
// Event centres closer than this in both coordinates are one vertex (cocircular sites).
constexpr double kSameVertex = kTolerance;

// The factors of a cell's hash.
constexpr std::uint64_t kCellHashX = 0x9E3779B97F4A7C15ull;
constexpr std::uint64_t kCellHashY = 0xC2B2AE3D27D4EB4Full;

// The cell of the coincidence grid; coordinates far beyond any drawing share the edge cells.
std::pair<std::int64_t, std::int64_t> VertexCell(double x, double y) {
  auto cell = [](double v) {
    // floor(v / kSameVertex) within +-1e18: truncated, less one below zero where that rounded up
    // (a quotient of 2^52 or more is whole already).
    const double q = std::clamp(v / kSameVertex, -1e18, 1e18);
    const std::int64_t t = static_cast<std::int64_t>(q);
    return static_cast<double>(t) > q ? t - 1 : t;
  };
  return {cell(x), cell(y)};
}

// The point's place as one number: equal coordinates (0 and -0 alike) give equal keys.
std::uint64_t PlaceKey(const T2DCoordDef& p) {
  const float x = p.x == 0.0f ? 0.0f : p.x, y = p.y == 0.0f ? 0.0f : p.y;
  return (static_cast<std::uint64_t>(std::bit_cast<std::uint32_t>(x)) << 32) | std::bit_cast<std::uint32_t>(y);
}

// A key that orders floats as their values (0 and -0 alike): higher keys for higher values.
std::uint32_t OrderKey(float v) {
  const std::uint32_t u = std::bit_cast<std::uint32_t>(v == 0.0f ? 0.0f : v);
  return u & 0x80000000u ? ~u : u | 0x80000000u;
}

bool OnSweepLine(const TParabolicArc* arc, double L) { return std::fabs(arc->Site->Y - L) <= kSweepTolerance; }

// The parabola of the site (px, py) with the directrix L at x, of a site off the line.
double ParabolaAt(double px, double py, double L, double x) {
  const double d = py - L;
  return (x - px) * (x - px) / (2.0 * d) + (py + L) / 2.0;
}

}  // namespace

// ----- Vertices, events -----

bool TVoronoiVertex::HasSite(const TContourPoint* site) const {
  return std::find(ContourPoints.begin(), ContourPoints.end(), site) != ContourPoints.end();
}

TVoronoiBranch* TVoronoiVertex::FindBranch(const TContourPoint* a, const TContourPoint* b) const {
  for (TVoronoiBranch* branch : Branches)
    if (branch->Separates(a, b)) return branch;
  return nullptr;
}

void TVoronoiVertex::AddBranch(TVoronoiBranch* branch) {
  ZASSERT_TEXT(FindBranch(branch->ContourPoints[0], branch->ContourPoints[1]) == nullptr, "Inserted");
  Branches.push_back(branch);
}

double TCircleEvent::GetRadius() const {
  const double dx = Arcs[0]->Site->X - CentreX;
  const double dy = Arcs[0]->Site->Y - CentreY;
  return std::sqrt(dx * dx + dy * dy);
}

double TCircleEvent::GetSweepPosition() const {
  // From the first site: the centre lies (dx, dy) from it. A centre far above three nearly
  // collinear sites would lose the position in CentreY - radius; the product form keeps it.
  const double dx = CentreX - Arcs[0]->Site->X, dy = CentreY - Arcs[0]->Site->Y;
  const double r = std::sqrt(dx * dx + dy * dy);
  return Arcs[0]->Site->Y + (dy > 0.0 ? -(dx * dx) / (dy + r) : dy - r);
}

double ParabolaY(double px, double py, double L, double x) {
  return ((x - px) * (x - px) + py * py - L * L) / (2.0 * (py - L));
}

// ----- The diagram -----

CVoronoiDiagram::~CVoronoiDiagram() { Clear(); }

void CVoronoiDiagram::Clear() {
  Branches.clear();
  Vertices.clear();
  ContourPoints.clear();
  SiteIndex.clear();
  SiteStore.ReturnAll();
  VertexStore.ReturnAll();
  BranchStore.ReturnAll();
}

TContourPoint* CVoronoiDiagram::NewSite(const T2DCoordDef* point) {
  TContourPoint* site = SiteStore.Take();
  site->Coord = point;
  site->Vertices.clear();
  site->Branches.clear();
  ContourPoints.push_back(site);
  return site;
}

TVoronoiVertex* CVoronoiDiagram::NewVertex(double x, double y) {
  TVoronoiVertex* vertex = VertexStore.Take();
  vertex->Branches.clear();
  vertex->ContourPoints.clear();
  vertex->MergedCentres.clear();
  vertex->CentreX = x;
  vertex->CentreY = y;
  vertex->x = static_cast<float>(x);
  vertex->y = static_cast<float>(y);
  Vertices.push_back(vertex);
  return vertex;
}

TContourPoint* CVoronoiDiagram::FindContourPoint(const T2DCoordDef* point) const {
  const auto found = std::lower_bound(SiteIndex.begin(), SiteIndex.end(), point, [](const auto& entry, const T2DCoordDef* p) {
    return std::less<const T2DCoordDef*>()(entry.first, p);
  });
  TContourPoint* Result = found == SiteIndex.end() || found->first != point ? nullptr : found->second;
  ZASSERT_TEXT(Result != nullptr, "Result != NULL");
  return Result;
}

void CVoronoiDiagram::BuildSiteBranches(TContourPoint* site) {
  for (std::size_t i = 0; i < site->Vertices.size(); ++i) {
    TVoronoiVertex* vertex = site->Vertices[i];
    for (std::size_t k = 0; k < vertex->ContourPoints.size(); ++k) {
      TContourPoint* other = vertex->ContourPoints[k];
      if (other == site || vertex->FindBranch(site, other) != nullptr) continue;
      AddBranch(vertex, site, other);
    }
  }
}

void CVoronoiDiagram::AddBranch(TVoronoiVertex* vertex, TContourPoint* site, TContourPoint* other) {
  // The far end: another vertex of both sites. One that already ends a branch of this pair is
  // passed over, so that cocircular sites sharing several vertices never give a vertex two
  // branches for one pair.
  TVoronoiVertex* far = nullptr;
  for (TVoronoiVertex* candidate : site->Vertices) {
    if (candidate == vertex || !candidate->HasSite(other) || candidate->FindBranch(site, other) != nullptr) continue;
    far = candidate;
    break;
  }
  TVoronoiBranch* b = BranchStore.Take();
  b->Vertices[0] = vertex;
  b->Vertices[1] = far;
  b->ContourPoints[0] = site;
  b->ContourPoints[1] = other;
  Branches.push_back(b);
  vertex->AddBranch(b);
  if (far) far->AddBranch(b);
  site->Branches.push_back(b);
  other->Branches.push_back(b);
}

// ----- The creator -----

CVoronoiDiagramCreator::~CVoronoiDiagramCreator() { Clear(); }

void CVoronoiDiagramCreator::Clear() {
  if (VoronoiDiagram) VoronoiDiagram->Clear();
  CircleEvents.clear();
  Events.clear();
  HasPending = false;
  ArcPool.ReturnAll();
  Root = FrontFirst = FrontLast = nullptr;
  VertexCells.clear();
  VertexCellCount = 0;
  MarkedBlocks.fill(0);
  VertexCentres.clear();
  TopEvents.clear();
  Compared = 0;
  MarkStamp = 0;
  StopWitness = nullptr;
  RandomState = 0x9E3779B9u;
}

void CVoronoiDiagramCreator::Build(const std::vector<const T2DCoordDef*>& _InputPoints,
                                  CVoronoiDiagram* _VoronoiDiagram, double minX, double minY, double maxX,
                                  double maxY) {
  ZASSERT_TEXT(_VoronoiDiagram != nullptr, "_VoronoiDiagram");
  ZASSERT_TEXT(_InputPoints.size() > 1, "_InputPoints.size() > 1");
  VoronoiDiagram = _VoronoiDiagram;
  MinX = minX;
  MinY = minY;
  MaxX = maxX;
  MaxY = maxY;
  Clear();

  std::vector<TContourPoint*>& sites = VoronoiDiagram->ContourPoints;
  const std::size_t count = _InputPoints.size();
  sites.reserve(count);
  // Coincident points are one site (the first of them): two sites at one place have no
  // bisector, and the sweep would make vertices of nothing and miss real ones. Every point
  // still finds its site (a point given twice is one place too). The points are grouped by
  // place through a sort, which needs no table of its own.
  Places.resize(count);
  for (std::size_t i = 0; i < count; ++i) Places[i] = TPlaceEntry{PlaceKey(*_InputPoints[i]), static_cast<std::uint32_t>(i)};
  std::sort(Places.begin(), Places.end(), [](const TPlaceEntry& a, const TPlaceEntry& b) {
    return a.Place != b.Place ? a.Place < b.Place : a.Index < b.Index;
  });
  Leaders.resize(count);
  for (std::size_t i = 0; i < count; ++i)
    Leaders[Places[i].Index] = i > 0 && Places[i].Place == Places[i - 1].Place ? Leaders[Places[i - 1].Index] : Places[i].Index;
  // Sites in input order; a point's leader comes before it, so its site already exists.
  std::vector<std::pair<const T2DCoordDef*, TContourPoint*>>& index = VoronoiDiagram->SiteIndex;
  index.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    TContourPoint* site = Leaders[i] == i ? VoronoiDiagram->NewSite(_InputPoints[i]) : index[Leaders[i]].second;
    index[i] = {_InputPoints[i], site};
  }
  // An outline's points come in the order of their array already.
  const auto byAddress = [](const auto& a, const auto& b) { return std::less<const T2DCoordDef*>()(a.first, b.first); };
  if (!std::is_sorted(index.begin(), index.end(), byAddress)) std::sort(index.begin(), index.end(), byAddress);
  // Highest first; sites of one height keep the input order: sorted by the height's key and the
  // input position in one number.
  HeightOrder.resize(sites.size());
  for (std::size_t i = 0; i < sites.size(); ++i)
    HeightOrder[i] = static_cast<std::uint64_t>(~OrderKey(sites[i]->Coord->y)) << 32 | i;
  std::sort(HeightOrder.begin(), HeightOrder.end());
  InputSites.assign(sites.begin(), sites.end());
  for (std::size_t i = 0; i < sites.size(); ++i) sites[i] = InputSites[HeightOrder[i] & 0xFFFFFFFFu];
  // The sweep's origin: the highest site. A difference of two floats is exact in double.
  OriginX = sites.front()->Coord->x;
  OriginY = sites.front()->Coord->y;
  for (TContourPoint* site : sites) {
    site->X = static_cast<double>(site->Coord->x) - OriginX;
    site->Y = static_cast<double>(site->Coord->y) - OriginY;
  }
  // Room for the vertices a diagram of these sites has (fewer than twice the sites).
  std::size_t cells = 64;
  while (cells < 4 * sites.size()) cells *= 2;
  VertexCells.assign(cells, TCellSlot{});

  std::size_t next = 0;
  for (;;) {
    const TQueuedEvent* event = PeekEvent();
    TContourPoint* site = next < sites.size() ? sites[next] : nullptr;
    if (!event && !site) break;
    if (!site && CanStop(event->Position)) break;  // the events left lie outside the box
    if (event && (!site || event->Position >= site->Y - kSweepTolerance)) {
      HandleCircleEvent(TakeChosenEvent());
    } else {
      HandleSiteEvent(site);
      ++next;
    }
  }
}

void CVoronoiDiagramCreator::HandleSiteEvent(TContourPoint* site) {
  const double L = site->Y;
  const double x = site->X;
  TParabolicArc* arc = NewArc(site);
  if (!FrontFirst) {
    InsertArcBefore(nullptr, arc);
    return;
  }
  bool inserted = false;
  TParabolicArc* above = FindArcAbove(x, L);
  if (above && !OnSweepLine(above, L)) {
    // Split the arc: copy of it, the new arc, the arc itself.
    TParabolicArc* left = above->Prev;
    TParabolicArc* copy = NewArc(above->Site);
    copy->BreakX = above->BreakX;
    copy->BreakY = above->BreakY;
    InsertArcBefore(above, arc);
    InsertArcBefore(arc, copy);
    if (!HandOverEvent(left, copy)) NeighboursChanged({left}, L);
    NeighboursChanged({copy, arc, above}, L);
    inserted = true;
  } else if (above && above->Site->X - kSweepTolerance > x) {
    TParabolicArc* left = above->Prev;
    InsertArcBefore(above, arc);
    NeighboursChanged({left, arc, above}, L);
    inserted = true;
  } else if (above && above == FrontLast) {
    TParabolicArc* left = FrontLast;
    InsertArcBefore(nullptr, arc);
    NeighboursChanged({left, arc}, L);
    inserted = true;
  }
  ZASSERT_TEXT(inserted, "Inserted");
}

inline bool CVoronoiDiagramCreator::FindBreakpoint(const TParabolicArc* left, const TParabolicArc* right, double L, double& x,
                                            double& y) {
  const double x1 = left->Site->X, y1 = left->Site->Y;
  const double x2 = right->Site->X, y2 = right->Site->Y;
  const double d1 = y1 - L, d2 = y2 - L;
  if (std::fabs(d1) > kSweepTolerance && std::fabs(d2) > kSweepTolerance) {
    if (d1 * d2 <= 0.0) return false;
    // The parabolas meet where dy u^2 + 2 d1 dx u - d1 (dx^2 + d2 dy) = 0, u = x - x1; the
    // left arc gives way to the right one at the root u = (S - d1 dx) / dy, S the root of
    // d1 d2 (dx^2 + dy^2), taken in whichever of its two forms does not cancel.
    const double dx = x2 - x1, dy = y2 - y1;
    double u = 0.0;
    if (dy == 0.0) {
      u = dx / 2.0;
    } else {
      const double S = std::sqrt(d1 * d2 * (dx * dx + dy * dy));
      u = d1 * dx > 0.0 ? d1 * (dx * dx + d2 * dy) / (S + d1 * dx) : (S - d1 * dx) / dy;
    }
    x = x1 + u;
    y = ParabolaAt(x1, y1, L, x);
  } else if (std::fabs(d1) <= kSweepTolerance) {
    if (std::fabs(d2) <= kSweepTolerance) return false;  // both sites on the sweep line
    x = x1;
    y = ParabolaAt(x2, y2, L, x1);
  } else {
    x = x2;
    y = ParabolaAt(x1, y1, L, x2);
  }
  return true;
}

inline double CVoronoiDiagramCreator::UpdateBreakpoint(TParabolicArc* arc, double L) {
  if (!arc->Next) {
    arc->BreakX = arc->BreakY = FLT_MAX;
    arc->BreakNext = nullptr;
    return FLT_MAX;
  }
  // The breakpoint depends on the two sites and L alone, and the sites along a horizontal line
  // are met at one L: the same search asks again and again.
  if (arc->BreakNext == arc->Next->Site && arc->BreakL == L) return arc->BreakX;
  arc->BreakNext = arc->Next->Site;
  arc->BreakL = L;
  double x = 0.0, y = 0.0;
  if (FindBreakpoint(arc, arc->Next, L, x, y)) {
    arc->BreakX = x;
    arc->BreakY = y;
  } else {
    arc->BreakX = arc->Site->X;  // BreakY keeps what it had
  }
  return arc->BreakX;
}

TParabolicArc* CVoronoiDiagramCreator::FindArcAbove(double x, double L) {
  // The first arc (from the left) that takes the site: one whose breakpoint with its right
  // neighbour lies right of the site, or, for an arc whose site lies on the sweep line, one
  // whose site lies right of the new one, or the last arc. Breakpoints grow from left to
  // right, so the tree is searched.
  TParabolicArc* found = nullptr;
  for (TParabolicArc* node = Root; node;) {
    bool takes = false;
    if (!OnSweepLine(node, L)) takes = x < UpdateBreakpoint(node, L);
    else takes = node->Site->X - kSweepTolerance > x || node == FrontLast;
    if (takes) {
      found = node;
      node = node->Left;
    } else {
      node = node->Right;
    }
  }
  return found;
}

void CVoronoiDiagramCreator::HandleCircleEvent(const TCircleEvent& event) {
  const double P = event.GetSweepPosition();
  TParabolicArc* left = event.Arcs[0];
  TParabolicArc* middle = event.Arcs[1];
  TParabolicArc* right = event.Arcs[2];
  RemoveArc(middle);
  const double cx = event.CentreX, cy = event.CentreY;
  const double minX = MinX - OriginX, maxX = MaxX - OriginX, minY = MinY - OriginY, maxY = MaxY - OriginY;
  if (minX - kTolerance <= cx && cx <= maxX + kTolerance && minY - kTolerance <= cy && cy <= maxY + kTolerance) {
    TContourPoint* const sites[3] = {left->Site, middle->Site, right->Site};
    if (TVoronoiVertex* same = FindCoincidentVertex(cx, cy)) {
      const std::pair<double, double> centre{OriginX + cx, OriginY + cy};
      if ((centre.first != same->CentreX || centre.second != same->CentreY) &&
          std::find(same->MergedCentres.begin(), same->MergedCentres.end(), centre) == same->MergedCentres.end())
        same->MergedCentres.push_back(centre);
      for (TContourPoint* site : sites) {
        if (same->HasSite(site)) continue;
        same->ContourPoints.push_back(site);
        site->Vertices.push_back(same);
      }
    } else {
      TVoronoiVertex* vertex = VoronoiDiagram->NewVertex(OriginX + cx, OriginY + cy);
      vertex->ContourPoints.assign(sites, sites + 3);
      for (TContourPoint* site : sites) site->Vertices.push_back(vertex);
      AddToVertexCells(vertex, cx, cy);
    }
  }
  NeighboursChanged({left, right}, P);
}

void CVoronoiDiagramCreator::MarkBlock(std::int64_t bx, std::int64_t by) { MarkedBlocks[bx & 63] |= BlockBit(by); }

std::size_t CVoronoiDiagramCreator::CellSlot(std::int64_t cx, std::int64_t cy) const {
  std::uint64_t h = static_cast<std::uint64_t>(cx) * kCellHashX ^ static_cast<std::uint64_t>(cy) * kCellHashY;
  h ^= h >> 29;
  return static_cast<std::size_t>(h) & (VertexCells.size() - 1);
}

void CVoronoiDiagramCreator::PlaceInVertexCells(TVoronoiVertex* vertex, double x, double y) {
  const auto [cx, cy] = VertexCell(x, y);
  std::size_t i = CellSlot(cx, cy);
  while (VertexCells[i].Vertex) i = (i + 1) & (VertexCells.size() - 1);
  VertexCells[i] = TCellSlot{cx, cy, x, y, vertex};
  ++VertexCellCount;
  MarkBlock(cx >> 1, cy >> 1);
}

void CVoronoiDiagramCreator::AddToVertexCells(TVoronoiVertex* vertex, double x, double y) {
  // The vertex is the diagram's last; a bigger table takes them all again in creation order.
  if (2 * (VertexCellCount + 1) > VertexCells.size()) {
    VertexCells.assign(std::max<std::size_t>(64, 2 * VertexCells.size()), TCellSlot{});
    VertexCellCount = 0;
    for (std::size_t i = 0; i < VertexCentres.size(); ++i)
      PlaceInVertexCells(VoronoiDiagram->Vertices[i], VertexCentres[i].first, VertexCentres[i].second);
  }
  VertexCentres.emplace_back(x, y);
  PlaceInVertexCells(vertex, x, y);
}

TVoronoiVertex* CVoronoiDiagramCreator::FindCoincidentVertex(double x, double y) const {
  if (VertexCells.empty()) return nullptr;
  // A cell's vertices lie along its probe chain in the order they were made (the table only
  // grows, and grows by the creation order), so the first one near enough is the first made.
  const auto [cx, cy] = VertexCell(x, y);
  // Most events find no vertex near: the blocks of the nine cells show that at once.
  // (The nine cells lie in two columns and two rows of blocks.)
  const std::int64_t bx = (cx - 1) >> 1, by = (cy - 1) >> 1;
  const std::uint64_t marked = MarkedBlocks[bx & 63] | MarkedBlocks[(bx + 1) & 63];
  if (!(marked & (BlockBit(by) | BlockBit(by + 1)))) return nullptr;
  // The nine cells' hashes from their rows' and columns' parts (as CellSlot).
  std::uint64_t rows[3], columns[3];
  for (int d = 0; d < 3; ++d) {
    rows[d] = static_cast<std::uint64_t>(cx - 1 + d) * kCellHashX;
    columns[d] = static_cast<std::uint64_t>(cy - 1 + d) * kCellHashY;
  }
  const std::size_t mask = VertexCells.size() - 1;
  for (int di = 0; di < 3; ++di) {
    for (int dj = 0; dj < 3; ++dj) {
      std::uint64_t h = rows[di] ^ columns[dj];
      h ^= h >> 29;
      const std::int64_t i = cx - 1 + di, j = cy - 1 + dj;
      for (std::size_t k = static_cast<std::size_t>(h) & mask; VertexCells[k].Vertex; k = (k + 1) & mask) {
        const TCellSlot& slot = VertexCells[k];
        if (slot.CellX != i || slot.CellY != j) continue;
        if (std::fabs(slot.X - x) < kSameVertex && std::fabs(slot.Y - y) < kSameVertex) return slot.Vertex;
      }
    }
  }
  return nullptr;
}

bool CVoronoiDiagramCreator::FitCircle(const TParabolicArc* a, const TParabolicArc* b, const TParabolicArc* c,
                                       TCircleEvent& event) {
  // The circumcentre from the first site. The middle arc vanishes only where the breakpoints
  // on either side of it close in: where the sites turn right (clockwise) from a through b to
  // c. The differences of the sites are exact, so the turn is told surely.
  const double bx = b->Site->X - a->Site->X, by = b->Site->Y - a->Site->Y;
  const double cx = c->Site->X - a->Site->X, cy = c->Site->Y - a->Site->Y;
  const double D = 2.0 * (bx * cy - by * cx);
  if (!(D < 0.0)) return false;  // collinear, or the arc grows
  const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
  event.CentreX = a->Site->X + (cy * b2 - by * c2) / D;
  event.CentreY = a->Site->Y + (bx * c2 - cx * b2) / D;
  return true;
}

void CVoronoiDiagramCreator::CheckCircleEvent(TParabolicArc* a, TParabolicArc* b, TParabolicArc* c, double L) {
  if (!a || !b || !c) return;
  if (a->Site == b->Site || b->Site == c->Site || a->Site == c->Site) return;
  const double ay = a->Site->Y, by = b->Site->Y, cy = c->Site->Y;
  if (!(by > ay || by > cy)) return;
  TCircleEvent event;
  if (!FitCircle(a, b, c, event)) return;
  event.Arcs[0] = a;
  event.Arcs[1] = b;
  event.Arcs[2] = c;
  const double P = event.GetSweepPosition();
  if (P > L + kSweepTolerance) return;  // above the sweep line
  b->Event = static_cast<std::uint32_t>(Events.size());
  Events.push_back(TQueuedEvent{event, P, b->Version});
  PushEvent(TQueueEntry{P, static_cast<std::uint32_t>(Events.size() - 1)});
}

void CVoronoiDiagramCreator::PushEvent(const TQueueEntry& entry) {
  CircleEvents.push_back(entry);
  std::push_heap(CircleEvents.begin(), CircleEvents.end(), TQueueOrder{});
}

CVoronoiDiagramCreator::TQueueEntry CVoronoiDiagramCreator::PopEvent() {
  std::pop_heap(CircleEvents.begin(), CircleEvents.end(), TQueueOrder{});
  const TQueueEntry top = CircleEvents.back();
  CircleEvents.pop_back();
  return top;
}

void CVoronoiDiagramCreator::NeighboursChanged(std::initializer_list<TParabolicArc*> arcs, double L) {
  for (TParabolicArc* arc : arcs) {
    if (!arc) continue;
    ++arc->Version;
    CheckCircleEvent(arc->Prev, arc, arc->Next, L);
  }
}

bool CVoronoiDiagramCreator::HandOverEvent(TParabolicArc* arc, TParabolicArc* right) {
  // The triple's sites are those of the standing event, so a new check would queue its very
  // circle at its very position: that position lies below the sweep line, or the event would
  // have been handled before the site that split the neighbour.
  if (!arc || arc->Event == UINT32_MAX) return false;
  TQueuedEvent& queued = Events[arc->Event];
  if (!IsLive(queued)) return false;
  ZASSERT_TEXT(queued.Event.Arcs[2]->Site == right->Site, "Same site");
  queued.Event.Arcs[2] = right;
  return true;
}

bool CVoronoiDiagramCreator::IsLive(const TQueuedEvent& queued) const {
  const TParabolicArc* middle = queued.Event.Arcs[1];
  return middle->InFront && middle->Version == queued.Version;
}

const CVoronoiDiagramCreator::TQueuedEvent* CVoronoiDiagramCreator::PeekEvent() {
  // A stale event is dropped wherever it waits: its arc's version only grows and a removed arc
  // never comes back.
  // The front's order of two arcs never changes while both are in it, so the choice among the
  // first Compared waiting events holds while the chosen one stands: only later ones are
  // compared with it.
  std::size_t kept = 0, compared = 0;
  bool chosenStands = false;
  for (std::size_t i = 0; i < TopEvents.size(); ++i) {
    if (!IsLive(TopEvents[i])) continue;
    if (i < Compared) {
      if (i == Chosen) {
        chosenStands = true;
        Chosen = kept;
      }
      ++compared;
    }
    TopEvents[kept++] = TopEvents[i];
  }
  TopEvents.resize(kept);
  Compared = chosenStands ? compared : 0;
  while (!CircleEvents.empty() && !IsLive(CircleEvents.front())) PopEvent();
  HasPending = false;
  // Of the events at the highest position, the leftmost along the front comes first: the
  // waiting ones stay the highest until a higher one is queued.
  if (!TopEvents.empty() && !CircleEvents.empty() && CircleEvents.front().Position > TopPosition) {
    for (const TQueueEntry& entry : TopEvents) PushEvent(entry);
    TopEvents.clear();
    Compared = 0;
  }
  if (TopEvents.empty()) {
    if (CircleEvents.empty()) return nullptr;
    TopEvents.push_back(PopEvent());
    TopPosition = TopEvents.front().Position;
  }
  while (!CircleEvents.empty() && CircleEvents.front().Position == TopPosition) {
    const TQueueEntry tied = PopEvent();
    if (IsLive(tied)) TopEvents.push_back(tied);
  }
  if (Compared == 0) {
    Chosen = 0;
    Compared = 1;
  }
  for (std::size_t i = Compared; i < TopEvents.size(); ++i)
    if (Precedes(Events[TopEvents[i].Index].Event.Arcs[1], Events[TopEvents[Chosen].Index].Event.Arcs[1])) Chosen = i;
  Compared = TopEvents.size();
  HasPending = true;
  return &Events[TopEvents[Chosen].Index];
}

TCircleEvent CVoronoiDiagramCreator::TakeChosenEvent() {
  ZASSERT_TEXT(HasPending, "HasPending");
  const TCircleEvent event = Events[TopEvents[Chosen].Index].Event;
  TopEvents.erase(TopEvents.begin() + static_cast<std::ptrdiff_t>(Chosen));
  Compared = 0;
  HasPending = false;
  return event;
}

bool CVoronoiDiagramCreator::CanStop(double P) {
  auto inside = [&](TParabolicArc* arc) {
    if (!arc->Next) return false;  // the last arc has no breakpoint
    UpdateBreakpoint(arc, P);
    return MinX - OriginX - kTolerance <= arc->BreakX && arc->BreakX <= MaxX - OriginX + kTolerance &&
           arc->BreakY >= MinY - OriginY - kTolerance;
  };
  // A breakpoint seen inside last time usually still is: look there first, then around.
  TParabolicArc* from = FrontFirst;
  if (StopWitness && StopWitness->InFront) {
    if (inside(StopWitness)) return false;
    from = StopWitness->Next;
  }
  for (TParabolicArc* arc = from; arc; arc = arc->Next) {
    if (inside(arc)) {
      StopWitness = arc;
      return false;
    }
  }
  for (TParabolicArc* arc = FrontFirst; arc && arc != from; arc = arc->Next) {
    if (inside(arc)) {
      StopWitness = arc;
      return false;
    }
  }
  return true;
}

// ----- The front: a treap in front order -----

TParabolicArc* CVoronoiDiagramCreator::NewArc(TContourPoint* site) {
  // xorshift32: the same tree shape on every run.
  RandomState ^= RandomState << 13;
  RandomState ^= RandomState >> 17;
  RandomState ^= RandomState << 5;
  TParabolicArc& arc = *ArcPool.Take();
  arc = TParabolicArc{};
  arc.Site = site;
  arc.Priority = RandomState;
  return &arc;
}

void CVoronoiDiagramCreator::RotateUp(TParabolicArc* arc) {
  TParabolicArc* parent = arc->Parent;
  TParabolicArc* grand = parent->Parent;
  if (parent->Left == arc) {
    parent->Left = arc->Right;
    if (arc->Right) arc->Right->Parent = parent;
    arc->Right = parent;
  } else {
    parent->Right = arc->Left;
    if (arc->Left) arc->Left->Parent = parent;
    arc->Left = parent;
  }
  parent->Parent = arc;
  arc->Parent = grand;
  if (!grand) Root = arc;
  else if (grand->Left == parent) grand->Left = arc;
  else grand->Right = arc;
}

void CVoronoiDiagramCreator::InsertArcBefore(TParabolicArc* before, TParabolicArc* arc) {
  arc->InFront = true;
  if (!Root) {
    Root = FrontFirst = FrontLast = arc;
    return;
  }
  if (!before) {
    // The last arc is the rightmost node: it has no right child.
    FrontLast->Right = arc;
    arc->Parent = FrontLast;
    arc->Prev = FrontLast;
    FrontLast->Next = arc;
    FrontLast = arc;
  } else {
    if (!before->Left) {
      before->Left = arc;
      arc->Parent = before;
    } else {
      // The predecessor is the rightmost node of the left subtree.
      before->Prev->Right = arc;
      arc->Parent = before->Prev;
    }
    arc->Prev = before->Prev;
    arc->Next = before;
    if (before->Prev) before->Prev->Next = arc;
    else FrontFirst = arc;
    before->Prev = arc;
  }
  while (arc->Parent && arc->Priority > arc->Parent->Priority) RotateUp(arc);
}

void CVoronoiDiagramCreator::RemoveArc(TParabolicArc* arc) {
  while (arc->Left || arc->Right) {
    TParabolicArc* child = nullptr;
    if (!arc->Left) child = arc->Right;
    else if (!arc->Right) child = arc->Left;
    else child = arc->Left->Priority > arc->Right->Priority ? arc->Left : arc->Right;
    RotateUp(child);
  }
  if (!arc->Parent) Root = nullptr;
  else if (arc->Parent->Left == arc) arc->Parent->Left = nullptr;
  else arc->Parent->Right = nullptr;
  arc->Parent = nullptr;
  if (arc->Prev) arc->Prev->Next = arc->Next;
  else FrontFirst = arc->Next;
  if (arc->Next) arc->Next->Prev = arc->Prev;
  else FrontLast = arc->Prev;
  arc->Prev = arc->Next = nullptr;
  arc->InFront = false;
  if (StopWitness == arc) StopWitness = nullptr;
}

bool CVoronoiDiagramCreator::Precedes(TParabolicArc* a, const TParabolicArc* b) {
  if (a == b) return false;
  // a's path to the root is marked; b's path climbs to the first marked node, the lowest common
  // ancestor, and a's path climbs again to just below it.
  ++MarkStamp;
  for (TParabolicArc* n = a; n; n = n->Parent) n->Mark = MarkStamp;
  const TParabolicArc *y = b, *yChild = nullptr;
  for (; y->Mark != MarkStamp; y = y->Parent) yChild = y;
  if (y == a) return yChild == a->Right;  // b lies below a
  const TParabolicArc* xChild = a;
  while (xChild->Parent != y) xChild = xChild->Parent;
  if (y == b) return xChild == b->Left;  // a lies below b
  return xChild == y->Left;
}
