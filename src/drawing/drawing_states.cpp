#include "drawing/drawing_states.h"

#include "drawing/collection.h"
#include "drawing/drawing_text.h"

CDrawingManager* DrawingManager = nullptr;

void CreateDrawingManager() {
  delete DrawingManager;
  DrawingManager = new CDrawingManager();
}

void DestroyDrawingManager() {
  delete DrawingManager;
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

void CDrawingStatesManager::SaveState(std::int8_t slot) {
  CDrawingState* state = GetState(slot);
  const int views = Design != nullptr ? std::min(Design->GetCount(), kDrawingStateViews) : 0;
  for (int i = 0; i < views; ++i) {
    CDrawingContainer* view = Design->GetContainer(i);
    state->UndoCounts[i] = view->UndoList->GetCount();
    state->RedoCounts[i] = view->RedoList->GetCount();
    state->StateIds[i] = view->GetUndoStateId();
  }
  state->Changed = false;
}

bool CDrawingStatesManager::IsChanged(std::int8_t slot) {
  CDrawingState* state = GetState(slot);
  if (state->Changed) return true;
  SaveState(1);
  const CDrawingState* now = GetState(1);
  for (int i = 0; i < kDrawingStateViews; ++i) {
    if (state->UndoCounts[i] != now->UndoCounts[i] || state->RedoCounts[i] != now->RedoCounts[i] ||
        state->StateIds[i] != now->StateIds[i])
      return true;
  }
  return false;
}

void CDrawingStatesManager::SetChanged(std::int8_t slot, bool value) {
  GetState(slot)->Changed = value;
  if (!value) SaveState(slot);
}

void CDrawingStatesManager::SetAllChanged(bool value) {
  for (int s = 0; s < kDrawingStateSlots; ++s) SetChanged(static_cast<std::int8_t>(s), value);
}
