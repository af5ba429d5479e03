// The intersection-point cache: the rebuild on request (main thread), the worker that gathers the
// crossings of a copy of the view's lines, and the locked accessors the snap search reads.
#include "editor/intersect_cache.h"

#include <algorithm>
#include <thread>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/intersections.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"

namespace {

// A free-standing copy of a line's geometry, placed and transformed as the line is.
template <class Line>
std::unique_ptr<CGraphic> CopyOf(Line* line) {
  auto copy = std::make_unique<Line>(nullptr, -1);
  copy->Assign(line);
  copy->Angle = line->Angle;
  copy->ScaleX = line->ScaleX;
  copy->ScaleY = line->ScaleY;
  copy->CentreOffsetX = line->CentreOffsetX;
  copy->CentreOffsetY = line->CentreOffsetY;
  copy->Reversed = line->Reversed;
  return copy;
}

struct TBox {
  double MinX, MinY, MaxX, MaxY;
};

}  // namespace

std::vector<std::unique_ptr<CGraphic>> CopyLinesForIntersections(CDrawingContainer& view, CGroup* leaveOut) {
  std::vector<std::unique_ptr<CGraphic>> lines;
  lines.reserve(static_cast<std::size_t>(view.GetGraphObjCount()));
  for (int i = 0; i < view.GetGraphObjCount(); ++i) {
    CGraphic* item = view.GetGraphObj(i);
    if (leaveOut != nullptr && CGraphic::GetRootGroupOf(item) == leaveOut) continue;
    // Texts and anything else cross nothing here.
    if (auto* straight = dynamic_cast<CStraight*>(item)) lines.push_back(CopyOf(straight));
    else if (auto* arc = dynamic_cast<CArc*>(item)) lines.push_back(CopyOf(arc));
    else if (auto* circle = dynamic_cast<CCircle*>(item)) lines.push_back(CopyOf(circle));
    else if (auto* spline = dynamic_cast<CSpline*>(item)) lines.push_back(CopyOf(spline));
  }
  return lines;
}

bool GatherIntersectPoints(const std::vector<std::unique_ptr<CGraphic>>& lines, TIntersectPointCache& cache,
                           const std::atomic<bool>& abort) {
  {
    std::lock_guard<std::recursive_mutex> lock(cache.Lock);
    cache.Size = 0;
  }
  const std::size_t n = lines.size();
  // The boxes once, so that the pair loop rejects far pairs without asking the lines.
  std::vector<TBox> boxes(n);
  for (std::size_t i = 0; i < n; ++i)
    lines[i]->GetBounds(boxes[i].MinX, boxes[i].MinY, boxes[i].MaxX, boxes[i].MaxY);
  // The points of one pair: a growable list, however many a pair of long splines has.
  TIntersectionList pair;
  try {
    for (std::size_t i = 0; i < n; ++i) {
      const TBox& a = boxes[i];
      for (std::size_t j = i + 1; j < n; ++j) {
        if (abort.load(std::memory_order_relaxed)) return false;
        const TBox& b = boxes[j];
        if (!BoxesTouch(a.MinX, a.MinY, a.MaxX, a.MaxY, b.MinX, b.MinY, b.MaxX, b.MaxY)) continue;
        pair.clear();
        bool overlap = false;
        IntersectPrimitives(lines[i].get(), lines[j].get(), pair, false, overlap, false, false);
        if (pair.empty()) continue;
        const int k = static_cast<int>(pair.size());
        std::lock_guard<std::recursive_mutex> lock(cache.Lock);
        int capacity = static_cast<int>(cache.Points.size());
        if (cache.Size + k >= capacity) {
          while (cache.Size + k >= capacity) capacity *= 4;
          cache.Points.resize(static_cast<std::size_t>(capacity));
        }
        for (const TIntersectPoint2DStruct& r : pair) cache.Points[static_cast<std::size_t>(cache.Size++)] = {r.X, r.Y};
      }
    }
  } catch (...) {
    return false;  // a pair the kernel cannot intersect ends the rebuild; the points so far stay
  }
  std::lock_guard<std::recursive_mutex> lock(cache.Lock);
  const int capacity = static_cast<int>(cache.Points.size());
  if (cache.Size > 0 && capacity > 4 * cache.Size && capacity > TIntersectPointCache::kInitialCapacity) {
    cache.Points.resize(static_cast<std::size_t>(std::max(4 * cache.Size, TIntersectPointCache::kInitialCapacity)));
    cache.Points.shrink_to_fit();
  }
  return true;
}

// ---------------------------------------------------------------- the worker

TIntersectPointRebuildThread::TIntersectPointRebuildThread(TIntersectPointCache& cache,
                                                           std::vector<std::unique_ptr<CGraphic>> lines)
    : TAdvThread(true), cache_(cache), lines_(std::move(lines)) {
  SetPriority(TThreadPriority::tpLower);
}

TIntersectPointRebuildThread::~TIntersectPointRebuildThread() {
  Abort();
  Join();
}

void TIntersectPointRebuildThread::Execute() {
  struct TDone {
    TIntersectPointRebuildThread& thread;
    ~TDone() {
      {
        std::lock_guard<std::mutex> lock(thread.doneMutex_);
        thread.done_ = true;
      }
      thread.doneCv_.notify_all();
    }
  } done{*this};
  GatherIntersectPoints(lines_, cache_, abort_);
}

bool TIntersectPointRebuildThread::Done() const {
  std::lock_guard<std::mutex> lock(doneMutex_);
  return done_;
}

void TIntersectPointRebuildThread::Join() {
  if (!Started()) return;
  {
    std::unique_lock<std::mutex> lock(doneMutex_);
    doneCv_.wait(lock, [this] { return done_; });
  }
  // Execute has returned; the thread ends a moment later. Waiting for that here keeps WaitFor
  // from running the main thread's pending calls.
  while (!Finished()) std::this_thread::yield();
  WaitFor();
}

// ---------------------------------------------------------------- the editor's side

void C2DEditor::ReBuildIntersectPointCache(bool excludeSelection) {
  if (FCurrDrawingContainer == nullptr) return;
  CDrawingContainer& view = *FCurrDrawingContainer;
  // The undo history's state tells whether the drawing changed, also when an undo and a new
  // step leave the list as long as it was.
  const std::uint64_t state = view.GetUndoStateId();
  if (state != FIntersectCacheState || &view != FIntersectCacheView) {
    FIntersectCacheState = state;
    FIntersectCacheView = &view;
  } else if (!FIntersectCacheStale) {
    return;
  }
  FIntersectCacheStale = false;
  StopIntersectPointRebuild();
  // No point of the old drawing is offered while the new one is gathered.
  SetFCurrentIntersectPointCacheSize(0);
  FIntersectRebuildThread = std::make_unique<TIntersectPointRebuildThread>(
      *FIntersectCache, CopyLinesForIntersections(view, excludeSelection ? FSelectionGroup : nullptr));
  FIntersectRebuildThread->Start();
}

void C2DEditor::StopIntersectPointRebuild() {
  if (!FIntersectRebuildThread) return;
  FIntersectRebuildThread->Abort();
  FIntersectRebuildThread->Join();
  FIntersectRebuildThread.reset();
}

void C2DEditor::WaitForIntersectPointRebuild() {
  if (FIntersectRebuildThread) FIntersectRebuildThread->Join();
}

bool C2DEditor::IntersectPointRebuildRunning() const {
  return FIntersectRebuildThread != nullptr && !FIntersectRebuildThread->Done();
}

int C2DEditor::GetFCurrentIntersectPointCacheSize() {
  std::lock_guard<std::recursive_mutex> lock(FIntersectCache->Lock);
  return FIntersectCache->Size;
}

void C2DEditor::SetFCurrentIntersectPointCacheSize(int size) {
  std::lock_guard<std::recursive_mutex> lock(FIntersectCache->Lock);
  FIntersectCache->Size = std::clamp(size, 0, static_cast<int>(FIntersectCache->Points.size()));
}

std::vector<T2DPoint> C2DEditor::GetIntersectPoints() {
  std::lock_guard<std::recursive_mutex> lock(FIntersectCache->Lock);
  return std::vector<T2DPoint>(FIntersectCache->Points.begin(), FIntersectCache->Points.begin() + FIntersectCache->Size);
}
