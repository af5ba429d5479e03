// The borderless picture with a status line that the program shows while its main window is
// being built. A timer on a thread of its own keeps the picture painted while the main thread
// is busy.
#pragma once

#include <QWidget>

#include <memory>

#include "foundation/types.h"

class QFrame;
class QLabel;
class TThreadedTimer;

class TSplashForm : public QWidget {
  Q_OBJECT
public:
  explicit TSplashForm(QWidget* owner = nullptr);
  ~TSplashForm() override;

  // Shows the text at the picture's lower right and lets the event loop paint it.
  void SetStatus(const AnsiString& text);

  QFrame* ImagePanel = nullptr;
  QLabel* SplashImage = nullptr;
  QLabel* StatusLabel = nullptr;
  std::unique_ptr<TThreadedTimer> RepaintTimer;

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  void RepaintTimerTimer();
};
