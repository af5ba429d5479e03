#include "editor/ui/design_picture.h"

#include <cfloat>
#include <cstdio>

#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "editor/ui/editor_panel.h"

QImage RenderDesignPicture(CCollectionDrawingContainer& design, int viewIndex, int width, int height) {
  CDrawingContainer* view = design.GetContainer(viewIndex);
  if (view == nullptr || width <= 0 || height <= 0) return QImage();
  try {
    if (CViewEditor* bound = view->GetEditor()) {
      auto* editor = dynamic_cast<C2DEditor*>(bound);
      auto* panel = editor != nullptr ? dynamic_cast<CEditorPanel*>(&editor->GetSurface()) : nullptr;
      if (panel == nullptr) return QImage();
      return panel->RenderToBitmap(width, height, DBL_MAX, 0, 0, 0);
    }
    CEditorPanel panel;
    panel.DontShowErrorMessageThrowException = true;
    C2DEditor& editor = panel.Editor();
    if (!editor.SetNewDrawingContainer(view)) return QImage();
    struct Unbind {
      C2DEditor& editor;
      // The view goes back to having no editor.
      ~Unbind() { editor.SetNewDrawingContainer(editor.GetOwnDesign()->GetContainer(0)); }
    } unbind{editor};
    return panel.RenderToBitmap(width, height, DBL_MAX, 0, 0, 0);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "No picture of the design: %s\n", e.what());
    return QImage();
  }
}
