#include "toolpaths/toolpath_moves.h"

#include "drawing/circular.h"
#include "foundation/angles.h"

#include "drawing/group.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/machine_drawing_container.h"

std::vector<CGraphic*> MovesOf(CDrawingPrim* toolpath) {
  std::vector<CGraphic*> moves;
  if (toolpath == nullptr) return moves;
  if (auto* line = ItemCast<CGraphic>(toolpath)) {
    moves.push_back(line);
    return moves;
  }
  // A group of lines alone, a toolpath's usual form: its items are its lines, read off its list
  // (each item asked for and cast costs more than the rest of the walk).
  if (auto* group = ItemCast<CGroup>(toolpath); group != nullptr && group->GetGroupCount() == 0) {
    // Copied off the list at once: each line asked for by its index is checked against the
    // count, and each one appended checks the room left.
    moves.assign(group->GroupObj.begin(), group->GroupObj.end());
    std::erase(moves, nullptr);
    return moves;
  }
  const int count = toolpath->GetItemsCount();
  moves.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i)
    if (auto* line = ItemCast<CGraphic>(toolpath->GetItem(i))) moves.push_back(line);
  return moves;
}

std::vector<CGraphic*> TakeMoves(CMachineDrawingContainer* view, CDrawingPrim* toolpath) {
  std::vector<CGraphic*> moves = MovesOf(toolpath);
  if (auto* group = dynamic_cast<CGroup*>(toolpath)) {
    if (group->GetGroupCount() > 0) group->UngroupAll();
    else group->Clear();
    view->DeleteItem(group);
  } else if (auto* line = dynamic_cast<CGraphic*>(toolpath)) {
    if (auto* parent = dynamic_cast<CGroup*>(line->GetGroup())) parent->RemoveObj(line, false);
  }
  return moves;
}

CGroup* GroupMoves(CMachineDrawingContainer* view, const std::vector<CGraphic*>& moves) {
  CGroup* selection = view->ftmpGroup.get();
  selection->Clear();
  if (moves.empty()) return nullptr;
  {
    // The box is worked out once, when the lock opens; the lines, in no group, go in together
    // with one notice of the change.
    CGroupUpdateLock lock(selection);
    selection->InsertObjs(moves);
  }
  CGroup* group = view->GroupSelection();
  selection->Clear();
  return group;
}

TColorRef ColourOf(CDrawingPrim* move) { return move->GetDrawAttributes()->Colour; }

bool WithinSweep(const CArc* arc, double angle) {
  double along = angle - arc->StartAngle;
  if (arc->DeltaAngle < 0) along = -along;
  along = std::fmod(along, kTwoPi);
  if (along < 0) along += kTwoPi;
  return along <= std::fabs(arc->DeltaAngle);
}

void DeleteMoves(CMachineDrawingContainer* view, const std::vector<CGraphic*>& moves) { view->DeleteGraphics(moves); }
