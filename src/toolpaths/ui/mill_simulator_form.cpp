/*
 * Shows a running milling simulation in a window: run controls, timing, tool data, a depth gauge,
 * two side sections and a growing operation list. The simulation state sits in the inherited panel
 * core; handlers pass clicks to it, and Changed copies its Texts and States back into the widgets.
 * BuildControls has to run before Changed can do anything, and the FShowing flag keeps a widget
 * updated by Changed from reporting back as user input. The sections take two steps:
 * BuildSectionViews sets the drawn part and the stock block for a face, then RefreshViews moves
 * the stock top and the tool over them. The timers are either given from outside or made and wired
 * here.
 */
#include "toolpaths/ui/mill_simulator_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "editor/ui/preview_panel.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "foundation/common.h"
#include "foundation/ui/work_area_fit.h"
#include "foundation/unit_text.h"
#include "machines/fabrication_machine.h"
#include "machines/machine_companions.h"
#include "mill/mill.h"
#include "mill/ui/mill_nc_code_view.h"
#include "millops/ui/mill_operations_timing_form.h"
#include "toolpaths/operation_sequence.h"

namespace {

// A TColorRef keeps red in its lowest byte, then green, then blue, so 0x0000FF is red and 0xFF0000
// is blue here. Alpha runs from 0 to 1: 0.8 becomes 204 of 255.
QColor WindowsColour(TColorRef c, double alpha = 1.0) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF),
                static_cast<int>(std::lround(alpha * 255)));
}
// fromStdString reads the bytes as UTF-8, so the texts handed to the widgets have to be in that
// encoding.
QString Q(const AnsiString& text) { return QString::fromStdString(text); }

// Points along a primitive of a view, for drawing it in a section.
std::vector<T2DPoint> PrimitivePoints(CGraphic* item) {
  // Curves become chords; an item of any other kind leaves the list empty, and Build drops lists
  // with fewer than two points.
  std::vector<T2DPoint> points;
  if (auto* circle = dynamic_cast<CCircle*>(item)) {
    // 49 points for 48 chords: the last falls on the first, because the outline is later drawn as
    // an open polyline and would otherwise show a gap.
    for (int i = 0; i <= 48; ++i) {
      const double a = kTwoPi * i / 48;
      points.push_back({circle->PositionX + circle->Radius * std::cos(a), circle->PositionY + circle->Radius * std::sin(a)});
    }
  } else if (auto* arc = dynamic_cast<CArc*>(item)) {
    // The chord count follows the sweep at 48 to a full turn. A sweep of 1 radian gives 7.64, cut
    // to 7, plus 1, so 8 chords; a tiny arc still gets 2 and keeps a bend.
    const int n = std::max(2, static_cast<int>(arc->GetDeltaAngle() / kTwoPi * 48) + 1);
    for (int i = 0; i <= n; ++i) {
      const double a = arc->GetStartAngle() + arc->GetDeltaAngle() * i / n;
      points.push_back({arc->PositionX + arc->Radius * std::cos(a), arc->PositionY + arc->Radius * std::sin(a)});
    }
  } else if (dynamic_cast<CStraight*>(item) != nullptr) {
    points.push_back(CGraphic::GetEndPoint(item, 0));
    points.push_back(CGraphic::GetEndPoint(item, 1));
  }
  return points;
}

}  // namespace

// ---------------------------------------------------------------- section view

TSimulatorSectionView::TSimulatorSectionView(QWidget* parent) : QWidget(parent) {
  // A floor for the size, so that the layout cannot squeeze the section down to nothing and the
  // scale in paintEvent stays positive.
  setMinimumSize(160, 110);
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, Qt::white);
  setPalette(palette);
}

// Works on its own copy of the source's lines, in a fixed order: gather, turn, place, mirror, then
// choose the block. x0 is where the left edge goes along the section's horizontal axis, and top is
// the height of the upper edge. The tool is dropped by the Clear at the start, so it has to be set
// again afterwards.
void TSimulatorSectionView::Build(CMachineDrawingContainer* source, double angle, bool mirror, double x0, double top,
                                  TColorRef colour, const TSectionStock& stock) {
  Clear();
  // A null source passes through as a view with nothing drawn and ends in the stock-only case
  // below.
  for (int i = 0; source != nullptr && i < source->GetGraphObjCount(); ++i) {
    CGraphic* item = source->GetGraphObj(i);
    if (item->Hidden || item->Auxiliary) continue;
    std::vector<T2DPoint> points = PrimitivePoints(item);
    if (points.size() >= 2) FLines.push_back(std::move(points));
  }
  // The blank the face is cut from, at its full size.
  const auto blockIsStock = [&] {
    // Stock without length or height is refused and the block fields stay untouched, so the caller
    // can fall back on the drawn bounds.
    if (!(stock.Length > 0.0 && stock.Top > stock.Bottom)) return false;
    // A real blank can begin outside the part, so it brings its own start; otherwise the block
    // begins where the part's left edge is placed.
    FMinX = stock.Blank ? stock.Start : x0;
    FMaxX = FMinX + stock.Length;
    FMinY = stock.Bottom;
    FMaxY = stock.Top;
    FHasBlock = true;
    FColour = colour;
    return true;
  };
  if (FLines.empty()) {
    // Nothing drawn from this side: the block is the stock itself, so the tool is still seen
    // going into it.
    blockIsStock();
    // If the stock was refused as well, FHasBlock is still false from Clear and the section stays
    // white until a tool is set.
    update();
    return;
  }
  const auto bounds = [this](double& x0, double& y0, double& x1, double& y1) {
    // Starts from an inside-out box so that the first point sets all four sides. The lambda's
    // parameters hide Build's own x0, which is left unchanged.
    x0 = y0 = DBL_MAX;
    x1 = y1 = -DBL_MAX;
    for (const auto& line : FLines)
      for (const T2DPoint& p : line) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
      }
  };
  double l, b, r, t;
  bounds(l, b, r, t);
  // Turned about the copy's centre, its left edge placed at x0 and its top at the part's top.
  if (angle != 0.0) {
    // The centre is taken before any point moves. A copy 100 wide and 20 high, turned a quarter,
    // becomes 20 wide and 100 high about the same centre, which is why the bounds are measured
    // again below.
    const double cx = (l + r) / 2, cy = (b + t) / 2, c = std::cos(angle), s = std::sin(angle);
    for (auto& line : FLines)
      for (T2DPoint& p : line) p = {cx + (p.x - cx) * c - (p.y - cy) * s, cy + (p.x - cx) * s + (p.y - cy) * c};
    bounds(l, b, r, t);
  }
  // With the left edge at -30 and x0 at 5, every point moves 35 to the right; the height is
  // shifted the same way until the upper edge meets top.
  for (auto& line : FLines)
    for (T2DPoint& p : line) p = {p.x + x0 - l, p.y + top - t};
  bounds(l, b, r, t);
  if (mirror) {
    // Mirroring about the middle keeps the left and right bounds, so they need no new measuring.
    // Between 10 and 50 the middle is 30, and a point at 12 goes to 48.
    const double cx = (l + r) / 2;
    for (auto& line : FLines)
      for (T2DPoint& p : line) p.x = 2 * cx - p.x;
  }
  // The block takes the stock's size only for a real blank of usable size. Otherwise it is the box
  // around the drawn lines, so that it matches the part exactly.
  if (!stock.Blank || !blockIsStock()) {
    FMinX = l;
    FMinY = b;
    FMaxX = r;
    FMaxY = t;
    FHasBlock = true;
    FColour = colour;
  }
  update();
}

// Lowers or raises only the block's upper edge, as when the blank has been faced; the part's lines
// stay. A top at or below the block's bottom is ignored, since it would turn the rectangle over.
void TSimulatorSectionView::SetStockTop(double top) {
  if (!FHasBlock || !(top > FMinY)) return;
  FMaxY = top;
  update();
}

// The four values are written even when the result is false, and Clear does not reset them, so
// they mean something only when true is returned.
bool TSimulatorSectionView::GetBlock(double& left, double& bottom, double& right, double& top) const {
  left = FMinX;
  bottom = FMinY;
  right = FMaxX;
  top = FMaxY;
  return FHasBlock;
}

// The profile is copied, so the caller may pass the address of a local, as UpdateSectionTools
// does. Null takes the tool out of the picture.
void TSimulatorSectionView::SetTool(const TToolProfile* profile) {
  FHasTool = profile != nullptr;
  if (profile != nullptr) FTool = *profile;
  update();
}

// Only the flags are lowered; the block's numbers and the last tool profile stay behind and must
// not be read without testing the flags.
void TSimulatorSectionView::Clear() {
  FLines.clear();
  FHasBlock = false;
  FHasTool = false;
  update();
}

void TSimulatorSectionView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (!FHasBlock && !FHasTool) return;
  // The part with an inch round it, and the tool when it stands beside or above.
  double x0 = FMinX, y0 = FMinY, x1 = FMaxX, y1 = FMaxY;
  // Without a block its stale numbers must not widen the picture, so the box starts inside out and
  // the tool's points alone set it.
  if (!FHasBlock) x0 = y0 = DBL_MAX, x1 = y1 = -DBL_MAX;
  // The tool counts towards the box, so the picture zooms out while the tool stands high above or
  // far beside the part.
  if (FHasTool)
    for (const auto* outline : {&FTool.Cutting, &FTool.Shank})
      for (const T2DPoint& p : *outline) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
      }
  // Besides the free border, the margin makes the box at least 50.8 wide and high for a part
  // without thickness, so the division below has no zero.
  x0 -= 25.4, y0 -= 25.4, x1 += 25.4, y1 += 25.4;
  // One scale for both directions keeps the shape true. A box of 160 by 100 in a widget of 320 by
  // 220 allows 2 across and 2.2 up, so 2 is used.
  const double scale = std::min(width() / (x1 - x0), height() / (y1 - y0));
  // Chosen so that the middle of the box lands in the middle of the widget. The height is
  // subtracted in the mapping because widget rows grow downwards while Z grows upwards.
  const double dx = width() / 2.0 - (x0 + x1) / 2 * scale, dy = height() / 2.0 + (y0 + y1) / 2 * scale;
  const auto at = [&](const T2DPoint& p) { return QPointF(dx + p.x * scale, dy - p.y * scale); };
  painter.setRenderHint(QPainter::Antialiasing, true);
  // Painting order matters: the part's lines first, the see-through block over them, and the tool
  // last so that it stays visible inside the metal.
  painter.setPen(QPen(Qt::black, 1));
  for (const auto& line : FLines) {
    QPolygonF poly;
    for (const T2DPoint& p : line) poly << at(p);
    painter.drawPolyline(poly);
  }
  if (FHasBlock) {
    painter.setPen(QPen(WindowsColour(FColour, 0.3), 1));
    painter.setBrush(WindowsColour(FColour, 0.3));
    // The first corner is the left end at the highest Z, which after the flip is the rectangle's
    // upper left, so width and height come out positive.
    painter.drawRect(QRectF(at({FMinX, FMaxY}), at({FMaxX, FMinY})));
  }
  if (FHasTool) {
    // drawPolygon joins the last point to the first, so a profile outline need not repeat its
    // starting point.
    const auto outline = [&](const std::vector<T2DPoint>& points, TColorRef colour) {
      QPolygonF poly;
      for (const T2DPoint& p : points) poly << at(p);
      painter.setPen(QPen(WindowsColour(colour, 0.8), 1));
      painter.setBrush(WindowsColour(colour, 0.8));
      painter.drawPolygon(poly);
    };
    outline(FTool.Cutting, 0x808080);
    outline(FTool.Shank, 0xC0C0C0);
  }
}

// ---------------------------------------------------------------- timers

TQtSimulatorTimers::TQtSimulatorTimers(QObject* owner)
    : SegmentTimer(new QTimer(owner)), AnimationTimer(new QTimer(owner)) {
  // Each start gives one timeout, so the next step comes only when the timer is started again and
  // slow handling cannot pile up ticks.
  SegmentTimer->setSingleShot(true);
  // Qt's default coarse timer may be off by about 5 percent; the precise type aims at a
  // millisecond.
  SegmentTimer->setTimerType(Qt::PreciseTimer);
  AnimationTimer->setSingleShot(true);
  AnimationTimer->setTimerType(Qt::PreciseTimer);
}

// The clock is restarted together with the timer, so SegmentElapsedMs counts from the latest
// start. Stopping the timer does not stop the clock.
void TQtSimulatorTimers::StartSegmentTimer(int intervalMs) {
  Elapsed.start();
  SegmentTimer->start(intervalMs);
}
void TQtSimulatorTimers::StopSegmentTimer() { SegmentTimer->stop(); }
bool TQtSimulatorTimers::IsSegmentTimerRunning() { return SegmentTimer->isActive(); }
// Before the first start the clock is not valid and the answer is 0. Nanoseconds are divided to
// keep the fraction: 1500000 gives 1.5 ms.
double TQtSimulatorTimers::SegmentElapsedMs() { return Elapsed.isValid() ? Elapsed.nsecsElapsed() / 1e6 : 0.0; }
void TQtSimulatorTimers::StartAnimationTimer(int intervalMs) { AnimationTimer->start(intervalMs); }
void TQtSimulatorTimers::StopAnimationTimer() { AnimationTimer->stop(); }

// Timers are made here only when none are given. They start without an owner, because the window
// that will own them is still being constructed at this point.
TSimulatorTimersHolder::TSimulatorTimersHolder(IMillSimulatorTimers* given)
    : FOwn(given == nullptr ? std::make_unique<TQtSimulatorTimers>(nullptr) : nullptr), FGiven(given) {}

// ---------------------------------------------------------------- the window

TMillSimulatorFrom::TMillSimulatorFrom(IMillSimulatorTimers* timers, QWidget* parent)
    : QWidget(parent, Qt::Window), TSimulatorTimersHolder(timers), CMillSimulatorPanelCore(GivenOrOwnTimers()) {
  // The core takes its timers in its own constructor, so the holder has to be an earlier base of
  // this class than the core.
  setObjectName("MillSimulatorFrom");
  setWindowTitle("Mill Simulator");
  BuildControls();
  // Given timers are left alone: only the ones made here are tied to the window and connected to
  // the core's timeout handlers.
  if (FOwn != nullptr) {
    FOwn->SegmentTimer->setParent(this);
    FOwn->AnimationTimer->setParent(this);
    connect(FOwn->SegmentTimer, &QTimer::timeout, this, [this] { SegmentTimerTimer(); });
    connect(FOwn->AnimationTimer, &QTimer::timeout, this, [this] { AnimationTimerTimer(); });
  }
  FitControlToWorkArea(this);
  // Fills the new widgets from the core's starting texts and states; before BuildControls this
  // call would have returned at once.
  Changed();
}

TMillSimulatorFrom::~TMillSimulatorFrom() {
  // Done first, so that the panel registry does not go on holding a window that is being taken
  // down.
  ForgetMillSimulatorFrom(this);
  // The timers go with the window, before the holder that made them.
  if (FOwn != nullptr) {
    // Deleting a child takes it off its parent's list, so the QWidget destructor that runs later
    // does not delete the timer a second time.
    delete FOwn->SegmentTimer;
    delete FOwn->AnimationTimer;
    FOwn->SegmentTimer = FOwn->AnimationTimer = nullptr;
  }
}

// Makes two panels under one vertical layout, the simulator panel and the operation list, because
// each can be moved to another parent on its own. The signals are connected at the very end, so
// the starting check marks set on the way do not call the core.
void TMillSimulatorFrom::BuildControls() {
  auto* outer = new QVBoxLayout(this);
  MillSimulatorPanel = new QWidget(this);
  MillSimulatorPanel->setObjectName("MillSimulatorPanel");
  outer->addWidget(MillSimulatorPanel);
  auto* main = new QHBoxLayout(MillSimulatorPanel);

  // ---- left: run control and timing
  auto* left = new QVBoxLayout;
  main->addLayout(left);
  // The object name repeats the member's name, so that a widget can be found by findChild or a
  // style sheet.
  auto button = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(caption, MillSimulatorPanel);
    b->setObjectName(name);
    return b;
  };
  PriorLineBtn = button("PriorLineBtn", "Prior Pass");
  NextLineBtn = button("NextLineBtn", "Next Pass");
  RunSimulationBtn = button("RunSimulationBtn", "Go All");
  StopBtn = button("StopBtn", "Stop");
  NextSegmentBtn = button("NextSegmentBtn", "Go Step");
  SkipStepBtn = button("SkipStepBtn", "Skip Segment");
  SkipStepBtn->setToolTip("Skip current step");
  RestartJobBtn = button("RestartJobBtn", "Restart Job");
  DetailsBtn = button("DetailsBtn", "Detailed Timing");
  DetailsBtn->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  DetailsBtn->setToolTip("Detailed operation timing");
  GenerateNTBtn = button("GenerateNTBtn", "NC");
  auto* buttons = new QGridLayout;
  buttons->addWidget(PriorLineBtn, 0, 0);
  buttons->addWidget(NextLineBtn, 0, 1);
  buttons->addWidget(RunSimulationBtn, 1, 0);
  buttons->addWidget(StopBtn, 1, 1);
  buttons->addWidget(NextSegmentBtn, 2, 0);
  buttons->addWidget(SkipStepBtn, 2, 1);
  buttons->addWidget(RestartJobBtn, 3, 0);
  buttons->addWidget(GenerateNTBtn, 3, 1);
  buttons->addWidget(DetailsBtn, 4, 0, 1, 2);
  left->addLayout(buttons);
  auto check = [this](const char* name, const char* caption, bool checked) {
    auto* c = new QCheckBox(caption, MillSimulatorPanel);
    c->setObjectName(name);
    c->setChecked(checked);
    return c;
  };
  ShowToolpathCheck = check("ShowToolpath", "Show toolpath", false);
  AutoClearToolpathCheck = check("AutoClearToolpathCheck", "Auto clear toolpath", true);
  SkipToolChangesCheck = check("SkipToolChangesCheck", "Skip tool changes", false);
  left->addWidget(ShowToolpathCheck);
  left->addWidget(AutoClearToolpathCheck);
  left->addWidget(SkipToolChangesCheck);
  AccelerationGroup = new QGroupBox("Time scale", MillSimulatorPanel);
  AccelerationGroup->setObjectName("AccelerationGroup");
  AccelerationButtons = new QButtonGroup(this);
  auto* scales = new QHBoxLayout(AccelerationGroup);
  const char* const kScales[] = {"0.5x", "1x", "2x", "4x", "8x", "16x "};
  // The button's id is its place in the list, and the same number is the core's scale item:
  // picking "4x" sends 3 to SetTimeScaleItem, and ScaleItem 3 checks that button in Changed.
  for (int i = 0; i < 6; ++i) {
    auto* radio = new QRadioButton(kScales[i], AccelerationGroup);
    AccelerationButtons->addButton(radio, i);
    scales->addWidget(radio);
  }
  AccelerationButtons->button(1)->setChecked(true);
  left->addWidget(AccelerationGroup);

  // A single ampersand would be taken as a keyboard shortcut mark; doubled, it is shown as one.
  TimingGroup = new QGroupBox("Timing && Tooling", MillSimulatorPanel);
  TimingGroup->setObjectName("TimingGroup");
  auto* timing = new QGridLayout(TimingGroup);
  // Without a parent the label goes on the main panel. Fixed captions get an empty name, since no
  // later code needs to reach them.
  auto label = [this](const char* name, const char* text, QWidget* parent = nullptr) {
    auto* l = new QLabel(text, parent != nullptr ? parent : MillSimulatorPanel);
    l->setObjectName(name);
    return l;
  };
  timing->addWidget(label("", "Total", TimingGroup), 0, 1);
  timing->addWidget(label("", "Elapsed", TimingGroup), 0, 2);
  timing->addWidget(label("", "Pass:", TimingGroup), 1, 0);
  // The assignment inside the call keeps the label in its member while the layout places it;
  // Changed writes to the member later.
  timing->addWidget(LineTime = label("LineTime", "00.00 min", TimingGroup), 1, 1);
  timing->addWidget(LineTimeElapsed = label("LineTimeElapsed", "00.00 min", TimingGroup), 1, 2);
  timing->addWidget(label("", "Job:", TimingGroup), 2, 0);
  timing->addWidget(JobTime = label("JobTime", "00.00 min", TimingGroup), 2, 1);
  timing->addWidget(JobTimeElapsed = label("JobTimeElapsed", "00.00 min", TimingGroup), 2, 2);
  JobTimePropgress = new QProgressBar(TimingGroup);
  JobTimePropgress->setObjectName("JobTimePropgress");
  // The bar takes Texts.Progress as whole percent; the finer figure stands in the label beside it.
  JobTimePropgress->setRange(0, 100);
  JobTimePropgress->setTextVisible(false);
  timing->addWidget(JobTimePropgress, 3, 0, 1, 2);
  timing->addWidget(JobTimePercentsLabel = label("JobTimePercentsLabel", "0.00%", TimingGroup), 3, 2);
  timing->addWidget(label("", "Total tools used:", TimingGroup), 4, 0, 1, 2);
  timing->addWidget(TotalToolsValue = label("TotalToolsValue", "0 pcs", TimingGroup), 4, 2);
  timing->addWidget(label("", "Total tool changes:", TimingGroup), 5, 0, 1, 2);
  timing->addWidget(TotalToolChangesValue = label("TotalToolChangesValue", "0 times", TimingGroup), 5, 2);
  timing->addWidget(label("", "Tools change time:", TimingGroup), 6, 0, 1, 2);
  timing->addWidget(ToolChangeTimeValue = label("ToolChangeTimeValue", "00:00 min", TimingGroup), 6, 2);
  left->addWidget(TimingGroup);
  auto* facts = new QGridLayout;
  facts->addWidget(label("", "Machine Status:"), 0, 0);
  facts->addWidget(MachineStatus = label("MachineStatus", "IDLE"), 0, 1);
  facts->addWidget(MachineIDLabel = label("MachineIDLabel", "Machine ID: UNKNOWN"), 1, 0, 1, 2);
  facts->addWidget(label("", "Part material:"), 2, 0);
  facts->addWidget(PartMaterialName = label("PartMaterialName", "NONE"), 2, 1);
  QFont bold = PartMaterialName->font();
  bold.setBold(true);
  PartMaterialName->setFont(bold);
  facts->addWidget(label("", "Maximal spindle power: "), 3, 0);
  facts->addWidget(MaxSpindlePower = label("MaxSpindlePower", ""), 3, 1);
  facts->addWidget(LatheMachineUsedLabel = label("LatheMachineUsedLabel", "Lathe Machine used"), 4, 0, 1, 2);
  facts->addWidget(label("", "Operation:"), 5, 0);
  facts->addWidget(OperationName = label("OperationName", "NO OPERATION SELECTED"), 5, 1);
  left->addLayout(facts);
  left->addStretch(1);

  // ---- right: tool, rates, position, depth and sections
  auto* right = new QGridLayout;
  main->addLayout(right, 1);
  ToolGroup = new QGroupBox("Tool", MillSimulatorPanel);
  ToolGroup->setObjectName("ToolGroup");
  auto* tool = new QGridLayout(ToolGroup);
  tool->addWidget(ToolName = label("ToolName", "", ToolGroup), 0, 0, 1, 2);
  const char* const rounding = "Creates rounded edges";
  // The number passed is the picture's place in FToolImages below. Place 8 is left out in these
  // calls because it shares the drill's picture.
  imEndMill = NewCutToolPicture(0, "imEndMill", "Creates vertical walls and flat bottom holes", ToolGroup);
  imFaceMill = NewCutToolPicture(1, "imFaceMill", "Cuts and polishes flat surfaces", ToolGroup);
  imGroovingMill = NewCutToolPicture(2, "imGroovingMill", "Creates gooves in side walls", ToolGroup);
  imRoundingMillC = NewCutToolPicture(3, "imRoundingMillC", rounding, ToolGroup);
  imAngularMillL90 =
      NewCutToolPicture(4, "imAngularMillL90", "Creates angular walls and often used to chamfer holes", ToolGroup);
  imDrill = NewCutToolPicture(5, "imDrill", "Creates round holes with conical bottom", ToolGroup);
  imReamer = NewCutToolPicture(6, "imReamer", "", ToolGroup);
  imTap = NewCutToolPicture(7, "imTap", "Creates threads on drilled holes", ToolGroup);
  imRoundingMillX = NewCutToolPicture(9, "imRoundingMillX", rounding, ToolGroup);
  imAngularMillG90 = NewCutToolPicture(10, "imAngularMillG90", "", ToolGroup);
  // Texts.Tool.Picture is an index into this list, so the order is fixed. Both 5 and 8 show
  // imDrill, and 9 shows imRoundingMillX. A new picture needs its place here as well as in the
  // layout loop.
  FToolImages = {imEndMill, imFaceMill, imGroovingMill, imRoundingMillC, imAngularMillL90, imDrill,
                 imReamer,  imTap,      imDrill,        imRoundingMillX, imAngularMillG90};
  // One picture shows at a time, in the same place.
  auto* pictures = new QHBoxLayout;
  // Here each label is added once, the drill too. Hidden labels take no room in the layout, and
  // the stretch behind them holds the visible one at the left.
  for (QLabel* picture : {imEndMill, imFaceMill, imGroovingMill, imRoundingMillC, imRoundingMillX, imAngularMillL90,
                          imAngularMillG90, imDrill, imReamer, imTap})
    pictures->addWidget(picture);
  pictures->addStretch(1);
  tool->addLayout(pictures, 1, 0, 1, 2);
  int row = 2;
  // Makes a caption and a value on the next free row and moves row on by one, so the order of the
  // calls is the order on screen. The hint goes on both labels.
  auto pair = [&](const char* caption, const char* name, const char* hint) {
    QLabel* title = label("", caption, ToolGroup);
    QLabel* value = label(name, "", ToolGroup);
    title->setToolTip(hint);
    value->setToolTip(hint);
    tool->addWidget(title, row, 0);
    tool->addWidget(value, row, 1);
    ++row;
    return value;
  };
  DiameterValue = pair("Work diam (D):", "DiameterValue", "Mill cutting diameter");
  LengthValue = pair("Cutting len (L):", "LengthValue", "Mill cutting length");
  AngleValue = pair("Side angle (A):", "AngleValue", "Mill cutting angle");
  OverallLengthValue = pair("Overall len(O):", "OverallLengthValue", "Overall tool length");
  ShankDiameterValue = pair("Shank diam(S):", "ShankDiameterValue", "Tool shank diameter");
  UpperDiameterValue = pair("Upper diam(U):", "UpperDiameterValue", "Upper tool diameter");
  // This row and the material row are made by hand because their captions are members too: Changed
  // hides them with the value, and gives the radius row its wording.
  RadiusLabel = label("RadiusLabel", "Add Dim (R):", ToolGroup);
  RadiusValue = label("RadiusValue", "", ToolGroup);
  tool->addWidget(RadiusLabel, row, 0);
  // Row moves on only here, after the caption has been placed, so both labels share one row.
  tool->addWidget(RadiusValue, row++, 1);
  ToolMaterialLabel = label("ToolMaterialLabel", "Material:", ToolGroup);
  ToolMaterialValue = label("ToolMaterialValue", "", ToolGroup);
  tool->addWidget(ToolMaterialLabel, row, 0);
  tool->addWidget(ToolMaterialValue, row++, 1);
  FlutesNumberValue = pair("Flutes:", "FlutesNumberValue", "");
  ToolMountingValue = pair("Mounting:", "ToolMountingValue", "");
  ToolSubtypeMemo = new QPlainTextEdit(ToolGroup);
  ToolSubtypeMemo->setObjectName("ToolSubtypeMemo");
  ToolSubtypeMemo->setReadOnly(true);
  ToolSubtypeMemo->setFrameShape(QFrame::NoFrame);
  ToolSubtypeMemo->setToolTip("Tool subtype");
  ToolSubtypeMemo->setMaximumHeight(40);
  tool->addWidget(ToolSubtypeMemo, row, 0, 1, 2);
  // Stays hidden until Changed finds a tool to show, so no empty values are seen at the start.
  ToolGroup->hide();
  right->addWidget(ToolGroup, 0, 0, 3, 1);

  auto* rate = new QGroupBox("Rate", MillSimulatorPanel);
  rate->setObjectName("RateGroup");
  auto* rates = new QGridLayout(rate);
  rates->addWidget(label("", "Speed:", rate), 0, 0);
  rates->addWidget(ToolSpeed = label("ToolSpeed", "", rate), 0, 1);
  rates->addWidget(label("", "Feed:", rate), 1, 0);
  rates->addWidget(ToolFeed = label("ToolFeed", "", rate), 1, 1);
  rates->addWidget(label("", "Power: ", rate), 2, 0);
  rates->addWidget(SpindlePower = label("SpindlePower", "", rate), 2, 1);
  rates->addWidget(SpecialConditionLabel = label("SpecialConditionLabel", "", rate), 3, 0, 1, 2);
  SpecialConditionLabel->setWordWrap(true);
  right->addWidget(rate, 0, 1);

  auto* position = new QGroupBox("Current Position", MillSimulatorPanel);
  position->setObjectName("PositionGroup");
  auto* positions = new QGridLayout(position);
  positions->addWidget(label("", "X:", position), 0, 0);
  positions->addWidget(PositionX = label("PositionX", "", position), 0, 1);
  positions->addWidget(label("", "Y:", position), 1, 0);
  positions->addWidget(PositionY = label("PositionY", "", position), 1, 1);
  positions->addWidget(label("", "Z:", position), 2, 0);
  positions->addWidget(PositionZ = label("PositionZ", "", position), 2, 1);
  positions->addWidget(label("", "DOC:", position), 3, 0);
  positions->addWidget(DOCValue = label("DOCValue", "", position), 3, 1);
  right->addWidget(position, 1, 1);

  auto* depth = new QGroupBox("Z Pos", MillSimulatorPanel);
  depth->setObjectName("ZDepthGroup");
  auto* depths = new QVBoxLayout(depth);
  depths->addWidget(TopZLabel = label("TopZ", "", depth));
  ZDepthPanel = new TPreviewPanel(depth);
  ZDepthPanel->setObjectName("ZDepthPanel");
  ZDepthPanel->setMinimumSize(70, 160);
  // The panel has no drawing of its own for the gauge; each repaint, such as the one RefreshViews
  // asks for, comes back to ZDepthPanelPaint.
  ZDepthPanel->OnPaint = [this](TPreviewPanel* sender, QPainter& canvas) { ZDepthPanelPaint(sender, canvas); };
  depths->addWidget(ZDepthPanel, 1);
  depths->addWidget(BottomZLabel = label("BottomZ", "", depth));
  right->addWidget(depth, 0, 2, 3, 1);

  AASectionLabel = label("AASectionLabel", "A-A section");
  BBSectionLabel = label("BBSectionLabel", "B-B section");
  AAViewEditor = new TSimulatorSectionView(MillSimulatorPanel);
  AAViewEditor->setObjectName("AAViewEditor");
  BBViewEditor = new TSimulatorSectionView(MillSimulatorPanel);
  BBViewEditor->setObjectName("BBViewEditor");
  right->addWidget(AASectionLabel, 3, 0);
  right->addWidget(BBSectionLabel, 3, 1, 1, 2);
  right->addWidget(AAViewEditor, 4, 0);
  right->addWidget(BBViewEditor, 4, 1, 1, 2);

  // ---- the operation list
  MillOperationsListPanel = new QWidget(this);
  MillOperationsListPanel->setObjectName("MillOperationsListPanel");
  auto* list = new QVBoxLayout(MillOperationsListPanel);
  MillOperationsList = new QTreeWidget(MillOperationsListPanel);
  MillOperationsList->setObjectName("MillOperationsList");
  MillOperationsList->setHeaderLabels({"Mill 3-Axis CNC Machine action"});
  MillOperationsList->setRootIsDecorated(false);
  MillOperationsList->setMinimumWidth(200);
  MillOperationsList->header()->setSectionsClickable(false);
  MillOperationsList->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->addWidget(MillOperationsList, 1);
  DetailedListCheck = new QCheckBox("Show detailed report", MillOperationsListPanel);
  DetailedListCheck->setObjectName("DetailedListCheck");
  list->addWidget(DetailedListCheck);
  outer->addWidget(MillOperationsListPanel, 1);

  // ---- handlers
  connect(PriorLineBtn, &QPushButton::clicked, this, [this] { PriorLineBtnClick(); });
  connect(NextLineBtn, &QPushButton::clicked, this, [this] { NextLineBtnClick(); });
  connect(RunSimulationBtn, &QPushButton::clicked, this, [this] { RunSimulationBtnClick(); });
  connect(StopBtn, &QPushButton::clicked, this, [this] { StopBtnClick(); });
  connect(NextSegmentBtn, &QPushButton::clicked, this, [this] { NextSegmentBtnClick(); });
  connect(SkipStepBtn, &QPushButton::clicked, this, [this] { SkipStepBtnClick(); });
  connect(RestartJobBtn, &QPushButton::clicked, this, [this] { RestartJobBtnClick(); });
  connect(DetailsBtn, &QPushButton::clicked, this, [this] { DetailsBtnClick(); });
  connect(GenerateNTBtn, &QPushButton::clicked, this, [this] { GenerateNTBtnClick(); });
  // toggled also fires when the program sets the mark, and Changed does that on each pass. The
  // flag stops such a change from going back into the core as a user's choice.
  connect(ShowToolpathCheck, &QCheckBox::toggled, this, [this](bool on) {
    if (!FShowing) SetShowToolpath(on);
  });
  // This box and the next two are not set by Changed, so their signals need no guard.
  connect(AutoClearToolpathCheck, &QCheckBox::toggled, this, [this](bool on) { AutoClearToolpathCheckClick(on); });
  connect(SkipToolChangesCheck, &QCheckBox::toggled, this, [this](bool on) { SetSkipToolChanges(on); });
  connect(DetailedListCheck, &QCheckBox::toggled, this, [this](bool on) { SetDetailedList(on); });
  // idClicked comes from clicks and not from setChecked, so the selection made in Changed does not
  // come back through here.
  connect(AccelerationButtons, &QButtonGroup::idClicked, this, [this](int id) { SetTimeScaleItem(id); });
}

// Copies the whole state each time instead of tracking what changed. A call made while one is
// under way returns at once, as does one that comes before the buttons exist.
void TMillSimulatorFrom::Changed() {
  if (FShowing || RunSimulationBtn == nullptr) return;
  FShowing = true;
  // The caption comes from the core, as one button serves for more than one action.
  RunSimulationBtn->setText(Q(Texts.RunCaption));
  LineTime->setText(Q(Texts.LineTime));
  JobTime->setText(Q(Texts.JobTime));
  LineTimeElapsed->setText(Q(Texts.LineTimeElapsed));
  JobTimeElapsed->setText(Q(Texts.JobTimeElapsed));
  JobTimePercentsLabel->setText(Q(Texts.Percent));
  JobTimePropgress->setValue(Texts.Progress);
  TotalToolsValue->setText(Q(Texts.TotalTools));
  TotalToolChangesValue->setText(Q(Texts.ToolChanges));
  ToolChangeTimeValue->setText(Q(Texts.ToolChangeTime));
  MachineStatus->setText(Q(Texts.Status));
  MachineIDLabel->setText(Q(Texts.MachineID));
  MachineIDLabel->setVisible(Texts.MachineIDVisible);
  PartMaterialName->setText(Q(Texts.Material));
  MaxSpindlePower->setText(Q(Texts.MaxSpindlePower));
  LatheMachineUsedLabel->setVisible(Texts.LatheVisible);
  OperationName->setText(Q(Texts.OperationName));
  ToolSpeed->setText(Q(Texts.Speed));
  ToolFeed->setText(Q(Texts.Feed));
  SpindlePower->setText(Q(Texts.Power));
  QPalette power = SpindlePower->palette();
  // kLoadHighlight is a marker and not a colour to be converted: it stands for the highlight
  // colour of the current palette. Other values are ordinary TColorRef colours.
  power.setColor(QPalette::WindowText, Texts.PowerColour == kLoadHighlight ? palette().color(QPalette::Highlight)
                                                                           : WindowsColour(Texts.PowerColour));
  SpindlePower->setPalette(power);
  SpecialConditionLabel->setText(Q(Texts.SpecialCondition));
  PositionX->setText(Q(Texts.PositionX));
  PositionY->setText(Q(Texts.PositionY));
  PositionZ->setText(Q(Texts.PositionZ));
  DOCValue->setText(Q(Texts.DOC));
  TopZLabel->setText(Q(Texts.TopZ));
  BottomZLabel->setText(Q(Texts.BottomZ));
  const TSimulatorToolTexts& t = Texts.Tool;
  // All pictures hidden but the shown tool's (imDrill stands in two places).
  QLabel* shown = t.Visible && t.Picture >= 0 && t.Picture < kToolPictureCount
                      ? FToolImages[static_cast<std::size_t>(t.Picture)]
                      : nullptr;
  // Compared by pointer and not by index: with Picture 5, the same label standing at index 8 is
  // left alone too.
  for (QLabel* picture : FToolImages)
    if (picture != shown) picture->hide();
  if (shown != nullptr) shown->show();
  ToolGroup->setVisible(t.Visible);
  // Without a tool the old texts stay in the hidden group; they are overwritten before it is shown
  // again.
  if (t.Visible) {
    ToolName->setText(Q(t.Name));
    DiameterValue->setText(Q(t.Diameter));
    LengthValue->setText(Q(t.Length));
    AngleValue->setText(Q(t.Angle));
    OverallLengthValue->setText(Q(t.OverallLength));
    ShankDiameterValue->setText(Q(t.ShankDiameter));
    UpperDiameterValue->setText(Q(t.UpperDiameter));
    RadiusLabel->setVisible(t.RadiusRowVisible);
    RadiusValue->setVisible(t.RadiusRowVisible);
    RadiusLabel->setText(Q(t.RadiusLabel));
    RadiusLabel->setToolTip(Q(t.RadiusHint));
    RadiusValue->setText(Q(t.RadiusValue));
    RadiusValue->setToolTip(Q(t.RadiusHint));
    // An empty material takes its caption with it, so no label is left without a value.
    ToolMaterialLabel->setVisible(!t.Material.empty());
    ToolMaterialValue->setVisible(!t.Material.empty());
    ToolMaterialValue->setText(Q(t.Material));
    FlutesNumberValue->setText(Q(t.Flutes));
    ToolMountingValue->setText(Q(t.Mounting));
    ToolSubtypeMemo->setPlainText(Q(t.Subtype));
    ToolSubtypeMemo->setVisible(!t.Subtype.empty());
  }
  NextSegmentBtn->setEnabled(States.NextSegmentEnabled);
  StopBtn->setEnabled(States.StopEnabled);
  SkipStepBtn->setVisible(States.SkipStepVisible);
  ShowToolpathCheck->setVisible(States.ShowToolpathVisible);
  ShowToolpathCheck->setChecked(ShowToolpath);
  AccelerationGroup->setEnabled(States.ScaleEnabled);
  AutoClearToolpathCheck->setEnabled(States.AutoClearEnabled);
  DetailsBtn->setEnabled(States.DetailsEnabled);
  PriorLineBtn->setEnabled(States.PriorEnabled);
  NextLineBtn->setEnabled(States.NextEnabled);
  // button returns null for an id outside 0 to 5, and then the earlier choice simply stays.
  if (QAbstractButton* scale = AccelerationButtons->button(ScaleItem)) scale->setChecked(true);
  ShowLog();
  // Must be reached on every way out once the flag is raised, or the window would never update
  // again; an early return added above would break that.
  FShowing = false;
}

// Adds only the entries that are new since the last call, because it runs with every Changed. With
// 12 shown and 15 in the log, 3 are added; with 4 in the log the list is emptied and all 4 are
// added.
void TMillSimulatorFrom::ShowLog() {
  const int count = Simulator != nullptr ? static_cast<int>(Simulator->GetLog().size()) : 0;
  // A log shorter than the list means it was begun anew, so the rows no longer belong to it.
  // Having no simulator counts as an empty log.
  if (count < FShownLogEntries || count == 0) {
    MillOperationsList->clear();
    FShownLogEntries = 0;
  }
  if (count == FShownLogEntries) return;
  static const QStyle::StandardPixmap kImages[] = {QStyle::SP_ArrowRight, QStyle::SP_FileIcon,
                                                    QStyle::SP_DesktopIcon};
  QTreeWidgetItem* last = nullptr;
  for (int i = FShownLogEntries; i < count; ++i) {
    const TSimulatorLogEntry& entry = Simulator->GetLog()[static_cast<std::size_t>(i)];
    last = new QTreeWidgetItem(MillOperationsList, {Q(entry.Caption)});
    // An image number outside the three icons is drawn to the nearest end, so a negative one shows
    // the arrow and a large one the last icon.
    last->setIcon(0, style()->standardIcon(kImages[std::clamp(entry.Image, 0, 2)]));
  }
  FShownLogEntries = count;
  // Selecting and scrolling once, after the loop, keeps the newest action in sight without moving
  // the view for each added row.
  if (last != nullptr) {
    MillOperationsList->setCurrentItem(last);
    MillOperationsList->scrollToItem(last);
  }
}

// May be called before the controls exist. BuildControls makes the two section views together, so
// testing the first answers for both.
void TMillSimulatorFrom::RefreshViews() {
  if (ZDepthPanel != nullptr) ZDepthPanel->update();
  if (AAViewEditor != nullptr) {
    // The stock top is set again at each refresh, since it can sink during the job while the drawn
    // part stays the same.
    AAViewEditor->SetStockTop(FStockTopZ);
    BBViewEditor->SetStockTop(FStockTopZ);
  }
  UpdateSectionTools();
}

void TMillSimulatorFrom::UpdateSectionTools() {
  if (AAViewEditor == nullptr) return;
  // Without a tool, or while any coordinate is still unset, the tool is taken out; otherwise the
  // marker value would be drawn as a position far away.
  if (FTool.Code < 0 || FPosX == kSimulatorUnset || FPosY == kSimulatorUnset || FPosZ == kSimulatorUnset) {
    AAViewEditor->SetTool(nullptr);
    BBViewEditor->SetTool(nullptr);
    return;
  }
  // The A-A section looks along Y, so the tool stands at its X; the B-B section looks along X and
  // uses its Y. Both share the same Z.
  const TToolProfile aa = MakeToolProfile(FTool, FPosX, FPosZ), bb = MakeToolProfile(FTool, FPosY, FPosZ);
  AAViewEditor->SetTool(&aa);
  BBViewEditor->SetTool(&bb);
}

// Nothing extra to rebuild: the update makes both profiles afresh from the current tool each time.
void TMillSimulatorFrom::RebuildSectionTools() { UpdateSectionTools(); }

// Sets up both sections for one face. The horizontal axis is the machine's X in A-A and its Y in
// B-B, so that the tool's coordinates can be drawn over the part unchanged.
void TMillSimulatorFrom::BuildSectionViews(int face, CDrawingPrim* outerRegion) {
  double left = 0, bottom = 0, right = 0, top = 0;
  // Without an outer region the bounds stay 0, and the sections are placed from the origin.
  if (outerRegion != nullptr) outerRegion->GetBounds(left, bottom, right, top);
  const TSectionViews sections = SectionViewsOfFace(face);
  CCollectionDrawingContainer* design = Simulator->GetCollection();
  const auto view = [design](int index) {
    // A container of another kind gives null, which Build treats as a side with nothing drawn.
    return dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(index));
  };
  auto* machine = dynamic_cast<CFabricationMachine*>(Simulator->GetMachineTool());
  // Plain grey stands in when the machine tool is not a CFabricationMachine and so has no colour
  // to give.
  const TColorRef colour = machine != nullptr ? machine->GetColor() : 0x808080;
  // The blank at its full size: across the face and from its bottom up.
  double minX = left, minY = bottom, maxX = right, maxY = top, stockBottom = FPartBottomZ;
  // The values go in as the part's bounds and come out as the blank's, if there is one.
  const bool blank = Simulator->GetStockExtent(minX, minY, maxX, maxY, stockBottom);
  // With no blank, whatever the call left in them is dropped and the part's own size is used.
  if (!blank) minX = left, minY = bottom, maxX = right, maxY = top, stockBottom = FPartBottomZ;
  AASectionLabel->setText(Q(ViewName(sections.AAView) + " view"));
  // The part is placed at left and the stock at minX. For a part from 0 to 100 in a blank from -5
  // to 105, the stock is 110 long and starts at -5, so 5 of metal shows on either side.
  AAViewEditor->Build(view(sections.AAView), sections.AAAngle, IsMirroredSectionView(sections.AAView), left, FPartTopZ,
                      colour, TSectionStock{maxX - minX, stockBottom, FStockTopZ, minX, blank});
  BBSectionLabel->setText(Q(ViewName(sections.BBView) + " view"));
  // The same with Y in place of X: the region's bottom is the left edge here, and the stock's
  // length is its extent in Y.
  BBViewEditor->Build(view(sections.BBView), sections.BBAngle, IsMirroredSectionView(sections.BBView), bottom,
                      FPartTopZ, colour, TSectionStock{maxY - minY, stockBottom, FStockTopZ, minY, blank});
}

// Empties both sections and also undoes a move of the simulator panel to another parent.
void TMillSimulatorFrom::ClearSectionViews() {
  AAViewEditor->Clear();
  BBViewEditor->Clear();
  // The panel comes back into the window.
  if (MillSimulatorPanel->parentWidget() != this) {
    // Setting a new parent hides a widget, hence the show at the end. Position 0 puts the panel
    // back above the operation list; the cast holds because BuildControls gave the window a
    // QVBoxLayout.
    MillSimulatorPanel->setParent(this);
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, MillSimulatorPanel);
    MillSimulatorPanel->show();
  }
}

// Moves the operation list into the host's page named TopLeftPanel. A null host, one that is no
// widget, or one without such a page brings the list back into this window; if it is there
// already, it keeps its place.
void TMillSimulatorFrom::DockOperationsList(IMachineControlsForm* host) {
  auto* form = dynamic_cast<QWidget*>(host);
  QWidget* page = form != nullptr ? form->findChild<QWidget*>("TopLeftPanel") : nullptr;
  if (page != nullptr) {
    MillOperationsListPanel->setParent(page);
    // A page without a layout still becomes the parent, but the list's size and place are then
    // left to the page.
    if (page->layout() != nullptr) page->layout()->addWidget(MillOperationsListPanel);
  } else if (MillOperationsListPanel->parentWidget() != this) {
    MillOperationsListPanel->setParent(this);
    layout()->addWidget(MillOperationsListPanel);
  }
  // Needed after either move, because a change of parent hides the widget.
  MillOperationsListPanel->show();
}

// Draws from back to front: the hatched metal, the bar for the depth of cut, the tool's mark, then
// the labels. All heights are measured from FRangeBottomZ.
void TMillSimulatorFrom::ZDepthPanelPaint(TPreviewPanel* sender, QPainter& canvas) {
  if (FPosZ == kSimulatorUnset) return;
  const int w = sender->width(), h = sender->height() - 1;
  const double range = std::fabs(FRangeTopZ - FRangeBottomZ);
  // Equal range ends would make rowOf divide by zero; the negated test also stops a value that is
  // not a number.
  if (!(range > 0.0)) return;
  // Turns a height above the range's bottom into a pixel row, counted from the top. With h 200 and
  // a range of 50, height 10 gives 200 - 40 = 160, height 0 gives 200 and height 50 gives 0.
  const auto rowOf = [&](double value) { return static_cast<int>(h - std::floor(value * h / range)); };
  const double zr = FPosZ - FRangeBottomZ;
  // The band is the metal standing, from the part's bottom to the blank's top (the part's once
  // faced).
  const int yZ = rowOf(zr), yBottom = rowOf(FPartBottomZ - FRangeBottomZ), yTop = rowOf(FStockTopZ - FRangeBottomZ);
  const QColor band = WindowsColour(0xFF0000);
  canvas.setPen(band);
  canvas.setBrush(QBrush(band, Qt::BDiagPattern));
  canvas.drawRect(QRect(QPoint(0, yTop), QPoint(w, yBottom)));
  // Until a zone's top is known there is no depth to show, and the unset marker must not enter the
  // calculation.
  const double doc = FZoneTopZ != kSimulatorUnset ? DepthOfCut(FZoneTopZ, FStockTopZ, FPosZ) : 0.0;
  // The small limit keeps rounding leftovers from being drawn as a thin bar.
  if (doc > 1e-9) {
    const QColor green = WindowsColour(0x008000);
    canvas.setPen(green);
    canvas.setBrush(green);
    // A strip 10 pixels wide at the right edge, reaching from the tool's height up by the depth of
    // cut.
    canvas.drawRect(QRect(QPoint(w - 10, yZ), QPoint(w, rowOf(zr + doc))));
  }
  const QColor red = WindowsColour(0x0000FF);
  canvas.setPen(red);
  canvas.setBrush(red);
  // A small triangle with its tip at the left edge; the line below runs on from it at the same
  // height across the gauge.
  canvas.drawPolygon(QPolygon({QPoint(1, yZ), QPoint(7, yZ - 7), QPoint(7, yZ + 7)}));
  canvas.setBrush(Qt::NoBrush);
  canvas.drawLine(6, yZ, w, yZ);
  QFont font("Arial");
  font.setPointSize(7);
  canvas.setFont(font);
  const QColor highlight = palette().color(QPalette::Highlight);
  // x and y mean the upper left corner of the text, while Qt draws from the baseline, so the
  // ascent is added to both the box and the text. The box is filled first to keep the text
  // readable over the hatching.
  const auto text = [&](int x, int y, const AnsiString& s, const QColor& ink, const QColor& back) {
    const QString q = Q(s);
    const QRect box = canvas.fontMetrics().boundingRect(q).translated(x, y + canvas.fontMetrics().ascent());
    canvas.fillRect(box, back);
    canvas.setPen(ink);
    canvas.drawText(x, y + canvas.fontMetrics().ascent(), q);
  };
  text(2, yTop - 16, Texts.GaugeTop, highlight, palette().color(QPalette::Button));
  text(2, yBottom + 2, Texts.GaugeBottom, highlight, palette().color(QPalette::Button));
  // Drawn last, so the current Z stays readable where it meets the top or bottom label.
  text(10, yZ - 12, FormatLengthSnappedTrimmed(FPosZ, true), palette().color(QPalette::Base), highlight);
}

// The timing form is made at the first click and kept as a child of the window; each click fills
// it again for the current zone. exec holds this window's input until the form is closed.
void TMillSimulatorFrom::DetailsBtnClick() {
  if (MillOperationsTimingForm == nullptr) MillOperationsTimingForm = new TMillOperationsTimingForm(this);
  MillOperationsTimingForm->ShowZoneTiming(FZone);
  MillOperationsTimingForm->exec();
}

void TMillSimulatorFrom::GenerateNTBtnClick() {
  ZASSERT_TEXT(Simulator != nullptr, "Simulator != NULL");
  auto* mill = dynamic_cast<CMill*>(Simulator->GetMachineTool());
  // A machine tool that is not a mill has no mill NC code to show, so the click does nothing.
  if (mill == nullptr) return;
  const TNCProgramSources sources = GetNCProgramSources();
  // DesignFileName is a callable that may be unset, so it is tested before the call; an empty name
  // is passed in that case.
  ShowMillNCCodeView(this, *mill, sources.DesignFileName ? sources.DesignFileName() : AnsiString());
}

// Detaches only while the window is visible, so a close sent to a window already hidden does not
// detach again.
void TMillSimulatorFrom::closeEvent(QCloseEvent* event) {
  // FormClose: the simulation stops; the window may always close.
  if (Simulator != nullptr && isVisible()) Detach();
  event->accept();
}

// Hands the core a way to make this window without depending on it. A window made this way has no
// parent and uses its own Qt timers.
void InstallMillSimulatorWindow() {
  SetMillSimulatorPanelFactory([]() -> IMillSimulatorPanel* { return new TMillSimulatorFrom(); });
}

// The factory goes first, so that no new window can be made through it while the old one is
// deleted. A panel of another type fails the cast and is left alone.
void RemoveMillSimulatorWindow() {
  SetMillSimulatorPanelFactory(nullptr);
  if (auto* form = dynamic_cast<TMillSimulatorFrom*>(MillSimulatorFrom(false))) delete form;
}
