// The print preview: the printout of the current view drawn on a page-shaped panel by the code
// that prints, with a zoom box, margin lines dragged with the mouse and a Print button. It works
// on the print dialog's print options throughout.
#pragma once

#include <QDialog>

#include <functional>

#include "app/print_option.h"

class QComboBox;
class QLabel;
class QToolBar;
class QToolButton;
class QStatusBar;
class QFrame;
class TPreviewBox;

class TPrintPreviewForm : public QDialog {
  Q_OBJECT
public:
  // unitName gives "mm" or "in"; marginsChanged refreshes the print dialog's edits after a drag.
  TPrintPreviewForm(QWidget* owner, CPrintOption& options, std::function<AnsiString()> unitName,
                    std::function<void()> marginsChanged);
  ~TPrintPreviewForm() override;

  void LayoutPreviewPanel();
  void UpdateMargins();
  void CalculateMargins(int line, int x, int y);
  void UpdateStatusBar();
  void cbZoomChange();
  void sbPrintClick();
  void sbShowMarginsClick();
  // The preview's paint: the printout, then the margin lines.
  void PaintPreview(QPainter& painter);
  void PreviewMouseDown(int x, int y);
  void PreviewMouseMove(int x, int y, bool leftHeld);
  void PreviewMouseUp(int x, int y);

  QComboBox* ZoomBox() const { return cbZoom; }
  QWidget* PreviewBox() const;
  QFrame* PreviewPanel() const { return PanelPreview; }
  QLabel* StatusPanel(int index) const { return FPanels[index]; }
  int MarginX[2] = {0, 0};
  int MarginY[2] = {0, 0};
  int DragLine = -1;

protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

private:
  // The page panel less its border, and the paper lengths of the orientation.
  int BoxW() const;
  int BoxH() const;
  float PaperW() const;
  float PaperH() const;
  void DrawRibbonLine(QPainter& painter, int kind, int position);
  void Repaint();

  CPrintOption& FOptions;
  std::function<AnsiString()> FUnitName;
  std::function<void()> FMarginsChanged;
  QToolBar* FToolBar = nullptr;
  QToolButton* sbShowMargins = nullptr;
  QComboBox* cbZoom = nullptr;
  QStatusBar* FStatusBar = nullptr;
  QLabel* FPanels[6] = {};
  QWidget* FClient = nullptr;
  QFrame* ShapeShadow = nullptr;
  QFrame* PanelPreview = nullptr;
  TPreviewBox* pbPreview = nullptr;
  int FLastX = -1, FLastY = -1;
  bool FSettingZoom = false;
};
