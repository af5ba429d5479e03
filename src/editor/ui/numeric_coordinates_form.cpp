/*
 * Shows the measures of the selected item in edit boxes, on one toolbar for each kind of item, and
 * applies what the user types. ShowPrimitive, ShowRectangle and ShowGroup record the item, choose
 * its bar, dock it in the host bar and have FillBar write the values. Return or the loss of focus
 * leads to RunExit, where CNumericEditing reads the text and changes the item, after which the
 * boxes are refilled from it. Primitives and groups are held with their idents, and LivePrimitive
 * and LiveGroup look them up again before they are used.
 */
#include "editor/ui/numeric_coordinates_form.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

#include <algorithm>
#include <exception>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/outline_font.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "editor/editor_control.h"
#include "editor/numeric_editing.h"
#include "editor/numeric_values.h"
#include "foundation/common.h"
#include "foundation/preferences.h"
#include "foundation/unit_text.h"

namespace {

constexpr const char* kHelpHint = "Show how to use numeric values";
// Ties a label to the boxes with the same number on its bar; for the spline boxes it is also the
// index of the control point passed to SplinePoint.
constexpr const char* kTagProperty = "tag";
// Holds a THandler as an int. RunExit reads it to decide which measure the box changes.
constexpr const char* kHandlerProperty = "exitHandler";
constexpr const char* kPartnerProperty = "partner";
// The text Escape brings back: what SetShown last wrote, or for the text box also what the item
// held after the last typing.
constexpr const char* kShownProperty = "shownText";
// Remembers the picture a button has, so that the circle bar can tell whether the radius and
// diameter pictures must be swapped.
constexpr const char* kImageProperty = "imageIndex";

QString Q(const AnsiString& text) { return QString::fromStdString(text); }
AnsiString A(const QString& text) { return text.toStdString(); }

// A control without a tag also gives 0, which is a real tag on the spline bar; callers that must
// tell the two apart check the property first.
int TagOf(const QObject* control) { return control->property(kTagProperty).toInt(); }

// Null for a box that stands alone, since a property that was not set converts to a null object.
QLineEdit* PartnerOf(const QLineEdit* edit) {
  return qobject_cast<QLineEdit*>(edit->property(kPartnerProperty).value<QObject*>());
}

// The panel shows the diameter of circles unless the preference asks for their radius.
bool DiameterMode() { return GlobalPreferences == nullptr || GlobalPreferences->FCircleParameter == 1; }

}  // namespace

// The calls are in the order the controls have on screen. The object names are keys: Edit and
// Button find the controls by them, so a renamed box must also be renamed in the pair table, in
// the filling code and in the exit code.
TNumericCoordinatesForm::TNumericCoordinatesForm(QWidget* owner) : QWidget(owner) {
  setObjectName("NumericCoordinatesForm");
  hide();

  QToolBar* bar = MakeBar(TNumericBar::Straight, "CStraightSB");
  AddLabel(bar, "StartStraightBtn", 1, niStartPoint, "Start point coordinates");
  AddEdit(bar, "StartStraightEditX", 1, hStraightStart, "Start point coordinates X");
  AddEdit(bar, "StartStraightEditY", 1, hStraightStart, "Start point coordinates Y");
  AddLabel(bar, "EndStraightBtn", 2, niEndPoint, "End point coordinates");
  AddEdit(bar, "EndStraightEditX", 2, hStraightEnd, "End point coordinates X");
  AddEdit(bar, "EndStraightEditY", 2, hStraightEnd, "End point coordinates Y");
  AddLabel(bar, "LenStraightBtn", 3, niLength, "Length");
  AddEdit(bar, "LenStraightEdit", 3, hStraightLength, "Length");
  AddLabel(bar, "AngleStraightBtn", 4, niAngle, "Rotation angle");
  AddEdit(bar, "AngleStraightEdit", 4, hStraightAngle, "Rotation angle");
  AddHelp(bar, "StraightHelpBtn");

  bar = MakeBar(TNumericBar::Circle, "CCircleSB");
  AddLabel(bar, "CenterCircleBtn", 0, niCentre, "Center coordinates");
  AddEdit(bar, "CenterCircleEditX", 1, hCircleCentre, "The horizontal position of the center of the circle");
  AddEdit(bar, "CenterCircleEditY", 1, hCircleCentre, "The vertical position of the center of the circle");
  AddLabel(bar, "RadiusCircleBtn", 2, niRadius, "Radius");
  AddEdit(bar, "RadiusCircleEdit", 2, hCircleRadius, "Radius");
  AddHelp(bar, "CircleHelpBtn");

  bar = MakeBar(TNumericBar::Arc, "CArcSB");
  AddLabel(bar, "CenterArcBtn", 1, niCentre, "Center coordinates");
  AddEdit(bar, "CenterArcEditX", 1, hArcCentre, "The horizontal position of the center of the arc");
  AddEdit(bar, "CenterArcEditY", 1, hArcCentre, "The vertical position of the center of the arc");
  AddLabel(bar, "RadiusArcBtn", 2, niRadius, "Radius");
  AddEdit(bar, "RadiusArcEdit", 2, hArcRadius, "Radius");
  AddLabel(bar, "StartAngleArcBtn", 3, niAngle, "Start angle");
  AddEdit(bar, "StartAngleArcEdit", 3, hArcStart, "Start angle");
  AddLabel(bar, "DeltaAngleArcBtn", 4, niIncludedAngle, "Included angle");
  AddEdit(bar, "DeltaAngleArcEdit", 4, hArcDelta, "Inside angle");
  AddHelp(bar, "ArcHelpBtn");

  bar = MakeBar(TNumericBar::Text, "CTextSB");
  AddLabel(bar, "StartTextBtn", 1, niTextStart, "Start point");
  AddEdit(bar, "StartTextEditX", 1, hTextStart, "Start point X");
  AddEdit(bar, "StartTextEditY", 1, hTextStart, "Start point Y");
  AddLabel(bar, "HeightTextBtn", 2, niTextHeight, "Font size");
  AddEdit(bar, "HeightTextEdit", 2, hTextHeight, "Font size");
  AddLabel(bar, "TextTextBtn", 3, niText, "Text");
  // This box has no exit handler, because its text is applied at each keystroke. textEdited is
  // raised by the user's editing and not by setText, so the cleaned text written by TextEditChange
  // does not call it again.
  QLineEdit* text = AddEdit(bar, "TextEdit", 3, hNone, "Text");
  text->setFixedWidth(120);
  connect(text, &QLineEdit::textEdited, this, [this] { TextEditChange(); });
  AddHelp(bar, "TextHelpBtn");
  // The font panel is a toolbar with an action of its own, so Dock and Undock can put it into the
  // text bar for outline text and take it out for other text.
  FontPanel = new QToolBar(this);
  FontPanel->setObjectName("FontPanel");
  FontPanel->setMovable(false);
  FontPanel->setFloatable(false);
  FontPanel->setIconSize(QSize(16, 16));
  FontPanel->hide();
  AddLabel(FontPanel, "TextFontBtn", 4, niFont, "Font Name");
  FontComboBox = new QComboBox(FontPanel);
  FontComboBox->setObjectName("FontComboBox");
  FontComboBox->setProperty(kTagProperty, 5);
  FontComboBox->setToolTip("Font");
  FontComboBox->setEditable(false);
  FontComboBox->setMaxVisibleItems(10);
  FontComboBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  FontComboBox->setMinimumContentsLength(24);
  FontPanel->addWidget(FontComboBox);
  // activated comes only from a choice by the user. Setting the index while a bar is filled
  // therefore does not change a font in the drawing.
  connect(FontComboBox, qOverload<int>(&QComboBox::activated), this, [this](int index) { FontComboBoxChange(index); });
  auto* fontAction = new QWidgetAction(this);
  fontAction->setDefaultWidget(FontPanel);
  FActions.emplace_back(FontPanel, fontAction);

  bar = MakeBar(TNumericBar::Spline, "CSplineSB");
  AddLabel(bar, "SplineP1Btn", 0, niSplineP1, "Start point coordinates");
  AddEdit(bar, "SplineP1EditX", 0, hSpline, "Start point coordinates X");
  AddEdit(bar, "SplineP1EditY", 0, hSpline, "Start point coordinates Y");
  AddLabel(bar, "SplineP2Btn", 1, niSplineP2, "First control point coordinates");
  AddEdit(bar, "SplineP2EditX", 1, hSpline, "First control point coordinates X");
  AddEdit(bar, "SplineP2EditY", 1, hSpline, "First control point coordinates Y");
  AddLabel(bar, "SplineP3Btn", 2, niSplineP3, "Second control point coordinates");
  AddEdit(bar, "SplineP3EditX", 2, hSpline, "Second control point coordinates X");
  AddEdit(bar, "SplineP3EditY", 2, hSpline, "Second control point coordinates Y");
  AddLabel(bar, "SplineP4Btn", 3, niSplineP4, "End point coordinates");
  AddEdit(bar, "SplineP4EditX", 3, hSpline, "End point coordinates X");
  AddEdit(bar, "SplineP4EditY", 3, hSpline, "End point coordinates Y");
  AddHelp(bar, "SplineHelpBtn");

  bar = MakeBar(TNumericBar::Group, "CGroupSB");
  AddLabel(bar, "GroupPosBtn", 1, niGroupPosition, "Position (left bottom)");
  AddEdit(bar, "GroupPosEditX", 1, hGroupPosition, "Position (left bottom) X");
  AddEdit(bar, "GroupPosEditY", 1, hGroupPosition, "Position (left bottom) Y");
  AddLabel(bar, "GroupLenBtn", 2, niGroupLength, "Length");
  AddEdit(bar, "GroupLengthEdit", 2, hGroupLength, "Length");
  AddLabel(bar, "GroupWidBtn", 3, niGroupWidth, "Width");
  AddEdit(bar, "GroupWidthEdit", 3, hGroupWidth, "Width");
  AddHelp(bar, "GroupHelpBtn");

  bar = MakeBar(TNumericBar::Abstract, "CAbstractSB");
  AddHelp(bar, "AbstractHelpBtn");

  // The X and Y boxes of a point act as a pair.
  static const char* const kPairs[][2] = {
      {"StartStraightEditX", "StartStraightEditY"}, {"EndStraightEditX", "EndStraightEditY"},
      {"CenterCircleEditX", "CenterCircleEditY"},   {"CenterArcEditX", "CenterArcEditY"},
      {"StartTextEditX", "StartTextEditY"},         {"SplineP1EditX", "SplineP1EditY"},
      {"SplineP2EditX", "SplineP2EditY"},           {"SplineP3EditX", "SplineP3EditY"},
      {"SplineP4EditX", "SplineP4EditY"},           {"GroupPosEditX", "GroupPosEditY"}};
  // The pairs are linked after the bars are built, since Edit must find both boxes. Each box
  // points to the other, so leaving either one can apply the whole point.
  for (const auto& pair : kPairs) {
    QLineEdit* x = Edit(pair[0]);
    QLineEdit* y = Edit(pair[1]);
    x->setProperty(kPartnerProperty, QVariant::fromValue<QObject*>(y));
    y->setProperty(kPartnerProperty, QVariant::fromValue<QObject*>(x));
  }
  // Sizing runs over FEdits and loading fills FontComboBox, so both wait until the controls exist.
  SizeEditBoxes();
  LoadTrueTypeFonts();
}

// Each bar leaves its host while FActions still stands, and becomes a child of the form again, to
// be deleted with it.
TNumericCoordinatesForm::~TNumericCoordinatesForm() {
  for (auto& [bar, action] : FActions) Undock(bar);
}

// ---------------------------------------------------------------- building

QToolBar* TNumericCoordinatesForm::MakeBar(TNumericBar kind, const char* name) {
  auto* bar = new QToolBar(this);
  bar->setObjectName(name);
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setIconSize(QSize(16, 16));
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  bar->hide();
  // The bar is registered twice: here under its kind, and in FActions with the action that puts it
  // into a host. Edit, Button, Dock and Undock go by FActions, so a bar left out there could be
  // neither found nor docked.
  FBars[static_cast<std::size_t>(kind)] = bar;
  auto* action = new QWidgetAction(this);
  action->setDefaultWidget(bar);
  FActions.emplace_back(bar, action);
  return bar;
}

// A box with the same tag on the same bar lends the label its hint at each fill, so the hint given
// here is what stands until then.
QToolButton* TNumericCoordinatesForm::AddLabel(QToolBar* bar, const char* name, int tag, int icon,
                                              const char* hint) {
  auto* button = new QToolButton(bar);
  button->setObjectName(name);
  button->setProperty(kTagProperty, tag);
  button->setToolTip(hint);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  SetButtonIcon(button, icon);
  // A label: it only shows its picture and its hint.
  button->setEnabled(false);
  bar->addWidget(button);
  return button;
}

// The event filter is what makes Return, Escape and the loss of focus reach this form. FEdits
// collects the boxes of the different bars for sizing and for locking.
QLineEdit* TNumericCoordinatesForm::AddEdit(QToolBar* bar, const char* name, int tag, THandler handler,
                                            const char* hint) {
  auto* edit = new QLineEdit(bar);
  edit->setObjectName(name);
  edit->setProperty(kTagProperty, tag);
  edit->setProperty(kHandlerProperty, static_cast<int>(handler));
  edit->setToolTip(hint);
  edit->installEventFilter(this);
  bar->addWidget(edit);
  FEdits.push_back(edit);
  return edit;
}

// The button gets no tag, which keeps the filling code from taking it for a label. OnHelpRequest
// is looked at when the button is clicked, so it can be set after the form is built, and an empty
// one does nothing.
void TNumericCoordinatesForm::AddHelp(QToolBar* bar, const char* name) {
  auto* button = new QToolButton(bar);
  button->setObjectName(name);
  button->setToolTip(kHelpHint);
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  SetButtonIcon(button, niHelp);
  connect(button, &QToolButton::clicked, this, [this, button] {
    if (OnHelpRequest) OnHelpRequest(button);
  });
  bar->addWidget(button);
}

// The icon must be a valid index of the image list. It is stored with the picture so that a later
// fill can compare it with the one wanted.
void TNumericCoordinatesForm::SetButtonIcon(QToolButton* button, int icon) {
  button->setIcon(NumericsImageList()[static_cast<std::size_t>(icon)]);
  button->setProperty(kImageProperty, icon);
}

void TNumericCoordinatesForm::SizeEditBoxes() {
  // Room for a typical length or angle as the boxes show them, in their own font.
  for (QLineEdit* edit : FEdits) {
    const AnsiString name = A(edit->objectName());
    // The text box keeps the fixed width of 120 given to it in the constructor.
    if (name == "TextEdit") continue;
    const bool angle = name == "AngleStraightEdit" || name == "StartAngleArcEdit" || name == "DeltaAngleArcEdit";
    const QFontMetrics metrics(edit->font());
    QStyleOptionFrame option;
    option.initFrom(edit);
    const int text = metrics.horizontalAdvance(angle ? "999.99 deg" : "99.999 mm");
    // The style adds its own frame and margins around the text, so the width follows both the font
    // and the style in use.
    const QSize size = edit->style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(text + 4, metrics.height()), edit);
    edit->setFixedWidth(size.width());
  }
}

void TNumericCoordinatesForm::LoadTrueTypeFonts() {
  FontComboBox->clear();
  for (const AnsiString& name : ListTrueTypeFontNames()) FontComboBox->addItem(Q(name));
  const AnsiString def = GetDefaultTTFontName();
  // The default font is looked for by its plain name and then with the suffix: \"Name\" is tried
  // first, then \"Name (TrueType)\", ignoring case. If neither is listed the first entry is
  // chosen, and an empty list leaves no choice.
  int index = def.empty() ? -1 : FontComboBox->findText(Q(def), Qt::MatchFixedString);
  if (index < 0 && !def.empty()) index = FontComboBox->findText(Q(def + " (TrueType)"), Qt::MatchFixedString);
  FontComboBox->setCurrentIndex(index >= 0 ? index : (FontComboBox->count() > 0 ? 0 : -1));
}

// The bars belong to their actions, not to the form, while they are not docked: they are
// searched one by one.
QLineEdit* TNumericCoordinatesForm::Edit(const char* name) const {
  // The first match wins, so a box name must be unique over the bars. A name that no bar has gives
  // null.
  for (const auto& [bar, action] : FActions)
    if (auto* edit = bar->findChild<QLineEdit*>(name)) return edit;
  return nullptr;
}

QToolButton* TNumericCoordinatesForm::Button(const char* name) const {
  for (const auto& [bar, action] : FActions)
    if (auto* button = bar->findChild<QToolButton*>(name)) return button;
  return nullptr;
}

// ---------------------------------------------------------------- docking

void TNumericCoordinatesForm::SetHostBar(QToolBar* host) {
  if (host == FHostBar) return;
  // The current bar must leave the old host before FHostBar changes. With a null host it stays
  // current but undocked, and the next call with a host docks it there.
  QToolBar* docked = FHasCurrentBar ? Bar(FCurrentBar) : nullptr;
  if (docked != nullptr) Undock(docked);
  FHostBar = host;
  if (docked != nullptr && FHostBar != nullptr) Dock(docked, FHostBar);
}

void TNumericCoordinatesForm::Dock(QToolBar* bar, QWidget* host) {
  for (auto& [b, action] : FActions) {
    if (b != bar) continue;
    // The action took the bar's hidden state when it was given the bar; hidden, the host
    // would leave no room for it.
    action->setVisible(true);
    // The check makes a second Dock into the same host harmless: the action is not added again and
    // the bar is only shown.
    if (!host->actions().contains(action)) host->addAction(action);
  }
  bar->show();
}

void TNumericCoordinatesForm::Undock(QToolBar* bar) {
  for (auto& [b, action] : FActions) {
    if (b != bar) continue;
    // The list is copied before the loop, because removeAction changes the action's own list. A
    // bar with no host passes through with an empty list and is just hidden and taken back.
    const auto widgets = action->associatedObjects();
    for (QObject* host : widgets)
      if (auto* w = qobject_cast<QWidget*>(host)) w->removeAction(action);
  }
  // Back with the form, unseen.
  bar->hide();
  bar->setParent(this);
}

// A bar counts as docked when its action sits on some object, whether or not it can be seen; a bar
// not listed in FActions is not docked.
bool TNumericCoordinatesForm::IsDocked(QToolBar* bar) const {
  for (const auto& [b, action] : FActions)
    if (b == bar) return !action->associatedObjects().isEmpty();
  return false;
}

void TNumericCoordinatesForm::ShowBar(TNumericBar bar) {
  if (!FEnabled) return;
  // The former bar is noted before the current one is replaced, as it is undocked only after the
  // new one is in place.
  FPreviousBar = FCurrentBar;
  FHasPreviousBar = FHasCurrentBar;
  FCurrentBar = bar;
  FHasCurrentBar = true;
  QToolBar* now = Bar(bar);
  // A bar already in the host is not docked again. Going from one straight to another keeps the
  // same bar, and the test below then leaves it where it is.
  if (FHostBar != nullptr && now->parentWidget() != FHostBar) Dock(now, FHostBar);
  if (FHasPreviousBar && FPreviousBar != bar) {
    QToolBar* before = Bar(FPreviousBar);
    if (IsDocked(before)) Undock(before);
  }
  // The abstract bar has no measures, so no item stays held behind it.
  if (bar == TNumericBar::Abstract) ForgetItems();
}

// ---------------------------------------------------------------- the item shown

void TNumericCoordinatesForm::ForgetItems() {
  FPrimitive = nullptr;
  FPrimitiveIdent = -1;
  FGroup = nullptr;
  FGroupIdent = -1;
  FRectangle.fill(nullptr);
  FHasRectangle = false;
}

// The ident is taken now, while the item surely exists; later checks use this copy and need not
// read the item. A null item is stored with ident -1.
void TNumericCoordinatesForm::SetPrimitive(CDrawingPrim* item) {
  FPrimitive = item;
  FPrimitiveIdent = item != nullptr ? item->GetIdent() : -1;
}

// Gives the item held, or null once it is no longer in the current view. Without an editor, or
// with ident -1, there is nothing to look up and the pointer comes back as it is held.
CDrawingPrim* TNumericCoordinatesForm::LivePrimitive() const {
  if (FPrimitive == nullptr) return nullptr;
  // An item of the view is looked up by its ident without touching it: a deleted one is not
  // found, and its memory is never read.
  if (FPrimitiveIdent == -1 || FEditor == nullptr) return FPrimitive;
  CDrawingContainer* view = FEditor->GetCurrDrawingContainer();
  // The pointer is compared as well, so another item found under the same ident is not taken for
  // the one shown.
  return view != nullptr && view->FindItemByIdent(FPrimitiveIdent) == FPrimitive ? FPrimitive : nullptr;
}

// Works as LivePrimitive does. A group that the view does not hold gives null, and the group bar
// then falls back on the editor's selection group.
CGroup* TNumericCoordinatesForm::LiveGroup() const {
  if (FGroup == nullptr) return nullptr;
  if (FGroupIdent == -1 || FEditor == nullptr) return FGroup;
  CDrawingContainer* view = FEditor->GetCurrDrawingContainer();
  return view != nullptr && view->FindItemByIdent(FGroupIdent) == FGroup ? FGroup : nullptr;
}

void TNumericCoordinatesForm::ShowPrimitive(CDrawingPrim* item) {
  if (!FEnabled || item == nullptr) return;
  ForgetItems();
  SetPrimitive(item);
  TNumericBarAnswer answer;
  // The item chooses its bar. If it also fills in the answer, it names the primitive to show in
  // its place, which may be null, and whether the bar is enabled; otherwise the item itself stays
  // recorded.
  const TNumericBar bar = item->GetNumericBar(answer);
  if (answer.Answered) {
    SetPrimitive(answer.Primitive);
    Bar(bar)->setEnabled(answer.Enabled);
  }
  ShowBar(bar);
  RefreshBar();
}

// The order of the sides matters to the group bar: it reads the position from side 3, the length
// from side 1 and the width from side 0. The sides are held without idents and are not looked up
// again, so they must exist as long as they are shown.
void TNumericCoordinatesForm::ShowRectangle(CStraight* const sides[4]) {
  if (!FEnabled) return;
  ForgetItems();
  for (int i = 0; i < 4; ++i) FRectangle[static_cast<std::size_t>(i)] = sides[i];
  FHasRectangle = true;
  ShowBar(TNumericBar::Group);
  RefreshBar();
}

void TNumericCoordinatesForm::ShowGroup(CGroup* group) {
  if (!FEnabled || group == nullptr) return;
  ForgetItems();
  FGroup = group;
  // Both the group and, if the answer names one, a primitive can be held at once; each keeps its
  // own ident for its own lookup.
  FGroupIdent = group->GetIdent();
  TNumericBarAnswer answer;
  const TNumericBar bar = group->GetNumericBar(answer);
  if (answer.Answered) {
    SetPrimitive(answer.Primitive);
    Bar(bar)->setEnabled(answer.Enabled);
  }
  ShowBar(bar);
  RefreshBar();
}

// Without a selection group nothing changes, and the bar keeps what it showed.
void TNumericCoordinatesForm::UpdateFromEditor() {
  if (FEditor != nullptr && FEditor->GetSelectionGroup() != nullptr) ShowGroup(FEditor->GetSelectionGroup());
}

void TNumericCoordinatesForm::RefreshBar() {
  if (!FEnabled) return;
  // A group held without a primitive or a rectangle is not refilled from here; its boxes keep
  // their text.
  if (FPrimitive == nullptr && !FHasRectangle && FGroup != nullptr) return;
  if (FHasCurrentBar) FillBar(FCurrentBar);
  else ForgetItems();
}

// Only an item that is still in the view is told of its new geometry. The picture is redrawn in
// either case, which also covers edits made to a whole group.
void TNumericCoordinatesForm::ItemChanged() {
  if (CDrawingPrim* item = LivePrimitive()) CNumericEditing::ItemGeometryChanged(item);
  if (FEditor != nullptr) FEditor->Invalidate();
}

// ---------------------------------------------------------------- filling

void TNumericCoordinatesForm::SetShown(QLineEdit* edit, const AnsiString& text) {
  // setText clears the box's typed mark.
  edit->setText(Q(text));
  // A value wider than its box shows its sign and first digits; the unit at the end is what is
  // cut off, never the leading figures.
  if (!edit->hasFocus()) edit->setCursorPosition(0);
  // Kept so that Escape can undo typing that has not been applied.
  edit->setProperty(kShownProperty, Q(text));
}

// Without an item the box keeps its old text; it is not emptied.
void TNumericCoordinatesForm::FillBox(QLineEdit* edit, CDrawingPrim* item, int id) {
  if (item != nullptr) SetShown(edit, item->GetPropertyText(id, ", "));
}

// The item gives both coordinates as one text. It must be split at the same separator it was asked
// to use, or the halves would not fall into their boxes.
void TNumericCoordinatesForm::FillPair(QLineEdit* x, QLineEdit* y, CDrawingPrim* item, int id) {
  if (item == nullptr) return;
  AnsiString xText, yText;
  SplitPointText(item->GetPropertyText(id, kNumericPointSeparator), kNumericPointSeparator, xText, yText);
  SetShown(x, xText);
  SetShown(y, yText);
}

void TNumericCoordinatesForm::FillBar(TNumericBar bar) {
  try {
    FillBarContents(bar);
  } catch (const std::exception&) {
    // A bar that cannot show its item shows nothing.
    ForgetItems();
    // With the flag cleared there is no current bar, so the next ShowBar docks its bar without
    // looking for a former one to remove.
    if (FHasCurrentBar) Undock(Bar(FCurrentBar));
    FHasCurrentBar = false;
  }
}

void TNumericCoordinatesForm::FillBarContents(TNumericBar kind) {
  QToolBar* bar = Bar(kind);
  // RunExit does nothing while this flag is up, so a box that loses the focus during the fill does
  // not apply its text. TDone lowers the flag on leaving, also when the filling throws.
  FFilling = true;
  struct TDone {
    bool& flag;
    ~TDone() { flag = false; }
  } done{FFilling};
  // The lock is asked for at each fill, so a bar follows a change of the editor's read-only state
  // when it is next filled.
  const bool locked = FEditor != nullptr && FEditor->GetReadOnlySilent();
  for (QLineEdit* edit : FEdits)
    if (edit->parentWidget() == bar) edit->setReadOnly(locked);
  // Each label shows the hint of its X box or single box.
  if (kind != TNumericBar::Abstract) {
    for (QToolButton* button : bar->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly)) {
      // The help button has no tag and is skipped here; TagOf would report 0 for it and match the
      // boxes of the first spline point.
      if (!button->property(kTagProperty).isValid()) continue;
      for (QLineEdit* edit : FEdits)
        if (edit->parentWidget() == bar && TagOf(edit) == TagOf(button)) {
          button->setToolTip(edit->toolTip());
          break;
        }
    }
  }
  // If the item has gone this is null, and the fills below leave the boxes as they are.
  CDrawingPrim* item = LivePrimitive();
  switch (kind) {
    case TNumericBar::Straight:
      FillPair(Edit("StartStraightEditX"), Edit("StartStraightEditY"), item, 1);
      FillPair(Edit("EndStraightEditX"), Edit("EndStraightEditY"), item, 2);
      FillBox(Edit("LenStraightEdit"), item, 4);
      FillBox(Edit("AngleStraightEdit"), item, 17);
      break;
    case TNumericBar::Circle: {
      FillPair(Edit("CenterCircleEditX"), Edit("CenterCircleEditY"), item, 3);
      QToolButton* button = Button("RadiusCircleBtn");
      QLineEdit* edit = Edit("RadiusCircleEdit");
      const bool diameter = DiameterMode();
      FillBox(edit, item, diameter ? 21 : 9);
      const int icon = diameter ? niDiameter : niRadius;
      // The preference can change between two fills, so the picture is compared each time. The
      // hint of the box changes too, because the loop above copies it to the label at the next
      // fill.
      if (button->property(kImageProperty).toInt() != icon) {
        SetButtonIcon(button, icon);
        edit->setToolTip(diameter ? kDiameterHint : kRadiusHint);
        button->setToolTip(diameter ? kDiameterHint : kRadiusHint);
      }
      break;
    }
    case TNumericBar::Arc:
      FillPair(Edit("CenterArcEditX"), Edit("CenterArcEditY"), item, 3);
      FillBox(Edit("RadiusArcEdit"), item, 9);
      FillBox(Edit("StartAngleArcEdit"), item, 5);
      FillBox(Edit("DeltaAngleArcEdit"), item, 6);
      break;
    case TNumericBar::Text: {
      FillBox(Edit("TextEdit"), item, 11);
      FillPair(Edit("StartTextEditX"), Edit("StartTextEditY"), item, 10);
      FillBox(Edit("HeightTextEdit"), item, 14);
      const bool outline = dynamic_cast<COutLineTTFText*>(item) != nullptr;
      // The font panel must be both docked and inside this bar to count as present. Going from
      // outline text to other text takes it out, and the reverse puts it in.
      const bool inText = IsDocked(FontPanel) && FontPanel->parentWidget() == bar;
      if (inText && !outline) Undock(FontPanel);
      else if (!inText && outline) Dock(FontPanel, bar);
      if (IsDocked(bar) && outline) {
        const AnsiString font = item->GetPropertyText(13, ", ");
        // The same two spellings are tried as for the default font. If the item's font is not
        // listed, the choice in the combo box stays as it was.
        int index = FontComboBox->findText(Q(font), Qt::MatchFixedString);
        if (index < 0) index = FontComboBox->findText(Q(font + " (TrueType)"), Qt::MatchFixedString);
        if (index >= 0) FontComboBox->setCurrentIndex(index);
      }
      break;
    }
    case TNumericBar::Spline: {
      auto* spline = dynamic_cast<CSpline*>(item);
      if (spline == nullptr) break;
      const char* boxes[4][2] = {{"SplineP1EditX", "SplineP1EditY"}, {"SplineP2EditX", "SplineP2EditY"},
                                 {"SplineP3EditX", "SplineP3EditY"}, {"SplineP4EditX", "SplineP4EditY"}};
      // The table has four rows, so MAXSPLINEPOINTS must not exceed 4. The points are formatted
      // here from the raw coordinates instead of being asked for as property text.
      for (int k = 0; k < MAXSPLINEPOINTS; ++k) {
        AnsiString x, y;
        SplitPointText(FormatPointInCurrentUnits(spline->GetControlCoord(k, 0), spline->GetControlCoord(k, 1),
                                                 kNumericPointSeparator),
                       kNumericPointSeparator, x, y);
        SetShown(Edit(boxes[k][0]), x);
        SetShown(Edit(boxes[k][1]), y);
      }
      break;
    }
    case TNumericBar::Group: {
      QLineEdit* px = Edit("GroupPosEditX");
      QLineEdit* py = Edit("GroupPosEditY");
      // This branch is for four loose lines forming a rectangle, with no group behind them.
      if (FPrimitive == nullptr && FGroup == nullptr && FHasRectangle) {
        FillPair(px, py, FRectangle[3], 1);
        FillBox(Edit("GroupLengthEdit"), FRectangle[1], 4);
        FillBox(Edit("GroupWidthEdit"), FRectangle[0], 4);
      } else if (FPrimitive != nullptr || FGroup != nullptr) {
        CGroup* group = LiveGroup();
        // The selection group stands in when the held group is gone, or when only a primitive was
        // recorded for this bar.
        if (group == nullptr && FEditor != nullptr) group = FEditor->GetSelectionGroup();
        if (group != nullptr) {
          FillPair(px, py, group, 10);
          FillBox(Edit("GroupLengthEdit"), group, 4);
          FillBox(Edit("GroupWidthEdit"), group, 18);
        }
        // The reference corner depends on whether the view is mirrored, so the picture and the
        // three hints are set again at each fill.
        const bool mirrored = FEditor != nullptr && FEditor->GetMirrorX();
        const char* templ = mirrored ? kMirroredGroupPositionHint : kGroupPositionHint;
        SetButtonIcon(Button("GroupPosBtn"), mirrored ? niGroupPositionMirrored : niGroupPosition);
        px->setToolTip(Q(FormatMessageText(templ, "X")));
        py->setToolTip(Q(FormatMessageText(templ, "Y")));
        Button("GroupPosBtn")->setToolTip(Q(FormatMessageText(templ, "")));
      }
      // setText clears the mark only of boxes that were written. The rest are cleared here, as the
      // group exits go by these marks and would apply old typing.
      for (const char* name : {"GroupPosEditX", "GroupPosEditY", "GroupLengthEdit", "GroupWidthEdit"})
        Edit(name)->setModified(false);
      break;
    }
    case TNumericBar::Abstract: break;
  }
  bar->update();
}

// ---------------------------------------------------------------- typing

bool TNumericCoordinatesForm::eventFilter(QObject* watched, QEvent* event) {
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit == nullptr) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Moving the focus to the editor makes the box lose it, which calls RunExit once more. Where
    // the first run has cleared the typed mark, the second returns without a change. The key is
    // consumed, so it goes no further.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      if (edit->property(kHandlerProperty).toInt() != hNone) RunExit(edit);
      FocusEditor();
      return true;
    }
    // Setting the text also clears the typed mark, so leaving the box after Escape applies
    // nothing.
    if (key->key() == Qt::Key_Escape) {
      // The box takes back its own typing: what it showed before returns.
      edit->setText(edit->property(kShownProperty).toString());
      return true;
    }
    // A key that would type a character beyond ASCII, such as one with code 233, is swallowed.
    // Keys without text, such as the arrows, pass.
    const QString text = key->text();
    for (const QChar c : text)
      if (c.unicode() >= 128) return true;
  } else if (event->type() == QEvent::FocusOut) {
    // The typing is applied for whatever reason the focus goes, also on a switch to another
    // window; only the cursor below depends on the reason.
    RunExit(edit);
    // A box the user has left shows its value from the start again, as a refilled one does; a
    // box only hidden by another window or a menu keeps its place for the typing to go on.
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) edit->setCursorPosition(0);
  }
  return QWidget::eventFilter(watched, event);
}

// Reports at the end of the scope, so each way out of an exit handler is covered and the boxes
// have been refilled by then. The report is declared after the editing object and is therefore
// destroyed before it, while its reason can still be read.
TNumericCoordinatesForm::TRefusalReport::~TRefusalReport() {
  if (!Editing.Why.empty() && OnRefusal) OnRefusal(Editing.Why);
}

void TNumericCoordinatesForm::FocusEditor() {
  if (FEditor != nullptr) FEditor->GetSurface().SetFocus();
}

void TNumericCoordinatesForm::RunExit(QLineEdit* edit) {
  const auto handler = static_cast<THandler>(edit->property(kHandlerProperty).toInt());
  if (handler == hNone || FFilling) return;
  // The group boxes have exits of their own, since they change the editor's selection and not the
  // primitive held here.
  if (handler == hGroupPosition) return GroupPositionExit();
  if (handler == hGroupLength || handler == hGroupWidth) return GroupExtentExit(handler == hGroupLength);
  QLineEdit* partner = PartnerOf(edit);
  // A box that was only visited changes nothing. In a pair, typing in either box is enough, and
  // the point is applied with the text of both.
  if (!edit->isModified() && (partner == nullptr || !partner->isModified())) return;
  // The marks are cleared before the edit, so a loss of focus during it finds nothing left to
  // apply.
  edit->setModified(false);
  if (partner != nullptr) partner->setModified(false);
  CDrawingPrim* item = LivePrimitive();
  if (item == nullptr) return;
  // Sorts the pair by name. Leaving StartStraightEditY makes x its partner StartStraightEditX and
  // y the box itself; leaving the X box gives the same two. For a single box both are that box,
  // and its handler uses value.
  QLineEdit* x = partner != nullptr && edit->objectName().endsWith('Y') ? partner : edit;
  QLineEdit* y = partner != nullptr && x == edit ? partner : edit;
  const AnsiString xt = A(x->text()), yt = A(y->text());
  const AnsiString value = A(edit->text());
  CNumericEditing editing(FEditor);
  const TRefusalReport report{OnRefusal, editing};
  TTypedValue result = TTypedValue::NotParsed;
  // The item may not be of the kind the box was made for; the cast is then null and the matching
  // case returns without touching it.
  auto* straight = dynamic_cast<CStraight*>(item);
  auto* circle = dynamic_cast<CCircle*>(item);
  auto* arc = dynamic_cast<CArc*>(item);
  auto* text = dynamic_cast<CAbstractText*>(item);
  auto* spline = dynamic_cast<CSpline*>(item);
  switch (handler) {
    case hStraightStart:
    case hStraightEnd:
    case hStraightLength:
    case hStraightAngle:
      if (straight == nullptr) return;
      if (handler == hStraightStart) result = editing.StraightStart(*straight, xt, yt);
      if (handler == hStraightEnd) result = editing.StraightEnd(*straight, xt, yt);
      if (handler == hStraightLength)
        result = editing.StraightLength(*straight, value, A(Edit("AngleStraightEdit")->text()));
      if (handler == hStraightAngle) result = editing.StraightAngle(*straight, value);
      // Text that could not be read changes no item, yet the bar is refilled, which puts the
      // item's real values back in place of the typing.
      if (result != TTypedValue::NotParsed) ItemChanged();
      FillBar(TNumericBar::Straight);
      return;
    case hCircleCentre:
      if (circle == nullptr) return;
      if (editing.CircleCentre(*circle, xt, yt) != TTypedValue::NotParsed) ItemChanged();
      // The item is looked up again after the edit, so one that the edit removed from the view is
      // not read.
      FillPair(Edit("CenterCircleEditX"), Edit("CenterCircleEditY"), LivePrimitive(), 3);
      return;
    case hCircleRadius: {
      if (circle == nullptr) return;
      const bool diameter = DiameterMode();
      if (editing.CircleRadius(*circle, value, diameter) != TTypedValue::NotParsed) ItemChanged();
      FillBox(edit, LivePrimitive(), 9);
      // In diameter mode this second fill replaces the radius just written, so the box ends with
      // the measure it had before the typing.
      if (diameter) FillBox(edit, LivePrimitive(), 21);
      return;
    }
    case hArcCentre:
      if (arc == nullptr) return;
      if (editing.ArcCentre(*arc, xt, yt) != TTypedValue::NotParsed) ItemChanged();
      FillPair(Edit("CenterArcEditX"), Edit("CenterArcEditY"), LivePrimitive(), 3);
      return;
    case hArcRadius:
      if (arc == nullptr) return;
      if (editing.ArcRadius(*arc, value) != TTypedValue::NotParsed) ItemChanged();
      FillBox(edit, LivePrimitive(), 9);
      return;
    case hArcStart:
      if (arc == nullptr) return;
      if (editing.ArcStartAngle(*arc, value) != TTypedValue::NotParsed) ItemChanged();
      FillBox(edit, LivePrimitive(), 5);
      return;
    case hArcDelta: {
      if (arc == nullptr) return;
      CCircle* made = nullptr;
      // The new angle can turn the arc into a circle, which is then handed back in made. The arc
      // pointer held by the form must not be used after that.
      result = editing.ArcIncludedAngle(arc, value, made);
      if (made != nullptr) {
        // The arc is gone: the panel shows nothing until the selection is shown again.
        ForgetItems();
        ShowBar(TNumericBar::Abstract);
      }
      // If a circle took the arc's place, the form holds no item by now and this only redraws the
      // picture.
      if (result != TTypedValue::NotParsed) ItemChanged();
      if (arc != nullptr) FillBox(edit, LivePrimitive(), 6);
      return;
    }
    case hTextStart:
      if (text == nullptr) return;
      if (editing.TextStart(*text, xt, yt) != TTypedValue::NotParsed) ItemChanged();
      FillPair(Edit("StartTextEditX"), Edit("StartTextEditY"), LivePrimitive(), 10);
      return;
    case hTextHeight:
      if (text == nullptr) return;
      if (editing.TextHeight(*text, value) != TTypedValue::NotParsed) ItemChanged();
      FillBox(edit, LivePrimitive(), 14);
      return;
    case hSpline:
      if (spline == nullptr) return;
      // The tag, 0 to 3, says which control point the pair belongs to.
      if (editing.SplinePoint(*spline, TagOf(edit), xt, yt) != TTypedValue::NotParsed) ItemChanged();
      FillBar(TNumericBar::Spline);
      return;
    default: return;
  }
}

void TNumericCoordinatesForm::GroupPositionExit() {
  QLineEdit* x = Edit("GroupPosEditX");
  QLineEdit* y = Edit("GroupPosEditY");
  if (!x->isModified() && !y->isModified()) return;
  CNumericEditing editing(FEditor);
  const TRefusalReport report{OnRefusal, editing};
  // Only an applied position goes on. With other results the bar is refilled, and that clears the
  // typed marks as well.
  if (editing.GroupPosition(A(x->text()), A(y->text())) != TTypedValue::Applied) {
    FillBar(TNumericBar::Group);
    return;
  }
  if (FEditor != nullptr && FEditor->GetSelectionGroup() != nullptr)
    FillPair(x, y, FEditor->GetSelectionGroup(), 10);
  ItemChanged();
  x->setModified(false);
  y->setModified(false);
}

void TNumericCoordinatesForm::GroupExtentExit(bool length) {
  QLineEdit* edit = Edit(length ? "GroupLengthEdit" : "GroupWidthEdit");
  if (!edit->isModified()) return;
  // The mark goes first: the spline question takes the focus from the box, and the box's exit
  // would otherwise apply the same typing again beneath the question.
  edit->setModified(false);
  CNumericEditing editing(FEditor);
  const TRefusalReport report{OnRefusal, editing};
  const AnsiString value = A(edit->text());
  const TTypedValue result = length ? editing.GroupLength(value) : editing.GroupWidth(value);
  // An ignored value leaves the typing in the box. The mark is put back, so the next time the box
  // is left the value is tried again.
  if (result == TTypedValue::Ignored) {
    edit->setModified(true);
    return;
  }
  if (result == TTypedValue::NotParsed) {
    FillBar(TNumericBar::Group);
    return;
  }
  // Both extents are read back from the group, not just the one typed, so the two boxes agree with
  // the group after the change.
  if (FEditor != nullptr && FEditor->GetSelectionGroup() != nullptr) {
    FillBox(Edit("GroupLengthEdit"), FEditor->GetSelectionGroup(), 4);
    FillBox(Edit("GroupWidthEdit"), FEditor->GetSelectionGroup(), 18);
  }
  // The conversion may have replaced the items shown.
  ForgetItems();
  // The selection is shown afresh before ItemChanged runs, so that it works on the items now in
  // the view and not on those held before the edit.
  UpdateFromEditor();
  ItemChanged();
  edit->setModified(false);
}

void TNumericCoordinatesForm::TextEditChange() {
  QLineEdit* edit = Edit("TextEdit");
  const AnsiString typed = A(edit->text());
  const AnsiString cleaned = CNumericEditing::CleanTypedText(typed);
  if (cleaned != typed) {
    // setText moves the cursor to the end, so its place is kept and limited to the new length: a
    // cursor at 5 in a text cleaned down to 3 characters goes to 3.
    const int cursor = edit->cursorPosition();
    edit->setText(Q(cleaned));
    edit->setCursorPosition(std::min(cursor, static_cast<int>(cleaned.size())));
  }
  // Without a text item the box still shows the cleaned typing, but nothing in the drawing
  // changes.
  auto* text = dynamic_cast<CAbstractText*>(LivePrimitive());
  if (text == nullptr) return;
  CNumericEditing editing(FEditor);
  editing.TextString(*text, cleaned);
  // Each keystroke is applied at once, so Escape returns to the text the item now holds and not to
  // the one from before the typing began.
  edit->setProperty(kShownProperty, Q(text->GetText()));
  ItemChanged();
}

// A negative index means that no entry is chosen. The font goes to the editing object by the name
// listed in the combo box, including the suffix if the entry has one.
void TNumericCoordinatesForm::FontComboBoxChange(int index) {
  if (index < 0) return;
  CNumericEditing editing(FEditor);
  editing.ChooseFont(A(FontComboBox->itemText(index)));
}
