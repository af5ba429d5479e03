// A store that lives for one planning run: made when the run starts, put in the thread's slot
// for the run's questions to find, and the slot's former store put back when the run's handle
// goes (runs nest).
#pragma once

#include <memory>

template <typename T>
std::shared_ptr<void> KeepForRun(T*& slot) {
  struct TKept {
    T Value;
    T*& Slot;
    T* Saved;
    explicit TKept(T*& s) : Slot(s), Saved(s) { Slot = &Value; }
    ~TKept() { Slot = Saved; }
    TKept(const TKept&) = delete;
    TKept& operator=(const TKept&) = delete;
  };
  return std::make_shared<TKept>(slot);
}
