// What the design-wide machine operations (members of the design, collection_operations.cpp)
// need from outside: the part's machine flags and the manufacturing-copy hooks.
#pragma once

#include <cstdint>
#include <functional>

#include "drawing/collection.h"

class CMachineDrawingContainer;

// What the views beside Top ask of the part: whether one of its fabrication machines has the
// preprocessing flag cleared (it works on more faces than the Top one). The part implements it.
class IPartMachineFlags {
public:
  virtual ~IPartMachineFlags() = default;
  virtual bool HasMachineWithFlagCleared() = 0;
};

// The design's view at the position as a machine view (null when there is none or it is a plain
// view).
CMachineDrawingContainer* GetMachineView(CCollectionDrawingContainer& design, int index);

// What CCollectionDrawingContainer::CreateManufacturingCopy calls on: the 3D model installs the
// converter that makes the copy, and the job tells whether the copy's profiles are to be
// prepared (a machine of the part has a preprocessing flag cleared).
struct TManufacturingHooks {
  std::function<CCollectionDrawingContainer*(CCollectionDrawingContainer& design, int argument, bool firstOption)> Convert;
  std::function<bool()> PartNeedsPreprocessing;
};
void SetManufacturingHooks(TManufacturingHooks hooks);
// The plain manufacturing conversion: a copy of the design without its comment and export
// lines, which nobody makes (the caller owns it). The works object installs it as the
// converter until the 3D model brings its own.
CCollectionDrawingContainer* CopyWithoutCommentAndExportLines(CCollectionDrawingContainer& design);
// The hooks installed, so that one installer keeps the other's.
const TManufacturingHooks& GetManufacturingHooks();
