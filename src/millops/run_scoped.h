// A store that lives for one planning run: made when the run starts, put in the thread's slot
// for the run's questions to find, and the slot's former store put back when the run's handle
// goes (runs nest).
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <utility>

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

// What the last planning run (on any thread) left of a store whose answers depend on nothing but
// their keys (regions' lines, compared exactly): a design is planned again and again, after each
// edit and for each machine, and the lines it did not change give the same answers. Only the last
// run's answers are kept, so that what is kept stays the size of one design.
template <typename TMap>
class TLastRunAnswers {
public:
  std::optional<typename TMap::mapped_type> Find(const typename TMap::key_type& key) {
    const std::lock_guard<std::mutex> hold(Lock);
    const auto found = Answers.find(key);
    if (found == Answers.end()) return std::nullopt;
    return found->second;
  }
  // The run's answers in place of the last run's.
  void Replace(TMap& run) {
    const std::lock_guard<std::mutex> hold(Lock);
    Answers.swap(run);
  }

private:
  std::mutex Lock;
  TMap Answers;
};

// KeepForRun for such a store: when the run's handle goes, its answers are left for the next run.
template <typename TMap>
std::shared_ptr<void> KeepForRunAndNext(TMap*& slot, TLastRunAnswers<TMap>& last) {
  struct TKept {
    TMap Value;
    TMap*& Slot;
    TMap* Saved;
    TLastRunAnswers<TMap>& Last;
    TKept(TMap*& s, TLastRunAnswers<TMap>& l) : Slot(s), Saved(s), Last(l) { Slot = &Value; }
    ~TKept() {
      Slot = Saved;
      Last.Replace(Value);
    }
    TKept(const TKept&) = delete;
    TKept& operator=(const TKept&) = delete;
  };
  return std::make_shared<TKept>(slot, last);
}

// The answer for the key from the run's store (null: no run keeps them), else from what the last
// run left, else measured; an answer found or measured is kept in the run's store.
template <typename TMap, typename TMeasure>
typename TMap::mapped_type AnswerOnceForRun(TMap* run, TLastRunAnswers<TMap>& last, typename TMap::key_type key,
                                            TMeasure measure) {
  if (run == nullptr) return measure();
  if (const auto found = run->find(key); found != run->end()) return found->second;
  const std::optional<typename TMap::mapped_type> before = last.Find(key);
  const typename TMap::mapped_type answer = before ? *before : measure();
  run->emplace(std::move(key), answer);
  return answer;
}
