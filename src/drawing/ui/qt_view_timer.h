// The views' change timers in the running program: each one is a QTimer on the main thread's
// event loop that calls the core timer's Fire.
#pragma once

#include <QTimer>

#include "drawing/view_timer.h"

class TQtViewTimer : public TViewTimer {
public:
  TQtViewTimer();
  void SetEnabled(bool enabled) override;
  void SetInterval(std::uint32_t ms) override;

private:
  QTimer timer_;
};

// Makes every view created from now on use a QTimer.
void InstallQtViewTimers();
