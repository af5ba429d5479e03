/*
 * Connects the editor to the running program in two ways: system colour indices are answered from
 * the application's palette, and one editor is given the main window's settings.
 */
#include "editor/ui/editor_ui.h"

#include <QApplication>
#include <QPalette>

#include "editor/editor_control.h"

namespace {

// Red goes into the lowest byte, then green, then blue: red 255, green 128, blue 0 gives 255 + 128
// * 256 = 33023.
std::int32_t ToColourRef(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }

}  // namespace

void InstallEditorUi() {
  // The palette is read anew at each call, so a changed palette shows in the next colour asked
  // for. An index without a case gets the window colour.
  SetSystemColourResolver([](int index) -> std::int32_t {
    const QPalette palette = QApplication::palette();
    switch (index) {
      case 5: return ToColourRef(palette.color(QPalette::Base));
      case 8: return ToColourRef(palette.color(QPalette::Text));
      case 13: return ToColourRef(palette.color(QPalette::Highlight));
      case 14: return ToColourRef(palette.color(QPalette::HighlightedText));
      case 15: return ToColourRef(palette.color(QPalette::Button));
      case 16: return ToColourRef(palette.color(QPalette::Dark));
      case 6: return ToColourRef(palette.color(QPalette::Shadow));
      default: return ToColourRef(palette.color(QPalette::Window));
    }
  });
}

void ApplyMainWindowEditorSettings(C2DEditor& editor) {
  editor.SetShowGrid(true);
  editor.SetHighlightSelection(true);
  editor.EnableNudgeMove = true;
  editor.AutoCancelDrawingLine = true;
  editor.SetAutoZoomOnFirstRender = true;
  editor.CheckMinMaxZoom = true;
  editor.ShortMoveResizeTime = 200;
  editor.SetGridStep(10.0);
  editor.SetSnapRectWidth(10);
  editor.SetMaxKeyPointSelectDist(10);
}
