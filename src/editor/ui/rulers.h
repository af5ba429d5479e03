// A ruler beside the editor: the world coordinates of the visible window in millimetres or
// inches, labelled ticks (editor/ruler_ticks.h) and a red triangle at the pointer. A horizontal
// ruler lies above the editor (it may reach further left, over a vertical ruler: that strip
// stays empty), a vertical one beside it. A ruler follows its editor by chaining into the
// editor's two unpublished hooks (view changed, pointer moved) and gives them back when it is
// unbound or goes; rulers are unbound in the reverse order of binding.
#pragma once

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <climits>

#include "editor/editor_control.h"
#include "editor/editor_types.h"
#include "foundation/types.h"

class CEditorPanel;

enum TRulersOrientEnum : std::uint8_t { rVert, rHor };

// The ruler's font: Arial at 7 points (served by fontconfig's substitute).
inline constexpr const char* kRulerFontFamily = "Arial";
inline constexpr int kRulerFontPoints = 7;
// The thickness of a ruler that fits its ticks and labels.
inline constexpr int kRulerThickness = 20;

class CRulers : public QWidget {
  Q_OBJECT
public:
  explicit CRulers(QWidget* owner = nullptr);
  ~CRulers() override;

  // The editor shown (its panel gives the position of the editor's picture); null unbinds.
  // Binding draws the ruler once at once.
  void SetBindEditor(CEditorPanel* panel);
  C2DEditor* GetBindEditor() const { return FEditor; }

  TRulersOrientEnum GetRulersOrient() const { return FOrient; }
  void SetRulersOrient(TRulersOrientEnum orient);
  // muMM millimetres; any other value inches.
  void SetMetric(TLinearMetricType metric) { FMetric = metric; }
  bool ShowsInches() const { return FMetric != muMM; }
  double ConvToCurrentMetric(double mm) const;
  void SetNeedToShowUnits(bool show) { FShowUnits = show; }
  bool GetNeedToShowUnits() const { return FShowUnits; }
  void SetUnitStrng(const AnsiString& text) { FUnitString = text; }
  const AnsiString& GetUnitString() const { return FUnitString; }
  // An inactive ruler ignores view changes and is drawn dimmed (long operations of the main
  // window).
  void SetActive(bool active);
  bool IsActive() const { return FActive; }
  // The horizontal ruler counts from the right (views seen from behind).
  void SetMirrored(bool mirrored) { FMirrored = mirrored; }
  bool IsMirrored() const { return FMirrored; }
  // While updates are held the ruler neither redraws nor paints.
  void BeginUpdate() { ++FLockCount; }
  void EndUpdate();
  int GetLockCount() const { return FLockCount; }

  // Redraws from the editor when bound and not held.
  void Invalidate();
  // The editor's hooks.
  void DrawingViewChanged(C2DEditor* editor);
  void OnMouseMoveEditor(C2DEditor* editor, int x, int y);

  // What the ruler shows: the world range in its unit, the caption drawn at its far end, the
  // pointer's position along it (INT_MAX: off the ruler), and the picture of ticks and labels.
  double GetMinValue() const { return FMinValue; }
  double GetMaxValue() const { return FMaxValue; }
  const QString& GetCaption() const { return FCaption; }
  int GetMarkerPos() const { return FMarkerPos; }
  const QImage& GetBitmap() const { return FBitmap; }
  // Pixels from the ruler's left edge to the editor's picture (horizontal rulers).
  int EditorLeft() const;
  // Whether the pointer is over the ruler (the ruler popup of the main window asks).
  bool IsMouseInside() const { return FMouseInside; }

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

private:
  void Unhook();
  void TimerEvent();

  QPointer<CEditorPanel> FPanel;
  C2DEditor* FEditor = nullptr;
  TRulersOrientEnum FOrient = rVert;
  TLinearMetricType FMetric = muMM;
  bool FShowUnits = false;
  AnsiString FUnitString;
  bool FActive = true;
  bool FMirrored = false;
  int FLockCount = 0;
  bool FMouseInside = false;
  double FMinValue = 0.0, FMaxValue = 0.0;
  int FMarkerPos = INT_MAX;
  QString FCaption;
  QImage FBitmap;
  C2DEditor::TNotify FSavedViewChanged;
  C2DEditor::TPointerNotify FSavedMouseMove;
  QTimer FTimer;
};
