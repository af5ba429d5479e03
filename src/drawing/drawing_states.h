// Whether a design changed since a result was computed from it: numbered slots remember the
// undo state of the six views at that moment. And the holder of the current design's title.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/lists.h"
#include "foundation/types.h"

class CCollectionDrawingContainer;

inline constexpr int kDrawingStateViews = 6;
inline constexpr int kDrawingStateSlots = 11;

struct CDrawingState {
  std::int32_t UndoCounts[kDrawingStateViews] = {-1, -1, -1, -1, -1, -1};
  std::int32_t RedoCounts[kDrawingStateViews] = {-1, -1, -1, -1, -1, -1};
  // The drawing state of each view (see CDrawingContainer::GetUndoStateId): an undo followed
  // by a new edit leaves the lengths as they were but not the state.
  std::uint64_t StateIds[kDrawingStateViews] = {};
  bool Changed = true;
};

using CDrawingStatesList = TListT<CDrawingState>;

class CDrawingStatesManager {
public:
  explicit CDrawingStatesManager(CCollectionDrawingContainer* design);
  CDrawingState* GetState(std::int8_t slot);
  void ResetState(std::int8_t slot);
  void SaveState(std::int8_t slot);
  bool IsChanged(std::int8_t slot);
  // The design as it stands, for a result kept beside the slots (not marked changed); and
  // whether the design still stands as it did then (false without a design).
  CDrawingState Current() const;
  bool Stands(const CDrawingState& state) const;
  void SetChanged(std::int8_t slot, bool value);
  void SetAllChanged(bool value);

  CCollectionDrawingContainer* Design;
  CDrawingStatesList FStates{true, true};
};

class CDrawingManager {
public:
  AnsiString Title = "Untitled";
};

extern CDrawingManager* DrawingManager;
void CreateDrawingManager();
void DestroyDrawingManager();
