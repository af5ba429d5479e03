#include "part3d/flat_part.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/polygon_from_items.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/spline.h"
#include "foundation/assertion.h"
#include "geometry/flat_region.h"
#include "geometry/spatial_index.h"
#include "part3d/flat_side_cuts.h"

namespace {

constexpr double kE = 0.0001;
constexpr double kZeroHeight = 1e-10;
constexpr double kBaseStepFactor = 0.0033333333333333335;  // a 300th of the Top view's size
constexpr float kFirstNudge = 0.03f;
constexpr float kSecondNudge = 0.3f;
// How far a side cut's prism reaches out of the part, so that its end never lies in the part's
// wall.
constexpr double kSideCutLead = 1.0;

bool IsUnsetHeight(double h) { return std::fabs(h - UndefinedHeight) <= 1e-9; }

CDrawingPrim* FirstMember(CDrawingPrim* item) {
  CDrawingPrim* first = item != nullptr ? item->GetItem(0) : nullptr;
  return first != nullptr ? first : item;
}

using TDef = TPrimitiveDefStruct;

std::unique_ptr<CPolygon> FaceAt(const CPolygon& outline, bool reverse, double z, bool valid) {
  auto face = std::make_unique<CPolygon>();
  face->CopyFrom(outline, reverse);
  // A flat face: its plane level at height z (the outline may carry a side placement).
  TTransformMatrix::SetIdentity(face->Placement);
  face->Placement.M[14] = z;
  face->Valid = valid;
  return face;
}

// The box of a run of faces, grown face by face as the solid's box grows (a face without points
// adds nothing, the first one sets it).
struct TFacesBox {
  T3DCoordDef Min{FLT_MAX, FLT_MAX, FLT_MAX}, Max{FLT_MAX, FLT_MAX, FLT_MAX};
  bool Empty = true;
  // A coordinate that is not a number: the boxes of runs may then not be joined as the faces'.
  bool Unordered = false;

  void Add(const T3DCoordDef& lo, const T3DCoordDef& hi) {
    Unordered |= std::isnan(lo.x) || std::isnan(lo.y) || std::isnan(lo.z) || std::isnan(hi.x) || std::isnan(hi.y) ||
                 std::isnan(hi.z);
    if (Empty) {
      Min = lo, Max = hi, Empty = false;
      return;
    }
    Min.x = std::min(Min.x, lo.x), Min.y = std::min(Min.y, lo.y), Min.z = std::min(Min.z, lo.z);
    Max.x = std::max(Max.x, hi.x), Max.y = std::max(Max.y, hi.y), Max.z = std::max(Max.z, hi.z);
  }
  void Add(CPolygon& face) {
    if (face.PointCount == 0) return;
    T3DCoordDef lo, hi;
    face.Get3DBounds(lo, hi);
    Add(lo, hi);
  }
  void Add(const TFacesBox& run) {
    Unordered |= run.Unordered;
    if (!run.Empty) Add(run.Min, run.Max);
  }
};

// The boxes of the wall meshes, measured as they were made, in the order they were made (the
// order the definitions hand them over in).
class CWallBoxes {
public:
  TFacesBox& Add(const CPolygonMesh3D& walls) {
    boxes_.push_back({&walls, TFacesBox{}});
    return boxes_.back().second;
  }
  // The box of the mesh: the next one in order, else looked for.
  const TFacesBox& Of(const CPolygonMesh3D& walls) {
    if (next_ >= boxes_.size() || boxes_[next_].first != &walls) {
      next_ = 0;
      while (next_ < boxes_.size() && boxes_[next_].first != &walls) ++next_;
      ZASSERT(next_ < boxes_.size());
    }
    return boxes_[next_++].second;
  }

private:
  std::vector<std::pair<const CPolygonMesh3D*, TFacesBox>> boxes_;
  std::size_t next_ = 0;
};

// The walls' bounds cached, their facing set and their box measured as they are made, while
// they are still in the processor's cache: a plate of many holes makes tens of thousands of wall
// faces, which a pass over the solid at the end would read back from memory. Nothing moves them
// after (HandOverFaces trusts these bounds and this box).
void FinishWalls(CPolygonMesh3D& walls, CWallBoxes& boxes) {
  TFacesBox& box = boxes.Add(walls);
  for (CPolygon* wall : walls.Faces) {
    if (wall == nullptr) continue;
    wall->RefreshBounds();
    wall->DrawReversed = !walls.Orientation;
    wall->Reversed = wall->DrawReversed;
    box.Add(*wall);
  }
}

// The walls of an outline placed at the face's height, h up (or down when negative).
std::unique_ptr<CPolygonMesh3D> WallsOf(const CPolygon& face, double h, bool orientation, CWallBoxes& boxes) {
  auto walls = std::make_unique<CPolygonMesh3D>();
  walls->ExtrudeWalls(face, static_cast<float>(h), orientation);
  FinishWalls(*walls, boxes);
  return walls;
}

// The holes each face is to get, in the order they came: the outlines themselves, which stay
// as they are until the faces are handed over. The copies are made just before the face merges
// them and let go just after, so that a plate of many holes does not keep a copy of every hole
// per face from the nesting to the hand-over, and the second face reuses the first one's room.
using THoleRecords = std::unordered_map<const CPolygon*, std::vector<const CPolygon*>>;

void AddHoleIfValid(CPolygon* face, const CPolygon& hole, THoleRecords& holes) {
  if (face != nullptr && face->Valid) holes[face].push_back(&hole);
}

// Nudges the outline inward along its corners' bisectors; its properties follow.
void Nudge(TDef& d, float distance) {
  d.Outline->ShiftVerticesAlongBisectors(distance);
  d.Outline->UpdateProperties();
  d.Nudge = distance;
}

bool BoxesApart(const TDef& a, const TDef& b) {
  constexpr float margin = 0.01f;
  return a.BoxMax[0] + margin < b.BoxMin[0] || b.BoxMax[0] + margin < a.BoxMin[0] ||
         a.BoxMax[1] + margin < b.BoxMin[1] || b.BoxMax[1] + margin < a.BoxMin[1];
}

void RemoveAt(TPrimitiveDefList& list, std::int32_t i) {
  delete list.GetItem(i);
  list.Delete(i);
}

// The earlier outlines of the nesting pass that an outline has to be compared with, nearest in
// the order first: every kept one whose box does not lie apart from its box. A plate of many
// holes would otherwise compare every pair, its outlines' boxes read from all over the heap; the
// grid of the boxes hands over the few near ones (the plain scan lists every kept one).
class CNestingCandidates {
public:
  CNestingCandidates(const TPrimitiveDefList& defs, std::int32_t start) {
    for (std::int32_t i = start; i < defs.GetCount(); ++i) order_.push_back(defs[i]);
    kept_.assign(order_.size(), 0);
    if (!SpatialIndexingEnabled() || order_.size() < kIndexedFrom) return;
    std::vector<TIndexBox> boxes;
    boxes.reserve(order_.size());
    for (const TDef* d : order_) boxes.push_back(Box(*d));
    boxes_ = std::move(boxes);
    grid_ = std::make_unique<CBoxGrid>(boxes_);
  }

  // The kept outlines before the one at position p (in the order of the definitions at the
  // start), the latest first; their boxes may still lie apart.
  const std::vector<TDef*>& Before(std::size_t p) {
    list_.clear();
    if (grid_ == nullptr) {
      for (std::size_t j = p; j-- > 0;)
        if (kept_[j]) list_.push_back(order_[j]);
      return list_;
    }
    grid_->QuerySorted(boxes_[p], ids_);
    for (auto k = ids_.rbegin(); k != ids_.rend(); ++k) {
      const std::size_t j = static_cast<std::size_t>(*k);
      if (j < p && kept_[j]) list_.push_back(order_[j]);
    }
    return list_;
  }

  // The outline at position p stays in the list (its later neighbours compare with it).
  void Keep(std::size_t p) { kept_[p] = 1; }
  TDef* At(std::size_t p) const { return order_[p]; }

private:
  static constexpr std::size_t kIndexedFrom = 16;

  // The outline's box grown so that two boxes meet whenever BoxesApart finds them not apart:
  // half its margin and then some on each, and the rounding of the float sums at the box's
  // coordinates.
  static TIndexBox Box(const TDef& d) {
    const double reach = std::max({std::fabs(static_cast<double>(d.BoxMin[0])), std::fabs(static_cast<double>(d.BoxMin[1])),
                                   std::fabs(static_cast<double>(d.BoxMax[0])), std::fabs(static_cast<double>(d.BoxMax[1]))});
    const double grow = 0.01 + 1e-6 * (1.0 + reach);
    return TIndexBox{d.BoxMin[0] - grow, d.BoxMin[1] - grow, d.BoxMax[0] + grow, d.BoxMax[1] + grow};
  }

  std::vector<TDef*> order_;
  std::vector<char> kept_;
  std::vector<TIndexBox> boxes_;
  std::unique_ptr<CBoxGrid> grid_;
  std::vector<int> ids_;
  std::vector<TDef*> list_;
};

// Gives the definition a new outline (a union or a difference of drawn ones): its box, and its
// edge effect's outline, follow.
void Reshape(TDef& d, std::unique_ptr<CPolygon> outline) {
  outline->UpdateProperties();
  T2DCoordDef lo{}, hi{};
  outline->GetBounds(lo, hi);
  d.BoxMin[0] = lo.x, d.BoxMin[1] = lo.y, d.BoxMax[0] = hi.x, d.BoxMax[1] = hi.y;
  if (d.EdgeEffect != nullptr && d.EdgeEffect->Outline == d.Outline.get()) d.EdgeEffect->Outline = outline.get();
  d.Outline = std::move(outline);
}

// The nesting key of an outline (the collector's rule): an enclosing outline has the larger.
float KeyOf(const CPolygon& outline, float maxX) {
  const double a = std::fabs(outline.Area) > 1e-10 ? std::fabs(outline.Area) : 0.1;
  return static_cast<float>(1.0 - 1.0 / a + maxX);
}

// A ring the cutting made, as an outline of the definitions: placed as the one it stands for.
std::unique_ptr<CPolygon> OutlineOf(const CPolygon& ring, const CPolygon& like) {
  auto outline = std::make_unique<CPolygon>(like.Step);
  outline->CopyFrom(ring, false);
  outline->Step = like.Step;
  outline->Placement = like.Placement;
  outline->UpdateProperties();
  return outline;
}

// Adds a definition in the nesting order (by key, after those of a larger or equal key), not
// before the start.
void InsertByKey(TPrimitiveDefList& defs, TDef* d, std::int32_t start) {
  std::int32_t at = start;
  while (at < defs.GetCount() && defs[at]->Key >= d->Key) ++at;
  defs.Insert(at, d);
}

// The outlines of the part that nothing encloses: the main one (the Top outline with a height
// of the largest area, or the start item's), and, without a start item, every other Top outline
// with a height that lies apart from it and within no other outline or through cut.
std::vector<TDef*> PartOutlines(CMachine3DPrimitive& s, std::int32_t start) {
  TPrimitiveDefList& defs = s.Definitions;
  TDef* main = nullptr;
  for (std::int32_t i = start; i < defs.GetCount(); ++i) {
    TDef* d = defs[i];
    if (!d->FromTop || d->Height < kE) continue;
    if (main == nullptr || std::fabs(d->Outline->Area) > std::fabs(main->Outline->Area)) main = d;
    // With a start item the outer outline is the start's own.
    if (s.StartItem != nullptr) break;
  }
  std::vector<TDef*> outlines;
  if (main == nullptr) return outlines;
  outlines.push_back(main);
  if (s.StartItem != nullptr) return outlines;
  auto boxHolds = [](const TDef* a, const TDef* b) {
    return a->BoxMin[0] <= b->BoxMin[0] && a->BoxMin[1] <= b->BoxMin[1] && b->BoxMax[0] <= a->BoxMax[0] &&
           b->BoxMax[1] <= a->BoxMax[1];
  };
  std::vector<TDef*> others;
  for (std::int32_t i = start; i < defs.GetCount(); ++i) {
    TDef* d = defs[i];
    if (d == main || d->Height < kE || !d->FromTop) continue;
    // Pockets and bosses of the main outline: within it.
    if (boxHolds(main, d) && main->Outline->GetRelation(*d->Outline, nullptr, false, false) == 2) continue;
    others.push_back(d);
  }
  for (TDef* d : others) {
    if (main->Outline->BoxMeets(*d->Outline) && main->Outline->GetRelation(*d->Outline, nullptr, false, false) != 1)
      continue;
    bool enclosed = false;
    for (std::int32_t i = 0; i < defs.GetCount() && !enclosed; ++i) {
      const TDef* e = defs[i];
      if (e == d || (e->Height >= kE && !e->FromTop) || !boxHolds(e, d)) continue;
      enclosed = e->Outline->GetRelation(*d->Outline, nullptr, false, false) == 2;
    }
    if (!enclosed) outlines.push_back(d);
  }
  return outlines;
}

// Cuts drawn over each other or over the plate's edge are cut as drawn, as the part's facts cut
// them (CutFlatOutlines): through cuts that cross are joined into one (a keyhole: a hole and a
// slot), a through cut over an outline's edge is taken out of it (a notch), and a cut within an
// opening is left out. An outline the cuts break into pieces keeps its largest; the others, and
// islands the cuts close round, become outlines of the part of their own (pieces). Outlines of
// one side and one height that cross (pockets) are joined too. What cannot be joined is left to
// the nesting pass, which nudges and drops as before.
void JoinCrossingCuts(CMachine3DPrimitive& s, std::int32_t& start, std::unordered_set<const TDef*>& pieces) {
  // Points of a ring the cutting makes nearer than this are one (the preview's copy is about
  // 300 wide).
  constexpr double kNearPoint = 0.002;
  TPrimitiveDefList& defs = s.Definitions;
  if (start >= defs.GetCount()) return;
  const std::vector<TDef*> outlines = PartOutlines(s, start);
  std::unordered_set<const TDef*> removed;
  auto removeAll = [&]() {
    for (std::int32_t i = 0; i < defs.GetCount();) {
      if (removed.count(defs[i]) == 0) {
        ++i;
        continue;
      }
      RemoveAt(defs, i);
      if (i < start) --start;
    }
    removed.clear();
  };
  TFlatCuttingOptions options;
  options.NearPoints = kNearPoint;
  // A through cut's height is none or below the sheet (the sheet machines lower them to -1), as
  // the nesting pass takes them; cuts sorted before the outline count too (a cut over its
  // right-hand edge reaches further right than it).
  if (!outlines.empty()) {
    std::vector<TDef*> shapesOf;
    std::vector<TFlatShape> shapes;
    for (TDef* d : outlines) {
      shapesOf.push_back(d);
      shapes.push_back({d->Outline.get(), false});
    }
    for (TDef* d : defs)
      if (d->Height < kE && d->Outline != nullptr && d->Outline->PointCount >= 3) {
        d->Outline->UpdateProperties();
        shapesOf.push_back(d);
        shapes.push_back({d->Outline.get(), true});
      }
    TFlatCutting cut = CutFlatOutlines(shapes, options);
    std::vector<TDef*> added;
    std::unordered_set<std::int32_t> firstOf;
    for (TFlatPiece& piece : cut.Pieces) {
      TDef* of = shapesOf[static_cast<std::size_t>(piece.Of)];
      // The cuts a notch took out are in the outline now (an island's are the opening round it).
      if (!piece.Island)
        for (const std::int32_t k : piece.Outline.From)
          if (shapes[static_cast<std::size_t>(k)].Cut) removed.insert(shapesOf[static_cast<std::size_t>(k)]);
      if (!piece.Island && firstOf.insert(piece.Of).second) {
        if (piece.Outline.Made != nullptr) Reshape(*of, OutlineOf(*piece.Outline.Made, *of->Outline));
        if (of != outlines.front()) pieces.insert(of);
        continue;
      }
      auto d = std::make_unique<TDef>();
      d->FromTop = true;
      d->Height = of->Height;
      d->StartHeight = of->StartHeight;
      d->Source = of->Source;
      d->Outline = OutlineOf(piece.Outline.Polygon(shapes), *of->Outline);
      T2DCoordDef lo{}, hi{};
      d->Outline->GetBounds(lo, hi);
      d->BoxMin[0] = lo.x, d->BoxMin[1] = lo.y, d->BoxMax[0] = hi.x, d->BoxMax[1] = hi.y;
      d->Key = KeyOf(*d->Outline, hi.x);
      pieces.insert(d.get());
      added.push_back(d.release());
    }
    // Cuts joined into one: the joined ring takes the place of the one that comes first in the
    // nesting order (the larger key), so that it still follows what encloses it.
    for (TFlatPiece& piece : cut.Pieces)
      for (TFlatRing& hole : piece.Holes) {
        if (hole.Made == nullptr) continue;
        TDef* kept = shapesOf[static_cast<std::size_t>(hole.From.front())];
        float key = kept->Key;
        for (const std::int32_t k : hole.From) {
          TDef* other = shapesOf[static_cast<std::size_t>(k)];
          key = std::max(key, other->Key);
          if (other != kept) removed.insert(other);
        }
        Reshape(*kept, OutlineOf(*hole.Made, *kept->Outline));
        kept->Key = key;
      }
    for (const std::int32_t k : cut.Idle) removed.insert(shapesOf[static_cast<std::size_t>(k)]);
    removeAll();
    for (TDef* d : added) InsertByKey(defs, d, start);
  }
  // Crossing outlines of one side and one height that are no through cuts (pockets, bosses).
  std::vector<TDef*> rest;
  for (std::int32_t i = start; i < defs.GetCount(); ++i) {
    TDef* d = defs[i];
    if (d->Height >= kE && pieces.count(d) == 0 && (outlines.empty() || d != outlines.front())) rest.push_back(d);
  }
  std::stable_sort(rest.begin(), rest.end(), [](const TDef* a, const TDef* b) {
    return a->FromTop != b->FromTop ? a->FromTop : a->Height < b->Height;
  });
  for (std::size_t i = 0; i < rest.size();) {
    std::size_t j = i + 1;
    while (j < rest.size() && rest[j]->FromTop == rest[i]->FromTop && std::fabs(rest[j]->Height - rest[j - 1]->Height) < kE) ++j;
    if (j - i > 1) {
      std::vector<TDef*> group(rest.begin() + static_cast<std::ptrdiff_t>(i), rest.begin() + static_cast<std::ptrdiff_t>(j));
      std::vector<TFlatShape> shapes;
      for (TDef* d : group) {
        d->Outline->UpdateProperties();
        shapes.push_back({d->Outline.get(), true});
      }
      TFlatOpenings joined = UniteCrossingCuts(shapes, options);
      for (TFlatRing& ring : joined.Rings) {
        if (ring.Made == nullptr) continue;
        // The earliest in the nesting order keeps its place.
        TDef* kept = group[static_cast<std::size_t>(ring.From.front())];
        for (const std::int32_t k : ring.From)
          if (defs.IndexOf(group[static_cast<std::size_t>(k)]) < defs.IndexOf(kept)) kept = group[static_cast<std::size_t>(k)];
        float key = kept->Key;
        for (const std::int32_t k : ring.From) {
          TDef* other = group[static_cast<std::size_t>(k)];
          key = std::max(key, other->Key);
          if (other != kept) removed.insert(other);
        }
        Reshape(*kept, OutlineOf(*ring.Made, *kept->Outline));
        kept->Key = key;
      }
      // One within another of the same height leaves nothing of its own: the nesting pass
      // leaves it out as ever.
    }
    i = j;
  }
  removeAll();
}

// The nesting pass over the Top and Bottom outlines (sorted, enclosing ones first): faces, walls
// and holes of every definition from s on. Returns whether an outer outline was found.
// The floors and walls of an outline of the part: its lower face at 0, its upper face at its
// height, walls between (swept along its edge effect, when it has one that fits).
void BuildPartOutline(CMachine3DPrimitive& s, TDef& d, CWallBoxes& boxes) {
  const double h = d.Height;
  const CPolygon& outline = *d.Outline;
  CEdgePolygonContainer& edge = *d.EdgeEffect;
  float topInset = 0.0f, bottomInset = 0.0f;
  if (edge.Profile != nullptr) {
    edge.Build(true, 1.0, s.GetStepForSize(h), kNoProfileExtension, h, kNoProfileExtension);
    // A profile that does not fit the outline (a rounding wider than a narrow web) leaves the
    // wall plain.
    if (edge.Profile != nullptr && !edge.FitsOutline(outline, true)) edge.ClearProfile();
    if (edge.Profile != nullptr) {
      topInset = edge.GetTopInset();
      bottomInset = edge.GetBottomInset();
    }
  }
  d.LowerFace = FaceAt(outline, false, 0.0, true);
  if (std::fabs(bottomInset) > kE) {
    d.LowerFace->OffsetVertices(bottomInset);
    d.LowerFace->UpdateProperties();
  }
  d.UpperFace = FaceAt(outline, true, h, true);
  if (std::fabs(topInset) > kE) {
    d.UpperFace->OffsetVertices(topInset);
    d.UpperFace->UpdateProperties();
  }
  d.Walls = std::make_unique<CPolygonMesh3D>();
  if (edge.Profile != nullptr) {
    // The sweep insets each step from the drawn outline itself, placed at the floor.
    const TTransformMatrix own = d.Outline->Placement;
    d.Outline->Placement = d.LowerFace->Placement;
    d.Walls->SweepProfile(*d.Outline, *edge.Profile, edge.GetEdgeWidth(), edge.CurveStart, edge.CurveEnd,
                          static_cast<float>(h), true, false);
    d.Outline->Placement = own;
  } else {
    d.Walls->ExtrudeWalls(*d.LowerFace, static_cast<float>(h), true);
  }
  FinishWalls(*d.Walls, boxes);
}

bool NestOutlines(CMachine3DPrimitive& s, std::int32_t start, CWallBoxes& boxes, THoleRecords& holes,
                  const std::unordered_set<const TDef*>& pieces) {
  TPrimitiveDefList& defs = s.Definitions;
  bool result = false;
  TDef* outer = nullptr;
  CNestingCandidates candidates(defs, start);
  std::int32_t i = start;
  // The position of definition i in the order at the start (removed ones counted too).
  std::size_t position = 0;
  for (; i < defs.GetCount(); ++position) {
    TDef* di = defs[i];
    ZASSERT(candidates.At(position) == di);
    if (pieces.count(di) != 0) {
      // A piece of the part beside its main outline (one the cuts broke off, an island, a part
      // drawn apart): an outline of the part of its own, whatever encloses it.
      BuildPartOutline(s, *di, boxes);
      candidates.Keep(position);
      ++i;
      continue;
    }
    const double h = di->Height;
    TDef* top = nullptr;
    TDef* bottom = nullptr;
    bool removed = false, inOpening = false;
    for (TDef* dj : candidates.Before(position)) {
      if (removed || (top != nullptr && bottom != nullptr)) break;
      if ((dj->FromTop && top != nullptr) || (!dj->FromTop && bottom != nullptr)) continue;
      // Outlines whose boxes lie apart lie apart (a plate of many holes asks this of most pairs).
      if (BoxesApart(*dj, *di)) continue;
      std::int8_t r = dj->Outline->GetRelation(*di->Outline, nullptr, false, false);
      if (r == 0) {
        if (h >= kE && dj->Height >= kE && dj->FromTop != di->FromTop && h + dj->Height >= s.Thickness) continue;
        Nudge(*di, di->Nudge != 0.0f || dj->Nudge != 0.0f ? kSecondNudge : kFirstNudge);
        r = dj->Outline->GetRelation(*di->Outline, nullptr, false, false);
        if (r == 0) {
          removed = true;
          break;
        }
      }
      if (r == 2) {
        if (dj->Height < kE) {
          // A cut inside an opening has nothing to cut: it is left out, and lacks nothing.
          removed = true;
          inOpening = h < kE;
        } else if (h > kZeroHeight && dj->FromTop != di->FromTop && h + dj->Height < s.ThicknessF) {
          removed = true;
        } else if (dj->FromTop) {
          if (top == nullptr) top = dj;
        } else if (bottom == nullptr) {
          bottom = dj;
        }
      }
    }
    if (removed) {
      if (!inOpening) ++s.DroppedOutlines;
      RemoveAt(defs, i);
      continue;
    }
    if (!di->FromTop && top != nullptr && h > kE && outer != nullptr) top = outer;
    di->TopParent = top;
    di->BottomParent = bottom;
    const bool material = (top != nullptr && top->Height > kE) || (bottom != nullptr && bottom->Height > kE);
    const CPolygon& outline = *di->Outline;

    if (material && h < kE) {
      // A through cut: a hole in every face of the material around it, walls across.
      double zmin = FLT_MAX, zmax = -FLT_MAX;
      auto pierce = [&](CPolygon* face, bool anyValidity) {
        if (face == nullptr || (!anyValidity && !face->Valid)) return;
        holes[face].push_back(&outline);
        const double z = face->Placement.M[14];
        zmin = std::min(zmin, z);
        zmax = std::max(zmax, z);
      };
      if (top != nullptr) {
        pierce(top->UpperFace.get(), false);
        // Under a pocket from below the material ends at that pocket's face, not at the plate's
        // bottom: the top parent's lower face lies beyond the hole.
        if (bottom == nullptr) pierce(top->LowerFace.get(), false);
      }
      if (bottom != nullptr) {
        pierce(bottom->UpperFace.get(), false);
        pierce(bottom->LowerFace.get(), false);
      } else {
        TDef* root = di;
        while (root->TopParent != nullptr) root = root->TopParent;
        if (root != top && root->LowerFace != nullptr) pierce(root->LowerFace.get(), true);
      }
      if (zmin > zmax) {
        // No face of the material took the hole: nothing to cut.
        ++s.DroppedOutlines;
        RemoveAt(defs, i);
        continue;
      }
      // The hole's own face only carries its walls: no later outline stands on a hole, and its
      // memory is reused at once.
      di->Walls = WallsOf(*FaceAt(outline, false, zmin, false), zmax - zmin, false, boxes);
    } else if (material && di->FromTop) {
      if (top == nullptr) {
        // It stands only on the Bottom view's material: no floor of the Top side to sink it into.
        ++s.DroppedOutlines;
        RemoveAt(defs, i);
        continue;
      }
      const double hp = top->Height;
      if (std::fabs(hp - h) < kE) {
        RemoveAt(defs, i);
        continue;
      }
      AddHoleIfValid(top->UpperFace.get(), outline, holes);
      di->LowerFace = FaceAt(outline, false, 0.0, false);
      di->UpperFace = FaceAt(*di->LowerFace, true, h, true);
      di->Walls = WallsOf(*di->UpperFace, hp - h, h > hp, boxes);
    } else if (material && (bottom != nullptr || top == nullptr)) {
      const double hq = bottom->Height;
      if (std::fabs(hq - h) < kE) {
        RemoveAt(defs, i);
        continue;
      }
      AddHoleIfValid(bottom->LowerFace.get(), outline, holes);
      di->LowerFace = FaceAt(outline, false, s.ThicknessF - h, true);
      di->Walls = h < hq ? WallsOf(*di->LowerFace, -(hq - h), false, boxes)
                         : WallsOf(*di->LowerFace, h - hq, true, boxes);
    } else if (material) {
      const double hp = top->Height;
      if (std::fabs(hp - h) < kE) {
        RemoveAt(defs, i);
        continue;
      }
      AddHoleIfValid(top->LowerFace.get(), outline, holes);
      di->LowerFace = FaceAt(outline, false, hp - h, true);
      di->Walls = h < hp ? WallsOf(*di->LowerFace, -(hp - h), false, boxes)
                         : WallsOf(*di->LowerFace, h - hp, true, boxes);
    } else {
      if (!di->FromTop || h == 0.0 || outer != nullptr) {
        RemoveAt(defs, i);
        continue;
      }
      outer = di;
      result = true;
      s.Thickness = h;
      s.ThicknessF = static_cast<float>(h);
      s.OuterBox[0] = di->BoxMin[0];
      s.OuterBox[1] = di->BoxMin[1];
      s.OuterBox[2] = di->BoxMax[0];
      s.OuterBox[3] = di->BoxMax[1];
      BuildPartOutline(s, *di, boxes);
    }
    candidates.Keep(position);
    ++i;
  }
  return result;
}

// Whether the face's triangulation covers it once: every triangle turns its way round and their
// areas add up to the face's (no triangle over another, none twice).
bool TriangulatesOnce(const CPolygon& face) {
  CPolygon copy(face);
  copy.UpdateProperties();
  if (copy.Triangulate() != 0 || copy.TriangleCount != copy.PointCount - 2) return false;
  double sum = 0.0, cover = 0.0;
  for (std::int32_t t = 0; t < copy.TriangleCount; ++t) {
    const TPolygonTriangle& tri = copy.Triangles[static_cast<std::size_t>(t)];
    const T2DCoordDef& a = copy.Points[tri.a];
    const T2DCoordDef& b = copy.Points[tri.b];
    const T2DCoordDef& c = copy.Points[tri.c];
    const double area = (static_cast<double>(b.x) - a.x) * (static_cast<double>(c.y) - a.y) -
                        (static_cast<double>(b.y) - a.y) * (static_cast<double>(c.x) - a.x);
    sum += area;
    cover += std::fabs(area);
  }
  return cover <= std::fabs(sum) * (1.0 + 1e-9) + 1e-12;
}

// The face's holes spliced into its outline point to point (so that its points are those of the
// walls on its outline and holes), so that it triangulates: the bridges are sought again in the
// face turned a quarter or mirrored when the first ones leave a triangulation that does not
// cover the face once (all points exact in single precision either way).
void MergeFaceHoles(CPolygon& face) {
  auto turned = [](CPolygon& p, int way, bool back) {
    for (T2DCoordDef& q : p.Points) {
      const float x = q.x, y = q.y;
      switch (way) {
        case 1: q.x = -x; break;
        case 2: q = back ? T2DCoordDef{y, -x} : T2DCoordDef{-y, x}; break;
        case 3: q = back ? T2DCoordDef{-y, x} : T2DCoordDef{y, -x}; break;
        default: break;
      }
    }
    p.DropPrepared();
  };
  std::vector<std::unique_ptr<CPolygon>> holes;
  for (CPolygon* hole : face.Holes) holes.push_back(std::make_unique<CPolygon>(*hole));
  const std::vector<T2DCoordDef> outline = face.Points;
  for (int way = 0; way < 4; ++way) {
    if (way > 0) {
      face.Points = outline;
      face.PointCount = static_cast<std::int32_t>(outline.size());
      for (const auto& hole : holes) face.AddHole(*hole);
      turned(face, way, false);
      for (CPolygon* hole : face.Holes) turned(*hole, way, false);
    }
    face.MergeHolesAtVertices();
    turned(face, way, true);
    face.UpdateProperties();
    if (TriangulatesOnce(face)) return;
  }
  // None covers it once: the first bridges stand.
  face.Points = outline;
  face.PointCount = static_cast<std::int32_t>(outline.size());
  for (const auto& hole : holes) face.AddHole(*hole);
  face.MergeHolesAtVertices();
}

// The points a face had and its holes, and what merging them gave: a face with the same points
// and holes (the plate's bottom beside its top) takes the merged points as they are.
struct TMergedFace {
  const std::vector<const CPolygon*>* Holes = nullptr;
  std::vector<T2DCoordDef> Before, After;
};

void FinishFace(CPolygon& face, bool facingDown, const THoleRecords& holes, TMergedFace& last) {
  const auto found = holes.find(&face);
  if (found != holes.end()) {
    const std::vector<const CPolygon*>& own = found->second;
    auto same = [](const std::vector<T2DCoordDef>& a, const std::vector<T2DCoordDef>& b) {
      return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const T2DCoordDef& p, const T2DCoordDef& q) {
               return p.x == q.x && p.y == q.y;
             });
    };
    if (last.Holes != nullptr && *last.Holes == own && same(last.Before, face.Points)) {
      face.Points = last.After;
      face.PointCount = static_cast<std::int32_t>(face.Points.size());
      face.DropPrepared();
      face.Concave = true;
    } else {
      last.Holes = &own;
      last.Before = face.Points;
      for (const CPolygon* hole : own) face.AddHole(*hole);
      MergeFaceHoles(face);
      last.After = face.Points;
    }
  }
  face.UpdateProperties();
  face.DrawReversed = facingDown;
  face.Reversed = facingDown;
}

// Every remaining definition's faces into the solid; the definitions are deleted. Every face's
// bounds are refreshed, the walls' having been cached as they were made, and the solid's box is
// measured: from the walls' boxes measured then, joined in the order of the faces (a minimum or
// maximum of the runs' is that of their faces), so that the walls are not read again.
void HandOverFaces(CMachine3DPrimitive& s, std::int32_t start, CWallBoxes& boxes, const THoleRecords& holes) {
  std::vector<CPolygon*> stale;
  for (CPolygon* face : s.Faces) stale.push_back(face);
  // The solid's faces in order: a face, or a run of walls (face null) with its box.
  struct TPart {
    CPolygon* Face;
    const TFacesBox* Walls;
  };
  std::vector<TPart> parts;
  for (CPolygon* face : s.Faces) parts.push_back({face, nullptr});
  for (std::int32_t i = start; i < s.Definitions.GetCount(); ++i) {
    TDef& d = *s.Definitions[i];
    TMergedFace merged;
    if (d.LowerFace != nullptr && d.LowerFace->Valid) {
      FinishFace(*d.LowerFace, true, holes, merged);
      stale.push_back(d.LowerFace.get());
      parts.push_back({d.LowerFace.get(), nullptr});
      s.Faces.Add(d.LowerFace.release());
    }
    if (d.UpperFace != nullptr && d.UpperFace->Valid) {
      FinishFace(*d.UpperFace, false, holes, merged);
      stale.push_back(d.UpperFace.get());
      parts.push_back({d.UpperFace.get(), nullptr});
      s.Faces.Add(d.UpperFace.release());
    }
    if (d.Walls != nullptr) {
      // Their bounds and facing were set as they were made (FinishWalls): they are handed over
      // without being read.
      parts.push_back({nullptr, &boxes.Of(*d.Walls)});
      for (CPolygon* wall : d.Walls->Faces) s.Faces.Add(wall);
      d.Walls->Faces.SetCount(0);
    }
  }
  ClearDefinitions(s.Definitions);
  s.BoundsValid = false;
  for (CPolygon* face : stale)
    if (face != nullptr) face->RefreshBounds();
  s.FaceBoundsRefreshed();
  TFacesBox box;
  for (const TPart& part : parts) {
    if (part.Walls != nullptr) box.Add(*part.Walls);
    else if (part.Face != nullptr) box.Add(*part.Face);
  }
  if (box.Unordered) {
    // Not a number somewhere: the faces' own walk decides.
    s.UpdateBounds();
    return;
  }
  s.BoundsMin = box.Min;
  s.BoundsMax = box.Max;
  s.BoundsValid = true;
}

// The Top view's items that the extents and the silhouette read: top-level groups, and single
// items that pass the test.
template <typename Test, typename Visit>
void ForEachTopLevel(CDrawingContainer& view, Test singleTest, Visit visit) {
  ForEachTopLevelItem(view, [&](CDrawingPrim* item, bool group) {
    if (group || singleTest(item)) visit(item);
  });
}

double BaseStepFor(CDrawingContainer* top, double step) {
  if (step != DBL_MAX) return std::max(step, 1.0);
  double w = DBL_MAX, h = DBL_MAX;
  // The extents stay unset unless the view has a group: single outlines alone give the plain step.
  if (top != nullptr && top->GetGroupObjCount() > 0) {
    bool first = true;
    ForEachTopLevel(
        *top, [](CDrawingPrim* item) { return item->IsClosedWP(); },
        [&](CDrawingPrim* item) {
          double x0, y0, x1, y1;
          item->GetBounds(x0, y0, x1, y1);
          w = first ? x1 - x0 : std::max(w, x1 - x0);
          h = first ? y1 - y0 : std::max(h, y1 - y0);
          first = false;
        });
  }
  if (w == DBL_MAX) return 1.0;
  return std::max(w, h) * kBaseStepFactor;
}

// Mirrors the Bottom view in x about the middle of the Top view's window, so that it lies as
// seen from above.
void MirrorBottomView(CDrawingContainer& bottom, CDrawingContainer& top) {
  bottom.SelectAllObjects();
  if (bottom.ftmpGroup != nullptr) bottom.ftmpGroup->Scale(1, (top.Xmax - top.Xmin) * 0.5, 0.0, -1.0);
}

// A prism of the side outline in the side placement, whose z runs from the part's far side into
// it: from the outline's height (the material the cut leaves behind it) out past the viewed side.
std::unique_ptr<C3DPrimitive> SideCutPrism(const CPolygon& outline, double from, double to,
                                           const TTransformMatrix& placement) {
  auto lower = FaceAt(outline, false, from, true);
  auto upper = FaceAt(outline, true, to, true);
  lower->UpdateProperties();
  upper->UpdateProperties();
  CPolygonMesh3D walls;
  walls.ExtrudeWalls(*lower, static_cast<float>(to - from), true);
  lower->Reversed = true;
  upper->Reversed = false;
  for (CPolygon* wall : walls.Faces) wall->Reversed = false;
  auto prism = std::make_unique<C3DPrimitive>();
  MovePolygonsToPrimitive(walls, *prism);
  prism->Faces.Add(lower.release());
  prism->Faces.Add(upper.release());
  prism->PendingTransform = placement;
  prism->ApplyTransform();
  prism->RefreshFaceBounds();
  prism->UpdateBounds();
  return prism;
}

// How deep the part is seen from a side view: its outer box across the view's z.
double SideDepth(const CMachine3DPrimitive& s, int v) {
  return v == 4 || v == 5 ? s.OuterBox[3] - s.OuterBox[1] : s.OuterBox[2] - s.OuterBox[0];
}

// The outlines of the four side views cut the plate from the side.
void CutFromSides(CMachine3DPrimitive& s, CCollectionDrawingContainer& design) {
  const int views = std::min(design.GetCount(), 6);
  TSideCutWork work;
  for (int v = 2; v < views; ++v) {
    CDrawingContainer* view = design.GetContainer(v);
    if (view == nullptr) continue;
    s.CollectOutlines(*view, s.Definitions, true, true, false);
    if (s.Definitions.GetCount() == 0) continue;
    const TTransformMatrix placement = SidePlacement(s, v);
    const double depth = SideDepth(s, v);
    SortDefinitionsByKey(s.Definitions);
    s.SideSilhouette = BuildSideSilhouette(s, v, design);
    if (s.SideSilhouette == nullptr) {
      // Nothing to test the outlines against: the view is left out.
      s.DroppedOutlines += s.Definitions.GetCount();
      ClearDefinitions(s.Definitions);
      continue;
    }
    std::int32_t k = 0;
    while (k < s.Definitions.GetCount()) {
      TDef& dk = *s.Definitions[k];
      CPolygon& o = *dk.Outline;
      o.Placement = placement;
      TTransformMatrix::Translate(o.Placement, 0.0, 0.0, dk.Height);
      bool keep = true;
      if (s.SideSilhouette->GetRelation(o, nullptr, false, false) != 2) {
        Nudge(dk, kFirstNudge);
        keep = s.SideSilhouette->GetRelation(o, nullptr, false, false) == 2;
      }
      bool nudged = false;
      for (std::int32_t j = k - 1; keep && j >= 0; --j) {
        TDef& dj = *s.Definitions[j];
        if (dj.Outline->GetRelation(o, nullptr, false, false) != 0) continue;
        if (nudged) {
          keep = false;
          break;
        }
        Nudge(dk, dj.Nudge != 0.0f ? kSecondNudge : kFirstNudge);
        nudged = true;
        j = k;  // test every earlier outline again
      }
      if (keep && dk.Height >= depth - kE) keep = false;  // it would leave the whole part behind it
      if (!keep) {
        ++s.DroppedOutlines;
        RemoveAt(s.Definitions, k);
        continue;
      }
      if (CutWithSideOutline(s, o, dk.Height, work) == ESideCut::Failed) {
        // The traced walls did not close the solid: the prism of the outline is subtracted.
        ++s.SideCutsBySubtraction;
        const double from = std::fabs(dk.Height) > kE ? dk.Height : -kSideCutLead;
        s.GrowAlong[0] = s.GrowAlong[1] = s.GrowAlong[2] = false;
        s.Subtract(SideCutPrism(o, from, depth + kSideCutLead, placement));
      }
      ++k;
    }
    ClearDefinitions(s.Definitions);
  }
}

}  // namespace

TTransformMatrix SidePlacement(const CMachine3DPrimitive& s, int v) {
  TTransformMatrix m;
  TTransformMatrix::SetIdentity(m);
  const double half = std::numbers::pi / 2;
  const double xmin = s.OuterBox[0], ymin = s.OuterBox[1], xmax = s.OuterBox[2], ymax = s.OuterBox[3];
  switch (v) {
    case 2:
      TTransformMatrix::Translate(m, xmax, ymax, 0.0);
      TTransformMatrix::Rotate(m, -half, 0);
      TTransformMatrix::Rotate(m, half, 2);
      break;
    case 3:
      TTransformMatrix::Translate(m, xmin, ymin, 0.0);
      TTransformMatrix::Rotate(m, half, 0);
      TTransformMatrix::Rotate(m, half, 2);
      break;
    case 4:
      TTransformMatrix::Translate(m, xmin, ymax, 0.0);
      TTransformMatrix::Rotate(m, half, 2);
      break;
    default:
      TTransformMatrix::Translate(m, xmax, ymin, 0.0);
      TTransformMatrix::Rotate(m, std::numbers::pi, 0);
      TTransformMatrix::Rotate(m, half, 2);
      break;
  }
  return m;
}

std::unique_ptr<CPolygon> BuildSideSilhouette(CMachine3DPrimitive& s, int v, CCollectionDrawingContainer& design) {
  CDrawingContainer* top = design.GetCount() > 0 ? design.GetContainer(0) : nullptr;
  if (top == nullptr) return nullptr;
  const double c = (top->Xmax - top->Xmin) * 0.5;
  const bool across = v == 4 || v == 5;
  std::unique_ptr<CPolygon> silhouette;
  double q = 0.0, d = 0.0;
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1 && silhouette == nullptr) break;
    CDrawingContainer* view = design.GetCount() > pass ? design.GetContainer(pass) : nullptr;
    if (view == nullptr) continue;
    struct TSized {
      CDrawingPrim* Item;
      double Size;
    };
    std::vector<TSized> items;
    ForEachTopLevel(
        *view,
        [](CDrawingPrim* item) { return dynamic_cast<CCircle*>(item) != nullptr || dynamic_cast<CSpline*>(item) != nullptr; },
        [&](CDrawingPrim* item) {
          double x0, y0, x1, y1;
          item->GetBounds(x0, y0, x1, y1);
          items.push_back({item, (x1 - x0) + (y1 - y0)});
        });
    std::stable_sort(items.begin(), items.end(), [](const TSized& a, const TSized& b) { return a.Size > b.Size; });
    for (const TSized& entry : items) {
      CDrawingPrim* first = FirstMember(entry.Item);
      if (first == nullptr) continue;
      const double h = first->GetLineHeight();
      if (IsUnsetHeight(h)) continue;
      if (silhouette != nullptr && h <= q) continue;
      CPolygon outline(s.GetStepForItem(entry.Item));
      if (BuildFromGroup(outline, entry.Item, true) != 0) continue;
      T2DCoordDef lo{}, hi{};
      outline.GetBounds(lo, hi);
      double a = across ? lo.x : lo.y, b = across ? hi.x : hi.y;
      auto rectangle = std::make_unique<CPolygon>();
      rectangle->SetPointCount(4);
      if (silhouette == nullptr) {
        q = h;
        d = a;
        const float w = static_cast<float>(b - a), hf = static_cast<float>(h);
        rectangle->Points = {{0.0f, 0.0f}, {w, 0.0f}, {w, hf}, {0.0f, hf}};
        rectangle->UpdateProperties();
        silhouette = std::move(rectangle);
        continue;
      }
      if (pass == 0) {
        rectangle->Points = {{static_cast<float>(a - d), 0.0f}, {static_cast<float>(b - d), 0.0f},
                             {static_cast<float>(b - d), static_cast<float>(h)},
                             {static_cast<float>(a - d), static_cast<float>(h)}};
      } else {
        if (across) {
          a = 2 * c - a;
          b = 2 * c - b;
        }
        rectangle->Points = {{static_cast<float>(a - d), static_cast<float>(q)},
                             {static_cast<float>(b - d), static_cast<float>(q)},
                             {static_cast<float>(b - d), static_cast<float>(q - h)},
                             {static_cast<float>(a - d), static_cast<float>(q - h)}};
      }
      rectangle->UpdateProperties();
      std::unique_ptr<CPolygon> united = silhouette->Union(*rectangle, 0);
      if (united != nullptr) {
        united->UpdateProperties();
        silhouette = std::move(united);
      }
    }
  }
  return silhouette;
}

bool BuildFlatPart3D(CMachine3DPrimitive& s, CCollectionDrawingContainer& design, double step) {
  s.FlatBuild = true;
  // The build's own generator: its draws (circles' start angles, contour distances, base-height
  // offsets, the solid operations' perturbations) do not depend on any other build.
  const TModelRandomScope random(kSolidModelSeed);
  const int views = std::min(design.GetCount(), 6);
  CDrawingContainer* top = views > 0 ? design.GetContainer(0) : nullptr;
  if (top == nullptr) return false;
  bool result = false;
  try {
    s.BaseStep = BaseStepFor(top, step);
    s.CollectOutlines(*top, s.Definitions, true, false, false);
    if (CDrawingContainer* bottom = views > 1 ? design.GetContainer(1) : nullptr) {
      MirrorBottomView(*bottom, *top);
      s.CollectOutlines(*bottom, s.Definitions, false, false, false);
    }
    if (s.Definitions.GetCount() == 0) return false;
    SortDefinitionsByKey(s.Definitions);
    std::int32_t start = 0;
    if (s.StartItem != nullptr) {
      for (std::int32_t i = 0; i < s.Definitions.GetCount(); ++i)
        if (s.Definitions[i]->Source == s.StartItem) {
          start = i;
          break;
        }
    }
    // A cut that reaches out of the plate is a region of its own: as a piece it has no material
    // (the plate's own piece takes it), where it would otherwise build the plate a second time.
    if (s.StartItem != nullptr && start < s.Definitions.GetCount() && s.Definitions[start]->Source == s.StartItem &&
        s.Definitions[start]->Height < kE) {
      ClearDefinitions(s.Definitions);
      return false;
    }
    std::unordered_set<const TDef*> pieces;
    JoinCrossingCuts(s, start, pieces);
    CWallBoxes wallBoxes;
    THoleRecords holes;
    result = NestOutlines(s, start, wallBoxes, holes, pieces);
    HandOverFaces(s, start, wallBoxes, holes);
    // Without an outer outline the side views have no box to stand on.
    if (result) CutFromSides(s, design);
  } catch (...) {
    // A failing polygon or solid operation ends the build; the solid keeps the faces built so far.
    ClearDefinitions(s.Definitions);
    return false;
  }
  return result;
}

bool CMachine3DPrimitive::BuildFlatPartFrom(CCollectionDrawingContainer& design, CDrawingPrim* startItem, double step) {
  StartItem = startItem;
  struct TReset {
    CDrawingPrim*& Item;
    ~TReset() { Item = nullptr; }
  } reset{StartItem};
  return BuildFlatPart3D(*this, design, step);
}
