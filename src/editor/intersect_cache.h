// The points where the lines of a view cross, offered by the snap search. A worker gathers them
// from copies of the lines taken when the rebuild was asked for, so it never reads the view that
// the user goes on editing; the cache's lock guards the points while the worker adds to them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/adv_thread.h"
#include "geometry/point.h"

class CDrawingContainer;
class CGraphic;
class CGroup;

struct TIntersectPointCache {
  // Room for this many points after construction, and the least room a shrink leaves.
  static constexpr int kInitialCapacity = 500;

  TIntersectPointCache() { Points.resize(kInitialCapacity); }

  // Guards Points and Size. Recursive: the editor may read the size while it holds the lock.
  std::recursive_mutex Lock;
  // Points.size() is the room; the first Size entries are the points.
  std::vector<T2DPoint> Points;
  int Size = 0;
};

// Copies of a view's lines (straights, circles, arcs, splines) that belong to no view. With a
// selection group, the lines whose outermost group it is are left out.
std::vector<std::unique_ptr<CGraphic>> CopyLinesForIntersections(CDrawingContainer& view, CGroup* leaveOut);

// Fills the cache with the crossings of every pair of lines, pair by pair in list order; points
// where two lines only meet end to end are left out. Stops as soon as abort is set; then, and
// after a failure, the points gathered so far stay. Returns whether every pair was done.
bool GatherIntersectPoints(const std::vector<std::unique_ptr<CGraphic>>& lines, TIntersectPointCache& cache,
                           const std::atomic<bool>& abort);

// The worker of one rebuild: it owns its copies of the lines and writes into the editor's cache.
class TIntersectPointRebuildThread : public TAdvThread {
public:
  TIntersectPointRebuildThread(TIntersectPointCache& cache, std::vector<std::unique_ptr<CGraphic>> lines);
  // Stops and joins a running rebuild.
  ~TIntersectPointRebuildThread() override;

  void Abort() { abort_.store(true); }
  // Waits until the rebuild has ended, running nothing of the main thread meanwhile (the editor
  // must not be entered again while it waits).
  void Join();
  bool Done() const;

protected:
  void Execute() override;

private:
  TIntersectPointCache& cache_;
  std::vector<std::unique_ptr<CGraphic>> lines_;
  std::atomic<bool> abort_{false};
  mutable std::mutex doneMutex_;
  std::condition_variable doneCv_;
  bool done_ = false;
};
