/*
 * Builds and runs the page where one mill line's edge design and height are edited, the mill's
 * specification page, and a lathe page that shows a fixed note. LoadLine copies a line's edge
 * design into FParams, RefreshPage fills the controls from it, the change handlers write back into
 * FParams and the pair FHeightMode and FHeightValue, and StoreLine puts the result on the line.
 * AttachToMachine has to run before a line is loaded, since the radius and angle lists that
 * RefreshPage searches come from the mill's tool library. Two rule methods, one for the side wall
 * and one for the far edge, enable, hide or reset controls whenever height or angle changes.
 * MillUi registers both form classes and supplies the shared parameters panel.
 */
#include "mill/ui/mill_controls_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "drawing/circular.h"
#include "drawing/drawing_prim.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_prim.h"
#include "editor/numeric_values.h"
#include "experts/expert_error.h"
#include "foundation/assertion.h"
#include "foundation/message_dialog.h"
#include "foundation/preferences.h"
#include "foundation/ui/work_area_fit.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/machine_owner.h"
#include "machines/machine_properties.h"
#include "machines/ui/radio_group.h"
#include "mill/lathe.h"
#include "mill/mill.h"
#include "mill/mill_params.h"
#include "mill/milling_expert.h"
#include "mill/ui/groove_params_form.h"
#include "mill/ui/mill_parameters_panel_form.h"

namespace {

// Side wall angles are held in radians. This is the value a wall falls back to when its own angle
// is not offered, and the one the far edge options require.
constexpr double kRightAngle = std::numbers::pi / 2;
// A printf format with one %s, which RefreshPage fills with the axis letter. Another placeholder
// here would need another argument there.
constexpr const char* kBoundaryNote =
    "This line defines the outer edge of the material. No material will exist beyond this line regardless of what is "
    "drawn in other views. The height of this line is automatically set to the Top view's outer edge span along %s "
    "axis. To see the result of this boundary line use the 3D view.";
constexpr const char* kHeightHelp1 =
    "The Height value allows you to set the 3D shape of your part. Set the Height for each line in your design. The "
    "Height specifies the height of the material in the interior region of the line. After entering a Height value, "
    "verify your shape by choosing View | 3D Preview on the main menu.\n\nAbsolute: In the Top view, for example, the "
    "Absolute Height is the distance above a table on which the part's Bottom was placed (1). For example a thru hole "
    "would have Height zero. A region one inch above the table would have Height 1 inch.";
constexpr const char* kHeightHelp2 =
    "Relative: The Relative Height is measured relative to the height of the next outer line drawn in the current "
    "view. For example, a hole has negative Height and a protrusion is positive.";
constexpr const char* kHeightHelp3 =
    "Note: For drilled holes, measurement is taken from the bottom of the cylindrical portion, not the deeper tip of "
    "the conical portion.\n\n(1) If there are protrusions on the bottom view, measurement is taken from the far edge "
    "of the boundary line - the outermost line in your design.";
constexpr const char* kRawStockText =
    "Before your part is machined, the material is in sheet form and may have scratches and marks on the sheet "
    "surfaces. This option indicates that you want to machine such surfaces for better uniformity. If you enable this "
    "option, raw material thicker than your design must be used. This can increase price substantially for some "
    "parts.";

// An undefined height is a special number rather than a separate flag, so heights are tested here
// before they are used in sums. Adding to or subtracting from the special number would give a
// plausible but meaningless length.
bool IsDefined(double height) { return std::fabs(height - kUndefinedLineHeight) > 1e-9; }

// Gives a framed 48 by 32 label that carries no image yet. The parent widget owns it, and the
// object name is the handle by which it can be found.
QLabel* Picture(const char* name, QWidget* parent) {
  auto* picture = new QLabel(parent);
  picture->setObjectName(name);
  picture->setFixedSize(48, 32);
  picture->setFrameShape(QFrame::StyledPanel);
  return picture;
}

QLabel* WrappedLabel(const char* text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  return label;
}

// The format must hold exactly two %s and no other placeholder. The result is cut at 511
// characters, because snprintf keeps room for the closing zero.
QString Format(const char* format, const AnsiString& a, const AnsiString& b) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, a.c_str(), b.c_str());
  return QString::fromStdString(buffer);
}

// Returns the first entry within the tolerance, bounds included, or -1. The -1 can go straight to
// QComboBox::setCurrentIndex, where it means that no row is selected.
int IndexOfValue(const std::vector<double>& values, double value, double tolerance) {
  for (std::size_t i = 0; i < values.size(); ++i)
    if (std::fabs(values[i] - value) <= tolerance) return static_cast<int>(i);
  return -1;
}

// The offered value the mill's tolerance stands for: itself when offered, else the nearest. The
// offers follow the material (a plastic's are looser): a tolerance taken with another material
// is shown as its nearest offer, never as an empty box.
int IndexOfTolerance(const std::vector<double>& values, double value) {
  // An exact match is looked for first. With offers 0.05, 0.1 and 0.25 a value of 0.1 gives row 1
  // here, while 0.2 gives -1 and goes on to the search for the nearest.
  const int exact = IndexOfValue(values, value, 1e-9);
  // An empty list answers -1 here, which keeps the search below from reading entry 0 of nothing.
  if (exact >= 0 || values.empty()) return exact;
  int nearest = 0;
  // The comparison is strict, so the earlier row wins a tie. For 0.2 among 0.05, 0.1 and 0.25 the
  // distances are 0.15, 0.1 and 0.05, which gives row 2.
  for (std::size_t i = 1; i < values.size(); ++i)
    if (std::fabs(values[i] - value) < std::fabs(values[static_cast<std::size_t>(nearest)] - value))
      nearest = static_cast<int>(i);
  return nearest;
}

// A group is judged by its first item, one level deep: if that item is itself a group, the group
// is returned as it is. An empty group and a null line both give null, so callers must test the
// result.
CDrawingPrim* FirstPiece(CDrawingPrim* line) {
  if (auto* group = dynamic_cast<CGroup*>(line); group != nullptr)
    return group->GetItemsCount() > 0 ? group->GetItem(0) : nullptr;
  return line;
}

}  // namespace

// ---------------------------------------------------------------- construction

TMillControlsForm::TMillControlsForm(QWidget* parent)
    : TControlsForm(parent), FParams(std::make_unique<CMillParams>()), FOuterHeight(kUndefinedLineHeight) {
  // Widgets and layouts are made with a parent, so Qt's object tree deletes them and the raw
  // pointers kept as members need no delete. The signals are connected near the end, once the
  // controls that the handlers touch exist.
  setObjectName("MillControlsForm");
  setWindowTitle("Edge design");
  FOneFaceTolerances.reserve(16);
  FRemountTolerances.reserve(16);
  auto* formLayout = new QVBoxLayout(this);
  formLayout->setContentsMargins(0, 0, 0, 0);
  PageControl = new QTabWidget(this);
  PageControl->setObjectName("PageControl");
  formLayout->addWidget(PageControl);

  // ---- Line Info
  LineInfoTS = new QWidget(PageControl);
  LineInfoTS->setObjectName("LineInfoTS");
  PageControl->addTab(LineInfoTS, "Line Info");
  auto* lineInfoLayout = new QVBoxLayout(LineInfoTS);
  lineInfoLayout->setContentsMargins(0, 0, 0, 0);
  LineInfoControlsPanel = new QWidget(LineInfoTS);
  LineInfoControlsPanel->setObjectName("LineInfoControlsPanel");
  lineInfoLayout->addWidget(LineInfoControlsPanel);
  auto* panel = new QVBoxLayout(LineInfoControlsPanel);

  LineIsGroup = new QGroupBox(" Line is ", LineInfoControlsPanel);
  LineIsGroup->setObjectName("LineIsGroup");
  auto* lineIs = new QHBoxLayout(LineIsGroup);
  BoundaryCB = new QCheckBox("Boundary", LineIsGroup);
  BoundaryCB->setObjectName("BoundaryCB");
  lineIs->addWidget(BoundaryCB);
  lineIs->addWidget(new QLabel("Describes part edge within current view.", LineIsGroup), 1);
  panel->addWidget(LineIsGroup);

  HeightPanel = new QWidget(LineInfoControlsPanel);
  HeightPanel->setObjectName("HeightPanel");
  auto* heightPanelLayout = new QVBoxLayout(HeightPanel);
  heightPanelLayout->setContentsMargins(0, 0, 0, 0);
  HeightGroup = new QGroupBox(" Height (Z axis - 3rd dimension) ", HeightPanel);
  HeightGroup->setObjectName("HeightGroup");
  auto* height = new QGridLayout(HeightGroup);
  height->addWidget(new QLabel("Absolute:", HeightGroup), 0, 0);
  HeightFromMilltableEdit = new QLineEdit(HeightGroup);
  HeightFromMilltableEdit->setObjectName("HeightFromMilltableEdit");
  height->addWidget(HeightFromMilltableEdit, 0, 1);
  FromOppositeSidePointingImage = Picture("FromOppositeSidePointingImage", HeightGroup);
  height->addWidget(FromOppositeSidePointingImage, 0, 2);
  FromNextOuterPanel = new QWidget(HeightGroup);
  FromNextOuterPanel->setObjectName("FromNextOuterPanel");
  auto* relative = new QHBoxLayout(FromNextOuterPanel);
  relative->setContentsMargins(0, 0, 0, 0);
  relative->addWidget(new QLabel("Relative:", FromNextOuterPanel));
  HeightFromOuterRegionEdit = new QLineEdit(FromNextOuterPanel);
  HeightFromOuterRegionEdit->setObjectName("HeightFromOuterRegionEdit");
  relative->addWidget(HeightFromOuterRegionEdit, 1);
  FromNextOuterLinePointingImage = Picture("FromNextOuterLinePointingImage", FromNextOuterPanel);
  relative->addWidget(FromNextOuterLinePointingImage);
  height->addWidget(FromNextOuterPanel, 1, 0, 1, 3);
  // The two diagrams are alternatives: RefreshPage shows this one when the line has an outer
  // region to measure from, and AbsDiagram otherwise.
  RelAndAbsDiagram = Picture("RelAndAbsDiagram", HeightGroup);
  AbsDiagram = Picture("AbsDiagram", HeightGroup);
  height->addWidget(RelAndAbsDiagram, 0, 3, 2, 1);
  height->addWidget(AbsDiagram, 0, 4, 2, 1);
  ExplainBtn = new QPushButton("&Help...", HeightGroup);
  ExplainBtn->setObjectName("ExplainBtn");
  ThruBtn = new QPushButton("Cut fully thru", HeightGroup);
  ThruBtn->setObjectName("ThruBtn");
  height->addWidget(ExplainBtn, 2, 0);
  height->addWidget(ThruBtn, 2, 1);
  heightPanelLayout->addWidget(HeightGroup);
  panel->addWidget(HeightPanel);

  BoundaryNotesPanel = new QGroupBox(" Notes ", LineInfoControlsPanel);
  BoundaryNotesPanel->setObjectName("BoundaryNotesPanel");
  auto* notes = new QVBoxLayout(BoundaryNotesPanel);
  BoundaryNotesMemo = new QPlainTextEdit(BoundaryNotesPanel);
  BoundaryNotesMemo->setObjectName("BoundaryNotesMemo");
  BoundaryNotesMemo->setReadOnly(true);
  notes->addWidget(BoundaryNotesMemo);
  panel->addWidget(BoundaryNotesPanel);
  // Stays hidden until RefreshPage finds the boundary box ticked. It then takes the place of the
  // height panel.
  BoundaryNotesPanel->hide();

  TipPanel = new QGroupBox(" Note ", LineInfoControlsPanel);
  TipPanel->setObjectName("TipPanel");
  auto* tip = new QVBoxLayout(TipPanel);
  tip->addWidget(WrappedLabel("To shape the far edge select the opposite view.", TipPanel));
  panel->addWidget(TipPanel);

  NearEdgeGroup = new QGroupBox(" Near edge ", LineInfoControlsPanel);
  NearEdgeGroup->setObjectName("NearEdgeGroup");
  auto* nearEdge = new QGridLayout(NearEdgeGroup);
  // Radio buttons with the same parent exclude one another in Qt, so checking one of these three
  // clears the other two. The far edge pair has its own parent and forms a separate set.
  TopEdgeStraightRB = new QRadioButton("Straight", NearEdgeGroup);
  TopEdgeStraightRB->setObjectName("TopEdgeStraightRB");
  TopEdgeRoundedRB = new QRadioButton("Round", NearEdgeGroup);
  TopEdgeRoundedRB->setObjectName("TopEdgeRoundedRB");
  TopEdgeChamferRB = new QRadioButton("Chamfer", NearEdgeGroup);
  TopEdgeChamferRB->setObjectName("TopEdgeChamferRB");
  nearEdge->addWidget(TopEdgeStraightRB, 0, 0);
  nearEdge->addWidget(TopEdgeRoundedRB, 1, 0);
  nearEdge->addWidget(TopEdgeChamferRB, 2, 0);
  TopEdgeRadiusLabel = new QLabel("Radius:", NearEdgeGroup);
  TopEdgeRadiusCB = new QComboBox(NearEdgeGroup);
  TopEdgeRadiusCB->setObjectName("TopEdgeRadiusCB");
  // An editable combo box can gain rows typed by the user, because Qt appends an entered text by
  // default. The row number can therefore lie beyond FNearRadii, and the handlers check the range
  // before they index the vector.
  TopEdgeRadiusCB->setEditable(true);
  nearEdge->addWidget(TopEdgeRadiusLabel, 1, 1);
  nearEdge->addWidget(TopEdgeRadiusCB, 1, 2);
  ChamferAngleLabel = new QLabel("Angle:", NearEdgeGroup);
  ChamferAngleCB = new QComboBox(NearEdgeGroup);
  ChamferAngleCB->setObjectName("ChamferAngleCB");
  ChamferAngleCB->setEditable(true);
  ChamferDistanceLabel = new QLabel("Size:", NearEdgeGroup);
  ChamferDistanceEdit = new QLineEdit(NearEdgeGroup);
  ChamferDistanceEdit->setObjectName("ChamferDistanceEdit");
  nearEdge->addWidget(ChamferAngleLabel, 2, 1);
  nearEdge->addWidget(ChamferAngleCB, 2, 2);
  nearEdge->addWidget(ChamferDistanceLabel, 3, 1);
  nearEdge->addWidget(ChamferDistanceEdit, 3, 2);
  panel->addWidget(NearEdgeGroup);

  SideWallGroup = new QGroupBox(" Side wall ", LineInfoControlsPanel);
  SideWallGroup->setObjectName("SideWallGroup");
  auto* side = new QGridLayout(SideWallGroup);
  side->addWidget(new QLabel("Angle:", SideWallGroup), 0, 0);
  AngleCB = new QComboBox(SideWallGroup);
  AngleCB->setObjectName("AngleCB");
  AngleCB->setEditable(true);
  side->addWidget(AngleCB, 0, 1);
  EdgeImage1 = Picture("EdgeImage1", SideWallGroup);
  EdgeImage2 = Picture("EdgeImage2", SideWallGroup);
  EdgeImage3 = Picture("EdgeImage3", SideWallGroup);
  side->addWidget(EdgeImage1, 0, 2);
  side->addWidget(EdgeImage2, 0, 3);
  side->addWidget(EdgeImage3, 0, 4);
  AngleTipLabel = new QLabel(SideWallGroup);
  AngleTipLabel->setObjectName("AngleTipLabel");
  AngleTipLabel->setWordWrap(true);
  side->addWidget(AngleTipLabel, 1, 0, 1, 5);
  GroovesCB = new QCheckBox("Grooves", SideWallGroup);
  GroovesCB->setObjectName("GroovesCB");
  GroovesParametersBtn = new QPushButton("Parameters...", SideWallGroup);
  GroovesParametersBtn->setObjectName("GroovesParametersBtn");
  side->addWidget(GroovesCB, 2, 0);
  side->addWidget(GroovesParametersBtn, 2, 1);
  panel->addWidget(SideWallGroup);

  FarEdgeGroup = new QGroupBox(" Far edge ", LineInfoControlsPanel);
  FarEdgeGroup->setObjectName("FarEdgeGroup");
  auto* farEdge = new QVBoxLayout(FarEdgeGroup);
  FarEdgeTopPanel = new QWidget(FarEdgeGroup);
  FarEdgeTopPanel->setObjectName("FarEdgeTopPanel");
  auto* farTop = new QGridLayout(FarEdgeTopPanel);
  farTop->setContentsMargins(0, 0, 0, 0);
  BottomEdgeStraightRB = new QRadioButton("Straight", FarEdgeTopPanel);
  BottomEdgeStraightRB->setObjectName("BottomEdgeStraightRB");
  BottomEdgeRoundedRB = new QRadioButton("Round", FarEdgeTopPanel);
  BottomEdgeRoundedRB->setObjectName("BottomEdgeRoundedRB");
  BottomEdgeRadiusLabel = new QLabel("Radius:", FarEdgeTopPanel);
  BottomEdgeRadiusCB = new QComboBox(FarEdgeTopPanel);
  BottomEdgeRadiusCB->setObjectName("BottomEdgeRadiusCB");
  farTop->addWidget(BottomEdgeStraightRB, 0, 0);
  farTop->addWidget(BottomEdgeRoundedRB, 1, 0);
  farTop->addWidget(BottomEdgeRadiusLabel, 1, 1);
  farTop->addWidget(BottomEdgeRadiusCB, 1, 2);
  farEdge->addWidget(FarEdgeTopPanel);
  FarEdgeBottomPanel = new QWidget(FarEdgeGroup);
  FarEdgeBottomPanel->setObjectName("FarEdgeBottomPanel");
  auto* farBottom = new QHBoxLayout(FarEdgeBottomPanel);
  farBottom->setContentsMargins(0, 0, 0, 0);
  // The order of the two choices matters: the row number is stored as WallFlag and WallFlag is
  // used as the row number, so 0 must stay the drill shape and 1 the flat bottom.
  BlindHoleRG = new TRadioGroup(" Hole Bottom ", {"Drill Shape", "Flat"}, FarEdgeBottomPanel);
  BlindHoleRG->setObjectName("BlindHoleRG");
  farBottom->addWidget(BlindHoleRG);
  DrillShapeHoleBtmImage = Picture("DrillShapeHoleBtmImage", FarEdgeBottomPanel);
  FlatHoleBtmImage = Picture("FlatHoleBtmImage", FarEdgeBottomPanel);
  farBottom->addWidget(DrillShapeHoleBtmImage);
  farBottom->addWidget(FlatHoleBtmImage);
  farBottom->addWidget(WrappedLabel("Drilled holes are usually lower cost but less precise.", FarEdgeBottomPanel), 1);
  farEdge->addWidget(FarEdgeBottomPanel);
  panel->addWidget(FarEdgeGroup);
  panel->addStretch(1);

  // ---- Specifications
  SpecificationsSB =
      AddPanelPage(PageControl, "Specifications", "SpecificationsTS", "SpecificationsSB", SpecificationsTS, true);
  auto* specs = new QVBoxLayout(SpecificationsSB);
  // The layout made here without a name installs itself on the group. The combo helper and the
  // later calls of group->layout() depend on that, and would meet a null layout without it.
  const auto specGroup = [this, specs](const char* name, const char* title) {
    auto* group = new QGroupBox(title, SpecificationsSB);
    group->setObjectName(name);
    new QVBoxLayout(group);
    specs->addWidget(group);
    return group;
  };
  // Takes a group that already has a layout, as specGroup leaves it, and adds the new combo box
  // below whatever the group holds so far.
  const auto combo = [](QGroupBox* group, const char* name) {
    auto* made = new QComboBox(group);
    made->setObjectName(name);
    group->layout()->addWidget(made);
    return made;
  };
  QGroupBox* oneFace = specGroup("OneFaceGroup", " Tolerance within one face ");
  AccuracyForOneViewCombo = combo(oneFace, "AccuracyForOneViewCombo");
  oneFace->layout()->addWidget(WrappedLabel(
      "Amount by which measurements can vary within one view (one of the six sides) of your design.", oneFace));
  QGroupBox* remount = specGroup("RemountGroup", " Tolerance of repositioning to a new face ");
  AccuracyForRemountCombo = combo(remount, "AccuracyForRemountCombo");
  remount->layout()->addWidget(WrappedLabel("Accuracy of repositioning the workpiece to each new side.", remount));
  QGroupBox* finish = specGroup("SurfaceFinishGroup", " Surface finish ");
  SurfaceUniformityCombo = combo(finish, "SurfaceUniformityCombo");
  UniformityUnitsLabel = new QLabel(finish);
  UniformityUnitsLabel->setObjectName("UniformityUnitsLabel");
  finish->layout()->addWidget(UniformityUnitsLabel);
  finish->layout()->addWidget(WrappedLabel(
      "Smoothness of the surface finish measured as the height of the small ridges resulting from the cutter. For "
      "lowest cost use highest number.",
      finish));
  MachineAllSurfacesPanel = specGroup("MachineAllSurfacesPanel", " Machine non-essential raw-stock surfaces ");
  MachineAllSurfacesCB = new QCheckBox(MachineAllSurfacesPanel);
  MachineAllSurfacesCB->setObjectName("MachineAllSurfacesCB");
  MachineAllSurfacesPanel->layout()->addWidget(MachineAllSurfacesCB);
  MachineAllSurfacesLabel = WrappedLabel("", MachineAllSurfacesPanel);
  MachineAllSurfacesLabel->setObjectName("MachineAllSurfacesLabel");
  MachineAllSurfacesPanel->layout()->addWidget(MachineAllSurfacesLabel);
  PreCutPanel = specGroup("PreCutPanel", " Machine sawed and sheared edges ");
  MachinePreCutSurfaces = new QCheckBox("Machine non-essential pre-cut surfaces:", PreCutPanel);
  MachinePreCutSurfaces->setObjectName("MachinePreCutSurfaces");
  PreCutPanel->layout()->addWidget(MachinePreCutSurfaces);
  PreCutPanel->layout()->addWidget(
      WrappedLabel("It is recommended to enable this option to make all surfaces of the part the same quality",
                   PreCutPanel));
  LathePanel = specGroup("LathePanel", " Lathe machining ");
  LathePanel->layout()->addWidget(WrappedLabel(
      "This part will be turned on a lathe. (This method of specifying a turning job is preliminary. A full "
      "implementation will be provided in a future version.)",
      LathePanel));
  QGroupBox* manual = specGroup("ManualMillGroup", " Allow machining using manual (non-CNC) machine ");
  AllowManualMillCB = new QCheckBox(manual);
  AllowManualMillCB->setObjectName("AllowManualMillCB");
  manual->layout()->addWidget(AllowManualMillCB);
  manual->layout()->addWidget(WrappedLabel(
      "Allows to use a simpler manual Milling machine. This might lower your price but quality is sometimes slightly "
      "lower.",
      manual));
  specs->addStretch(1);

  // ---- Sim TS
  TabSheetProbaTS = new QWidget(PageControl);
  TabSheetProbaTS->setObjectName("TabSheetProbaTS");
  PageControl->addTab(TabSheetProbaTS, "Sim TS");
  auto* simLayout = new QVBoxLayout(TabSheetProbaTS);
  TopLeftPanel = new QWidget(TabSheetProbaTS);
  TopLeftPanel->setObjectName("TopLeftPanel");
  // The layout attaches itself to the panel and stays empty here. Widgets added to it later are
  // stacked from top to bottom.
  new QVBoxLayout(TopLeftPanel);
  simLayout->addWidget(TopLeftPanel);

  // ---- events
  connect(HeightFromMilltableEdit, &QLineEdit::textEdited, this, [this] { AbsoluteHeightEdited(); });
  // The textEdited signal comes from typing and not from setText, so a height field that is filled
  // by the other field's handler does not answer back.
  connect(HeightFromOuterRegionEdit, &QLineEdit::textEdited, this, [this] { RelativeHeightEdited(); });
  // Tidying the text waits until Enter is pressed or the focus leaves. Reformatting on each
  // keystroke would move the cursor and change half-typed numbers.
  connect(HeightFromMilltableEdit, &QLineEdit::editingFinished, this, [this] { AbsoluteHeightExit(); });
  connect(HeightFromOuterRegionEdit, &QLineEdit::editingFinished, this, [this] { RelativeHeightExit(); });
  connect(ThruBtn, &QPushButton::clicked, this, [this] { ThruBtnClick(); });
  connect(ExplainBtn, &QPushButton::clicked, this, [this] { ExplainBtnClick(); });
  for (QRadioButton* b : {TopEdgeStraightRB, TopEdgeRoundedRB, TopEdgeChamferRB})
    connect(b, &QRadioButton::clicked, this, [this] { TopEdgeRBClick(); });
  // Unlike clicked or textEdited, this signal also fires when code changes the selection. That is
  // why the code that fills or selects rows blocks signals, and why the handler tests FRefreshing.
  connect(TopEdgeRadiusCB, &QComboBox::currentTextChanged, this, [this] { TopEdgeRadiusChange(); });
  connect(ChamferAngleCB, &QComboBox::currentTextChanged, this, [this] { ChamferAngleChange(); });
  connect(ChamferDistanceEdit, &QLineEdit::textEdited, this, [this] { ChamferDistanceChange(); });
  connect(AngleCB, &QComboBox::currentTextChanged, this, [this] { AngleCBChange(); });
  for (QRadioButton* b : {BottomEdgeStraightRB, BottomEdgeRoundedRB})
    connect(b, &QRadioButton::clicked, this, [this] { BottomEdgeRBClick(); });
  connect(BottomEdgeRadiusCB, &QComboBox::currentIndexChanged, this, [this] { BottomEdgeRadiusChange(); });
  connect(BlindHoleRG, &TRadioGroup::Clicked, this, [this] { BlindHoleRGClick(); });
  connect(GroovesCB, &QCheckBox::clicked, this, [this] { GroovesCBClick(); });
  connect(GroovesParametersBtn, &QPushButton::clicked, this, [this] { GroovesParametersBtnClick(); });
  connect(BoundaryCB, &QCheckBox::clicked, this, [this] { BoundaryCBClick(); });
  // The activated signal comes from a choice made by the user and not from setCurrentIndex, so
  // loading the specifications does not mark them as changed.
  for (QComboBox* c : {AccuracyForOneViewCombo, AccuracyForRemountCombo, SurfaceUniformityCombo})
    connect(c, &QComboBox::activated, this, [this] { SpecsChanged = true; });
  // The same holds for clicked: LoadSpecifications ticks these boxes with setChecked, which leaves
  // SpecsChanged alone.
  for (QCheckBox* c : {MachineAllSurfacesCB, MachinePreCutSurfaces, AllowManualMillCB})
    connect(c, &QCheckBox::clicked, this, [this] { SpecsChanged = true; });
  // Checking a button from code does not emit clicked, so the edge handlers do not run here. The
  // two Show calls that follow bring the visible fields into line with the buttons instead.
  TopEdgeStraightRB->setChecked(true);
  BottomEdgeStraightRB->setChecked(true);
  ShowNearEdgeControls();
  ShowFarEdgeControls();
  GroovesParametersBtn->hide();
  FitControlToWorkArea(this);
}

TMillControlsForm::~TMillControlsForm() = default;

// The panel pointers are set after the base class has done its part, so these values stand. With
// FLine null, the height and boundary handlers return at once until LoadLine has supplied a line.
void TMillControlsForm::InitPanels() {
  TControlsForm::InitPanels();
  RunMachineControlsPanel = LineInfoControlsPanel;
  SpecificationsPanel = SpecificationsSB;
  FLine = nullptr;
}

// Null when the form has no owner machine or the owner is not a mill. Callers test the result
// before they use it.
CMill* TMillControlsForm::Mill() const { return dynamic_cast<CMill*>(FOwnerMachine); }

void TMillControlsForm::AttachToMachine() {
  // The largest drill decides in DefaultHoleBottom whether a hole starts with a drill-shaped
  // bottom. Without a tool library the earlier limit stays in force.
  if (CMill* mill = Mill(); mill != nullptr && mill->GetCutToolLibrary() != nullptr)
    FMaxDrillDiameter = mill->GetCutToolLibrary()->GetMaxDrillDiameter();
  // Runs even without a library, so that choices from an earlier machine are cleared away.
  FillChoiceLists();
}

// ---------------------------------------------------------------- helpers

double TMillControlsForm::ReadLength(const QLineEdit* edit) {
  // The result is in millimetres whatever unit the user works in. A text that does not read counts
  // as 0, so a caller that must tell a real zero from a bad text has to call the parser itself.
  double mm = 0.0;
  if (!ParseLengthInCurrentUnits(edit->text().toStdString(), mm)) return 0.0;
  return mm;
}

QString TMillControlsForm::LengthText(double mm) { return QString::fromStdString(FormatLengthInDisplayUnitsDefault(mm)); }

// Writes a field without emitting its signals. The blocker ends with the function and restores the
// earlier state, so later typing is noticed as before.
void TMillControlsForm::SetEditText(QLineEdit* edit, const QString& text) {
  const QSignalBlocker block(edit);
  edit->setText(text);
}

// A line counts as auxiliary when it was copied from another line, where -1 stands for no source,
// or when it is both linked and marked auxiliary. Linked alone is not enough. Most of the page is
// locked for such a line, and StoreLine also writes its edge to the source.
bool TMillControlsForm::IsAuxiliary() const {
  return FLine != nullptr && (FLine->CopySourceIdent != -1 || (FLine->Linked && FLine->Auxiliary));
}

// For a group the first piece decides. The diameter pointer may be null, and the value is written
// only when the answer is true, so the caller must test the answer before reading it.
bool TMillControlsForm::IsCircleLine(double* diameter) const {
  auto* circle = dynamic_cast<CCircle*>(FirstPiece(FLine));
  if (circle == nullptr) return false;
  if (diameter != nullptr) *diameter = 2.0 * circle->Radius;
  return true;
}

// A circle up to the largest drill gets the drill shape; a larger circle, and a line that is no
// circle, gets the flat bottom. With a limit of 25 mm, a 25 mm hole is drilled and a 26 mm hole is
// flat. The order of the tests matters, because the diameter is filled in by the first one.
std::uint8_t TMillControlsForm::DefaultHoleBottom() const {
  double diameter = 0.0;
  return IsCircleLine(&diameter) && diameter <= FMaxDrillDiameter + 0.0001 ? kHoleBottomDrillShape : kHoleBottomFlat;
}

// ---------------------------------------------------------------- choice lists

void TMillControlsForm::FillChoiceLists() {
  // Clearing and refilling change the current texts and rows, and the handlers would take that for
  // user input. An emptied angle box, for example, could store angle 0 in FParams, and an emptied
  // far radius box would store radius 0.
  const QSignalBlocker b1(TopEdgeRadiusCB), b2(ChamferAngleCB), b3(AngleCB), b4(BottomEdgeRadiusCB);
  TopEdgeRadiusCB->clear();
  ChamferAngleCB->clear();
  AngleCB->clear();
  BottomEdgeRadiusCB->clear();
  // Row i of each radius box stands for entry i of its vector, so the vectors are emptied together
  // with the boxes.
  FNearRadii.clear();
  FFarRadii.clear();
  CMill* mill = Mill();
  CCutToolLibrary* library = mill != nullptr ? mill->GetCutToolLibrary() : nullptr;
  if (library == nullptr) return;
  const auto fill = [](QComboBox* combo, const std::vector<AnsiString>& texts) {
    for (const AnsiString& text : texts) combo->addItem(QString::fromStdString(text));
  };
  std::vector<AnsiString> texts;
  // The library returns the radii as numbers and fills the matching texts. The handlers rely on
  // both having the same order, because they look the number up by the row.
  FNearRadii = library->FillTopEdgeRadiusList(texts);
  fill(TopEdgeRadiusCB, texts);
  texts.clear();
  library->FillChamferAngleList(texts);
  fill(ChamferAngleCB, texts);
  texts.clear();
  library->FillSideAngleList(texts);
  fill(AngleCB, texts);
  texts.clear();
  FFarRadii = library->FillBottomEdgeRadiusList(texts);
  fill(BottomEdgeRadiusCB, texts);
}

// ---------------------------------------------------------------- loading and refreshing

void TMillControlsForm::LoadLine(CMachineDrawingPrim* line, CMachineParams* params) {
  FLine = dynamic_cast<CDrawingPrim*>(line);
  ZASSERT_TEXT(FLine != nullptr, "DrawingPrim != NULL");
  // The edge design is taken from the first place that has mill parameters: those passed in, then
  // the line's own, then those of a group's first piece. With none of them the page starts from a
  // default CMillParams.
  auto* source = dynamic_cast<CMillParams*>(params);
  if (source == nullptr) source = dynamic_cast<CMillParams*>(FLine->GetMachineParams());
  if (source == nullptr)
    if (CDrawingPrim* first = FirstPiece(FLine)) source = dynamic_cast<CMillParams*>(first->GetMachineParams());
  // A new object is made for each load, so nothing of the line shown before can leak into this
  // one.
  FParams = std::make_unique<CMillParams>();
  if (source != nullptr) {
    // The edge design only: the operations stay with the line they were planned for.
    FParams->FNearSide = source->FNearSide;
    FParams->FFarSide = source->FFarSide;
    FParams->FEdgeFlags = source->FEdgeFlags;
    FParams->FTurned = source->FTurned;
  }
  CMachineViewCallbacks* view = FLine->GetMachineView();
  // A line without a view is treated like kind 0, which means that it cannot be a boundary.
  const std::uint8_t kind = view != nullptr ? view->GetViewKind() : 0;
  const bool topOrBottom = kind == 0 || kind == 1;
  LineIsGroup->setVisible(!topOrBottom);
  // Lines in views of kind 0 and 1 cannot be boundaries. The flag is cleared on the line itself at
  // loading, not just on the page.
  if (topOrBottom) FLine->SetBoundary(false);
  {
    const QSignalBlocker block(BoundaryCB);
    BoundaryCB->setChecked(!topOrBottom && FLine->IsBoundary());
  }
  RefreshPage();
}

void TMillControlsForm::RefreshPage() {
  ZASSERT_TEXT(FLine != nullptr, "DrawingPrim != NULL");
  // While this is set, the change handlers for radii, angles and chamfer size return at once, so
  // filling the controls cannot write back into FParams.
  FRefreshing = true;
  // A line of a mold machine is looked at as a mill line while the page is refreshed.
  const std::uint8_t ownType = FLine->MachineType;
  FLine->MachineType = 0;
  // Restores the line's own machine type and clears FRefreshing when the function is left, also by
  // an exception. Without it a failed refresh would leave the line with the wrong type and the
  // handlers deaf.
  struct TRestoreType {
    CDrawingPrim* Line;
    std::uint8_t Type;
    bool* Refreshing;
    ~TRestoreType() {
      Line->MachineType = Type;
      *Refreshing = false;
    }
  } restore{FLine, ownType, &FRefreshing};

  // The controls start out enabled because the line shown before may have been a copy or a
  // boundary. The restrictions for this line are applied further down.
  for (QWidget* w : {static_cast<QWidget*>(NearEdgeGroup), static_cast<QWidget*>(SideWallGroup),
                     static_cast<QWidget*>(FarEdgeGroup), static_cast<QWidget*>(HeightGroup)})
    w->setEnabled(true);
  TipPanel->show();
  HeightPanel->show();

  CMachineViewCallbacks* view = FLine->GetMachineView();
  FHasInnerRegion = false;
  // Mode 1 means that the value is an absolute height and mode 2 that it is relative to the outer
  // region. AbsoluteHeightExit uses mode 0 with value 0 for a height that is left undefined.
  FLine->GetHeight(FHeightMode, FHeightValue);
  CMachineDrawingPrim* outer = view != nullptr ? view->GetSolidOuterRegionOf(0, FLine) : nullptr;
  FHasOuterRegion = outer != nullptr;
  FromNextOuterPanel->setVisible(FHasOuterRegion);
  RelAndAbsDiagram->setVisible(FHasOuterRegion);
  AbsDiagram->setVisible(!FHasOuterRegion);
  const double own = FLine->GetLineHeight();
  if (FHasOuterRegion) {
    FOuterHeight = outer->GetLineHeight();
  } else {
    // With no outer region there is nothing to measure a relative height from, so the page goes
    // over to the absolute mode and takes the height the line itself reports.
    FOuterHeight = kUndefinedLineHeight;
    FHeightMode = 1;
    FHeightValue = own;
  }
  SetEditText(HeightFromMilltableEdit, IsDefined(own) ? LengthText(own) : kUndefinedHeightText);
  QString relative = kUndefinedHeightText;
  // An absolute height is turned into a relative one by subtraction: a line at 10 mm inside a
  // region at 25 mm shows -15 mm. If either height is undefined, the field keeps the undefined
  // text.
  if (FHeightMode == 1 && IsDefined(own) && IsDefined(FOuterHeight)) relative = LengthText(own - FOuterHeight);
  else if (FHeightMode == 2 && IsDefined(FHeightValue)) relative = LengthText(FHeightValue);
  SetEditText(HeightFromOuterRegionEdit, relative);

  // The near edge.
  TMillEdgeParams& near = FParams->FNearSide;
  {
    // The selections below are set from FParams, so the signals they would cause carry nothing
    // new. The blockers last to the end of this block.
    const QSignalBlocker b1(TopEdgeRadiusCB), b2(ChamferAngleCB), b3(ChamferDistanceEdit);
    int radius = -1, angle = -1;
    if (near.NearEdgeShape == kNearEdgeRound) {
      // The size is first compared as a number. If that fails, its formatted text is looked up,
      // which still finds a row that differs by more than the tolerance but looks the same in the
      // current units.
      radius = IndexOfValue(FNearRadii, near.NearEdgeSize, 0.0001);
      if (radius < 0) radius = TopEdgeRadiusCB->findText(QString::fromStdString(FormatLengthInDisplayUnitsDefault(near.NearEdgeSize)));
    } else if (near.NearEdgeShape == kNearEdgeChamfer) {
      angle = ChamferAngleCB->findText(QString::fromStdString(FormatAngleInCurrentUnits(near.ChamferAngle)));
    }
    if ((near.NearEdgeShape == kNearEdgeRound && radius < 0) || (near.NearEdgeShape == kNearEdgeChamfer && angle < 0)) {
      // The catalogue no longer offers the shape: the edge is straight again.
      near.NearEdgeShape = kNearEdgeStraight;
      near.NearEdgeSize = 0.0;
    }
    if (near.NearEdgeShape == kNearEdgeRound) {
      TopEdgeRoundedRB->setChecked(true);
      TopEdgeRadiusCB->setCurrentIndex(radius);
      ChamferDistanceEdit->clear();
      // A box that is not in use is put on its first row rather than left empty, so that it offers
      // a valid choice as soon as the user switches to that shape.
      ChamferAngleCB->setCurrentIndex(ChamferAngleCB->count() > 0 ? 0 : -1);
    } else if (near.NearEdgeShape == kNearEdgeChamfer) {
      TopEdgeChamferRB->setChecked(true);
      ChamferDistanceEdit->setText(LengthText(near.NearEdgeSize));
      ChamferAngleCB->setCurrentIndex(angle);
      TopEdgeRadiusCB->setCurrentIndex(TopEdgeRadiusCB->count() > 0 ? 0 : -1);
    } else {
      TopEdgeStraightRB->setChecked(true);
      ChamferDistanceEdit->clear();
      TopEdgeRadiusCB->setCurrentIndex(TopEdgeRadiusCB->count() > 0 ? 0 : -1);
      ChamferAngleCB->setCurrentIndex(ChamferAngleCB->count() > 0 ? 0 : -1);
    }
  }
  ShowNearEdgeControls();
  // This must come after the relative height field is filled, because the side wall rule reads it.
  // It also runs the far edge rule, so a far edge the rule does not permit is already straight
  // when the block below looks at it.
  SelectSideAngle();

  // The far edge.
  {
    const QSignalBlocker block(BottomEdgeRadiusCB);
    // The radius is looked up for a round edge only. An index of -1 then stands both for a
    // straight edge and for a radius that is not in the list.
    int radius = near.FarEdgeShape == kFarEdgeRound ? IndexOfValue(FFarRadii, near.FarEdgeRadius, 0.0001) : -1;
    if (radius < 0) {
      BottomEdgeStraightRB->setChecked(true);
    } else {
      BottomEdgeRoundedRB->setChecked(true);
      BottomEdgeRadiusCB->setCurrentIndex(radius);
    }
  }
  ShowFarEdgeControls();
  BlindHoleRG->SetItemIndex(near.WallFlag);
  // Needs the height mode, the outer height and the chosen hole bottom set above. It is run again
  // here because the hole bottom selection has changed since the first run, and the picture
  // follows that selection.
  ApplyFarEdgeRule();
  {
    const QSignalBlocker block(GroovesCB);
    // The box has no stored state of its own: after a refresh it is ticked exactly when the groove
    // list holds something.
    GroovesCB->setChecked(!near.Grooves.empty());
  }
  GroovesParametersBtn->setVisible(GroovesCB->isChecked());

  // An auxiliary line keeps its near edge open for editing, while height, side wall and far edge
  // are locked. This has to follow the enabling at the top of the function, or it would be undone.
  if (IsAuxiliary()) {
    HeightGroup->setEnabled(false);
    LineIsGroup->setEnabled(false);
    SideWallGroup->setEnabled(false);
    FarEdgeGroup->setEnabled(false);
  } else {
    LineIsGroup->setEnabled(true);
  }

  // The boundary state is applied last and overrules what was enabled before. It also hides the
  // tip that ApplyFarEdgeRule may have shown.
  if (BoundaryCB->isChecked()) {
    NearEdgeGroup->setEnabled(false);
    SideWallGroup->setEnabled(false);
    FarEdgeGroup->setEnabled(false);
    HeightPanel->hide();
    TipPanel->hide();
    const std::uint8_t kind = view != nullptr ? view->GetViewKind() : 0;
    const char* axis = kind == 4 || kind == 5 ? "X" : "Y";
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer, kBoundaryNote, axis);
    BoundaryNotesMemo->setPlainText(QString::fromStdString(buffer));
    BoundaryNotesPanel->show();
  } else {
    BoundaryNotesPanel->hide();
  }
}

void TMillControlsForm::SelectSideAngle() {
  TMillEdgeParams& near = FParams->FNearSide;
  // The angle is matched by its formatted text, so two angles that print alike in the current
  // units count as the same choice.
  int index = AngleCB->findText(QString::fromStdString(FormatAngleInCurrentUnits(near.SideWallAngle)));
  if (index < 0) {
    // An angle that is not offered is replaced in FParams too, not just on the page, so the value
    // stored later agrees with the one shown.
    near.SideWallAngle = kRightAngle;
    index = AngleCB->findText(QString::fromStdString(FormatAngleInCurrentUnits(kRightAngle)));
  }
  {
    // Selecting a row would otherwise call AngleCBChange, which reads the angle back from the
    // displayed text and could replace the exact value by a rounded one.
    const QSignalBlocker block(AngleCB);
    if (index >= 0) AngleCB->setCurrentIndex(index);
    else AngleCB->setEditText(QString::fromStdString(FormatAngleInCurrentUnits(near.SideWallAngle)));
  }
  ApplySideAngleRule();
}

// ---------------------------------------------------------------- rules

void TMillControlsForm::ApplySideAngleRule() {
  const double angle = FParams->FNearSide.SideWallAngle;
  // A wall at a right angle shows the third picture and no tip. Otherwise the first picture stands
  // for a wider angle and the second for a narrower one.
  if (std::fabs(angle - kRightAngle) > 1e-9) {
    const double relative = ReadLength(HeightFromOuterRegionEdit);
    const bool r = std::fabs(relative) > 1e-10;
    const bool w = angle > kRightAngle + 0.0001;
    AngleTipLabel->setText(r == w ? kFarOffsetTip : kNearOffsetTip);
    EdgeImage1->setVisible(w);
    EdgeImage2->setVisible(!w);
    EdgeImage3->hide();
  } else {
    AngleTipLabel->clear();
    EdgeImage1->hide();
    EdgeImage2->hide();
    EdgeImage3->show();
  }
  // The far edge options depend on the wall angle, so they are worked out again after each change
  // of it.
  ApplyFarEdgeRule();
}

void TMillControlsForm::ApplyFarEdgeRule() {
  // The rule can be reached before a line has been loaded, and it needs the line to tell a hole
  // from another shape.
  if (FLine == nullptr) return;
  TMillEdgeParams& near = FParams->FNearSide;
  const bool defined = IsDefined(FHeightValue);
  // The line lies lower than its surroundings in two ways: in mode 1 a height of 10 inside a
  // region at 25, in mode 2 a value of -15. An undefined height on either side of the comparison
  // does not count as lower.
  const bool lower = (FHeightMode == 1 && defined && IsDefined(FOuterHeight) && FHeightValue < FOuterHeight - 1e-9) ||
                     (FHeightMode == 2 && defined && FHeightValue < -1e-10);
  const bool hole = IsCircleLine() && lower;
  // The cut goes through when the resulting height is zero. In mode 1 that is the value itself; in
  // mode 2 a region at 25 with a relative value of -25 gives 0. A cut that goes through has no
  // bottom to shape.
  const bool through = (FHeightMode == 1 && std::fabs(FHeightValue) <= 1e-10) ||
                       (FHeightMode == 2 && IsDefined(FOuterHeight) && std::fabs(FOuterHeight + FHeightValue) <= 1e-10);
  const bool auxiliary = IsAuxiliary();
  const double angle = near.SideWallAngle;
  // The choice of hole bottom is open only for a circle that is sunk into an outer region, stops
  // short of the far side, has a right-angled wall and is not a linked copy.
  const bool bottom = hole && !through && !auxiliary && FHasOuterRegion && std::fabs(angle - kRightAngle) <= 0.0001;
  FarEdgeBottomPanel->setEnabled(bottom);
  TipPanel->setVisible(!bottom && !BoundaryCB->isChecked());
  // Rounding the far edge is possible for lines that are not circles as well, but it needs the
  // same square wall, an outer region and a cut that does not go through.
  const bool top = std::fabs(angle - kRightAngle) <= 1e-9 && FHasOuterRegion && !auxiliary && !through;
  FarEdgeTopPanel->setEnabled(top);
  // A rounding that has become impossible is removed from FParams at once. Checking the button
  // does not emit clicked, so the shape, the radius and the visible fields are set by hand here.
  if (!top) {
    near.FarEdgeShape = kFarEdgeStraight;
    near.FarEdgeRadius = 0.0;
    BottomEdgeStraightRB->setChecked(true);
    ShowFarEdgeControls();
  }
  ShowHoleBottomPicture();
}

// The picture follows the radio group and not WallFlag, so the selection must be set before this
// is called. With nothing selected the drill shape is shown.
void TMillControlsForm::ShowHoleBottomPicture() {
  const bool flat = BlindHoleRG->ItemIndex() == 1;
  FlatHoleBtmImage->setVisible(flat);
  DrillShapeHoleBtmImage->setVisible(!flat);
}

// Works from the radio buttons alone and changes no parameters. Callers therefore check the right
// button first.
void TMillControlsForm::ShowNearEdgeControls() {
  const bool round = TopEdgeRoundedRB->isChecked();
  const bool chamfer = TopEdgeChamferRB->isChecked();
  TopEdgeRadiusCB->setVisible(round);
  TopEdgeRadiusLabel->setVisible(round);
  for (QWidget* w : {static_cast<QWidget*>(ChamferAngleCB), static_cast<QWidget*>(ChamferAngleLabel),
                     static_cast<QWidget*>(ChamferDistanceEdit), static_cast<QWidget*>(ChamferDistanceLabel)})
    w->setVisible(chamfer);
}

void TMillControlsForm::ShowFarEdgeControls() {
  const bool round = BottomEdgeRoundedRB->isChecked();
  BottomEdgeRadiusCB->setVisible(round);
  BottomEdgeRadiusLabel->setVisible(round);
}

// ---------------------------------------------------------------- heights

void TMillControlsForm::AbsoluteHeightEdited() {
  if (FLine == nullptr) return;
  const double absolute = ReadLength(HeightFromMilltableEdit);
  // The other field is derived from this one: with an outer region at 25 mm, typing 10 mm shows
  // -15 mm. Without a defined outer height it shows the undefined text.
  SetEditText(HeightFromOuterRegionEdit,
              IsDefined(FOuterHeight) ? LengthText(absolute - FOuterHeight) : QString(kUndefinedHeightText));
  // The field the user typed in last decides the mode, and the mode and value are what StoreLine
  // passes to the line. The other field is for display.
  FHeightMode = 1;
  FHeightValue = absolute;
  FromOppositeSidePointingImage->show();
  // An absolute edit puts the hole bottom back to the default for the line's diameter, in FParams
  // and on the page. An edit of the relative height leaves the chosen bottom as it is.
  FParams->FNearSide.WallFlag = DefaultHoleBottom();
  BlindHoleRG->SetItemIndex(FParams->FNearSide.WallFlag);
  ApplyFarEdgeRule();
}

void TMillControlsForm::RelativeHeightEdited() {
  if (FLine == nullptr) return;
  // The reverse of the absolute case: a region at 25 mm and a typed -15 mm show 10 mm in the
  // absolute field.
  const double relative = ReadLength(HeightFromOuterRegionEdit);
  SetEditText(HeightFromMilltableEdit,
              IsDefined(FOuterHeight) ? LengthText(FOuterHeight + relative) : QString(kUndefinedHeightText));
  // The relative value is kept as typed instead of being turned into an absolute one, so the line
  // receives a height that is measured from its outer region.
  FHeightMode = 2;
  FHeightValue = relative;
  FromNextOuterLinePointingImage->show();
  ApplyFarEdgeRule();
}

void TMillControlsForm::AbsoluteHeightExit() {
  const QString text = HeightFromMilltableEdit->text();
  if (text == kUndefinedHeightText) {
    // A relative height without a known outer height also shows the undefined text in this field.
    // Testing for mode 1 keeps such a height from being wiped when the focus passes through.
    if (FHeightMode == 1) {
      FHeightMode = 0;
      FHeightValue = 0.0;
    }
    return;
  }
  double mm = 0.0;
  // Rewrites the typed length in the standard display form. A text that does not read stays as
  // typed, so the user can correct it.
  if (ParseLengthInCurrentUnits(text.toStdString(), mm)) SetEditText(HeightFromMilltableEdit, LengthText(mm));
}

void TMillControlsForm::RelativeHeightExit() {
  const QString text = HeightFromOuterRegionEdit->text();
  double mm = 0.0;
  if (text != kUndefinedHeightText && ParseLengthInCurrentUnits(text.toStdString(), mm))
    SetEditText(HeightFromOuterRegionEdit, LengthText(mm));
}

void TMillControlsForm::ThruBtnClick() {
  if (FLine == nullptr) return;
  double through = 0.0;
  // When the line cannot tell its own height for a cut right through, 0 is used, which is the
  // value the far edge rule takes for a through cut in absolute mode.
  if (!FLine->GetThroughHeight(through)) through = 0.0;
  HeightFromMilltableEdit->setText(LengthText(through));
  // Setting the text from code does not emit textEdited, so the handler is called by hand to
  // update the mode, the relative field and the far edge options.
  AbsoluteHeightEdited();
}

void TMillControlsForm::ExplainBtnClick() {
  // Appended in place: g++ 12 takes the temporaries of a chain of operator+ for overflows
  // (-Warray-bounds) when this function is compiled with its neighbours' code.
  AnsiString text = kHeightHelp1;
  for (const char* part : {kHeightHelp2, kHeightHelp3}) text.append("\n\n").append(part);
  ShowInformation(text);
}

// ---------------------------------------------------------------- edges

void TMillControlsForm::TopEdgeRBClick() {
  // The fields are switched first, then the chamfer controls are filled, and the parameters are
  // read from them last. Reading earlier would miss the angle and the preferred size put in below.
  ShowNearEdgeControls();
  TMillEdgeParams& near = FParams->FNearSide;
  if (TopEdgeChamferRB->isChecked()) {
    const QSignalBlocker block(ChamferAngleCB);
    const int index = ChamferAngleCB->findText(QString::fromStdString(FormatAngleInCurrentUnits(near.ChamferAngle)));
    if (index >= 0) ChamferAngleCB->setCurrentIndex(index);
    // The preferred chamfer size is a suggestion for an empty field and does not replace a size
    // already there. A preference of 0 means that there is none.
    if (ChamferDistanceEdit->text().isEmpty() && GlobalPreferences != nullptr &&
        GlobalPreferences->FChamferDistance != 0.0)
      ChamferDistanceEdit->setText(LengthText(GlobalPreferences->FChamferDistance));
  }
  if (TopEdgeRoundedRB->isChecked()) {
    near.NearEdgeShape = kNearEdgeRound;
    const int index = TopEdgeRadiusCB->currentIndex();
    // Without a valid row the radius becomes 0 instead of keeping a chamfer size, because both
    // shapes share NearEdgeSize.
    near.NearEdgeSize = index >= 0 && index < static_cast<int>(FNearRadii.size()) ? FNearRadii[static_cast<std::size_t>(index)] : 0.0;
    // The angle goes back to 45 degrees, so a later switch to chamfer starts from that angle and
    // not from one typed earlier.
    near.ChamferAngle = std::numbers::pi / 4;
  } else if (TopEdgeChamferRB->isChecked()) {
    near.NearEdgeShape = kNearEdgeChamfer;
    near.NearEdgeSize = ReadLength(ChamferDistanceEdit);
    double angle = 0.0;
    near.ChamferAngle = ParseAngleInCurrentUnits(ChamferAngleCB->currentText().toStdString(), angle) ? angle : 0.0;
  } else {
    near.NearEdgeShape = kNearEdgeStraight;
    near.NearEdgeSize = 0.0;
    near.ChamferAngle = std::numbers::pi / 4;
  }
}

void TMillControlsForm::TopEdgeRadiusChange() {
  // NearEdgeSize holds the radius or the chamfer size, depending on the shape. Without the test of
  // the button, a change in the hidden radius box would overwrite the chamfer size.
  if (FRefreshing || !TopEdgeRoundedRB->isChecked()) return;
  const int index = TopEdgeRadiusCB->currentIndex();
  if (index >= 0 && index < static_cast<int>(FNearRadii.size()))
    FParams->FNearSide.NearEdgeSize = FNearRadii[static_cast<std::size_t>(index)];
}

void TMillControlsForm::ChamferAngleChange() {
  // The box also changes while the page is being filled or another shape is chosen, and neither
  // may touch the stored angle.
  if (FRefreshing || !TopEdgeChamferRB->isChecked()) return;
  double angle = 0.0;
  // A text that does not read leaves the angle as it was.
  if (ParseAngleInCurrentUnits(ChamferAngleCB->currentText().toStdString(), angle)) FParams->FNearSide.ChamferAngle = angle;
}

void TMillControlsForm::ChamferDistanceChange() {
  if (FRefreshing || !TopEdgeChamferRB->isChecked()) return;
  double mm = 0.0;
  // The size is stored with each keystroke that leaves a readable length. An unreadable text in
  // between keeps the last good size.
  if (ParseLengthInCurrentUnits(ChamferDistanceEdit->text().toStdString(), mm)) FParams->FNearSide.NearEdgeSize = mm;
}

void TMillControlsForm::AngleCBChange() {
  if (FRefreshing) return;
  double angle = 0.0;
  // In contrast to the chamfer angle, a text that does not read is stored as 0. The rules then
  // treat the wall as not square, and the far edge becomes straight.
  if (!ParseAngleInCurrentUnits(AngleCB->currentText().toStdString(), angle)) angle = 0.0;
  FParams->FNearSide.SideWallAngle = angle;
  ApplySideAngleRule();
}

void TMillControlsForm::BottomEdgeRBClick() {
  ShowFarEdgeControls();
  TMillEdgeParams& near = FParams->FNearSide;
  near.FarEdgeShape = BottomEdgeRoundedRB->isChecked() ? kFarEdgeRound : kFarEdgeStraight;
  const int index = BottomEdgeRadiusCB->currentIndex();
  // The radius is taken over together with the shape, since the radius box may already stand on
  // the wanted row and would then send no change. A straight edge, or a row outside the list,
  // gives 0.
  near.FarEdgeRadius = near.FarEdgeShape == kFarEdgeRound && index >= 0 && index < static_cast<int>(FFarRadii.size())
                           ? FFarRadii[static_cast<std::size_t>(index)]
                           : 0.0;
  // Marks that the far edge was set with the straight and round buttons. Choosing a hole bottom or
  // making the line a boundary takes the mark away again.
  FParams->FEdgeFlags |= kFarEdgeChosen;
}

void TMillControlsForm::BottomEdgeRadiusChange() {
  if (FRefreshing) return;
  const int index = BottomEdgeRadiusCB->currentIndex();
  FParams->FNearSide.FarEdgeRadius =
      index >= 0 && index < static_cast<int>(FFarRadii.size()) ? FFarRadii[static_cast<std::size_t>(index)] : 0.0;
}

void TMillControlsForm::BlindHoleRGClick() {
  // A radio group with no selection answers -1, which would turn into 255 in the one-byte flag.
  // The lower bound makes it 0, the drill shape.
  FParams->FNearSide.WallFlag = static_cast<std::uint8_t>(std::max(0, BlindHoleRG->ItemIndex()));
  FParams->FEdgeFlags &= ~kFarEdgeChosen;
  ShowHoleBottomPicture();
}

// ---------------------------------------------------------------- grooves and boundary

void TMillControlsForm::GroovesCBClick() {
  std::vector<TGrooveParameters>& grooves = FParams->FNearSide.Grooves;
  // Unticking the box deletes the grooves, so the user is asked first; with an empty list there is
  // nothing to lose and no question. After a refusal the box is ticked again and the list stays
  // whole.
  if (!GroovesCB->isChecked() && !grooves.empty()) {
    if (ShowConfirmation(kRemoveAllGroovesText)) {
      grooves.clear();
    } else {
      const QSignalBlocker block(GroovesCB);
      GroovesCB->setChecked(true);
    }
  }
  // Ticking the box adds no groove. It just opens the way to the dialog where grooves are entered.
  GroovesParametersBtn->setVisible(GroovesCB->isChecked());
}

void TMillControlsForm::GroovesParametersBtnClick() {
  TGrooveParamsForm dialog(this);
  // The dialog gets the list in FParams and changes it only when it is closed with OK. The line
  // itself is not affected until StoreLine runs.
  dialog.Execute(FParams->FNearSide.Grooves);
}

void TMillControlsForm::BoundaryCBClick() {
  if (FLine == nullptr) return;
  if (BoundaryCB->isChecked()) {
    TMillEdgeParams& near = FParams->FNearSide;
    // A boundary has no edge shape, so what was designed for the line is cleared from the working
    // copy: both edges, the hole bottom, the grooves and a slanted wall. Unticking the box later
    // does not bring these back.
    near.NearEdgeShape = kNearEdgeStraight;
    near.NearEdgeSize = 0.0;
    near.FarEdgeShape = kFarEdgeStraight;
    near.FarEdgeRadius = 0.0;
    near.WallFlag = kHoleBottomDrillShape;
    near.Grooves.clear();
    near.SideWallAngle = kRightAngle;
    FParams->FEdgeFlags &= ~kFarEdgeChosen;
    const QSignalBlocker block(GroovesCB);
    GroovesCB->setChecked(false);
    ApplyFarEdgeRule();
  }
  // The page shows the box's state: the line's own flag is written on storing.
  const bool checked = BoundaryCB->isChecked();
  const bool saved = FLine->IsBoundary();
  RefreshPage();
  FLine->SetBoundary(saved);
  const QSignalBlocker block(BoundaryCB);
  BoundaryCB->setChecked(checked);
}

// ---------------------------------------------------------------- storing and checking

void TMillControlsForm::StoreLine(CMachineDrawingPrim* line, CMachineParams* params) {
  // Parameters passed in take precedence over those of the line. If neither are mill parameters,
  // the edge is not stored, but the height and the boundary flag still are.
  auto* target = dynamic_cast<CMillParams*>(params);
  if (target == nullptr && line != nullptr) target = dynamic_cast<CMillParams*>(line->GetMachineParams());
  if (target != nullptr) {
    target->FNearSide.Set(FParams->FNearSide);
    target->FNearSide.SideWallAngle = FParams->FNearSide.SideWallAngle;
    target->FEdgeFlags = FParams->FEdgeFlags;
  }
  // The line may be null, in which case the call just fills the given parameters.
  if (line == nullptr) return;
  // The mode goes along with the value, because -15 as a relative height and -15 as an absolute
  // one are different things.
  line->SetHeight(FHeightMode, FHeightValue);
  auto* item = dynamic_cast<CDrawingPrim*>(line);
  CMachineViewCallbacks* view = item != nullptr ? item->GetMachineView() : nullptr;
  if (view != nullptr && IsAuxiliary()) {
    // A linked copy's near side is the far side of its source in the opposite view, and of the
    // counterpart of the group the copy is a piece of.
    const auto writeFarSide = [&](std::int32_t sourceIdent) {
      // The ident -1 means that the piece or its group has no source in the opposite view, so
      // there is nothing to update.
      if (sourceIdent == -1) return;
      CMachineDrawingPrim* source = view->FindItemInOppositeView(sourceIdent);
      auto* sourceParams = source != nullptr ? dynamic_cast<CMillParams*>(source->GetMachineParams()) : nullptr;
      if (sourceParams != nullptr) sourceParams->FFarSide.Set(FParams->FNearSide);
    };
    writeFarSide(item->CopySourceIdent);
    CDrawingPrim* group = item->GetGroup();
    // A linked group has a counterpart of its own, which gets the same far side. The group that
    // stands for the current selection is left out.
    if (group != nullptr && group->GetIdent() != kSelectionGroupIdent) writeFarSide(group->CopySourceIdent);
  }
  // The group is hidden for lines in views of kind 0 and 1, so these are stored as no boundary
  // whatever the box holds.
  line->SetBoundary(LineIsGroup->isVisible() && BoundaryCB->isChecked());
}

bool TMillControlsForm::CheckLine() {
  // The answer is true when a problem was found and false when the line may be kept. Without a
  // line, or without a milling expert further down, there is nothing to check against and the
  // answer is false.
  if (FLine == nullptr) return false;
  const double absolute = ReadLength(HeightFromMilltableEdit);
  if (auto* machine = dynamic_cast<CFabricationMachine*>(FOwnerMachine)) {
    double limits[3];
    for (int i = 0; i < 3; ++i) limits[i] = machine->GetPropertiesManager().GetMaxValue(8 + i, false);
    // Without a machine that gives its limits nothing is known to hold against.
    const bool known = std::any_of(std::begin(limits), std::end(limits), [](double limit) { return limit > 0.0; });
    // The height is refused when it exceeds all three limits, not just one of them. With limits of
    // 100, 200 and 300 mm a height of 250 passes and 350 fails.
    const bool beyondAll =
        known && std::all_of(std::begin(limits), std::end(limits), [&](double limit) { return absolute > limit + 0.0001; });
    if (beyondAll) {
      // The message names the smallest of the limits, in the example 100 mm, and the field is
      // selected so that the user can type a new height straight away.
      const double smallest = *std::min_element(std::begin(limits), std::end(limits));
      HeightFromMilltableEdit->setFocus();
      HeightFromMilltableEdit->selectAll();
      ShowError(Format(kHeightTooLargeText, FormatLengthInDisplayUnitsDefault(absolute),
                       FormatLengthInDisplayUnitsDefault(smallest))
                    .toStdString());
      return true;
    }
  }
  CMill* mill = Mill();
  auto* expert = mill != nullptr ? dynamic_cast<CMillingExpert*>(mill->GetExpert()) : nullptr;
  if (expert == nullptr) return false;
  mill->SetExpertMode(true);
  expert->ResetError();
  // The expert belongs to the mill and is used by others too, so its recording flag is remembered
  // here and put back after the trial.
  const bool recording = expert->FDoNotRecordErrors;
  expert->FDoNotRecordErrors = true;
  std::uint8_t mode = 0;
  double value = 0.0;
  // CheckEdgeSize is given the line as well as the parameters, so the height from the page is put
  // on the line for the length of the check. The line's own mode and value are kept here to be
  // restored.
  FLine->GetHeight(mode, value);
  bool failed = false;
  AnsiString message;
  try {
    FLine->SetHeight(FHeightMode, FHeightValue);
    failed = !expert->CheckEdgeSize(*FParams, FLine, false);
    // The message is copied now because ResetError is called on the expert before the text is
    // shown.
    message = expert->GetExpertError()->FMessage;
  } catch (...) {
    // The same restoring as on the normal path, so that an exception does not leave the trial
    // height on the line or the mill in expert mode. The exception then goes on to the caller.
    FLine->SetHeight(mode, value);
    expert->FDoNotRecordErrors = recording;
    mill->SetExpertMode(false);
    throw;
  }
  FLine->SetHeight(mode, value);
  expert->FDoNotRecordErrors = recording;
  mill->SetExpertMode(false);
  expert->ResetError();
  if (!failed) return false;
  // This message text marks a failure that is to be reported without a box. The answer is still
  // true, so the caller learns that the line did not pass.
  if (message != "Silent Exception") ShowError(message);
  return true;
}

void TMillControlsForm::FocusFirstControl() {
  // The height panel is hidden for a boundary, and then the focus is left where it is. For a
  // linked copy the height is locked, so the near edge gets the focus instead.
  if (!HeightPanel->isVisible()) return;
  if (HeightGroup->isEnabled()) HeightFromMilltableEdit->setFocus();
  else NearEdgeGroup->setFocus();
}

// ---------------------------------------------------------------- specifications

void TMillControlsForm::FocusSpecifications() {
  CMill* mill = Mill();
  if (mill != nullptr && FOwnerMachine == mill) AccuracyForOneViewCombo->setFocus();
}

void TMillControlsForm::LoadSpecifications() {
  CMill* mill = Mill();
  // These calls fill the box and the vector together, so that row i stands for entry i. The rows
  // selected below and the values stored later depend on that.
  FillAccuracyCombo(AccuracyForOneViewCombo, FOneFaceTolerances);
  FillRemountAccuracyCombo(AccuracyForRemountCombo, FRemountTolerances);
  if (mill != nullptr) {
    AccuracyForOneViewCombo->setCurrentIndex(IndexOfTolerance(FOneFaceTolerances, mill->FAccuracy));
    AccuracyForRemountCombo->setCurrentIndex(IndexOfTolerance(FRemountTolerances, mill->FFaceChangeAccuracy));
    // If the mill holds a tolerance that is not offered, the box shows the nearest one and the
    // page differs from the mill without any action by the user. The flag makes SpecsModified
    // answer true, so the shown value can be stored.
    FTolerancesMoved = IndexOfValue(FOneFaceTolerances, mill->FAccuracy, 1e-9) < 0 ||
                       IndexOfValue(FRemountTolerances, mill->FFaceChangeAccuracy, 1e-9) < 0;
  }
  SurfaceUniformityCombo->clear();
  FFinishes.clear();
  // The finishes are defined in microinches but kept in microns, in the order of the rows.
  // StoreSpecifications takes the value from the vector, not from the text.
  for (double microinches : {32.0, 63.0, 125.0}) {
    const double microns = SnapRoughnessMicrons(microinches);
    FFinishes.push_back(microns);
    SurfaceUniformityCombo->addItem(QString::fromStdString(FormatRoughness(microns, false)));
  }
  // A finish that matches none of the three leaves the box without a selection. Storing then
  // leaves the mill's finish unchanged.
  if (mill != nullptr) SurfaceUniformityCombo->setCurrentIndex(IndexOfValue(FFinishes, mill->GetSurfaceFinish(), 1e-6));
  UniformityUnitsLabel->setText(CurrentLengthUnit == 1 ? "microinch = .000001\"" : "micron = .001 mm");
  const bool milled = mill != nullptr && mill->IsMilled();
  // The test for a milled part comes first and includes the test for null, so the mill is not
  // asked when there is none.
  MachineAllSurfacesCB->setChecked(milled && mill->GetMachineAllSurfaces());
  MachineAllSurfacesPanel->setVisible(milled);
  MachineAllSurfacesLabel->setText(kRawStockText);
  AllowManualMillCB->setChecked(mill != nullptr && mill->GetAllowManualMachine());
  LathePanel->setVisible(mill != nullptr && mill->IsTurned());
  const bool preCut = mill != nullptr && mill->IsMaterialPreCut();
  PreCutPanel->setVisible(preCut);
  MachinePreCutSurfaces->setChecked(preCut && mill->GetMachinePreCutSurfaces());
}

// The specifications count as modified either by a user action, which the base class judges, or
// because loading had to move a tolerance to an offered value.
bool TMillControlsForm::SpecsModified() { return FTolerancesMoved || TControlsForm::SpecsModified(); }

void TMillControlsForm::StoreSpecifications() {
  CMill* mill = Mill();
  if (mill == nullptr) return;
  const int oneFace = AccuracyForOneViewCombo->currentIndex();
  // A box without a selection has row -1, and the mill then keeps its value. The same test guards
  // the other two lists.
  if (oneFace >= 0 && oneFace < static_cast<int>(FOneFaceTolerances.size()))
    mill->FAccuracy = FOneFaceTolerances[static_cast<std::size_t>(oneFace)];
  const int remount = AccuracyForRemountCombo->currentIndex();
  if (remount >= 0 && remount < static_cast<int>(FRemountTolerances.size()))
    mill->FFaceChangeAccuracy = FRemountTolerances[static_cast<std::size_t>(remount)];
  const int finish = SurfaceUniformityCombo->currentIndex();
  if (finish >= 0 && finish < static_cast<int>(FFinishes.size()))
    mill->SetSurfaceFinish(FFinishes[static_cast<std::size_t>(finish)]);
  mill->SetMachineAllSurfaces(MachineAllSurfacesCB->isChecked());
  mill->SetMachinePreCutSurfaces(MachinePreCutSurfaces->isChecked());
  mill->SetAllowManualMachine(AllowManualMillCB->isChecked());
  // The mill now holds values from the lists, so the difference found at loading is gone. Without
  // this the page would go on reporting a modification.
  FTolerancesMoved = false;
}

void TMillControlsForm::DefaultSpecifications() {
  CMill* mill = Mill();
  if (mill == nullptr) return;
  // The default tolerances come from the machine's properties. The Adjust call may change the
  // local variable, so it has to come before the value is looked up in the list.
  double oneFace = mill->GetPropertiesManager().GetMaxValue(11, false);
  mill->AdjustAccuracyValue(oneFace);
  double remount = mill->GetPropertiesManager().GetMaxValue(12, false);
  mill->AdjustRemountAccuracyValue(remount);
  // The match must be exact here, unlike at loading: a default that is not offered leaves the box
  // empty. Only the controls change, and the mill takes the values when StoreSpecifications runs.
  AccuracyForOneViewCombo->setCurrentIndex(IndexOfValue(FOneFaceTolerances, oneFace, 1e-9));
  AccuracyForRemountCombo->setCurrentIndex(IndexOfValue(FRemountTolerances, remount, 1e-9));
  SurfaceUniformityCombo->setCurrentIndex(IndexOfValue(FFinishes, mill->GetDefaultSurfaceFinish(), 1e-6));
  MachineAllSurfacesCB->setChecked(false);
  MachinePreCutSurfaces->setChecked(mill->IsMaterialPreCut());
  LathePanel->hide();
}

// ---------------------------------------------------------------- the lathe's panel

TLatheControlsForm::TLatheControlsForm(QWidget* parent) : TControlsForm(parent) {
  // Builds a page with a single read-only note and no input fields. It has neither a line nor
  // parameters to load or store here.
  setObjectName("LatheControlsForm");
  setWindowTitle("Null Machine Controls");
  QWidget* linePage = nullptr;
  // The call also sets linePage, which is null before it, so it must come before the panel that
  // takes linePage as its parent.
  QVBoxLayout* layout = AddLineMachinePage(PageControl, linePage);
  LatheControlsPanel = new QWidget(linePage);
  LatheControlsPanel->setObjectName("LatheControlsPanel");
  auto* panelLayout = new QVBoxLayout(LatheControlsPanel);
  memoLatheMachine = new QPlainTextEdit(LatheControlsPanel);
  memoLatheMachine->setObjectName("memoLatheMachine");
  memoLatheMachine->setReadOnly(true);
  memoLatheMachine->setPlainText(
      "Preliminary support for turning (lathe) parts is now available. To design and order a turned  part use \n"
      "the Mill 3-Axis CNC machine with only the Top and Bottom views. If the design  consists only of \n"
      "concentric circles it will be automatically considered as a turning job.  ");
  panelLayout->addWidget(memoLatheMachine);
  layout->addWidget(LatheControlsPanel);
  FitControlToWorkArea(this);
}

void TLatheControlsForm::InitPanels() {
  TControlsForm::InitPanels();
  // The base class's choice is replaced by the lathe panel, so this has to follow the base call.
  RunMachineControlsPanel = LatheControlsPanel;
}

// ---------------------------------------------------------------- registration

MillUi::MillUi() {
  // Ties each form class to its name, so that a form can be made from the name alone.
  FClasses.Add<TMillControlsForm>(kMillControlsFormClass);
  FClasses.Add<TLatheControlsForm>(kLatheControlsFormClass);
  // The maker captures this object, so it must not be called after the object is gone. The
  // destructor takes it back for that reason.
  SetMillParametersPanelMaker([this](CMillParams& params) -> void* {
    // The panel form is made on first use and then reused, so a later call shows its parameters in
    // the same form and replaces those shown before.
    if (FParametersPanel == nullptr) FParametersPanel = new TMillParametersPanelForm();
    FParametersPanel->ShowParams(&params);
    // The panel is handed out as an untyped pointer and stays owned by the form, so the receiver
    // must not delete it.
    return FParametersPanel->MillParamsPanel;
  });
}

MillUi::~MillUi() {
  // The maker is withdrawn before the form is deleted, so that no call can reach a panel that no
  // longer exists. Deleting is harmless if no panel was ever made.
  SetMillParametersPanelMaker(nullptr);
  delete FParametersPanel.data();
}
