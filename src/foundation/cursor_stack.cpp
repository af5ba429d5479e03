/*
 * Saves the current screen cursor on a stack and puts it back later, through whichever cursor
 * service is installed. Each push needs one matching pop on the main thread, innermost first.
 */
#include "foundation/cursor_stack.h"

#include <atomic>

#include "foundation/adv_thread.h"

namespace {
class HeadlessScreenCursor : public ScreenCursorService {
public:
  TCursor GetCursor() const override { return cursor_.load(); }
  void SetCursor(TCursor cursor) override { cursor_.store(cursor); }

private:
  std::atomic<TCursor> cursor_{crDefault};
};
HeadlessScreenCursor& Headless() {
  static HeadlessScreenCursor headless;
  return headless;
}
std::atomic<ScreenCursorService*>& Installed() {
  static std::atomic<ScreenCursorService*> installed{nullptr};
  return installed;
}
}  // namespace

ScreenCursorService::~ScreenCursorService() = default;

// The installed pointer is not owned here, so a service must be replaced or reset to null before
// it is destroyed.
ScreenCursorService& GetScreenCursorService() {
  ScreenCursorService* s = Installed().load();
  return s ? *s : Headless();
}
void SetScreenCursorService(ScreenCursorService* service) { Installed().store(service); }

CCursorsManager::CCursorsManager() : Cursors(true, true) {}
CCursorsManager::~CCursorsManager() = default;

void CCursorsManager::PushCursor() {
  if (!IsMainThread()) return;
  Cursors.Add(new TCursor(GetScreenCursorService().GetCursor()));
}

void CCursorsManager::PushHourglass() {
  if (!IsMainThread()) return;
  PushCursor();
  GetScreenCursorService().SetCursor(crHourGlass);
}

// A pop on an empty stack does nothing. The cell is read before Delete takes it off the list, and
// freed by hand afterwards.
void CCursorsManager::PopCursor() {
  if (!IsMainThread() || Cursors.GetCount() == 0) return;
  const std::int32_t last = Cursors.GetCount() - 1;
  TCursor* cell = Cursors[last];
  GetScreenCursorService().SetCursor(*cell);
  Cursors.Delete(last);
  delete cell;
}

CCursorsManager& CursorsManager() {
  static CCursorsManager manager;
  return manager;
}

void PushCursor() { CursorsManager().PushCursor(); }
void PushHourglass() { CursorsManager().PushHourglass(); }
void PopCursor() { CursorsManager().PopCursor(); }
