/*
 * Watches the owner's drag and drop events through an event filter and collects local file paths
 * from a drop. Drags are accepted only while the component is active and the data holds a local
 * file URL.
 */
#include "foundation/ui/drag_drop.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace {
bool HasLocalFiles(const QMimeData* mime) {
  if (!mime || !mime->hasUrls()) return false;
  for (const QUrl& url : mime->urls())
    if (url.isLocalFile()) return true;
  return false;
}
}  // namespace

TDragDrop::TDragDrop(QWidget* owner) : QObject(owner), Owner(owner) {
  if (!Owner) return;
  hookparent();
  // Active starts as false, so the owner refuses drops until setactive(true) is called.
  setactive(Active);
}

TDragDrop::~TDragDrop() { unhookparent(); }

void TDragDrop::hookparent() {
  if (!Owner || Hooked) return;
  Owner->installEventFilter(this);
  Hooked = true;
}

void TDragDrop::unhookparent() {
  // Owner is a QPointer: when the owner's destruction deletes this child, it already reads null
  // and nothing is left to unhook.
  if (!Owner || !Hooked) return;
  Owner->removeEventFilter(this);
  Hooked = false;
}

void TDragDrop::setactive(bool b) {
  Active = b;
  if (Owner) Owner->setAcceptDrops(b);
}

bool TDragDrop::eventFilter(QObject* watched, QEvent* event) {
  if (watched != Owner || !Active) return QObject::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // The enter and move events both derive from QDropEvent, so one cast serves both.
      auto* e = static_cast<QDropEvent*>(event);
      if (!HasLocalFiles(e->mimeData())) return false;
      e->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      if (!HasLocalFiles(e->mimeData())) return false;
      FileList.clear();
      for (const QUrl& url : e->mimeData()->urls())
        if (url.isLocalFile()) FileList << url.toLocalFile();
      e->acceptProposedAction();
      const int n = static_cast<int>(FileList.size());
      if (n > 0 && onfilesdropped) onfilesdropped(n, FileList);
      return true;
    }
    default:
      return QObject::eventFilter(watched, event);
  }
}
