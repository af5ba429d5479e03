// The cursor stack: long operations on the main thread show the hourglass and put back the
// cursor they found. On any other thread the operations do nothing.
#pragma once

#include <cstdint>

#include "foundation/lists.h"

using TCursor = std::int16_t;
inline constexpr TCursor crDefault = 0;
inline constexpr TCursor crHourGlass = -11;
inline constexpr TCursor crCross = -3;
inline constexpr TCursor crSizeAll = -22;

// The screen cursor of the program; the GUI installs one that sets the application's cursor.
class ScreenCursorService {
public:
  virtual ~ScreenCursorService();
  virtual TCursor GetCursor() const = 0;
  virtual void SetCursor(TCursor cursor) = 0;
};

// Installing null puts back a headless one that only remembers the value.
ScreenCursorService& GetScreenCursorService();
void SetScreenCursorService(ScreenCursorService* service);

class CCursorsManager {
public:
  CCursorsManager();
  ~CCursorsManager();
  CCursorsManager(const CCursorsManager&) = delete;
  CCursorsManager& operator=(const CCursorsManager&) = delete;

  void PushCursor();
  void PushHourglass();
  void PopCursor();
  std::int32_t Depth() const { return Cursors.GetCount(); }

private:
  TListT<TCursor> Cursors;  // owns its cells
};

// The program's one cursor stack.
CCursorsManager& CursorsManager();

void PushCursor();
void PushHourglass();
void PopCursor();

// The hourglass for the life of the object, put back also when the work fails.
class THourglassScope {
public:
  THourglassScope() { PushHourglass(); }
  ~THourglassScope() { PopCursor(); }
  THourglassScope(const THourglassScope&) = delete;
  THourglassScope& operator=(const THourglassScope&) = delete;
};
