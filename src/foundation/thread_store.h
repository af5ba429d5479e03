// Working arrays kept by the thread between calls of a routine that needs big ones: fresh
// arrays of that size come from the system as new pages each time, and the page faults cost
// more than the work. A call begun while another is at work on the same thread (a nested one)
// gets a store of its own.
#pragma once

#include <memory>

// TStore: a struct of the arrays with a bool InUse; a member Released(), when it has one, runs
// as the lease ends (to drop what the arrays point at while their room stays).
template <typename TStore>
class TThreadStoreLease {
public:
  TThreadStoreLease() {
    static thread_local TStore shared;
    if (shared.InUse) {
      own_ = std::make_unique<TStore>();
      store_ = own_.get();
    } else {
      store_ = &shared;
    }
    store_->InUse = true;
  }
  ~TThreadStoreLease() {
    if constexpr (requires(TStore& s) { s.Released(); }) store_->Released();
    store_->InUse = false;
  }
  TThreadStoreLease(const TThreadStoreLease&) = delete;
  TThreadStoreLease& operator=(const TThreadStoreLease&) = delete;
  TStore* operator->() const { return store_; }

private:
  std::unique_ptr<TStore> own_;
  TStore* store_ = nullptr;
};
