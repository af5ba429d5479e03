// The program entry's work. The application shell replaces this empty main window with its own.
#include "program_start.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include "drawing/drawing_classes.h"
#include "drawing/outline_font.h"
#include "drawing/ui/qt_view_timer.h"
#include "foundation/internal_error.h"
#include "foundation/ui/foundation_ui.h"
#include "foundation/ui/program_locale.h"

int RunTessaline(int argc, char** argv, const std::function<void()>& onStarted) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tessaline");
  // Numbers are shown and typed the one way the user's environment asks for.
  UseEnvironmentLocale();
  // The streamed classes of designs, clipboard and undo snapshots.
  RegisterDrawingClasses();
  int result = 0;
  {
    // Message dialog, progress window, main-thread dispatcher and the internal-error path.
    FoundationUi foundationUi;
    // The views' change notifications run on the event loop.
    InstallQtViewTimers();
    InitOutlineFonts();
    QMainWindow window;
    window.setWindowTitle("Tessaline");
    window.resize(1024, 720);
    window.show();
    QTimer::singleShot(0, [&onStarted] {
      MarkStartupFinished();
      if (onStarted) onStarted();
    });
    result = QApplication::exec();
    DestroyOutlineFonts();
  }
  return result;
}
