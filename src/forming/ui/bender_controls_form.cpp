/*
 * Builds the press brake's property panel and moves values between its controls, a working copy of
 * the bend parameters and the machine. InitPanels must run before a line is loaded or saved,
 * because it creates the working copy FParams; Refresh must find the machine before the
 * specifications can be loaded or stored. Typing an angle updates FParams and redraws the section,
 * and SaveLineParams later copies FParams into the line. The specifications page works apart from
 * that: LoadSpecs fills its controls from the machine and StoreSpecs writes them back.
 * FShowingAngle keeps the form's own writes to the angle edit from being taken for typing.
 */
#include "forming/ui/bender_controls_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <numbers>
#include <vector>

#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/fillets.h"
#include "drawing/kernel/polygon_from_items.h"
#include "drawing/straight.h"
#include "editor/editor_control.h"
#include "editor/numeric_values.h"
#include "forming/ui/section_preview.h"
#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "foundation/ui/work_area_fit.h"
#include "foundation/unit_text.h"
#include "forming/bender.h"
#include "geometry/polygon.h"
#include "machines/ui/named_widgets.h"

// A const at namespace scope is local to its file by default; the extern declaration in the
// included header is what lets other files link to this one.
const char* const kMatingPartsExplanation =
    "For mating parts such as two piece enclosures it is critical that you run the Job | Model Bends command and "
    "check fit. Also allow for some variation of bend position, angle, and radius. For new or changed designs it is "
    "strongly recommended to order one or a few pieces first to verify fit. If the way parts mate is not clear, use "
    "Comments To Machinist to clarify, if you want the machinist to test fit. Your design will not be analyzed for fit "
    "before cutting. All parts will be cut. If the way parts mate is clear, one piece will be bent for fit testing. If "
    "the machinist deems that the design needs modification the machinist will use best judgement to correct and "
    "retest bend positions and proceed with production if possible (if a mod is needed there will be a $10 charge). "
    "Otherwise the job will be cancelled; one sample will be shipped for your analysis; and you will be charged for the "
    "full job less finishing. At your option you can redesign and reorder.";

namespace {

constexpr double kPi = std::numbers::pi;

// Wrapping is turned off for short captions and values that share a row with a longer text or an
// edit.
QLabel* NamedLabel(const char* name, const char* text, QWidget* parent, bool wrap = true) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  label->setWordWrap(wrap);
  return label;
}

// Enter in the angle edit leaves it as Tab would, selecting its text; Esc goes to the base.
class TEnterFilter : public QObject {
public:
  // The parent owns the filter. Passing the watched edit as parent makes the filter live exactly
  // as long as the edit needs it.
  TEnterFilter(QObject* parent, std::function<void()> onEnter) : QObject(parent), onEnter_(std::move(onEnter)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Returning false lets other keys reach the edit. Enter is swallowed, so the edit does not
    // handle it itself and the callback has to do the work of leaving the field.
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    onEnter_();
    return true;
  }

private:
  std::function<void()> onEnter_;
};

}  // namespace

// The widgets get this form or one of its panels as parent, so Qt frees them and the pointer
// members do not own them. The pages are created before the panels that sit on them.
TBenderControlsForm::TBenderControlsForm(QWidget* parent) : TControlsForm(parent) {
  setObjectName("BenderControlsForm");
  setWindowTitle("Bender Controls");
  resize(621, 465);

  // ---- the line page
  QVBoxLayout* sheetLayout = AddLineMachinePage(PageControl, TabSheet2);
  BenderControlsPanel = NamedPanel("BenderControlsPanel", TabSheet2);
  sheetLayout->addWidget(BenderControlsPanel);
  auto* lineLayout = new QHBoxLayout(BenderControlsPanel);
  lineLayout->setContentsMargins(8, 8, 8, 8);

  LineSetingsGB = NamedBox("LineSetingsGB", " Preview ", BenderControlsPanel);
  lineLayout->addWidget(LineSetingsGB, 1);
  auto* previewLayout = new QVBoxLayout(LineSetingsGB);
  PreviewEditor = new TSectionPreview(LineSetingsGB);
  PreviewEditor->setObjectName("PreviewEditor");
  PreviewEditor->setMinimumSize(200, 160);
  previewLayout->addWidget(PreviewEditor);

  NotesGB = NamedBox("NotesGB", " Bend ", BenderControlsPanel);
  lineLayout->addWidget(NotesGB, 1);
  auto* notesLayout = new QVBoxLayout(NotesGB);
  Label1 = NamedLabel("Label1",
                      "Positive values bend material towards yourself from the 2D view. Negative values bend away.",
                      NotesGB);
  notesLayout->addWidget(Label1);
  auto* angleRow = new QHBoxLayout();
  Label2 = NamedLabel("Label2", "Angle: ", NotesGB, false);
  BendAngleEdit = new QLineEdit(NotesGB);
  BendAngleEdit->setObjectName("BendAngleEdit");
  angleRow->addWidget(Label2);
  angleRow->addWidget(BendAngleEdit, 1);
  notesLayout->addLayout(angleRow);
  notesLayout->addStretch(1);
  // textChanged is also sent for setText, not just for typing, so the flag is tested here. Without
  // it, showing a loaded angle would write the rounded text back into FParams.
  connect(BendAngleEdit, &QLineEdit::textChanged, this, [this] {
    if (!FShowingAngle) BendAngleEditChange();
  });
  // With Enter caught by the filter below, this handles the edit losing the focus.
  connect(BendAngleEdit, &QLineEdit::editingFinished, this, [this] { BendAngleEditExit(); });
  BendAngleEdit->installEventFilter(new TEnterFilter(BendAngleEdit, [this] {
    BendAngleEditExit();
    BendAngleEdit->selectAll();
  }));

  // ---- the specifications page
  BenderSpecsPanel =
      AddPanelPage(PageControl, "Specifications", "Specifications", "BenderSpecsPanel", Specifications, true);
  auto* specsLayout = new QVBoxLayout(BenderSpecsPanel);

  SheetThicknessGB = NamedBox("SheetThicknessGB", " Positional tolerance ", BenderSpecsPanel);
  auto* positional = new QHBoxLayout(SheetThicknessGB);
  AccuracyLabel = NamedLabel("AccuracyLabel", "Amount by which measurements can vary in each view.", SheetThicknessGB);
  PositionalAccuracyValue = NamedLabel("PositionalAccuracyValue", "", SheetThicknessGB, false);
  positional->addWidget(PositionalAccuracyValue);
  positional->addWidget(AccuracyLabel, 1);
  specsLayout->addWidget(SheetThicknessGB);

  BendAngleAccuracyGB = NamedBox("BendAngleAccuracyGB", " Bend angle tolerance ", BenderSpecsPanel);
  auto* angleTolerance = new QHBoxLayout(BendAngleAccuracyGB);
  BendAngleAccuracyValue = NamedLabel("BendAngleAccuracyValue", "", BendAngleAccuracyGB, false);
  Label5 = NamedLabel("Label5",
                      "Amount by which bend angle can vary. If you use multiple bends and need to specify a tolerance "
                      "on some final dimension, use the Model Bends command and show the critical dimension and "
                      "tolerance using Comments to Machinist. ",
                      BendAngleAccuracyGB);
  angleTolerance->addWidget(BendAngleAccuracyValue);
  angleTolerance->addWidget(Label5, 1);
  specsLayout->addWidget(BendAngleAccuracyGB);

  BendRadiusAccuracyGB = NamedBox("BendRadiusAccuracyGB", " Bend radius tolerance ", BenderSpecsPanel);
  auto* radiusTolerance = new QHBoxLayout(BendRadiusAccuracyGB);
  BendRadiusAccuracyValue = NamedLabel("BendRadiusAccuracyValue", "", BendRadiusAccuracyGB, false);
  Label6 = NamedLabel("Label6", "Amount by which bend radius can vary.", BendRadiusAccuracyGB);
  radiusTolerance->addWidget(BendRadiusAccuracyValue);
  radiusTolerance->addWidget(Label6, 1);
  specsLayout->addWidget(BendRadiusAccuracyGB);

  BendRadiusGB = NamedBox("BendRadiusGB", " Bend radius ", BenderSpecsPanel);
  auto* radius = new QHBoxLayout(BendRadiusGB);
  RadiusCombo = new QComboBox(BendRadiusGB);
  RadiusCombo->setObjectName("RadiusCombo");
  Label9 = NamedLabel("Label9",
                      "Internal radius of bending. It is recommended to use the radius nearest to the sheet thickness.",
                      BendRadiusGB);
  radius->addWidget(RadiusCombo);
  radius->addWidget(Label9, 1);
  specsLayout->addWidget(BendRadiusGB);
  // activated is sent for the user's choice only. Filling the combo in LoadSpecs therefore does
  // not mark the specifications as changed, which currentIndexChanged would do.
  connect(RadiusCombo, qOverload<int>(&QComboBox::activated), this, [this] { RadiusComboChange(); });

  SpecsNotesGB = NamedBox("SpecsNotesGB", " Note ", BenderSpecsPanel);
  auto* notes = new QVBoxLayout(SpecsNotesGB);
  Label10 = NamedLabel("Label10", "To reduce cost, design parts that pack efficiently (have minimal empty space).",
                       SpecsNotesGB);
  notes->addWidget(Label10);
  specsLayout->addWidget(SpecsNotesGB);

  MatingPartsGB = NamedBox("MatingPartsGB", " Mating parts ", BenderSpecsPanel);
  auto* mating = new QVBoxLayout(MatingPartsGB);
  MatingPartsCB = new QCheckBox("Machinist should test fit of mating parts during setup of bending", MatingPartsGB);
  MatingPartsCB->setObjectName("MatingPartsCB");
  MatingPartsLabel = NamedLabel("MatingPartsLabel", "", MatingPartsGB);
  mating->addWidget(MatingPartsCB);
  mating->addWidget(MatingPartsLabel);
  specsLayout->addWidget(MatingPartsGB);
  specsLayout->addStretch(1);
  // clicked, unlike toggled, is not sent by setChecked, so loading the box does not count as a
  // change either.
  connect(MatingPartsCB, &QCheckBox::clicked, this, [this] { MatingPartsCBClick(); });

  FormCreate();
}

// FPreviewPolygon is freed with the members, before the base class destroys the child widgets. The
// preview holds its bare address, so it is detached first and cannot draw from freed memory.
TBenderControlsForm::~TBenderControlsForm() { PreviewEditor->SetPolygon(nullptr); }

void TBenderControlsForm::FormCreate() { FitControlToWorkArea(this); }

void TBenderControlsForm::InitPanels() {
  RunMachineControlsPanel = BenderControlsPanel;
  SpecificationsPanel = BenderSpecsPanel;
  MatingPartsLabel->setText(kMatingPartsExplanation);
  const QColor face = QApplication::palette().color(QPalette::Button);
  // The colour is packed with red in the lowest byte, then green, then blue: (240, 230, 220)
  // becomes 0xDCE6F0. Passing QColor's own rgb() value would swap red and blue.
  const std::int32_t background = face.red() | (face.green() << 8) | (face.blue() << 16);
  PreviewEditor->Editor().SetBckColor(background);
  PreviewEditor->SetBackground(background);
  // LoadLineParams, ShowAngle and SaveLineParams use FParams without a null test, so this must
  // come before them.
  FParams = std::make_unique<CBenderParams>();
  FParams->InsideRadius = kDefaultBendRadius;
  FPreviewPolygon.reset();
}

// FBender is the owner machine seen as a CBender, not a separate object. It has to be looked up
// again when the form is given another machine.
void TBenderControlsForm::Refresh() {
  ZASSERT_TEXT(FOwnerMachine != nullptr, "FOwnerMachine != NULL");
  FBender = dynamic_cast<CBender*>(FOwnerMachine);
  ZASSERT_TEXT(FBender != nullptr, "FBender != NULL");
}

// Until a machine is attached the preview uses the default radius. It takes the radius of the
// whole part, not the InsideRadius held in FParams.
double TBenderControlsForm::BendRadius() const { return FBender != nullptr ? FBender->FBendRadius : kDefaultBendRadius; }

// ---------------------------------------------------------------- the line page

void TBenderControlsForm::LoadLineParams(CMachineDrawingPrim*, CMachineParams* params) {
  // Parameters of another kind are ignored, and the angle already in FParams is shown again.
  if (auto* bend = dynamic_cast<CBenderParams*>(params)) FParams->Assign(bend);
  // ShowAngle has to come first because BuildPreview reads the angle from the edit's text. The
  // explicit redraw is needed because ShowAngle holds back the change handler that would otherwise
  // do it.
  ShowAngle();
  BuildPreview();
}

void TBenderControlsForm::SaveLineParams(CMachineDrawingPrim*, CMachineParams* params) {
  // The edit is not read here: the change handler has already put each typed angle into FParams.
  if (auto* bend = dynamic_cast<CBenderParams*>(params)) bend->Assign(FParams.get());
}

void TBenderControlsForm::FocusLineControls() { BendAngleEdit->setFocus(); }

double TBenderControlsForm::GetAngleFromEdit() {
  double radians = 0.0;
  // A text that does not parse is the angle 0, without a message.
  if (!ParseAngleInCurrentUnits(BendAngleEdit->text().toStdString(), radians)) return 0.0;
  return radians;
}

void TBenderControlsForm::ShowAngle() {
  // The change handler stays away from the write, and comes back also when it throws.
  struct TShowing {
    bool& Flag;
    explicit TShowing(bool& flag) : Flag(flag) { Flag = true; }
    // The flag is cleared, not set back to its former value, so one of these guards must not be
    // nested inside another.
    ~TShowing() { Flag = false; }
  } showing{FShowingAngle};
  BendAngleEdit->setText(QString::fromStdString(FormatAngleInCurrentUnits(FParams->BendAngle)));
}

// Runs at every change of the text. While a half-typed angle does not parse, the working angle is
// 0 and the preview shows a straight strip.
void TBenderControlsForm::BendAngleEditChange() {
  FParams->BendAngle = GetAngleFromEdit();
  BuildPreview();
}

// Rewrites the text in its standard format; a text that does not parse turns into the angle 0.
// FParams is left alone, so the angle to be saved keeps the precision that was typed, even if the
// new text is rounded.
void TBenderControlsForm::BendAngleEditExit() {
  struct TShowing {
    bool& Flag;
    explicit TShowing(bool& flag) : Flag(flag) { Flag = true; }
    ~TShowing() { Flag = false; }
  } showing{FShowingAngle};
  BendAngleEdit->setText(QString::fromStdString(FormatAngleInCurrentUnits(GetAngleFromEdit())));
}

// Draws the section's outline as lines in the preview's editor, rounds its two bend corners, turns
// the result into the polygon that is shown and then clears the lines. The angle comes from the
// edit, so FParams is not needed here.
void TBenderControlsForm::BuildPreview() {
  C2DEditor& editor = PreviewEditor->Editor();
  editor.ClearDrawing();
  double a = GetAngleFromEdit();
  const double r = BendRadius();
  a = BringIntoOneTurn(a);
  // The smallest angle the preview shows is 2 degrees; a straight strip stays straight.
  if (std::fabs(a) > 1e-10 && std::fabs(a) < 0.03480658503988659) a = 0.03490658503988659;
  // At half a turn the second flank would lie back on the first, and c below would be 0, which
  // makes T / tan(c / 2) a division by zero. Such a bend is drawn as a flat strip.
  if (std::fabs(a - kPi) < 0.0001) a = 0;
  // Recorded after the adjustments above: an edit showing 1 degree gives 2 degrees here, and 180
  // degrees gives 0.
  PreviewAngle = a;

  // Short flanks and a thin strip where a wide angle would leave the section hard to see.
  const double degrees = a * 180.0 / kPi;
  // The inner corner lies T / tan(c / 2) back from the bend, which grows fast for sharp folds. At
  // 170 degrees a thickness of 10 would need 10 / tan(5 degrees) = 114, more than the flank of
  // 100; with 5 and 0.2 it is about 2.3.
  double L = 100, T = 10;
  if (degrees < 20 || (degrees > 140 && degrees < 150)) {
    L = 20;
    T = 2;
  } else if (degrees >= 150 && degrees < 170) {
    L = 10;
    T = 0.5;
  } else if (degrees >= 170 && degrees < 175) {
    L = 5;
    T = 0.2;
  } else if (degrees >= 175 && degrees < 180) {
    L = 4;
    T = 0.01;
  }
  // c is the angle between the flanks, and half of it places the inner corner. For 90 degrees with
  // L = 100 and T = 10 the outer flank ends at (100, 100), the inner one at (90, 100), and they
  // meet inside at (90, 10).
  const double c = kPi - a;
  const double bx = L + L * std::cos(a), by = L * std::sin(a);
  const double cx = bx - T * std::sin(a), cy = by + T * std::cos(a);
  const double dx = L - T / std::tan(c / 2), dy = T;
  // The order matters, because the fillets pick their lines by index: 0 and 1 meet at the corner
  // on the bend line, 3 and 4 at the corner offset by the thickness, while 2 and 5 are the strip's
  // ends.
  std::vector<CStraight*> sides{editor.AddLine(0, 0, L, 0),   editor.AddLine(L, 0, bx, by),
                                editor.AddLine(bx, by, cx, cy), editor.AddLine(cx, cy, dx, dy),
                                editor.AddLine(dx, dy, 0, T),  editor.AddLine(0, T, 0, 0)};
  CDrawingContainer* view = editor.GetCurrDrawingContainer();
  // A flat strip has its flanks in one line, so there is no corner to round.
  if (std::fabs(a) > 0.0001 && view != nullptr) {
    // For a bend between 0 and 180 degrees this is the outer corner. Its radius is larger by T so
    // that both arcs share a centre and the strip keeps its thickness: an inside radius of 3 with
    // T = 10 gives 13 outside.
    MakeFilletArc(view, sides[0], sides[1], r + T);
    MakeFilletArc(view, sides[3], sides[4], r);
  }
  editor.ClearSelection();
  editor.SelectAll();
  CGroup* group = editor.CreatePersistentGroup();
  if (group != nullptr) {
    double x0, y0, x1, y1;
    group->GetBounds(x0, y0, x1, y1);
    editor.ShowZoomRegion(x0, y0, x1, y1);
    // The view is fitted to the section's bounds, so the shorter flanks chosen above change its
    // proportions and not its size on screen.
    PreviewEditor->SetWorldRect(x0, y0, x1, y1);
    // One polygon object is reused for each redraw, so the address the preview holds stays valid.
    if (FPreviewPolygon == nullptr) FPreviewPolygon = std::make_unique<CPolygon>();
    PreviewEditor->SetPolygon(FPreviewPolygon.get());
    // The polygon is built from the group, so this has to happen before the drawing is cleared
    // below.
    BuildFromGroup(*FPreviewPolygon, group, false);
    FPreviewPolygon->UpdateProperties();
    FPreviewPolygon->TriangleCount = 0;
  }
  // Only the polygon is drawn: the lines that made it go again.
  editor.ClearSelection();
  editor.ClearDrawing();
  PreviewEditor->update();
}

// ---------------------------------------------------------------- the specifications page

void TBenderControlsForm::LoadSpecs() {
  if (FBender == nullptr) return;
  PositionalAccuracyValue->setText(
      QString::fromStdString(FormatLengthSignificant(FBender->GetLargestFabricatorProperty(12), 0)));
  BendAngleAccuracyValue->setText(
      QString::fromStdString(FormatAngleFromDegrees(FBender->GetRealConstant("BendAngleAccuracy"))));
  BendRadiusAccuracyValue->setText(QString::fromStdString(FormatPercent(FBender->GetRealConstant("BendRadiusTolerance"))));
  std::vector<double> radii;
  CBender::GetStandardBendRadii(radii);
  RadiusCombo->clear();
  // A radius that is not in the standard list leaves the combo without a selection, and StoreSpecs
  // then keeps the machine's radius as it is.
  int selected = -1;
  for (std::size_t i = 0; i < radii.size(); ++i) {
    RadiusCombo->addItem(QString::fromStdString(FormatLengthDefault(radii[i])));
    // By value: two radii may read alike in inches.
    if (std::fabs(radii[i] - FBender->FBendRadius) <= 0.0001) selected = static_cast<int>(i);
  }
  RadiusCombo->setCurrentIndex(selected);
  MatingPartsCB->setChecked(FBender->FMatingPartsTest);
  // Hiding the box does not clear it: StoreSpecs still writes its state.
  MatingPartsGB->setVisible(FBender->HasSeveralBentParts());
}

void TBenderControlsForm::StoreSpecs() {
  if (FBender == nullptr) return;
  std::vector<double> radii;
  CBender::GetStandardBendRadii(radii);
  const int index = RadiusCombo->currentIndex();
  // The combo's index is used on a freshly fetched list, so the list must have the same order as
  // in LoadSpecs. Taking the radius from the list and not from the item's text avoids the rounding
  // of the displayed length.
  if (index >= 0 && index < static_cast<int>(radii.size())) FBender->FBendRadius = radii[static_cast<std::size_t>(index)];
  FBender->FMatingPartsTest = MatingPartsCB->isChecked();
}

// Changes the controls only; the machine gets the defaults when StoreSpecs runs. If no standard
// radius equals the default, the combo keeps its selection.
void TBenderControlsForm::ResetSpecsToDefaults() {
  std::vector<double> radii;
  CBender::GetStandardBendRadii(radii);
  for (std::size_t i = 0; i < radii.size(); ++i)
    if (std::fabs(radii[i] - kDefaultBendRadius) <= 0.0001) RadiusCombo->setCurrentIndex(static_cast<int>(i));
  MatingPartsCB->setChecked(false);
  // Setting the controls from code sends neither activated nor clicked, so the change has to be
  // marked by hand.
  SpecsChanged = true;
}

// ---------------------------------------------------------------- the panels' registration

FormingUi::FormingUi() { FClasses.Add<TBenderControlsForm>(kBenderControlsFormClass); }
