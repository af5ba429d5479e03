/*
 * Makes pictures of a design's view through an editor panel. A view that already has an editor is
 * painted by that editor's panel; otherwise a temporary panel is bound to the view and unbound
 * afterwards. Scope objects put back the drawing hook, the background colour and the binding, also
 * when painting throws. RenderDesignPicture wraps the same path and turns exceptions into a null
 * image.
 */
#include "editor/ui/design_picture.h"

#include <cfloat>
#include <cstdio>

#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "editor/ui/editor_panel.h"
#include "foundation/exceptions.h"

namespace {

// Draws the scene after the design while the picture is painted, and puts the editor's own
// drawing hook back afterwards.
class TSceneHook {
public:
  TSceneHook(C2DEditor& editor, const std::function<void()>& scene) : editor_(editor), saved_(editor.OnOpenGLRenderScene) {
    if (scene) {
      // The closure holds its own copies of the scene and the earlier hook, and runs the earlier
      // hook first so that the scene is drawn on top. Without a scene the editor's hook stays
      // untouched.
      editor.OnOpenGLRenderScene = [scene, saved = saved_](C2DEditor* sender) {
        if (saved) saved(sender);
        scene();
      };
    }
  }
  ~TSceneHook() { editor_.OnOpenGLRenderScene = saved_; }
  TSceneHook(const TSceneHook&) = delete;
  TSceneHook& operator=(const TSceneHook&) = delete;

private:
  C2DEditor& editor_;
  C2DEditor::TNotify saved_;
};

}  // namespace

QImage RenderDesignRegion(CCollectionDrawingContainer& design, int viewIndex, int width, int height, double x1,
                          double y1, double x2, double y2, const std::function<void()>& scene) {
  CDrawingContainer* view = design.GetContainer(viewIndex);
  if (view == nullptr) throw Exception("The design has no such view.");
  if (CViewEditor* bound = view->GetEditor()) {
    auto* editor = dynamic_cast<C2DEditor*>(bound);
    auto* panel = editor != nullptr ? dynamic_cast<CEditorPanel*>(&editor->GetSurface()) : nullptr;
    if (panel == nullptr) throw Exception("The view is shown where no picture can be made of it.");
    TSceneHook hook(*editor, scene);
    return panel->RenderToBitmap(width, height, x1, y1, x2, y2);
  }
  CEditorPanel panel;
  panel.DontShowErrorMessageThrowException = true;
  C2DEditor& editor = panel.Editor();
  editor.CheckMinMaxZoom = false;
  if (!editor.SetNewDrawingContainer(view)) throw Exception("The view is shown by another editor.");
  // Read after binding, because the colour to give back is the view's own.
  const std::int32_t background = editor.GetBckColor();
  struct Unbind {
    C2DEditor& editor;
    std::int32_t background;
    // The view takes back its own colour and goes back to having no editor.
    ~Unbind() {
      // The colour goes back while the view is still bound; the next call moves the editor to its
      // own design and lets the view go.
      editor.SetBckColor(background);
      editor.SetNewDrawingContainer(editor.GetOwnDesign()->GetContainer(0));
    }
  } unbind{editor, background};
  editor.SetBckColor(0x00FFFFFF);
  // Declared last, so it is destroyed first: the hook is restored, then the view is unbound, and
  // only then does the panel with its editor go.
  TSceneHook hook(editor, scene);
  return panel.RenderToBitmap(width, height, x1, y1, x2, y2);
}

QImage RenderDesignPicture(CCollectionDrawingContainer& design, int viewIndex, int width, int height) {
  try {
    return RenderDesignRegion(design, viewIndex, width, height, DBL_MAX, 0, 0, 0, nullptr);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "No picture of the design: %s\n", e.what());
    return QImage();
  }
}

// On false the four outputs keep the values the caller had in them.
bool DesignDrawingWindow(CCollectionDrawingContainer& design, int viewIndex, double& x1, double& y1, double& x2,
                         double& y2) {
  CDrawingContainer* view = design.GetContainer(viewIndex);
  if (view == nullptr) return false;
  x1 = view->Xmin;
  y1 = view->Ymin;
  x2 = view->Xmax;
  y2 = view->Ymax;
  return true;
}
