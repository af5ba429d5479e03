/*
 * Keeps one timer factory for the whole program and makes the views' timers through it.
 */
#include "drawing/view_timer.h"

namespace {
TViewTimerFactory& Factory() {
  static TViewTimerFactory factory;
  return factory;
}
}  // namespace

void SetViewTimerFactory(TViewTimerFactory factory) { Factory() = std::move(factory); }

std::unique_ptr<TViewTimer> CreateViewTimer() {
  if (Factory()) {
    // A factory that returns null also leads to the plain timer.
    if (std::unique_ptr<TViewTimer> timer = Factory()()) return timer;
  }
  return std::make_unique<TViewTimer>();
}
