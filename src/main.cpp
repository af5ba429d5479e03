// The program entry. The application shell replaces this empty main window with its own.
#include <QApplication>
#include <QMainWindow>
#include <QTimer>

#include "foundation/internal_error.h"
#include "foundation/ui/foundation_ui.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tessaline");
  int result = 0;
  {
    // Message dialog, progress window, main-thread dispatcher and the internal-error path.
    FoundationUi foundationUi;
    QMainWindow window;
    window.setWindowTitle("Tessaline");
    window.resize(1024, 720);
    window.show();
    QTimer::singleShot(0, [] { MarkStartupFinished(); });
    result = QApplication::exec();
  }
  return result;
}
