// The timer a view uses to gather bursts of changes into one notification. The core only
// keeps its state and calls OnTimer when Fire runs; the GUI installs a factory whose timers
// call Fire from a QTimer, and tests call Fire by hand.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class TViewTimer {
public:
  virtual ~TViewTimer() = default;
  virtual void SetEnabled(bool enabled) { Enabled = enabled; }
  bool GetEnabled() const { return Enabled; }
  virtual void SetInterval(std::uint32_t ms) { Interval = ms; }
  std::uint32_t GetInterval() const { return Interval; }
  // One period has passed: runs OnTimer when the timer is enabled.
  void Fire() {
    if (Enabled && OnTimer) OnTimer();
  }

  std::function<void()> OnTimer;

protected:
  bool Enabled = false;
  std::uint32_t Interval = 1000;
};

using TViewTimerFactory = std::function<std::unique_ptr<TViewTimer>()>;
// Installs the factory of the running program (null: plain timers that fire only by hand).
void SetViewTimerFactory(TViewTimerFactory factory);
std::unique_ptr<TViewTimer> CreateViewTimer();
