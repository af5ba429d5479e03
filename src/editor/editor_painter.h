// The painter of the editor: what the items emit (CItemPainter) and what the editor adds
// around them, its matrices, the background and the picking passes.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/item_painter.h"

class CEditorPainter : public CItemPainter {
public:
  using CItemPainter::CItemPainter;

  // The viewport of the target in pixels.
  virtual void SetViewport(int x, int y, int width, int height) = 0;
  // Column-major 4x4 matrices, as the graphics library takes them.
  virtual void LoadProjection(const double matrix[16]) = 0;
  virtual void LoadModelView(const double matrix[16]) = 0;
  // Fills the target with the colour; depth test and lighting off.
  virtual void Clear(double red, double green, double blue) = 0;
  // A picking pass: nothing is drawn; every name under which something is drawn inside the
  // view volume makes one hit. EndPicking gives the number of hits (negative when the buffer
  // of that many words overflowed) and their names in drawing order.
  virtual void BeginPicking(std::size_t bufferWords) = 0;
  virtual int EndPicking(std::vector<std::uint32_t>& names) = 0;
};
