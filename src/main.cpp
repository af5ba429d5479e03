// The program entry. The application shell replaces this empty main window with its own.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tessaline");
  QMainWindow window;
  window.setWindowTitle("Tessaline");
  window.resize(1024, 720);
  window.show();
  return QApplication::exec();
}
