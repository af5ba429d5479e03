#include "part3d/machined_part.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <vector>

#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/polygon_from_items.h"
#include "foundation/exceptions.h"
#include "part3d/loose_outlines.h"

namespace {

constexpr double kZeroHeight = 1e-10;
constexpr double kMainOutlineKey = 1e8;
constexpr double kMainOutlineRaise = 0.01;
constexpr double kBaseStepDivisor = 300.0;
constexpr std::uint8_t kMillType = 0;

bool IsUnsetHeight(double h) { return std::fabs(h - UndefinedHeight) <= 1e-9; }

CDrawingPrim* FirstMember(CDrawingPrim* item) {
  CDrawingPrim* first = item != nullptr ? item->GetItem(0) : nullptr;
  return first != nullptr ? first : item;
}

double HeightOf(CDrawingPrim* item) {
  CDrawingPrim* first = FirstMember(item);
  return first != nullptr ? first->GetLineHeight() : UndefinedHeight;
}


bool IsClosedWithHeight(CDrawingPrim* item) { return item->IsClosedWP() && !IsUnsetHeight(HeightOf(item)); }

void Combine(C3DPrimitive& s, std::unique_ptr<C3DPrimitive> t, std::uint8_t operation) {
  if (operation == 3)
    s.Intersect(std::move(t));
  else if (operation == 2)
    s.Subtract(std::move(t));
  else
    s.Unite(std::move(t));
}

void FillFaceIds(C3DPrimitive& t) {
  const std::int32_t group = CurrentFaceGroup();
  for (CPolygon* face : t.Faces)
    if (face->FaceId == -1) face->FaceId = group;
}

// The placements of a view pair.
void PairPlacements(int v, const CMachine3DPrimitive& s, TTransformMatrix& m1, TTransformMatrix& m2) {
  TTransformMatrix::SetIdentity(m1);
  TTransformMatrix::SetIdentity(m2);
  const double half = std::numbers::pi / 2;
  const double xmin = s.OuterBox[0], ymin = s.OuterBox[1], xmax = s.OuterBox[2], ymax = s.OuterBox[3];
  if (v == 0) {
    TTransformMatrix::Scale(m2, 1, 1, -1);
  } else if (v == 2) {
    TTransformMatrix::Rotate(m1, half, 0);
    TTransformMatrix::Rotate(m1, half, 2);
    TTransformMatrix::Translate(m2, xmax, ymin, 0);
    TTransformMatrix::Scale(m2, 1, -1, 1);
    TTransformMatrix::Rotate(m2, -half, 0);
    TTransformMatrix::Rotate(m2, half, 2);
  } else {
    TTransformMatrix::Translate(m1, xmin, ymax, 0);
    TTransformMatrix::Rotate(m1, half, 2);
    TTransformMatrix::Translate(m2, xmin, ymin, 0);
    TTransformMatrix::Scale(m2, -1, 1, 1);
    TTransformMatrix::Rotate(m2, std::numbers::pi, 0);
    TTransformMatrix::Rotate(m2, half, 2);
  }
}

// How far an open prism must reach: beyond every item and height of the design.
float OpenEndFor(CCollectionDrawingContainer& design) {
  double reach = 0.0;
  for (int v = 0; v < std::min(design.GetCount(), 6); ++v) {
    CDrawingContainer* view = design.GetContainer(v);
    if (view == nullptr) continue;
    ForEachTopLevelItem(*view, [&](CDrawingPrim* item, bool) {
      double x0, y0, x1, y1;
      item->GetBounds(x0, y0, x1, y1);
      reach = std::max({reach, std::fabs(x0), std::fabs(y0), std::fabs(x1), std::fabs(y1)});
      const double h = HeightOf(item);
      if (!IsUnsetHeight(h) && std::isfinite(h)) reach = std::max(reach, std::fabs(h));
      const double start = StartHeightOf(item);
      if (start != kUnsetStartHeight && std::fabs(start) <= 1e16) reach = std::max(reach, std::fabs(start));
    });
  }
  return static_cast<float>(std::max(4999.0, 4.0 * reach + 100.0));
}

// Cuts made together: item solids that take material away, apart from one another and from the
// sides of the part's box, wait in a batch and are subtracted in one operation, so that the work
// of each does not grow with the cuts made before it (a block's face holding all its holes is cut
// once). A batch whose operation would need a second pass is made again one cut at a time, as
// each would have been made alone.
class CCutBatch {
public:
  explicit CCutBatch(CMachine3DPrimitive& s) : s_(s) {}
  CCutBatch(const CCutBatch&) = delete;
  CCutBatch& operator=(const CCutBatch&) = delete;
  ~CCutBatch() = default;

  // Whether an outline over this stretch of the plane must see the waiting cuts made first (its
  // role, a pocket or a boss, is told by the material under it).
  bool Meets(double x0, double y0, double x1, double y1) const {
    for (const TMember& m : members_)
      if (x0 - kApart < m.Hi.x && x1 + kApart > m.Lo.x && y0 - kApart < m.Hi.y && y1 + kApart > m.Lo.y) return true;
    return false;
  }

  // Subtracts the cut, now or with the batch.
  void Subtract(std::unique_ptr<C3DPrimitive> t, bool gx, bool gy, bool gz) {
    if (members_.empty() || gx != grow_[0] || gy != grow_[1] || gz != grow_[2]) {
      Flush();
      grow_[0] = gx, grow_[1] = gy, grow_[2] = gz;
    }
    T3DCoordDef lo, hi;
    t->UpdateBounds();
    t->GetBounds(lo, hi);
    if (AtTheSides(lo, hi)) {
      // Stretched out through the part's side by the operation: alone.
      Flush();
      SubtractAlone(std::move(t));
      return;
    }
    if (Meets(lo.x, lo.y, hi.x, hi.y)) Flush();
    members_.push_back({std::move(t), lo, hi});
  }

  void Flush() {
    if (members_.empty()) return;
    if (members_.size() == 1) {
      SubtractAlone(std::move(members_.front().Solid));
      members_.clear();
      return;
    }
    auto all = std::make_unique<C3DPrimitive>();
    for (const TMember& m : members_)
      for (const CPolygon* face : m.Solid->Faces) all->Faces.Add(new CPolygon(*face));
    all->RefreshFaceBounds();
    all->UpdateBounds();
    const std::int32_t gaveUp = s_.GaveUpOperations;
    s_.PassLimit = 1;
    SetGrowth();
    const bool done = s_.Subtract(std::move(all));
    s_.PassLimit = 8;
    if (!done) {
      // Not in one pass: each cut as it would have been made alone.
      s_.GaveUpOperations = gaveUp;
      for (TMember& m : members_) SubtractAlone(std::move(m.Solid));
    }
    members_.clear();
  }

private:
  // Cuts nearer than this to one another are not made together.
  static constexpr double kApart = 0.25;
  struct TMember {
    std::unique_ptr<C3DPrimitive> Solid;
    T3DCoordDef Lo, Hi;
  };

  bool AtTheSides(const T3DCoordDef& lo, const T3DCoordDef& hi) const {
    T3DCoordDef aLo, aHi;
    s_.GetBounds(aLo, aHi);
    if (aLo.x == FLT_MAX) return true;
    const float bl[3] = {lo.x, lo.y, lo.z}, bh[3] = {hi.x, hi.y, hi.z};
    const float al[3] = {aLo.x, aLo.y, aLo.z}, ah[3] = {aHi.x, aHi.y, aHi.z};
    for (int k = 0; k < 3; ++k)
      if (std::fabs(bl[k] - al[k]) <= 0.01f || std::fabs(bh[k] - ah[k]) <= 0.01f) return true;
    return false;
  }
  void SetGrowth() {
    s_.GrowAlong[0] = grow_[0];
    s_.GrowAlong[1] = grow_[1];
    s_.GrowAlong[2] = grow_[2];
  }
  void SubtractAlone(std::unique_ptr<C3DPrimitive> t) {
    SetGrowth();
    s_.Subtract(std::move(t));
  }

  CMachine3DPrimitive& s_;
  std::vector<TMember> members_;
  bool grow_[3] = {true, true, true};
};

}  // namespace

TMachinedBuildResult BuildMachinedPart3D(CMachine3DPrimitive& s, CCollectionDrawingContainer& design, double step,
                                         bool baseOnly, bool threadDetail, int mainMachineType) {
  TMachinedBuildResult result;
  s.Loops = std::make_unique<TListT<TListT<T3DCoordDef>>>(true, true);
  // The build's own generator: its draws (circles' start angles, contour distances, base-height
  // offsets, the solid operations' perturbations) do not depend on any other build.
  const TModelRandomScope random(kSolidModelSeed);
  s.ProgressTotal = 0;
  s.ProgressDone = 0;
  const std::int32_t gaveUpBefore = s.GaveUpOperations;
  const int views = std::min(design.GetCount(), 6);
  for (int v = 0; v < views; ++v)
    if (CDrawingContainer* view = design.GetContainer(v)) GroupLooseClosedOutlines(*view);
  for (int v = 0; v < views; ++v) {
    if (CDrawingContainer* view = design.GetContainer(v))
      ForEachTopLevelItem(*view, [&](CDrawingPrim* item, bool) {
        if (IsClosedWithHeight(item)) ++s.ProgressTotal;
      });
  }
  if (s.ProgressTotal == 0) return result;

  TPrimitiveList pending(true, true);
  // The base step from the Top view's size.
  {
    double w = DBL_MAX, hgt = DBL_MAX;
    CDrawingContainer* top = views > 0 ? design.GetContainer(0) : nullptr;
    if (top != nullptr && top->GetGroupObjCount() > 0) {
      CGroup* selection = top->ftmpGroup.get();
      bool first = true;
      auto measure = [&](CDrawingPrim* item) {
        double x0, y0, x1, y1;
        item->GetBounds(x0, y0, x1, y1);
        if (first) {
          w = x1 - x0;
          hgt = y1 - y0;
          first = false;
        } else {
          w = std::max(w, x1 - x0);
          hgt = std::max(hgt, y1 - y0);
        }
      };
      for (int i = 0; i < top->GetGroupObjCount(); ++i) {
        CGroup* group = top->GetGroupObj(i);
        if (group != nullptr && group != selection) measure(group);
      }
      for (int i = 0; i < top->GetGraphObjCount(); ++i) {
        CGraphic* item = top->GetGraphObj(i);
        if (item == nullptr) continue;
        CDrawingPrim* parent = item->GetGroup();
        if ((parent == nullptr || parent == selection) && item->IsClosedWP()) measure(item);
      }
    }
    if (step != DBL_MAX)
      s.BaseStep = std::max(step, 1.0);
    else if (w == DBL_MAX)
      s.BaseStep = 1.0;
    else
      s.BaseStep = std::max(std::max(w, hgt) / kBaseStepDivisor, 1.0);
  }
  s.OpenEnd = OpenEndFor(design);

  try {
    for (int v = 0; v + 1 < 6; v += 2) {
      if (v + 1 >= views) break;
      s.CurrentView = v;
      const bool gx = v != 2, gy = v != 4, gz = v != 0;
      CDrawingContainer* a = design.GetContainer(v);
      CDrawingContainer* b = design.GetContainer(v + 1);
      if (a == nullptr || b == nullptr) continue;
      const bool keyByY = v == 2 || v == 4;
      s.CurrentOuterItem = nullptr;
      if (v == 0) {
        if (a->ftmpGroup != nullptr) a->ftmpGroup->Clear();
        double best = 0.0;
        bool any = false;
        auto consider = [&](CDrawingPrim* item) {
          if (!IsClosedWithHeight(item)) return;
          const double area = item->GetArea();
          if (!any || area > best) {
            best = area;
            s.CurrentOuterItem = item;
            any = true;
          }
        };
        for (int i = 0; i < a->GetGraphObjCount(); ++i) {
          CGraphic* item = a->GetGraphObj(i);
          if (item != nullptr && item->GetGroup() == nullptr) consider(item);
        }
        for (int i = 0; i < a->GetGroupObjCount(); ++i)
          if (CGroup* group = a->GetGroupObj(i)) consider(group);
      }
      s.CollectOutlines(*a, s.Definitions, true, keyByY, v == 2);
      s.CollectOutlines(*b, s.Definitions, true, keyByY, v != 2);
      if (!threadDetail)
        for (TPrimitiveDefStruct* d : s.Definitions) d->EdgeEffect->ThreadsShown = false;
      if (s.Definitions.GetCount() == 0) continue;

      TTransformMatrix m1, m2;
      PairPlacements(v, s, m1, m2);
      if (v == 0) {
        for (TPrimitiveDefStruct* d : s.Definitions) {
          if (d->Source != s.CurrentOuterItem || s.CurrentOuterItem == nullptr) continue;
          d->Key = static_cast<float>(kMainOutlineKey);
          d->Height += kMainOutlineRaise;
          break;
        }
      }
      if (s.Definitions.GetCount() > 1) {
        SortDefinitionsByKey(s.Definitions);
        if (mainMachineType == kMillType) {
          MoveOppositeLinkedDefinitionsToEnd(s.Definitions, s.CurrentOuterItem);
          MoveThreadedDefinitionsToEnd(s.Definitions, s.CurrentOuterItem);
        }
      }
      if (v == 0) s.Definitions[0]->BaseHeight = 0.0;

      // The Top pair's pockets wait to be cut together.
      CCutBatch cuts(s);
      std::int32_t i = 0;
      while (i < s.Definitions.GetCount()) {
        TPrimitiveDefStruct* d = s.Definitions[i];
        if (cuts.Meets(d->BoxMin[0], d->BoxMin[1], d->BoxMax[0], d->BoxMax[1])) cuts.Flush();
        if (s.Faces.GetCount() == 0) {
          if (d->FromTop && d->Height != 0.0) {
            result.Built = true;
            s.Thickness = d->Height;
            s.ThicknessF = static_cast<float>(d->Height);
            s.OuterBox[0] = d->BoxMin[0];
            s.OuterBox[1] = d->BoxMin[1];
            s.OuterBox[2] = d->BoxMax[0];
            s.OuterBox[3] = d->BoxMax[1];
          } else {
            // Nothing to stand a base on: the outline is left out.
            ++s.DroppedOutlines;
            delete d;
            s.Definitions.Delete(i);
            continue;
          }
        }
        bool adding = true;
        std::unique_ptr<C3DPrimitive> t = BuildDefinitionSolid(s, *d, m1, m2, v, adding);
        if (s.Faces.GetCount() == 0) {
          FillFaceIds(*t);
          for (CPolygon* face : t->Faces) s.Faces.Add(face);
          t->Faces.SetCount(0);
          s.BoundsValid = false;
          s.RefreshFaceBounds();
          s.UpdateBounds();
          // The placements of the Top pair's opposite view now carry the base's height; those of
          // the other pairs read its box.
        } else if (adding) {
          ++s.ProgressDone;
          cuts.Flush();
          s.GrowAlong[0] = gx;
          s.GrowAlong[1] = gy;
          s.GrowAlong[2] = gz;
          s.JitterView = static_cast<std::int8_t>(v);
          if (!baseOnly) {
            FillFaceIds(*t);
            s.Unite(std::move(t));
          }
        } else if (std::fabs(d->Height) <= kZeroHeight) {
          auto entry = std::make_unique<TPrimitiveListItem>();
          entry->GrowX = gx;
          entry->GrowY = gy;
          entry->GrowZ = gz;
          std::uint8_t role = d->Source != nullptr ? d->Source->GetRegionRole() : 0;
          if (role == 0 || role > 3) role = 2;
          entry->Operation = role;
          entry->Solid = std::move(t);
          pending.Add(entry.release());
        } else {
          // A removing item is cut along its drawn outline: its walls that lie in the part's
          // walls (a pocket sharing an edge with the outline) are resolved in their plane by the
          // subtraction, so nothing moves the drawn walls out.
          ++s.ProgressDone;
          if (!baseOnly) {
            FillFaceIds(*t);
            if (v == 0) {
              cuts.Subtract(std::move(t), gx, gy, gz);
            } else {
              s.GrowAlong[0] = gx;
              s.GrowAlong[1] = gy;
              s.GrowAlong[2] = gz;
              s.Subtract(std::move(t));
            }
          }
        }
        ++i;
      }
      cuts.Flush();
      ClearDefinitions(s.Definitions);
    }

    // The cuts through, those of one kind one after another made together.
    CCutBatch through(s);
    for (TPrimitiveListItem* entry : pending) {
      if (!baseOnly && entry->Operation == 2) {
        through.Subtract(std::move(entry->Solid), entry->GrowX, entry->GrowY, entry->GrowZ);
      } else {
        through.Flush();
        s.GrowAlong[0] = entry->GrowX;
        s.GrowAlong[1] = entry->GrowY;
        s.GrowAlong[2] = entry->GrowZ;
        if (!baseOnly) Combine(s, std::move(entry->Solid), entry->Operation);
      }
      entry->Solid.reset();
      ++s.ProgressDone;
    }
    through.Flush();
  } catch (...) {
    // A failure inside a polygon, mesh or solid operation ends the build without a model; the
    // solid keeps what was built so far.
    ClearDefinitions(s.Definitions);
    result.Built = false;
  }
  result.GaveUp = s.GaveUpOperations - gaveUpBefore;
  result.Dropped = s.DroppedOutlines;
  return result;
}

void ForEachTopLevelItem(CDrawingContainer& view, const std::function<void(CDrawingPrim*, bool)>& visit) {
  CGroup* selection = view.ftmpGroup.get();
  for (int i = 0; i < view.GetGroupObjCount(); ++i) {
    CGroup* group = view.GetGroupObj(i);
    if (group == nullptr || group == selection || group->Auxiliary) continue;
    CDrawingPrim* parent = group->GetGroup();
    if (parent != nullptr && parent != selection) continue;
    visit(static_cast<CDrawingPrim*>(group), true);
  }
  for (int i = 0; i < view.GetGraphObjCount(); ++i) {
    CGraphic* item = view.GetGraphObj(i);
    if (item == nullptr || item->Auxiliary) continue;
    CDrawingPrim* parent = item->GetGroup();
    if (parent != nullptr && parent != selection) continue;
    visit(static_cast<CDrawingPrim*>(item), false);
  }
}
