// Makes its owner window a target for files dragged from the desktop or a file manager. The
// names of the dropped files, whole, in drop order, go to onfilesdropped.
#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <functional>

class QWidget;

class TDragDrop : public QObject {
  Q_OBJECT
public:
  // An owner that is no window (null) makes a component that does nothing.
  explicit TDragDrop(QWidget* owner);
  ~TDragDrop() override;

  void hookparent();
  void unhookparent();
  void setactive(bool b);
  bool GetActive() const { return Active; }

  // Called after a drop of at least one file, with the count and this component's own list,
  // which keeps the names until the next drop.
  std::function<void(int numitems, const QStringList& list)> onfilesdropped;
  const QStringList& Files() const { return FileList; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QStringList FileList;
  QPointer<QWidget> Owner;
  bool Hooked = false;
  bool Active = false;
};
