/*
 * Keeps one replaceable failure dialog behind a mutex and falls back to ShowError while none is
 * set.
 */
#include "editor/opengl_failure.h"

#include <mutex>

#include "foundation/message_dialog.h"

namespace {

std::mutex lock;
TOpenGLFailureDialog installed;

}  // namespace

TOpenGLFailureDialog SetOpenGLFailureDialog(TOpenGLFailureDialog dialog) {
  std::lock_guard<std::mutex> guard(lock);
  TOpenGLFailureDialog old = std::move(installed);
  installed = std::move(dialog);
  return old;
}

void ShowOpenGLFailureDialog(const AnsiString& message) {
  TOpenGLFailureDialog dialog;
  {
    // Only the copying is locked, so the dialog may itself call SetOpenGLFailureDialog without a
    // deadlock.
    std::lock_guard<std::mutex> guard(lock);
    dialog = installed;
  }
  if (dialog) dialog(message);
  else ShowError(message);
}
