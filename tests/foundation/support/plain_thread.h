// A thread straight from the thread class, like the timer's: not registered as a worker. Its body
// is given by the test; it is ended and waited for when it goes.
#pragma once

#include <functional>
#include <utility>

#include "foundation/adv_thread.h"

namespace thread_test {

class PlainThread : public TThread {
public:
  explicit PlainThread(std::function<void()> body) : TThread(true), Body(std::move(body)) {}
  ~PlainThread() override {
    Terminate();
    WaitFor();
  }
  std::function<void()> Body;

protected:
  void Execute() override { Body(); }
};

}  // namespace thread_test
