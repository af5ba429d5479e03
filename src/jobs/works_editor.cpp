/*
 * Passes the job model's calls on to one 2D editor held by reference, which must outlive this
 * adapter.
 */
#include "jobs/works_editor.h"

#include "drawing/collection.h"
#include "editor/editor_control.h"

CCollectionDrawingContainer* CEditorWorks::GetDesign() {
  // The editor's own design: a view bound from elsewhere does not make it the part's.
  return FEditor.GetOwnDesign();
}

void CEditorWorks::ClearDesign() {
  if (CCollectionDrawingContainer* design = GetDesign()) design->Clear();
}

void CEditorWorks::BeginUpdate() { FEditor.BeginUpdate(); }
void CEditorWorks::EndUpdate() { FEditor.EndUpdate(); }

void CEditorWorks::BindView(CDrawingContainer* view) {
  // A null view is ignored, so the editor keeps the one it shows.
  if (view != nullptr) FEditor.SetNewDrawingContainer(view);
}

void CEditorWorks::StoreViewSettings() { FEditor.UpdateContainerTmpVar(); }

void CEditorWorks::DesignLoaded() {
  // LoadDesign calls this after closing its update bracket, with the new view already bound; the
  // handler is optional.
  if (FEditor.OnDrawingChange) FEditor.OnDrawingChange(&FEditor);
  FEditor.DrawingLoad();
}

void CEditorWorks::SetOutlineTextTool(bool outline) { FEditor.SetNewTextKind(outline ? 1 : 0); }
