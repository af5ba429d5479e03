/*
 * One process-wide slot owns the installed renderer; installing moves the new one in and hands the
 * old one back, so a pointer borrowed earlier stays valid only while that one is kept.
 */
#include "app/ui/design_preview_renderer.h"

namespace {

std::unique_ptr<IDesignPreviewRenderer>& Installed() {
  static std::unique_ptr<IDesignPreviewRenderer> renderer;
  return renderer;
}

}  // namespace

std::unique_ptr<IDesignPreviewRenderer> SetDesignPreviewRenderer(std::unique_ptr<IDesignPreviewRenderer> renderer) {
  std::unique_ptr<IDesignPreviewRenderer> previous = std::move(Installed());
  Installed() = std::move(renderer);
  return previous;
}

IDesignPreviewRenderer* DesignPreviewRenderer() { return Installed().get(); }
