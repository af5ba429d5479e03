/*
 * Gives a round hole a thread: the panel lists the taps of its own catalogue by thread type and
 * writes the chosen tap and length back to the drawing. ShowLine comes first; it finds FHoleLine,
 * decides whether the panel can be used, copies the parameters into FTapParams and selects the
 * matching grid row. The handlers edit that working copy, CheckInput tests it and ApplyToLine
 * stores it. Grid rows stand for entries of FTapLists at a fixed offset, so both are rebuilt
 * together in RefreshGrid. For a linked copy, the master's thread on the opposite view limits the
 * taps offered and the depth left.
 */
#include "forming/ui/tap_controls_form.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/kernel/view_edits.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/common.h"
#include "foundation/data_table_grid.h"
#include "foundation/message_dialog.h"
#include "foundation/number_text.h"
#include "foundation/preferences.h"
#include "foundation/thread_spec.h"
#include "foundation/typed_values.h"
#include "foundation/ui/data_table_grid.h"
#include "foundation/ui/work_area_fit.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/machine_owner.h"
#include "mill/cut_tool_library.h"

namespace {

constexpr const char* kThreadTypeNote =
    "Inch threads are drilled per Unified Screw Threads standard, Metric per Metric M Profile Screw Threads "
    "standard,  Taper per American National Taper Pipe Threads standard.";
constexpr const char* kTaperedLength =
    "Tapered thru holes will be tapped until the tap tool exits the hole by 3 to 6 threads unless specified "
    "otherwise using Comments to Machinist.";
constexpr const char* kTaperedDirection =
    "Tapered thread taps will enter from the near edge of the hole, so the hole will be wider at the near edge "
    "than at the far edge.";
constexpr const char* kLengthNotPositive =
    "Error: Internal thread length must be greater than 0.0.\nPlease specify a non-zero value.";
// Format2 fills the two places in order: the length asked for, then the limit.
constexpr const char* kLengthTooLarge =
    "Error: Selected internal thread depth value (%s) is too large.\nPlease reduce to %s.";

// A tap can be drawn as a group, in which case its first item is the one wanted. An empty group
// gives null, and a single item is returned as it is. Groups are opened one level deep.
CDrawingPrim* FirstMember(CDrawingPrim* item) {
  if (item == nullptr) return nullptr;
  if (auto* group = dynamic_cast<CGroup*>(item)) return group->GetItemsCount() > 0 ? group->GetItem(0) : nullptr;
  return item;
}

// The format must hold exactly one %s. snprintf cuts the result to 511 characters and the closing
// null, so a long value cannot run past the buffer.
AnsiString Format1(const char* format, const AnsiString& value) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, value.c_str());
  return buffer;
}

AnsiString Format2(const char* format, const AnsiString& a, const AnsiString& b) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, a.c_str(), b.c_str());
  return buffer;
}

// Gives 0 for a missing line or one outside a machine view, so callers cannot tell these cases
// from a view whose kind is 0.
std::uint8_t ViewIndexOf(CDrawingPrim* line) {
  auto* view = line != nullptr ? dynamic_cast<CMachineDrawingContainer*>(line->GetParent()) : nullptr;
  return view != nullptr ? view->GetViewKind() : 0;
}

// While it lives, the hole carries the main machine's type (so that its depth is measured as the
// part's), and gets its own back on every way out.
class TTemporaryHoleType {
public:
  // Leaves the hole alone if it is itself a tap, if there is no main machine, or if the types
  // already agree; changed_ then stays false and the destructor restores nothing. The guard must
  // be a named local, since an unnamed one would undo the change at the end of its own statement.
  TTemporaryHoleType(CDrawingPrim* hole, CTap* tap) : hole_(hole) {
    if (hole_ == nullptr || tap == nullptr || hole_->GetLineMachineTool() == mtTap) return;
    CFabricationMachine* main = tap->GetMainFabricationMachine();
    if (main == nullptr || main->GetMTT() == hole_->GetLineMachineTool()) return;
    saved_ = hole_->MachineType;
    hole_->MachineType = static_cast<std::uint8_t>(main->GetMTT());
    changed_ = true;
  }
  ~TTemporaryHoleType() {
    if (changed_) hole_->MachineType = saved_;
  }
  // A copy would put the old type back a second time, perhaps after the hole had been given
  // another one.
  TTemporaryHoleType(const TTemporaryHoleType&) = delete;
  TTemporaryHoleType& operator=(const TTemporaryHoleType&) = delete;

private:
  CDrawingPrim* hole_;
  std::uint8_t saved_ = 0;
  bool changed_ = false;
};

}  // namespace

TTapControlsForm::TTapControlsForm(QWidget* parent) : TControlsForm(parent), FTapParams(std::make_unique<CTapParams>()) {
  setObjectName("TapControlsForm");
  setWindowTitle("TapControlsForm");
  auto* formLayout = new QVBoxLayout(this);
  formLayout->setContentsMargins(0, 0, 0, 0);

  ControlsPanel = new QWidget(this);
  ControlsPanel->setObjectName("ControlsPanel");
  formLayout->addWidget(ControlsPanel);
  auto* controlsLayout = new QVBoxLayout(ControlsPanel);

  WarningLabel = new QLabel(kSelectRoundHoleText, ControlsPanel);
  WarningLabel->setObjectName("WarningLabel");
  WarningLabel->setWordWrap(true);
  controlsLayout->addWidget(WarningLabel);

  TapPanel = new QWidget(ControlsPanel);
  TapPanel->setObjectName("TapPanel");
  controlsLayout->addWidget(TapPanel, 1);
  auto* tapLayout = new QVBoxLayout(TapPanel);
  tapLayout->setContentsMargins(0, 0, 0, 0);
  GridPanel = new QWidget(TapPanel);
  GridPanel->setObjectName("GridPanel");
  tapLayout->addWidget(GridPanel, 1);
  auto* gridLayout = new QVBoxLayout(GridPanel);
  gridLayout->setContentsMargins(0, 0, 0, 0);

  Panel1 = new QWidget(GridPanel);
  Panel1->setObjectName("Panel1");
  auto* radioLayout = new QHBoxLayout(Panel1);
  InchRadioBtn = new QRadioButton("Inch", Panel1);
  InchRadioBtn->setObjectName("InchRadioBtn");
  MetricRadioBtn = new QRadioButton("Metric", Panel1);
  MetricRadioBtn->setObjectName("MetricRadioBtn");
  TaperRadioBtn = new QRadioButton("Taper", Panel1);
  TaperRadioBtn->setObjectName("TaperRadioBtn");
  radioLayout->addWidget(InchRadioBtn);
  radioLayout->addWidget(MetricRadioBtn);
  radioLayout->addWidget(TaperRadioBtn);
  radioLayout->addStretch(1);
  gridLayout->addWidget(Panel1);

  ThreadSG = new TDataTableGrid(GridPanel);
  ThreadSG->setObjectName("ThreadSG");
  ThreadSG->setMinimumHeight(160);
  gridLayout->addWidget(ThreadSG, 1);

  ShapedMaterialsTooltipMemo = new QPlainTextEdit("Nominal internal thread size", GridPanel);
  ShapedMaterialsTooltipMemo->setObjectName("ShapedMaterialsTooltipMemo");
  ShapedMaterialsTooltipMemo->setReadOnly(true);
  ShapedMaterialsTooltipMemo->setMaximumHeight(48);
  gridLayout->addWidget(ShapedMaterialsTooltipMemo);
  ThreadSG->ToolTipMemo = ShapedMaterialsTooltipMemo;

  LabelsPanel = new QWidget(ControlsPanel);
  LabelsPanel->setObjectName("LabelsPanel");
  controlsLayout->addWidget(LabelsPanel);
  auto* labelsLayout = new QVBoxLayout(LabelsPanel);
  labelsLayout->setContentsMargins(0, 0, 0, 0);
  // Adds the label to the layout at once, so the order of the calls below is the order on screen.
  const auto label = [this, labelsLayout](const char* name, const char* text) {
    auto* made = new QLabel(text, LabelsPanel);
    made->setObjectName(name);
    made->setWordWrap(true);
    labelsLayout->addWidget(made);
    return made;
  };
  TapApproachDirectionLabel = label("TapApproachDirectionLabel", "Tap will enter from the Top view.");
  ThreadTypeNoteLabel = label("ThreadTypeNoteLabel", kThreadTypeNote);
  TaperedLengthLabel = label("TaperedLengthLabel", kTaperedLength);
  TaperedDirectionLabel = label("TaperedDirectionLabel", kTaperedDirection);

  ThreadLengthPanel = new QWidget(ControlsPanel);
  ThreadLengthPanel->setObjectName("ThreadLengthPanel");
  controlsLayout->addWidget(ThreadLengthPanel);
  auto* lengthPanelLayout = new QVBoxLayout(ThreadLengthPanel);
  lengthPanelLayout->setContentsMargins(0, 0, 0, 0);
  LengthGroupBox = new QGroupBox(" Length ", ThreadLengthPanel);
  LengthGroupBox->setObjectName("LengthGroupBox");
  lengthPanelLayout->addWidget(LengthGroupBox);
  auto* lengthLayout = new QHBoxLayout(LengthGroupBox);
  FullthreadCB = new QCheckBox("Equal to hole depth", LengthGroupBox);
  FullthreadCB->setObjectName("FullthreadCB");
  ThreadLengthEdit = new QLineEdit(LengthGroupBox);
  ThreadLengthEdit->setObjectName("ThreadLengthEdit");
  lengthLayout->addWidget(FullthreadCB);
  lengthLayout->addWidget(ThreadLengthEdit, 1);
  // Stays hidden until PrepareLengthPanel finds that the part uses a mill. CheckInput and
  // ApplyToLine take the hidden state to mean that no length is asked for.
  ThreadLengthPanel->hide();

  // clicked comes from the user and not from setChecked, so CheckThreadTypeButton can switch the
  // type for a line without overwriting the stored preference.
  connect(InchRadioBtn, &QRadioButton::clicked, this, [this] { ThreadTypeRGClick(); });
  connect(MetricRadioBtn, &QRadioButton::clicked, this, [this] { ThreadTypeRGClick(); });
  connect(TaperRadioBtn, &QRadioButton::clicked, this, [this] { ThreadTypeRGClick(); });
  connect(FullthreadCB, &QCheckBox::clicked, this, [this] { FullthreadCBClick(); });
  connect(ThreadLengthEdit, &QLineEdit::editingFinished, this, [this] { ThreadLengthEditExit(); });

  CheckThreadTypeButton(GlobalPreferences != nullptr ? static_cast<std::uint8_t>(GlobalPreferences->FThreadType) : 0);
  FormCreate();
}

TTapControlsForm::~TTapControlsForm() = default;

void TTapControlsForm::InitPanels() {
  TControlsForm::InitPanels();
  RunMachineControlsPanel = ControlsPanel;
}

void TTapControlsForm::FormCreate() { FitControlToWorkArea(this); }

// With no owner or no store the present catalogue is kept. If there has never been one,
// BuildTapLists leaves the lists empty and the grid offers just the undefined row.
void TTapControlsForm::AttachToMachine() {
  // The panel's own catalogue, so that its lists never disturb the machine's.
  if (FOwnerMachine != nullptr)
    if (TCryptIniFile* store = FOwnerMachine->GetOwner().GetPriceStore()) FLibrary = std::make_unique<CCutToolLibrary>(*store);
  Refresh();
}

// Inch is the answer when neither of the other two buttons is checked, so the result can always
// serve as an index into FTapLists.
std::uint8_t TTapControlsForm::GetThreadType() const {
  if (TaperRadioBtn->isChecked()) return kThreadTaperPipe;
  if (MetricRadioBtn->isChecked()) return kThreadMetric;
  return kThreadUnified;
}

// Metric threads use unit 0, the other two types unit 1. The length field is both written and read
// with this unit, so the two sides must go on sharing it.
int TTapControlsForm::LengthUnit() const { return GetThreadType() == kThreadMetric ? 0 : 1; }

// The buttons share a parent and exclude one another, so checking one clears the others. A type
// that is neither taper nor metric checks Inch.
void TTapControlsForm::CheckThreadTypeButton(std::uint8_t type) {
  QRadioButton* button = type == kThreadTaperPipe ? TaperRadioBtn : type == kThreadMetric ? MetricRadioBtn : InchRadioBtn;
  button->setChecked(true);
}

// Sorts the catalogue's taps into one list per thread type, the type being the index.
void TTapControlsForm::BuildTapLists() {
  for (auto& list : FTapLists) list.clear();
  if (FLibrary == nullptr) return;
  // A linked copy takes only the taps whose drill fits the hole its master was drilled for.
  bool filtered = false;
  double drill = 0.0;
  // The filter needs the master's parameters; if they cannot be found, the copy is offered the
  // full catalogue.
  if (IsLinkedCopy())
    if (CTapParams* master = GetMasterParams()) {
      filtered = true;
      drill = GetTapDrillDiameter(master->Thread);
    }
  for (std::int32_t i = 0; i < FLibrary->GetToolCount(); ++i) {
    const std::int32_t code = FLibrary->GetToolCode(i);
    if (FLibrary->GetToolType(code) != cttTap) continue;
    const ctCutToolParams tool = FLibrary->GetToolParams(code);
    CTapInfo tap;
    // The upper bound on the type protects the index used below as much as it drops unknown
    // threads.
    if (!tool.FillTapInfo(tap) || tap.Thread.ThreadType > kThreadTaperPipe) continue;
    // For a master drill of 5.0, a tap with 5.005 is kept and one with 5.02 is dropped. Written as
    // a negated comparison, the test also drops a diameter that is not a number.
    if (filtered && !(std::fabs(tap.DrillDiameter - drill) < 0.01)) continue;
    FTapLists[tap.Thread.ThreadType].push_back(tap);
  }
  for (auto& list : FTapLists)
    std::stable_sort(list.begin(), list.end(), [](const CTapInfo& a, const CTapInfo& b) {
      // Diameters closer than 0.0001 count as equal, and then the pitch decides. Taps equal in
      // both keep the catalogue's order, since the sort is stable.
      if (std::fabs(a.Thread.NominalDiameter - b.Thread.NominalDiameter) > 0.0001)
        return a.Thread.NominalDiameter < b.Thread.NominalDiameter;
      return a.Thread.Pitch < b.Thread.Pitch;
    });
}

void TTapControlsForm::Refresh() {
  FUndefinedRow = true;
  RefreshGrid();
}

// Fills the grid for the thread type of the checked button, so that button must be set before the
// call. The selection always ends on the undefined row; a caller that wants a tap selected has to
// set the row afterwards.
void TTapControlsForm::RefreshGrid() {
  BuildTapLists();
  const std::uint8_t type = GetThreadType();
  const bool taper = type == kThreadTaperPipe;
  TDTGridColumns& columns = *ThreadSG->DTColumns;
  // The columns are rebuilt because their number depends on the type: five for taper, seven for
  // the others, which also show the major and minor diameters.
  columns.Clear();
  columns.Add("Size", "Size", "Nominal internal thread size", dtftString, 0);
  if (type == kThreadMetric)
    columns.Add("TPI_Pitch", "Pitch", "mm per thread", dtftFloat, 0);
  else
    columns.Add("TPI_Pitch", "TPI", "Threads per inch", dtftFloat, 0);
  if (!taper) {
    columns.Add("Major Diameter_in", "Major diameter", "The diameter at the peak of internal thread.", dtftFloat, 0);
    columns.Add("Minor Diameter_in", "Minor diameter", "The diameter of the valley of internal thread.", dtftFloat, 0);
  }
  columns.Add("Drill diameter_in", "Drill diameter", "Diameter of the drill used to create the hole before tapping.",
              dtftFloat, 0);
  columns.Add("Hand", "Hand", "Most threads are right hand where a screw tightens as the head turns clockwise.",
              dtftString, 0);
  columns.Add("Max depth_in", "Max length", "Maximum depth of threaded portion of hole.", dtftFloat, 0);
  // Comes before the cells are written, since the loops below go by the grid's column count.
  ThreadSG->ApplyDTColumns();
  TaperedDirectionLabel->setVisible(taper);
  TaperedLengthLabel->setVisible(taper);
  FullthreadCB->setEnabled(!IsLinkedCopy());

  const std::vector<CTapInfo>& taps = FTapLists[type];
  ThreadSG->SetFixedRows(1);
  // Row 0 holds the headings and row 1 the undefined entry, so three taps need five rows and tap 0
  // stands in row 2.
  ThreadSG->SetRowCount(static_cast<int>(taps.size()) + 2);
  const int unit = LengthUnit();
  const auto length = [unit](double mm) { return FormatLengthInUnit(mm, unit, false, 3); };
  // The other cells of the row are blanked, so that no text from an earlier filling is left in
  // them.
  for (int col = 0; col < ThreadSG->GetColCount(); ++col) ThreadSG->SetCell(col, 1, col == 0 ? kUndefinedTapRow : "");
  for (std::size_t i = 0; i < taps.size(); ++i) {
    const CTapInfo& tap = taps[i];
    const int row = static_cast<int>(i) + 2;
    // Counts through the cells in the order the columns were added above. A column added or moved
    // there needs the same change here, including the test for taper.
    int col = 0;
    ThreadSG->SetCell(col++, row, tap.Designation);
    // The value is shown unconverted; the heading, Pitch or TPI, tells how to read it.
    ThreadSG->SetCell(col++, row, FormatNumber(tap.Thread.Pitch, 0, -1));
    if (!taper) {
      ThreadSG->SetCell(col++, row, length(tap.Thread.NominalDiameter));
      ThreadSG->SetCell(col++, row, length(tap.DrillDiameter));
    }
    // Every drill diameter comes from the program's tap-drill lookup.
    ThreadSG->SetCell(col++, row, length(GetTapDrillDiameter(tap.Thread)));
    ThreadSG->SetCell(col++, row, tap.Thread.LastFlag != 0 ? "Right" : "Left");
    ThreadSG->SetCell(col++, row, length(tap.Length));
  }
  // Every column as wide as its widest text, whether the grid is shown yet or not.
  const QFontMetrics metrics = ThreadSG->fontMetrics();
  for (int col = 0; col < ThreadSG->GetColCount(); ++col) {
    int widest = 0;
    for (int row = 0; row < ThreadSG->GetRowCount(); ++row)
      widest = std::max(widest, metrics.horizontalAdvance(QString::fromStdString(ThreadSG->GetCell(col, row))));
    // The extra 16 pixels keep the text clear of the cell's edges.
    ThreadSG->SetColWidth(col, widest + 16);
  }
  ThreadSG->SetRow(1);
}

// Turns the selected row back into a tap: row 4 is entry 2 of the current type's list. The
// heading, the undefined row and a row past the list give false and leave the argument untouched.
bool TTapControlsForm::GetSelectedTap(CTapInfo& tap) {
  const int row = ThreadSG->GetRow();
  if (row < 2 || ThreadSG->GetCell(0, row) == kUndefinedTapRow) return false;
  const std::vector<CTapInfo>& taps = FTapLists[GetThreadType()];
  const auto index = static_cast<std::size_t>(row - 2);
  if (index >= taps.size()) return false;
  tap = taps[index];
  return true;
}

// An ident of -1 marks a line that is not a copy. The answer depends on FHoleLine, so ShowLine
// must set that first.
bool TTapControlsForm::IsLinkedCopy() { return FHoleLine != nullptr && FHoleLine->CopySourceIdent != -1; }

// Goes from the hole's view to the opposite view of the design and looks there for the region
// whose ident the copy carries. If a step fails, or the region found is not a circle, the result
// is null.
CDrawingPrim* TTapControlsForm::GetMasterHole() {
  if (!IsLinkedCopy()) return nullptr;
  auto* view = dynamic_cast<CMachineDrawingContainer*>(FHoleLine->GetParent());
  CCollectionDrawingContainer* design = FOwnerMachine != nullptr ? FOwnerMachine->GetOwner().GetDesign() : nullptr;
  if (view == nullptr || design == nullptr) return nullptr;
  auto* opposite = dynamic_cast<CMachineDrawingContainer*>(design->GetOppositeContainer(view));
  CDrawingPrim* master = opposite != nullptr ? opposite->FindRegionByIdent(FHoleLine->CopySourceIdent) : nullptr;
  return dynamic_cast<CCircle*>(FirstMember(master)) != nullptr ? FirstMember(master) : nullptr;
}

// Null may mean no master hole or a master without a thread; CheckMaster reports both with the
// same message.
CTapParams* TTapControlsForm::GetMasterParams() {
  auto* tap = dynamic_cast<CTap*>(FOwnerMachine);
  CDrawingPrim* master = GetMasterHole();
  CDrawingPrim* circle = tap != nullptr && master != nullptr ? tap->GetTapCircle(master) : nullptr;
  return circle != nullptr ? TapParamsOf(circle) : nullptr;
}

// Returns the text to show, empty when the master allows a thread here. The parameters are tested
// before the depth, because GetMaxThreadDepth can take off the master's length only if they exist.
AnsiString TTapControlsForm::CheckMaster() {
  CDrawingPrim* master = GetMasterHole();
  const AnsiString view = ViewName(master != nullptr ? ViewIndexOf(master) : 0);
  if (GetMasterParams() == nullptr) return Format1(kAssignMasterThreadText, view);
  if (GetMaxThreadDepth() <= 0.0001) return Format1(kReduceMasterThreadText, view);
  return AnsiString();
}

// The length a thread may have in this hole. For a linked copy the master's thread is taken off: a
// hole 20 deep with 12 threaded from the other side leaves 8. The result can be zero or less when
// the master takes up the whole depth.
double TTapControlsForm::GetMaxThreadDepth() {
  if (FHoleLine == nullptr) return 0.0;
  // Must stay in place while the depth is read; the hole's own type returns when the function
  // ends.
  const TTemporaryHoleType retyped(FHoleLine, dynamic_cast<CTap*>(FOwnerMachine));
  double depth = FHoleLine->GetParent() != nullptr ? FHoleLine->GetDepthBelowOuter() : 0.0;
  // An undefined height counts as no depth, so the placeholder value never serves as a limit.
  if (std::fabs(depth - UndefinedHeight) < 1e-6) depth = 0.0;
  if (IsLinkedCopy())
    if (CTapParams* master = GetMasterParams()) depth -= master->GetThreadLength();
  return depth;
}

void TTapControlsForm::ShowLine(CMachineDrawingPrim* machineLine, CMachineParams* params) {
  auto* line = dynamic_cast<CDrawingPrim*>(machineLine);
  auto* tap = dynamic_cast<CTap*>(FOwnerMachine);
  const bool circle = dynamic_cast<CCircle*>(line) != nullptr;
  bool acceptable = false;
  if (line != nullptr) {
    const std::uint8_t type = line->GetLineMachineTool();
    acceptable = type == mtTap || type == mtPunch || type == mtCNCPunch || type == mtLaserCutter || type == mtWaterJet ||
                 type == mtWireEDM || type == mtMill || type == mtComment || type == mtExport;
  }
  WarningLabel->clear();
  // Cleared before the tests, so that a line that is turned down does not leave the previous hole
  // behind.
  FHoleLine = nullptr;
  bool masterOk = true;
  if (circle && acceptable && tap != nullptr) {
    // A line that is already a tap contains its hole; any other accepted line is the hole itself.
    // The linked copy test below reads FHoleLine and so has to follow.
    FHoleLine = line->GetLineMachineTool() == mtTap ? tap->FindHoleInsideTap(line) : line;
    if (IsLinkedCopy()) {
      const AnsiString failure = CheckMaster();
      if (!failure.empty()) {
        WarningLabel->setText(QString::fromStdString(failure));
        masterOk = false;
      }
    }
  }
  if (!circle) WarningLabel->setText(kSelectRoundHoleText);
  const bool valid = circle && acceptable && masterOk && tap != nullptr;
  // ApplyToLine reads this flag and marks the thread as not specified while it is set.
  FDisabled = !valid;
  WarningLabel->setVisible(!valid);
  TapPanel->setVisible(valid);
  ThreadTypeNoteLabel->setVisible(valid);
  TapApproachDirectionLabel->setVisible(valid);
  ThreadLengthPanel->hide();
  if (!valid) return;

  TapApproachDirectionLabel->setText("Tap will enter from the Top view.");
  Refresh();
  CDrawingPrim* tapCircle = tap->GetTapCircle(line);
  // A working copy: edits stay in FTapParams until ApplyToLine hands them back, so leaving the
  // panel without applying changes nothing on the line.
  if (params != nullptr) FTapParams->Assign(params);
  FTapParams->OwnerLine = tapCircle;
  CTapParams* master = IsLinkedCopy() ? GetMasterParams() : nullptr;
  // The type to show when the line has no recognised tap: the master's for a linked copy,
  // otherwise the user's last choice.
  const std::uint8_t fallback = master != nullptr ? master->Thread.ThreadType
                                                  : static_cast<std::uint8_t>(GlobalPreferences != nullptr ? GlobalPreferences->FThreadType : 0);
  bool shown = false;
  if (tapCircle != nullptr) {
    const TThreadSpec& thread = FTapParams->Thread;
    const double diameter = CircleDiameter(FirstMember(tapCircle));
    if (thread.ThreadType <= kThreadTaperPipe) {
      // The button goes first because RefreshGrid and GetSelectedTap both take the type from it.
      CheckThreadTypeButton(thread.ThreadType);
      RefreshGrid();
      const std::vector<CTapInfo>& taps = FTapLists[thread.ThreadType];
      for (std::size_t i = 0; i < taps.size(); ++i) {
        const CTapInfo& candidate = taps[i];
        // The tap is recognised by the drawn circle's diameter, within 0.01, together with the
        // stored pitch, so a circle resized since then no longer matches. The first match is
        // taken.
        if (std::fabs(candidate.Thread.NominalDiameter - diameter) < 0.01 &&
            std::fabs(candidate.Thread.Pitch - thread.Pitch) <= 0.0001) {
          ThreadSG->SetRow(static_cast<int>(i) + 2);
          ThreadSG->MakeSelectedRowVisible();
          shown = true;
          break;
        }
      }
    }
  }
  if (!shown) {
    // RefreshGrid leaves the undefined row selected, so a tap missing from the catalogue has to be
    // chosen anew.
    CheckThreadTypeButton(fallback);
    RefreshGrid();
  }
  PrepareLengthPanel(tapCircle != nullptr);
}

// Returns with the length panel still hidden, as ShowLine left it, when the part does not use a
// mill. Otherwise an existing tap shows its own length, and a new one starts with the greatest
// depth as a typed length rather than as a full thread.
void TTapControlsForm::PrepareLengthPanel(bool hasTapCircle) {
  auto* tap = dynamic_cast<CTap*>(FOwnerMachine);
  if (tap == nullptr || !tap->PartUsesMill()) return;
  ThreadLengthPanel->show();
  if (hasTapCircle) {
    FullthreadCB->setChecked(FTapParams->FullThread != 0);
  } else {
    FullthreadCB->setChecked(false);
    FTapParams->FullThread = 0;
    FTapParams->ThreadLength = GetMaxThreadDepth();
  }
  // A full thread follows the hole, so its length cannot be typed.
  ThreadLengthEdit->setEnabled(!FullthreadCB->isChecked());
  RefreshLengthEdit();
  if (FHoleLine != nullptr)
    TapApproachDirectionLabel->setText(
        QString::fromStdString(Format1("Tap will enter from the %s view.", ViewName(ViewIndexOf(FHoleLine)))));
}

void TTapControlsForm::RefreshLengthEdit() {
  // Covers the call to GetThreadLength, so that a depth taken from the hole there is measured the
  // same way as in GetMaxThreadDepth.
  const TTemporaryHoleType retyped(FHoleLine, dynamic_cast<CTap*>(FOwnerMachine));
  ThreadLengthEdit->setText(QString::fromStdString(
      FormatLengthInUnit(FTapParams->GetThreadLength(), LengthUnit(), ShowUnitsSetting, CurrentSignificantDigits())));
}

// A text that does not read gives 0.0, which CheckInput rejects as not positive.
double TTapControlsForm::ReadLengthEdit() {
  double mm = 0.0;
  if (!ParseLengthText(ThreadLengthEdit->text().toStdString(), mm, LengthUnit())) return 0.0;
  return mm;
}

void TTapControlsForm::ThreadTypeRGClick() {
  RefreshGrid();
  if (GlobalPreferences != nullptr) {
    GlobalPreferences->SetIntOption("Thread type", GetThreadType(), true);
    // The field is set along with the stored option because the constructor and ShowLine read the
    // field.
    GlobalPreferences->FThreadType = GetThreadType();
  }
  // The length itself is unchanged, but the new type may use another unit, so its text is written
  // again.
  RefreshLengthEdit();
}

void TTapControlsForm::FullthreadCBClick() {
  ThreadLengthEdit->setEnabled(!FullthreadCB->isChecked());
  FTapParams->FullThread = FullthreadCB->isChecked() ? 1 : 0;
  // Done for ticking and unticking alike, so a user who clears the box starts from the full depth
  // and not from an older length.
  if (FHoleLine != nullptr) FTapParams->ThreadLength = GetMaxThreadDepth();
  RefreshLengthEdit();
}

// Stores what was read and shows it back in the standard form; an unreadable text therefore turns
// into a zero length.
void TTapControlsForm::ThreadLengthEditExit() {
  FTapParams->ThreadLength = ReadLengthEdit();
  RefreshLengthEdit();
}

// Writes the choice to the drawing and then to the caller's parameters. With no tap selected, or
// with the panel disabled, the circles keep their size and just the Specified mark is cleared, but
// the parameters are still handed over.
void TTapControlsForm::ApplyToLine(CMachineDrawingPrim* machineLine, CTapParams* params) {
  auto* line = dynamic_cast<CDrawingPrim*>(machineLine);
  CTapInfo tap;
  if (FDisabled || !GetSelectedTap(tap)) {
    FTapParams->Specified = 0;
  } else {
    FTapParams->Specified = 1;
    FTapParams->Thread = tap.Thread;
    // isHidden tells whether the panel itself was hidden; isVisible would also be false whenever a
    // parent is not on screen, and the length would then be lost.
    if (!ThreadLengthPanel->isHidden()) {
      FTapParams->ThreadLength = ReadLengthEdit();
      FTapParams->FullThread = FullthreadCB->isChecked() ? 1 : 0;
    }
    if (auto* circle = dynamic_cast<CCircle*>(FirstMember(line))) {
      {
        // The inner block ends this modification before the one on the hole begins.
        const ScopedLineModification step(circle);
        // The drawn circle takes the nominal size, so a thread of diameter 6 gives radius 3; the
        // hole inside gets the smaller drill size below.
        circle->Radius = tap.Thread.NominalDiameter / 2.0;
        circle->MarkChanged();
      }
      // When the line is not yet a tap, FHoleLine is the line itself; without this test the drill
      // radius would overwrite the nominal one just set.
      if (auto* hole = dynamic_cast<CCircle*>(FHoleLine); hole != nullptr && hole != circle) {
        const ScopedLineModification step(hole);
        hole->Radius = tap.DrillDiameter / 2.0;
        hole->PositionX = circle->PositionX;
        hole->PositionY = circle->PositionY;
        // Follows the two coordinates it depends on; the hole is moved so that it stays concentric
        // with the tap.
        hole->UpdateCentre();
        hole->MarkChanged();
      }
    }
  }
  if (params != nullptr) {
    FTapParams->OwnerLine = line;
    params->Assign(FTapParams.get());
  }
}

// True means that something is wrong and has been reported, not that the input is good.
bool TTapControlsForm::CheckInput() {
  CTapInfo tap;
  if (!GetSelectedTap(tap)) {
    ShowError(kTapNotSpecifiedText);
    return true;
  }
  if (ThreadLengthPanel->isHidden()) return false;
  const double length = ReadLengthEdit();
  AnsiString error;
  // Catches unreadable text as well, since ReadLengthEdit gives 0 for it.
  if (!(length > 0.0)) {
    error = kLengthNotPositive;
  } else if (FHoleLine != nullptr) {
    const double limit = GetMaxThreadDepth();
    // The slack of 0.0001 lets a length equal to the limit pass despite rounding: with a limit of
    // 8, 8.00005 is accepted and 8.01 is not.
    if (length > limit + 0.0001)
      error = Format2(kLengthTooLarge, FormatLengthInDisplayUnitsDefault(length), FormatLengthInDisplayUnitsDefault(limit));
  }
  if (error.empty()) return false;
  ShowError(error);
  // With a full thread the field is locked and cannot take the focus.
  if (ThreadLengthEdit->isEnabled()) {
    ThreadLengthEdit->setFocus();
    ThreadLengthEdit->selectAll();
  }
  return true;
}

// ---------------------------------------------------------------- registration

TapControlsUi::TapControlsUi() { FClasses.Add<TTapControlsForm>(kTapControlsFormClass); }
