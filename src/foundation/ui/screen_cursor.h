// The screen cursor of the GUI: the application-wide override cursor.
#pragma once

#include <Qt>

#include "foundation/cursor_stack.h"

Qt::CursorShape CursorShapeOf(TCursor cursor);

class QtScreenCursor : public ScreenCursorService {
public:
  ~QtScreenCursor() override;
  TCursor GetCursor() const override { return current_; }
  void SetCursor(TCursor cursor) override;

private:
  TCursor current_ = crDefault;
  bool overriding_ = false;
};
