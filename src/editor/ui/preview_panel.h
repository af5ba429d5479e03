// A plain sunken panel with a paint event of its own: the owner draws into it (the mill
// simulator's depth gauge) after the panel has painted itself as any panel does.
#pragma once

#include <QFrame>

#include <functional>

class QPainter;

class TPreviewPanel : public QFrame {
  Q_OBJECT
public:
  explicit TPreviewPanel(QWidget* owner = nullptr);

  // Called after the panel's own painting, with the panel and a painter on it; none: a plain
  // panel.
  std::function<void(TPreviewPanel* sender, QPainter& canvas)> OnPaint;

protected:
  void paintEvent(QPaintEvent* event) override;
};
