// The program's application object. Every exception that leaves an event handler goes to the
// application's exception event (app_exception.h); without one installed it is shown as an
// error. Hints of controls stay up for a time that grows with their length, are at most a
// quarter of the screen wide and show 20 pixels right of the pointer.
#pragma once

#include <QApplication>

class TTessalineApplication : public QApplication {
  Q_OBJECT
public:
  TTessalineApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // The hint text broken into lines no wider than maxWidth pixels of the tooltip font.
  static QString WrapHint(const QString& hint, int maxWidth);

private:
  // The show-hint event: false leaves the tooltip event to the toolkit.
  bool ShowHint(QObject* receiver, QEvent* event);
};
