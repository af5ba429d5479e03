/*
 * Maps cursor numbers to Qt shapes and keeps at most one entry of its own on Qt's stack of
 * override cursors. The first cursor other than crDefault pushes that entry, later ones replace
 * it, and crDefault or the destructor pops it.
 */
#include "foundation/ui/screen_cursor.h"

#include <QCursor>
#include <QGuiApplication>

Qt::CursorShape CursorShapeOf(TCursor cursor) {
  switch (cursor) {
    case -1: return Qt::BlankCursor;
    case -3: return Qt::CrossCursor;
    case -4: return Qt::IBeamCursor;
    case -11: return Qt::WaitCursor;       // hourglass
    case -17: return Qt::WaitCursor;       // database wait
    case -19: return Qt::BusyCursor;       // application starting
    case -21: return Qt::PointingHandCursor;
    case -22: return Qt::SizeAllCursor;
    default: return Qt::ArrowCursor;
  }
}

QtScreenCursor::~QtScreenCursor() {
  // Once the application object is gone there is no override cursor left to restore.
  if (overriding_ && qApp) QGuiApplication::restoreOverrideCursor();
}

void QtScreenCursor::SetCursor(TCursor cursor) {
  current_ = cursor;
  if (cursor == crDefault) {
    if (overriding_) QGuiApplication::restoreOverrideCursor();
    overriding_ = false;
    return;
  }
  const QCursor shape(CursorShapeOf(cursor));
  if (overriding_)
    QGuiApplication::changeOverrideCursor(shape);
  else
    QGuiApplication::setOverrideCursor(shape);
  overriding_ = true;
}
