// How the design open dialog gets its picture: the editor renders a design off screen. The
// editor installs its renderer at start-up; until one is installed a preview cannot be made.
#pragma once

#include <QImage>
#include <QSize>

#include <functional>
#include <memory>

#include "app/design_preview.h"

class CCollectionDrawingContainer;

class IDesignPreviewRenderer {
public:
  virtual ~IDesignPreviewRenderer() = default;
  // The window the editor shows for a design that gives none (no items): its current visible
  // window of the design's first view.
  virtual TDrawingWindow VisibleWindow(CCollectionDrawingContainer& design) = 0;
  // Draws the design's first view on a white background into an image of the size, showing the
  // window. The scene runs during the drawing, with the drawing's coordinate system set up in
  // the current OpenGL context, so that it can add lines of its own. Throws an Exception with
  // the reason when the picture cannot be made.
  virtual QImage RenderToImage(CCollectionDrawingContainer& design, const QSize& size,
                               const TDrawingWindow& window, const std::function<void()>& scene) = 0;
};

// Installs the renderer (null removes it); returns the one installed before.
std::unique_ptr<IDesignPreviewRenderer> SetDesignPreviewRenderer(std::unique_ptr<IDesignPreviewRenderer> renderer);
// The installed renderer, or null.
IDesignPreviewRenderer* DesignPreviewRenderer();
