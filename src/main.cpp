// The program entry. The application shell replaces this plain main window with its own; until
// then it shows the editor, with the design named on the command line fitted.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include "drawing/drawing_classes.h"
#include "drawing/outline_font.h"
#include "drawing/ui/qt_view_timer.h"
#include "editor/ui/editor_panel.h"
#include "editor/ui/editor_ui.h"
#include "foundation/internal_error.h"
#include "foundation/ui/foundation_ui.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tessaline");
  // The streamed classes of designs, clipboard and undo snapshots.
  RegisterDrawingClasses();
  int result = 0;
  {
    // Message dialog, progress window, main-thread dispatcher and the internal-error path.
    FoundationUi foundationUi;
    // The views' change notifications run on the event loop.
    InstallQtViewTimers();
    InitOutlineFonts();
    InstallEditorUi();
    QMainWindow window;
    window.setWindowTitle("Tessaline");
    window.resize(1024, 720);
    auto* editor = new CEditorPanel(&window);
    window.setCentralWidget(editor);
    ApplyMainWindowEditorSettings(editor->Editor());
    const QStringList arguments = QApplication::arguments();
    const bool opened = arguments.size() > 1 && editor->Editor().LoadDrawing(arguments[1].toStdString(), true);
    if (opened) window.setWindowTitle("Tessaline - " + arguments[1]);
    window.show();
    QTimer::singleShot(0, [editor, opened] {
      if (opened) editor->Editor().ZoomToFitScreen();
      MarkStartupFinished();
    });
    result = QApplication::exec();
    DestroyOutlineFonts();
  }
  return result;
}
