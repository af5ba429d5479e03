#include "jobs/part_expert_side.h"

#include "jobs/part.h"
#include "jobs/works_editor.h"

CCollectionDrawingContainer* CPartExpertSide::GetDesign() { return FPart.GetDesign(); }
CCollectionDrawingContainer* CPartExpertSide::GetManufacturingDrawing() { return FPart.GetManufacturingDrawing(); }
CCollectionDrawingContainer* CPartExpertSide::Get3DDrawing() { return FPart.GetValidationDrawing(); }

C2DEditor* CPartExpertSide::GetEditor() {
  IWorksEditor* editor = FPart.GetEditor();
  return editor != nullptr ? editor->GetControl() : nullptr;
}

CProgressManager* CPartExpertSide::GetProgressManager() { return &FPart.GetProgress(); }
std::int32_t CPartExpertSide::GetPiecesCount() { return FPart.GetPiecesCount(); }
bool CPartExpertSide::HasSeveralPieces(std::int32_t& count) { return FPart.HasSeveralPieces(count); }
TPartDataList& CPartExpertSide::Get3DModel(bool showProgress) { return FPart.Get3DModel(showProgress); }

TPartProperties CPartExpertSide::GetPartProperties(bool showProgress) {
  TPartProperties properties;
  FPart.ComputeProperties(nullptr, properties, false, showProgress);
  return properties;
}
