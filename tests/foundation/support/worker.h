// A registered worker thread that runs the test's body as soon as it is made and is waited
// for when it goes.
#pragma once

#include <functional>
#include <utility>

#include "foundation/adv_thread.h"

class Worker : public TAdvThread {
public:
  explicit Worker(std::function<void()> body) : TAdvThread(true), Body(std::move(body)) { Start(); }
  ~Worker() override {
    Terminate();
    WaitFor();
  }
  std::function<void()> Body;

protected:
  void Execute() override { Body(); }
};
