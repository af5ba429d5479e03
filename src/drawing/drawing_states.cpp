/*
 * Detects whether a design changed since a result was computed from it, by comparing remembered
 * undo counts, redo counts and state ids with the present ones. SaveState records the design in a
 * slot and clears its mark; IsChanged answers from the mark, or else compares the slot with a
 * fresh record put into slot 1. Slot 1 is therefore working space that these queries overwrite.
 * The global title holder is also created and destroyed here.
 */
#include "drawing/drawing_states.h"

#include <algorithm>

#include "drawing/collection.h"
#include "drawing/drawing_text.h"

CDrawingManager* DrawingManager = nullptr;

void CreateDrawingManager() {
  delete DrawingManager;
  DrawingManager = new CDrawingManager();
}

void DestroyDrawingManager() {
  delete DrawingManager;
  // Null again, so that a later create or destroy does not delete the same object twice.
  DrawingManager = nullptr;
}

CDrawingStatesManager::CDrawingStatesManager(CCollectionDrawingContainer* design) : Design(design) {
  for (int i = 0; i < kDrawingStateSlots; ++i) FStates.Add(new CDrawingState());
}

CDrawingState* CDrawingStatesManager::GetState(std::int8_t slot) {
  if (!(slot >= 0 && slot < FStates.GetCount())) DRAWING_CHECK_FAILED("_Owner >= 0 && _Owner < FStates->Count");
  return FStates[slot];
}

void CDrawingStatesManager::ResetState(std::int8_t slot) { *GetState(slot) = CDrawingState(); }

namespace {

// Writes the undo state of the design's views into the record (views it lacks keep theirs).
void TakeState(CCollectionDrawingContainer* design, CDrawingState& state) {
  // Only the first six views count. With two views, entries 2 to 5 of a new record stay at -1 on
  // both sides of a comparison and so compare equal.
  const int views = design != nullptr ? std::min(design->GetCount(), kDrawingStateViews) : 0;
  for (int i = 0; i < views; ++i) {
    CDrawingContainer* view = design->GetContainer(i);
    state.UndoCounts[i] = view->UndoList->GetCount();
    state.RedoCounts[i] = view->RedoList->GetCount();
    state.StateIds[i] = view->GetUndoStateId();
  }
  state.Changed = false;
}

bool SameViews(const CDrawingState& a, const CDrawingState& b) {
  for (int i = 0; i < kDrawingStateViews; ++i) {
    if (a.UndoCounts[i] != b.UndoCounts[i] || a.RedoCounts[i] != b.RedoCounts[i] || a.StateIds[i] != b.StateIds[i])
      return false;
  }
  return true;
}

}  // namespace

void CDrawingStatesManager::SaveState(std::int8_t slot) { TakeState(Design, *GetState(slot)); }

bool CDrawingStatesManager::IsChanged(std::int8_t slot) {
  CDrawingState* state = GetState(slot);
  if (state->Changed) return true;
  SaveState(1);
  return !SameViews(*state, *GetState(1));
}

CDrawingState CDrawingStatesManager::Current() const {
  CDrawingState state;
  TakeState(Design, state);
  return state;
}

bool CDrawingStatesManager::Stands(const CDrawingState& state) const {
  return Design != nullptr && !state.Changed && SameViews(state, Current());
}

void CDrawingStatesManager::SetChanged(std::int8_t slot, bool value) {
  GetState(slot)->Changed = value;
  // Clearing the mark records the design anew, so the slot stands for the design as it is now;
  // setting the mark leaves the old record alone.
  if (!value) SaveState(slot);
}

void CDrawingStatesManager::SetAllChanged(bool value) {
  for (int s = 0; s < kDrawingStateSlots; ++s) SetChanged(static_cast<std::int8_t>(s), value);
}
