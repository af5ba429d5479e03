// The design open dialog's pictures, made by the editor's off-screen rendering.
#pragma once

#include <memory>

#include "app/ui/design_preview_renderer.h"

std::unique_ptr<IDesignPreviewRenderer> MakeEditorPreviewRenderer();
