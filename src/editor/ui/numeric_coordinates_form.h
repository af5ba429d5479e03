// The numeric-coordinates panel: seven bars, one per kind of item (straight, circle, arc, text,
// spline, group, nothing), of which exactly one is docked at a time into the main window's tool
// bar. Each bar shows the exact values of the item selected or being drawn in boxes the user can
// type into: numbers or expressions in the display units, applied by Enter or by leaving the
// box, one undo step each; Esc restores what the box showed. The form itself never shows. Items
// name their bar (CDrawingPrim::GetNumericBar); the panel owns the widgets.
//
// Controls carry the names the tool tips and the main window find them by (CStraightSB,
// StartStraightEditX, RadiusCircleBtn, FontComboBox, ...). Icons come from NumericsImageList by
// the index roles below; each label button keeps the index it shows in the property
// "imageIndex".
#pragma once

#include <QIcon>
#include <QPointer>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "drawing/drawing_prim.h"
#include "editor/numeric_panel.h"
#include "foundation/types.h"

class C2DEditor;
class CNumericEditing;
class CStraight;
class QComboBox;
class QLineEdit;
class QToolBar;
class QToolButton;
class QWidgetAction;

// Icon roles of NumericsImageList.
enum TNumericIcon : int {
  niStartPoint = 0,
  niEndPoint = 1,
  niLength = 2,
  niAngle = 3,
  niCentre = 4,
  niRadius = 5,
  niIncludedAngle = 6,
  niTextStart = 7,
  niTextHeight = 8,
  niText = 9,
  niFont = 10,
  niGroupLength = 11,
  niGroupWidth = 12,
  niSplineP1 = 13,
  niSplineP4 = 14,
  niSplineP3 = 15,
  niSplineP2 = 16,
  niGroupPosition = 17,
  niDiameter = 18,
  niGroupPositionMirrored = 19,
  niHelp = 20,
  niDivider = 21,
  niIconCount = 22,
};

inline constexpr const char* kDiameterHint =
    "Diameter\nDistance fully across the circle. To change, enter a value and press the Enter key";
inline constexpr const char* kRadiusHint =
    "Radius\nDistance from the center to the edge of the circle. To change, enter a value and press the "
    "Enter key.";
inline constexpr const char* kGroupPositionHint =
    "Position (left bottom) %s \nLocation of the lower left point of the imaginary rectangle. To change, "
    "enter a value and press the Enter key.";
inline constexpr const char* kMirroredGroupPositionHint =
    "Position (right bottom) %s \nLocation of the lower right point of the imaginary rectangle. To change, "
    "enter a value and press the Enter key.";

// The pictures of the panel, by TNumericIcon; drawn once.
const std::vector<QIcon>& NumericsImageList();

class TNumericCoordinatesForm : public QWidget, public CNumericPanel {
  Q_OBJECT
public:
  explicit TNumericCoordinatesForm(QWidget* owner = nullptr);
  // Every bar comes back from the host tool bar first, so none stays there.
  ~TNumericCoordinatesForm() override;

  // The editor whose lock, selection, view and mirroring the panel uses (null: none).
  void SetEditor(C2DEditor* editor) { FEditor = editor; }
  C2DEditor* GetEditor() const { return FEditor; }
  // The tool bar the bars dock into (null: the bars stay with the form, unseen).
  void SetHostBar(QToolBar* host);
  QToolBar* GetHostBar() const { return FHostBar; }

  // ---- CNumericPanel
  void ShowPrimitive(CDrawingPrim* item) override;
  void ShowRectangle(CStraight* const sides[4]) override;
  void ShowGroup(CGroup* group) override;
  // The editor's selection, when there is an editor.
  void UpdateFromEditor();

  void ShowBar(TNumericBar bar);
  void RefreshBar();
  void FillBar(TNumericBar bar);
  // The item's derived values, its group's bounds, a repaint of the editor.
  void ItemChanged();

  // While off (a view being rebuilt) the panel shows nothing new and refills nothing.
  void SetTrackingEnabled(bool enabled) { FEnabled = enabled; }
  bool IsTrackingEnabled() const { return FEnabled; }

  QToolBar* Bar(TNumericBar bar) const { return FBars[static_cast<std::size_t>(bar)]; }
  // The bar docked now; Abstract also when none is.
  TNumericBar CurrentBar() const { return FCurrentBar; }
  bool HasCurrentBar() const { return FHasCurrentBar; }
  CDrawingPrim* ShownPrimitive() const { return FPrimitive; }

  // Called by the seven help buttons (the main window opens the help topic).
  std::function<void(QObject* sender)> OnHelpRequest;
  // Why a typed text was not taken (it does not parse, or the value was refused); the main
  // window shows it in its status bar. The box shows the item's value again meanwhile.
  std::function<void(const AnsiString& why)> OnRefusal;

  // The controls, by name.
  QLineEdit* Edit(const char* name) const;
  QToolButton* Button(const char* name) const;
  QComboBox* FontComboBox = nullptr;
  QToolBar* FontPanel = nullptr;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  enum THandler : int {
    hNone,
    hStraightStart,
    hStraightEnd,
    hStraightLength,
    hStraightAngle,
    hCircleCentre,
    hCircleRadius,
    hArcCentre,
    hArcRadius,
    hArcStart,
    hArcDelta,
    hTextStart,
    hTextHeight,
    hSpline,
    hGroupPosition,
    hGroupLength,
    hGroupWidth,
  };

  QToolBar* MakeBar(TNumericBar kind, const char* name);
  QToolButton* AddLabel(QToolBar* bar, const char* name, int tag, int icon, const char* hint);
  QLineEdit* AddEdit(QToolBar* bar, const char* name, int tag, THandler handler, const char* hint);
  void AddHelp(QToolBar* bar, const char* name);
  void SizeEditBoxes();
  void LoadTrueTypeFonts();
  void SetButtonIcon(QToolButton* button, int icon);
  // Docks or undocks a bar (or the font panel in the text bar).
  void Dock(QToolBar* bar, QWidget* host);
  void Undock(QToolBar* bar);
  bool IsDocked(QToolBar* bar) const;

  // The shown item and group, when they still belong to the editor's view (items being drawn
  // have no ident and are trusted).
  CDrawingPrim* LivePrimitive() const;
  CGroup* LiveGroup() const;
  void ForgetItems();
  void SetPrimitive(CDrawingPrim* item);

  void FillBarContents(TNumericBar bar);
  void FillBox(QLineEdit* edit, CDrawingPrim* item, int id);
  void FillPair(QLineEdit* x, QLineEdit* y, CDrawingPrim* item, int id);
  static void SetShown(QLineEdit* edit, const AnsiString& text);

  // The boxes' handlers.
  void RunExit(QLineEdit* edit);
  // Hands the operation's reason (when it gave one) to OnRefusal as the exit handler ends.
  struct TRefusalReport {
    const std::function<void(const AnsiString& why)>& OnRefusal;
    CNumericEditing& Editing;
    ~TRefusalReport();
  };
  void TextEditChange();
  void FontComboBoxChange(int index);
  void GroupPositionExit();
  void GroupExtentExit(bool length);
  void FocusEditor();

  C2DEditor* FEditor = nullptr;
  QPointer<QToolBar> FHostBar;
  CDrawingPrim* FPrimitive = nullptr;
  std::int32_t FPrimitiveIdent = -1;
  CGroup* FGroup = nullptr;
  std::int32_t FGroupIdent = -1;
  std::array<CStraight*, 4> FRectangle{};
  bool FHasRectangle = false;
  TNumericBar FCurrentBar = TNumericBar::Abstract;
  bool FHasCurrentBar = false;
  TNumericBar FPreviousBar = TNumericBar::Abstract;
  bool FHasPreviousBar = false;
  bool FEnabled = true;
  bool FFilling = false;

  std::array<QToolBar*, 7> FBars{};
  // Each bar's (and the font panel's) place in a host: the action that holds it there.
  std::vector<std::pair<QToolBar*, QWidgetAction*>> FActions;
  std::vector<QLineEdit*> FEdits;
};
