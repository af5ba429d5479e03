/*
 * Makes the open dialog's pictures with the editor's own drawing code: one method asks for the
 * first view's window, the other renders that view off screen. The factory at the end hands the
 * class out behind its interface.
 */
#include "app/ui/editor_preview_renderer.h"

#include "drawing/collection.h"
#include "editor/ui/design_picture.h"
#include "foundation/exceptions.h"

namespace {

class TEditorPreviewRenderer : public IDesignPreviewRenderer {
public:
  TDrawingWindow VisibleWindow(CCollectionDrawingContainer& design) override {
    TDrawingWindow window = kEmptyPreviewWindow;
    DesignDrawingWindow(design, 0, window.X1, window.Y1, window.X2, window.Y2);
    return window;
  }
  QImage RenderToImage(CCollectionDrawingContainer& design, const QSize& size, const TDrawingWindow& window,
                       const std::function<void()>& scene) override {
    // A design without views (nothing selected) shows an empty one, with the scene.
    CMachineCollectionDrawingContainer empty;
    // The substitute is a local with one added view, so the caller's design is not given a view it
    // did not have.
    CCollectionDrawingContainer& shown = design.GetCount() > 0 ? design : empty;
    if (design.GetCount() == 0) empty.AddContainer();
    const QImage image =
        RenderDesignRegion(shown, 0, size.width(), size.height(), window.X1, window.Y1, window.X2, window.Y2, scene);
    // A null image becomes the exception the interface promises.
    if (image.isNull()) throw Exception("No picture of the design could be made.");
    return image;
  }
};

}  // namespace

std::unique_ptr<IDesignPreviewRenderer> MakeEditorPreviewRenderer() {
  return std::make_unique<TEditorPreviewRenderer>();
}
