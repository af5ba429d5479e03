#include "experts/part_data.h"

#include "drawing/collection.h"

TPartData::TPartData() = default;

TPartData::TPartData(CCollectionDrawingContainer* partDesign) : FPartDesign(partDesign) {}

TPartData::~TPartData() = default;

void TPartData::SetDesign(std::unique_ptr<CCollectionDrawingContainer> design) { FDesign = std::move(design); }

// Dropping the pointer alone would lose the copy for good: it is freed here.
void TPartData::Clear() { FDesign.reset(); }

CDrawingContainer* TPartData::GetFirstView() const {
  CCollectionDrawingContainer* design = FDesign != nullptr ? FDesign.get() : FPartDesign;
  return design != nullptr && design->GetCount() > 0 ? design->GetContainer(0) : nullptr;
}
