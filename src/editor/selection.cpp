// What lies under the mouse and what is selected: picking at a pixel, the rubber-band
// selections (inside, crossing), selection by program and the chain of joined lines.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/intersections.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "editor/editor_control.h"
#include "foundation/assertion.h"

namespace {

// The selection buffer of a pick: four words per hit (count, two depths, one name).
constexpr std::size_t kSelectBufferWords = 5000;

// The box a rubber band tests: the outermost persistent group's when the item has one.
void TestBounds(CGraphic* item, double& minX, double& minY, double& maxX, double& maxY) {
  CDrawingPrim* outer = item->GetOutermostGroup();
  (outer != nullptr ? outer : static_cast<CDrawingPrim*>(item))->GetBounds(minX, minY, maxX, maxY);
}

bool BoxInside(double minX, double minY, double maxX, double maxY, double rxmin, double rymin, double rxmax,
               double rymax) {
  return minX >= rxmin && maxX <= rxmax && minY >= rymin && maxY <= rymax;
}

// Whether two primitives meet anywhere, touching points and overlaps included.
bool Meet(CDrawingPrim* a, CDrawingPrim* b) {
  TIntersectionList points;
  bool overlap = false;
  return IntersectPrimitives(a, b, points, true, overlap, true, false) > 0 || overlap;
}

std::unique_ptr<CStraight> Side(double x0, double y0, double x1, double y1) {
  auto side = std::make_unique<CStraight>(nullptr, -1);
  side->PositionX = x0;
  side->PositionY = y0;
  side->DeltaX = x1 - x0;
  side->DeltaY = y1 - y0;
  side->UpdateCentre();
  return side;
}

}  // namespace

bool C2DEditor::SelectionIsEmpty() const { return FSelectionGroup == nullptr || FSelectionGroup->IsEmpty(); }

bool C2DEditor::InSelection(CDrawingPrim* item) const {
  if (item == nullptr || FSelectionGroup == nullptr) return false;
  for (CDrawingPrim* g = item->GetGroup(); g != nullptr; g = g->GetGroup())
    if (g == FSelectionGroup) return true;
  return false;
}

// ---------------------------------------------------------------- picking

int C2DEditor::DoSelect(int x, int y, int size) {
  FPickedObject = nullptr;
  // Another thread setting up or painting the view: no pick now. The lock is held through the
  // pick, so that the matrices cannot change under it.
  std::unique_lock<std::recursive_mutex> lock(FRenderLock, std::try_to_lock);
  if (!lock.owns_lock() || FCurrDrawingContainer == nullptr) return -1;
  if (BeginGLWork() == nullptr) return -1;
  CEditorPainter* painter = FSurface.GetPainter();
  std::vector<std::uint32_t> names;
  int hits = 0;
  {
    struct TRestoreView {
      C2DEditor& editor;
      ~TRestoreView() {
        // The matrices of the whole window again; no drawing-system call, so the picture on
        // screen stays as it was.
        const int depth = editor.FGLWorkDepth;
        editor.FGLWorkDepth = 0;
        editor.PrepareModelMatrix(false, 0, 0, 0, 0);
        editor.FGLWorkDepth = depth;
        editor.EndGLWork();
      }
    } restore{*this};
    painter->BeginPicking(kSelectBufferWords);
    painter->PushMatrix();
    try {
      PrepareModelMatrix(true, x, y, size, size);
      RenderObject(kSelectMode, romAll);
    } catch (...) {
      painter->PopMatrix();
      painter->EndPicking(names);
      throw;
    }
    painter->PopMatrix();
    hits = painter->EndPicking(names);
  }
  if (hits <= 0) return -1;
  int accepted = -1;
  // The last drawn lies on top: the walk goes from the last hit to the first.
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    const std::uint32_t raw = *it;
    if (raw == ~0u) continue;  // drawn under no name
    const int name = static_cast<int>(raw);
    if (name == kFrameOutlineName) continue;
    if (accepted == -1) {
      FPickedObject = FCurrDrawingContainer->FindObjByIdent(name);
      if (FPickedObject != nullptr && !FPickedObject->NotSelectable) accepted = name;
    }
    // Handles and key points win over primitives wherever they lie in the buffer.
    if (IsFrameHandleName(name) || name == kRotationCentreName || IsKeyPointPickName(name)) return name;
  }
  return accepted;
}

// ---------------------------------------------------------------- rubber bands

void C2DEditor::SelectRegionFull(double x1, double y1, double x2, double y2, bool clearFirst) {
  if (FCurrDrawingContainer == nullptr) return;
  const double rxmin = std::min(x1, x2), rxmax = std::max(x1, x2);
  const double rymin = std::min(y1, y2), rymax = std::max(y1, y2);
  if (clearFirst) {
    FChangeTypeRectTimer->SetEnabled(false);
    FSelectionGroup->Clear();
  }
  FSelectionGroup->BeginUpdate();
  struct TClose {
    CGroup* group;
    ~TClose() { group->EndUpdate(); }
  } close{FSelectionGroup};
  CDrawingContainer& view = *FCurrDrawingContainer;
  for (int i = 0; i < view.GetGraphObjCount(); ++i) {
    CGraphic* item = view.GetGraphObj(i);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    TestBounds(item, minX, minY, maxX, maxY);
    if (BoxInside(minX, minY, maxX, maxY, rxmin, rymin, rxmax, rymax)) FSelectionGroup->InsertObj(item, -1);
  }
}

std::unique_ptr<TListT<CGraphic>> C2DEditor::SelectRegionCrossing(double x1, double y1, double x2, double y2,
                                                                  bool clearFirst, bool returnOnly) {
  if (FCurrDrawingContainer == nullptr) return nullptr;
  // A band of no width or height still has a border that crosses what lies along it.
  if (std::fabs(x1 - x2) <= 0.0001) x1 -= 0.001;
  if (std::fabs(y1 - y2) <= 0.0001) y1 -= 0.001;
  const double rxmin = std::min(x1, x2), rxmax = std::max(x1, x2);
  const double rymin = std::min(y1, y2), rymax = std::max(y1, y2);
  std::unique_ptr<TListT<CGraphic>> result;
  if (returnOnly) {
    result = std::make_unique<TListT<CGraphic>>(false, true);
  } else if (clearFirst) {
    FChangeTypeRectTimer->SetEnabled(false);
    FSelectionGroup->Clear();
  }
  const std::unique_ptr<CStraight> sides[4] = {Side(rxmin, rymin, rxmax, rymin), Side(rxmax, rymin, rxmax, rymax),
                                               Side(rxmin, rymax, rxmax, rymax), Side(rxmin, rymin, rxmin, rymax)};
  if (!returnOnly) FSelectionGroup->BeginUpdate();
  struct TClose {
    CGroup* group;
    ~TClose() {
      if (group != nullptr) group->EndUpdate();
    }
  } close{returnOnly ? nullptr : FSelectionGroup};
  CDrawingContainer& view = *FCurrDrawingContainer;
  for (int i = 0; i < view.GetGraphObjCount(); ++i) {
    CGraphic* item = view.GetGraphObj(i);
    double minX = 0, minY = 0, maxX = 0, maxY = 0;
    TestBounds(item, minX, minY, maxX, maxY);
    bool taken = BoxInside(minX, minY, maxX, maxY, rxmin, rymin, rxmax, rymax);
    // Boxes that only touch the border are still tested: an item lying along the border
    // touches it (a band of no width drawn over a line).
    if (!taken && !(minX > rxmax || maxX < rxmin || minY > rymax || maxY < rymin)) {
      if (auto* text = dynamic_cast<CAbstractText*>(item)) {
        // A text counts by its frame: the band's border must cut it.
        double lx0 = 0, ly0 = 0, lx1 = 0, ly1 = 0;
        text->GetLocalBounds(lx0, ly0, lx1, ly1);
        double cx[4] = {}, cy[4] = {};
        text->TransformPoint(cx[0], cy[0], lx0, ly0);
        text->TransformPoint(cx[1], cy[1], lx1, ly0);
        text->TransformPoint(cx[2], cy[2], lx1, ly1);
        text->TransformPoint(cx[3], cy[3], lx0, ly1);
        for (int k = 0; k < 4 && !taken; ++k) {
          const std::unique_ptr<CStraight> edge = Side(cx[k], cy[k], cx[(k + 1) % 4], cy[(k + 1) % 4]);
          for (const auto& side : sides)
            if (Meet(side.get(), edge.get())) {
              taken = true;
              break;
            }
        }
      } else {
        for (const auto& side : sides)
          if (Meet(item, side.get())) {
            taken = true;
            break;
          }
      }
    }
    if (!taken) continue;
    if (returnOnly) {
      if (result->IndexOf(item) < 0) result->Add(item);
    } else {
      FSelectionGroup->InsertObj(item, -1);
    }
  }
  return result;
}

// ---------------------------------------------------------------- selection by program

void C2DEditor::SelectObjects(TListT<CDrawingPrim>* items, TZoomEnum zoom, bool switchView) {
  FChangeTypeRectTimer->SetEnabled(false);
  FRotateFrame = false;
  if (FSelectionGroup != nullptr) FSelectionGroup->Clear();
  if (switchView && items != nullptr && items->GetCount() > 0) {
    CDrawingPrim* first = (*items)[0];
    ZASSERT_TEXT(first != nullptr, "Region != NULL");
    auto* view = dynamic_cast<CDrawingContainer*>(first->GetParent());
    ZASSERT_TEXT(view != nullptr, "Region->Parent != NULL");
    SetNewDrawingContainer(view);
  }
  if (items != nullptr) {
    for (CDrawingPrim* item : *items) {
      ZASSERT_TEXT(item != nullptr, "Region != NULL");
      ZASSERT_TEXT(FCurrDrawingContainer != nullptr && item->GetParent() == FCurrDrawingContainer,
                   "Region->Parent == FCurrDrawingContainer");
      if (auto* group = dynamic_cast<CGroup*>(item)) FSelectionGroup->InsertGroup(group, -1);
      else if (auto* prim = dynamic_cast<CGraphic*>(item)) FSelectionGroup->InsertObj(prim, -1);
    }
  }
  if (OnObjectSelect) OnObjectSelect(this, nullptr);
  ZASSERT_TEXT(zoom != zeMaxToPoint, "_ZoomType != ztMaxZoomToPoint");
  ApplyZoom(TZoom{zoom, T2DPoint{0.0, 0.0}});
  ForcedInvalidate();
}

void C2DEditor::SelectObjects(CDrawingPrim* item, TZoomEnum zoom, bool switchView) {
  ZASSERT_TEXT(item != nullptr, "_Region != NULL");
  if (switchView) {
    auto* view = dynamic_cast<CDrawingContainer*>(item->GetParent());
    ZASSERT_TEXT(view != nullptr, "_Region->Parent != NULL");
    SetNewDrawingContainer(view);
  }
  ZASSERT_TEXT(FCurrDrawingContainer != nullptr && item->GetParent() == FCurrDrawingContainer,
               "_Region->Parent == FCurrDrawingContainer");
  FChangeTypeRectTimer->SetEnabled(false);
  FSelectionGroup->Clear();
  auto* group = dynamic_cast<CGroup*>(item);
  if (group != nullptr) FSelectionGroup->InsertGroup(group, -1);
  else if (auto* prim = dynamic_cast<CGraphic*>(item)) FSelectionGroup->InsertObj(prim, -1);
  if (OnObjectSelect) OnObjectSelect(this, group != nullptr ? nullptr : item);
  ApplyZoom(TZoom{zoom, T2DPoint{0.0, 0.0}});
  Invalidate();
}

void C2DEditor::AddToSelection(CDrawingPrim* item) {
  ZASSERT_TEXT(FCurrDrawingContainer != nullptr, "FCurrDrawingContainer != NULL");
  ZASSERT_TEXT(item != nullptr && item->GetParent() == FCurrDrawingContainer,
               "_Region->Parent == FCurrDrawingContainer");
  FCurrDrawingContainer->SelectItem(item);
  if (FUpdateCount > 0) return;
  if (OnObjectSelect) OnObjectSelect(this, dynamic_cast<CGroup*>(item) != nullptr ? nullptr : item);
}

void C2DEditor::SelectAll() {
  if (FCurrDrawingContainer == nullptr) return;
  FChangeTypeRectTimer->SetEnabled(false);
  FCurrDrawingContainer->SelectAllObjects();
  if (OnObjectSelect) OnObjectSelect(this, nullptr);
  InvalidateSelectionBounds();
}

void C2DEditor::ClearSelection() {
  ZASSERT_TEXT(FCurrDrawingContainer != nullptr, "FCurrDrawingContainer != NULL");
  FChangeTypeRectTimer->SetEnabled(false);
  FCurrDrawingContainer->ClearSelection();
  if (FUpdateCount > 0) return;
  if (OnObjectSelect) OnObjectSelect(this, nullptr);
}

void C2DEditor::SelectJoinedObjects(CGraphic* start) {
  if (start == nullptr || FCurrDrawingContainer == nullptr) return;
  std::unordered_set<CGraphic*> collected;
  for (int end : {spFIRSTPOINT, spSECONDPOINT}) {
    T2DPoint p;
    if (!CGraphic::GetDefinedEndPoint(start, end, p)) continue;
    CGraphic* current = start;
    // A closed chain leads back to its start, which ends the walk.
    for (;;) {
      T2DPoint far;
      CGraphic* next = FindJoinedPrimitive(current, p.x, p.y, far, false);
      if (next == nullptr || next == start || collected.count(next) != 0) break;
      if (CGraphic::GetRootGroupOf(next) != FSelectionGroup) AddToSelection(next);
      collected.insert(next);
      current = next;
      p = far;
    }
  }
}
