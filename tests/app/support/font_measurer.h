// Measures texts with an installed font file through the program's glyph cache: the widths a
// panel would see with that font at a pixel size, without any window.
#pragma once

#include <cmath>
#include <stdexcept>

#include "app/markup_layout.h"
#include "drawing/outline_font.h"

class FontFileMeasurer : public ITextMeasurer {
public:
  // The cache opens fonts at 400 pixels per em; widths are scaled to pixelsPerEm.
  FontFileMeasurer(const char* fontName, int pixelsPerEm, int lineHeight)
      : Scale(pixelsPerEm / 400.0), Height(lineHeight) {
    InitOutlineFonts();
    Font = GetOutlineTTFCache()->GetFont(fontName);
    if (Font == nullptr) throw std::runtime_error(std::string("font not installed: ") + fontName);
  }
  std::int32_t TextWidth(const AnsiString& text) override {
    return static_cast<std::int32_t>(std::lround(Font->GetStringAdvance(text) * Scale));
  }
  std::int32_t LineHeight() override { return Height; }

private:
  COutLineTTFClass* Font = nullptr;
  double Scale;
  std::int32_t Height;
};
