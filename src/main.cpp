// The program entry. The application shell replaces this empty main window with its own.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include <memory>

#include "app/ui/splash_form.h"
#include "drawing/drawing_classes.h"
#include "drawing/outline_font.h"
#include "drawing/ui/qt_view_timer.h"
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
    // The picture with its status line stays up while the main window is being built.
    auto splash = std::make_unique<TSplashForm>();
    splash->show();
    splash->SetStatus("loading...");
    InitOutlineFonts();
    QMainWindow window;
    window.setWindowTitle("Tessaline");
    window.resize(1024, 720);
    window.show();
    splash.reset();
    QTimer::singleShot(0, [] { MarkStartupFinished(); });
    result = QApplication::exec();
    DestroyOutlineFonts();
  }
  return result;
}
