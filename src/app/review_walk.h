// The coordinators' review of a design: a walk of four steps through the job's summary page,
// the drawing fitted, the drawing at zoom 1 and the 3D preview, driven by keys while it runs.
// Every key goes to the walk first; a held key steps at most once per 150 ms, and a step back
// (Left, Up) waits 500 ms after the last step, so that key repeats do not race through the
// steps. The first key (the one that started the walk) always steps forward. The clock is given
// so that the timing can be driven by hand.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

inline constexpr std::int64_t kReviewForwardGapMs = 150;
inline constexpr std::int64_t kReviewBackGapMs = 500;
inline constexpr int kReviewLastStep = 4;

// The keys as the walk tells them apart: Left and Up go back, Escape ends, a modifier alone
// (Shift, Ctrl, Alt) is no step, every other key goes forward.
enum class TReviewKey : std::uint8_t { Forward, Back, Escape, Modifier };

struct TReviewAnswer {
  // The key is the walk's: nothing else sees it.
  bool Handled = false;
  // The step to show now (1 to 4); none when the step stays.
  std::optional<int> Step;
  // The walk ended with this key (Escape, or a forward key at the last step).
  bool Ended = false;
};

class CReviewWalk {
public:
  // Milliseconds of a steady clock.
  using TClock = std::function<std::int64_t()>;
  explicit CReviewWalk(TClock clock);

  bool Active() const { return FActive; }
  int Step() const { return FStep; }

  // Starts at step 0; the key that started it brings step 1.
  void Start();
  // The window of the current step asks to end the walk (it was closed); the walk ends at the
  // next event that reaches it.
  void RequestEnd() { FEndRequested = true; }
  bool EndRequested() const { return FEndRequested; }
  // Ends the walk when that was requested; true when it ended now.
  bool TakeEndRequest();
  // A key pressed (or repeated) while the walk runs.
  TReviewAnswer KeyDown(TReviewKey key);
  // Ends the walk at once.
  void End();

private:
  TClock FClock;
  bool FActive = false;
  bool FEndRequested = false;
  bool FFirstKey = false;
  int FStep = 0;
  std::optional<std::int64_t> FLastStepAt;
};
