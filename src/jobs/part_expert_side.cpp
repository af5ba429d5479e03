/*
 * Answers the experts by forwarding to the referenced CPart, which must outlive this object; no
 * results are kept here.
 */
#include "jobs/part_expert_side.h"

#include "jobs/part.h"
#include "jobs/works_editor.h"

CCollectionDrawingContainer* CPartExpertSide::GetDesign() { return FPart.GetDesign(); }
CCollectionDrawingContainer* CPartExpertSide::GetManufacturingDrawing() { return FPart.GetManufacturingDrawing(); }
CCollectionDrawingContainer* CPartExpertSide::Get3DDrawing() { return FPart.GetValidationDrawing(); }

C2DEditor* CPartExpertSide::GetEditor() {
  IWorksEditor* editor = FPart.GetEditor();
  // A part can be without an editor, and the caller then gets null.
  return editor != nullptr ? editor->GetControl() : nullptr;
}

CProgressManager* CPartExpertSide::GetProgressManager() { return &FPart.GetProgress(); }
// This is the part's own list: the first call after a design change clears and refills it, so
// earlier records die.
const TPartDataList& CPartExpertSide::Get3DModel(bool showProgress) { return FPart.Get3DModel(showProgress); }
double CPartExpertSide::GetThickness() { return FPart.GetThickness(); }
