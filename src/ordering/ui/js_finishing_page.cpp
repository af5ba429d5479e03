/*
 * Lets the user choose finishing methods for the job's part and set their options: sides to
 * machine, powder coat color and corner radius. LoadJS copies the finisher's used methods into
 * FChosenMethods; the grid, the summary and the option panels work on that copy, and SaveJS
 * replaces the part's finishing with it. BuildMethodsGrid needs the copy filled first, since it
 * marks the chosen rows from it. Clicks, keys and row changes in the grid lead to
 * UpdateMethodControls, which shows the options of the current row's method.
 */
#include "ordering/ui/js_finishing_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <strings.h>

#include "foundation/assertion.h"
#include "foundation/common.h"
#include "foundation/cursor_stack.h"
#include "foundation/data_table.h"
#include "foundation/message_dialog.h"
#include "foundation/typed_values.h"
#include "foundation/ui/string_grid.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "jobs/job.h"
#include "jobs/manufacturing_processes.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/machine_sequencer.h"
#include "machines/machine_tool.h"
#include "machines/machine_types.h"
#include "machines/material_records.h"

namespace {

// Q and A convert between the program's byte strings and Qt's strings, taking the bytes as UTF-8
// in both directions.
QString Q(const AnsiString& text) { return QString::fromStdString(text); }
AnsiString A(const QString& text) { return text.toStdString(); }

// Method types that decide which option panel a chosen method gets: brush and mechanical may show
// the sides, powder coat shows the color.
constexpr std::uint8_t kBrushType = 2;
constexpr std::uint8_t kPowderCoatType = 5;
constexpr std::uint8_t kMechanicalType = 6;
// Zero-based index of "Selected" in kColumns; it has to move with that entry.
constexpr int kSelectedColumn = 2;

struct TGridColumn {
  const char* Caption;
  const char* Hint;
  int Width;
};
// The first three columns are filled one by one in BuildMethodsGrid. The rest must stay in the
// order of kTextFields, because text i goes to column i + 3: "Features" is text 0 in column 3,
// "Conductivity" text 7 in column 10, the last of the 11.
const TGridColumn kColumns[] = {
    {"Type", "Process type", 74},
    {"Name", "Commercial name", 67},
    {"Selected", "Indicates whether finish is to be used", 72},
    {"Features", "Benefits of using this method", 174},
    {"Uses", "Common uses", 398},
    {"Decorative", "Ability to improve part appearance", 84},
    {"Appearance", "How the surface looks", 83},
    {"Non-oxidizing", "Ability to resist oxidization (appearance change from exposure to air)", 88},
    {"Hardness", "Ability to resist dents and scratches", 71},
    {"Solderability", "Ability to solder", 105},
    {"Conductivity", "Ability to carry electric current", 75},
};
constexpr int kColumnCount = sizeof kColumns / sizeof kColumns[0];
const char* const kTextFields[] = {"Features",     "Uses",     "Decorative",    "Appearance",
                                   "NonOxidizing", "Hardness", "Solderability", "Conductivity"};

// The grid of methods: fires the page's handlers for a double click and a key going down.
class TFinishingGrid : public CCADStringGrid {
public:
  using CCADStringGrid::CCADStringGrid;
  std::function<void()> OnDblClick;
  std::function<void()> OnClick;
  std::function<void()> OnKeyDown;

protected:
  void mouseDoubleClickEvent(QMouseEvent* event) override {
    // The grid handles the event first, so the page's handler reads the row and column as they are
    // after the grid has reacted.
    CCADStringGrid::mouseDoubleClickEvent(event);
    if (OnDblClick) OnDblClick();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    CCADStringGrid::mouseReleaseEvent(event);
    if (OnClick) OnClick();
  }
  void keyPressEvent(QKeyEvent* event) override {
    // Runs before the grid handles the key, so the page still sees the old row here. A move to
    // another row is picked up by the currentRowChanged connection made in the constructor.
    if (OnKeyDown) OnKeyDown();
    CCADStringGrid::keyPressEvent(event);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    CCADStringGrid::mouseMoveEvent(event);
    if (OnHoverColumn) OnHoverColumn(columnAt(event->position().toPoint().x()));
  }

public:
  std::function<void(int col)> OnHoverColumn;
};

// One record of the finishing table, in the page's order.
struct TMethodRecord {
  std::int32_t ID = 0;
  std::int32_t Type = 0;
  AnsiString Name;
  // One text for each entry of kTextFields, in the same order.
  std::vector<AnsiString> Texts;
};

}  // namespace

TJS_Finishing_Panel::TJS_Finishing_Panel(QWidget* owner, TJobSettingsContext* context, TJobSettingsDlg* dialog)
    : TCustomCommonJS(owner, context, dialog) {
  setObjectName("TJS_Finishing_Panel");
  FMethodObjects.reserve(6);
  FinishingPanel = new QWidget(this);
  FinishingPanel->setObjectName("FinishingPanel");
  auto* layout = new QVBoxLayout(FinishingPanel);

  StripPanel = new QWidget(FinishingPanel);
  StripPanel->setObjectName("StripPanel");
  auto* strip = new QHBoxLayout(StripPanel);
  strip->setContentsMargins(0, 0, 0, 0);
  strip->addWidget(new QLabel("Double click to select/unselect.", StripPanel));
  layout->addWidget(StripPanel);

  MethodsSplitter = new QSplitter(Qt::Vertical, FinishingPanel);
  MethodsSplitter->setObjectName("MethodsSplitter");
  MethodsPanel = new QWidget(MethodsSplitter);
  MethodsPanel->setObjectName("MethodsPanel");
  auto* methods = new QVBoxLayout(MethodsPanel);
  methods->setContentsMargins(0, 0, 0, 0);
  IncompatibleLabel = new QLabel(MethodsPanel);
  IncompatibleLabel->setObjectName("IncompatibleLabel");
  methods->addWidget(IncompatibleLabel);
  auto* grid = new TFinishingGrid(MethodsPanel);
  FinishingPropSG = grid;
  FinishingPropSG->setObjectName("FinishingPropSG");
  FinishingPropSG->ReadOnly = true;
  FinishingPropSG->SortByClick = true;
  FinishingPropSG->CenterHeaders = true;
  FinishingPropSG->ShowCellHints = true;
  FinishingPropSG->SetDefaultRowHeight(17);
  FinishingPropSG->SetColCount(kColumnCount);
  FinishingPropSG->SetRowCount(1);
  FinishingPropSG->SetFixedRows(1);
  for (int c = 0; c < kColumnCount; ++c) {
    FinishingPropSG->SetCell(c, 0, kColumns[c].Caption);
    FinishingPropSG->SetColWidth(c, kColumns[c].Width);
  }
  FinishingPropSG->OnDrawCell = [this](QPainter& painter, int col, int row, const QRect& rect) {
    if (row < 1) return;  // the grid draws its header
    const QPen previous = painter.pen();
    const QPalette palette = FinishingPropSG->palette();
    // Only the single current cell is highlighted, not its whole row.
    const bool current = row == FinishingPropSG->GetRow() && col == FinishingPropSG->GetCol();
    CFinishingMethodObject* object = RowMethodObject(row);
    painter.fillRect(rect, palette.color(QPalette::Active, current ? QPalette::Highlight : QPalette::Base));
    // Incompatibility wins over the highlight for the text color, so a greyed method stays grey
    // even in the current cell. Such a row can still be made current; the double click is where
    // choosing it is refused.
    if (object != nullptr && !object->Compatible)
      painter.setPen(palette.color(QPalette::Disabled, QPalette::Text));
    else
      painter.setPen(palette.color(QPalette::Active, current ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, Q(FinishingPropSG->GetCell(col, row)));
    // The painter comes from the grid, so its pen is put back for whatever is drawn next.
    painter.setPen(previous);
  };
  grid->OnDblClick = [this] { FinishingPropSGDblClick(); };
  grid->OnClick = [this] { UpdateMethodControls(); };
  grid->OnKeyDown = [this] { UpdateMethodControls(); };
  grid->setMouseTracking(true);
  // Without tracking, Qt sends move events only while a button is held, and the column hints would
  // not follow a plain hover. The viewport is the widget that receives the mouse events of a
  // scroll area, so it needs the setting too.
  grid->viewport()->setMouseTracking(true);
  grid->OnHoverColumn = [this](int col) {
    // The range test covers the empty area beside the columns, where columnAt gives -1.
    if (col >= 0 && col < kColumnCount) FinishingSGTooltipsMemo->setPlainText(kColumns[col].Hint);
  };
  connect(FinishingPropSG->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this] { UpdateMethodControls(); });
  methods->addWidget(FinishingPropSG, 1);
  FinishingSGTooltipsMemo = new QPlainTextEdit("Process type", MethodsPanel);
  FinishingSGTooltipsMemo->setObjectName("FinishingSGTooltipsMemo");
  FinishingSGTooltipsMemo->setReadOnly(true);
  FinishingSGTooltipsMemo->setMaximumHeight(28);
  // The hover hints rewrite this memo's text. Without the mark, the base would attach its change
  // handler and moving the mouse over the grid would make the page modified.
  FinishingSGTooltipsMemo->setProperty(kOwnChangeHandlerProperty, true);
  methods->addWidget(FinishingSGTooltipsMemo);
  connect(FinishingPropSG, &QWidget::customContextMenuRequested, this, [] {});

  BottomPanel = new QWidget(MethodsSplitter);
  BottomPanel->setObjectName("BottomPanel");
  auto* bottom = new QHBoxLayout(BottomPanel);
  bottom->setContentsMargins(0, 0, 0, 0);
  auto* selected = new QGroupBox(" Selected methods ", BottomPanel);
  selected->setObjectName("SelectedMethodsGroup");
  auto* selectedLayout = new QVBoxLayout(selected);
  SummaryMemo = new QPlainTextEdit(selected);
  SummaryMemo->setObjectName("SummaryMemo");
  SummaryMemo->setReadOnly(true);
  // Marked for the same reason: UpdateSummaryMemo rewrites the text, and that is no edit by the
  // user.
  SummaryMemo->setProperty(kOwnChangeHandlerProperty, true);
  selectedLayout->addWidget(SummaryMemo);
  bottom->addWidget(selected, 1);

  auto* options = new QWidget(BottomPanel);
  options->setObjectName("OptionsPanel");
  auto* optionsLayout = new QVBoxLayout(options);
  optionsLayout->setContentsMargins(0, 0, 0, 0);

  BrushControlsPanel = new QWidget(options);
  BrushControlsPanel->setObjectName("BrushControlsPanel");
  auto* brush = new QVBoxLayout(BrushControlsPanel);
  auto* sides = new QGroupBox(" Sides to machine ", BrushControlsPanel);
  sides->setObjectName("SidesGroup");
  auto* sidesLayout = new QHBoxLayout(sides);
  TopCheckBox = new QCheckBox("Top", sides);
  TopCheckBox->setObjectName("TopCheckBox");
  // Set before the toggled signal is connected below, so this initial tick does not call
  // BrushCheckBoxClick.
  TopCheckBox->setChecked(true);
  BottomCheckBox = new QCheckBox("Bottom", sides);
  BottomCheckBox->setObjectName("BottomCheckBox");
  for (QCheckBox* box : {TopCheckBox, BottomCheckBox}) {
    // The boxes report changes through BrushCheckBoxClick, which also stores the sides; the mark
    // keeps the base from adding ControlChanged on top.
    box->setProperty(kOwnChangeHandlerProperty, true);
    // The box is captured because BrushCheckBoxClick must know which of the two was unticked to
    // tick the other one.
    connect(box, &QCheckBox::toggled, this, [this, box] { BrushCheckBoxClick(box); });
    sidesLayout->addWidget(box);
  }
  brush->addWidget(sides);
  auto* sidesNote = new QLabel(
      "For sheet jobs, Top is the view seen on the screen. For parts with positive bend angles the bottom surface "
      "is the outer surface.",
      BrushControlsPanel);
  sidesNote->setWordWrap(true);
  brush->addWidget(sidesNote);
  optionsLayout->addWidget(BrushControlsPanel);

  PowderCoatControlsPanel = new QWidget(options);
  PowderCoatControlsPanel->setObjectName("PowderCoatControlsPanel");
  auto* powder = new QVBoxLayout(PowderCoatControlsPanel);
  powder->addWidget(new QLabel("Color number:", PowderCoatControlsPanel));
  ColorNumberCombo = new QComboBox(PowderCoatControlsPanel);
  ColorNumberCombo->setObjectName("ColorNumberCombo");
  ColorNumberCombo->setEditable(true);
  powder->addWidget(ColorNumberCombo);
  auto* powderNote = new QLabel("Note: For lowest cost select a stock color from list above. ", PowderCoatControlsPanel);
  powderNote->setWordWrap(true);
  powder->addWidget(powderNote);
  Label49 = new QLabel("<a href=\"colors\" style=\"color:blue\">Click here for list of available colors.</a>",
                       PowderCoatControlsPanel);
  Label49->setObjectName("Label49");
  Label49->setCursor(Qt::PointingHandCursor);
  // The link's own target is just a placeholder: activating it opens the page held in
  // kPowderCoatColorsPage.
  connect(Label49, &QLabel::linkActivated, this, [] { ShellOpen(kPowderCoatColorsPage); });
  powder->addWidget(Label49);
  optionsLayout->addWidget(PowderCoatControlsPanel);

  RoundCornerControlsPanel = new QWidget(options);
  RoundCornerControlsPanel->setObjectName("RoundCornerControlsPanel");
  auto* round = new QVBoxLayout(RoundCornerControlsPanel);
  auto* roundGroup = new QGroupBox(" Round corner ", RoundCornerControlsPanel);
  roundGroup->setObjectName("RoundCornerGroup");
  auto* roundRow = new QHBoxLayout(roundGroup);
  roundRow->addWidget(new QLabel("Radius:", roundGroup));
  RoundCornerRadiusEdit = new QLineEdit("0.0", roundGroup);
  RoundCornerRadiusEdit->setObjectName("RoundCornerRadiusEdit");
  roundRow->addWidget(RoundCornerRadiusEdit);
  round->addWidget(roundGroup);
  optionsLayout->addWidget(RoundCornerControlsPanel);
  optionsLayout->addStretch();
  bottom->addWidget(options, 1);
  // Hidden until UpdateMethodControls finds a chosen method on the current row that needs one of
  // them.
  for (QWidget* panel : {BrushControlsPanel, PowderCoatControlsPanel, RoundCornerControlsPanel}) panel->setVisible(false);

  layout->addWidget(MethodsSplitter, 1);

  NoFinishingMethodsLabel = new QLabel(FinishingPanel);
  NoFinishingMethodsLabel->setObjectName("NoFinishingMethodsLabel");
  NoFinishingMethodsLabel->setWordWrap(true);
  QFont bigger = NoFinishingMethodsLabel->font();
  bigger.setPointSizeF(bigger.pointSizeF() * 1.3);
  NoFinishingMethodsLabel->setFont(bigger);
  NoFinishingMethodsLabel->setVisible(false);
  layout->addWidget(NoFinishingMethodsLabel);

  // Done once the controls exist, because the walk reaches only children present at that moment; a
  // control added later would need its own call.
  SetContentPanel(FinishingPanel);
  // The splitter is no panel of the walk: its two halves are handed over themselves.
  AttachChangeHandlers(MethodsPanel);
  AttachChangeHandlers(BottomPanel);
}

// Both accessors give null when there is no finisher or when it does not implement the interface
// asked for, so callers that can run without one must test the result.
IFinisherMethods* TJS_Finishing_Panel::Methods() const { return dynamic_cast<IFinisherMethods*>(FFinisher); }
IFinisherChoices* TJS_Finishing_Panel::Choices() const { return dynamic_cast<IFinisherChoices*>(FFinisher); }

// Builds "type - name" for messages and the summary. It needs a finisher that offers
// IFinisherChoices and a method id known to it: the pointer is used untested, and an unknown id
// fails the assertion.
AnsiString TJS_Finishing_Panel::MethodCaption(std::int32_t methodID) const {
  const TFinishingMethod* method = Choices()->FindMethod(methodID);
  ZASSERT_TEXT(method != nullptr, "FinProcess != NULL");
  return Choices()->GetTypeName(method->Type) + " - " + method->Name;
}

void TJS_Finishing_Panel::LoadJS() {
  THourglassScope hourglass;
  FChosenMethods.clear();
  CPart& part = *Job().GetPart();
  try {
    // Sorting comes before the used methods are read below, so that the copy follows the sorted
    // order.
    CMachineSequencer(Job().GetShop()).SortProcesses();
  } catch (const std::exception&) {
    // The order of the processes only matters for the copy below; an unsortable set is shown as it stands.
  }
  IFinisherMethods* methods = Methods();
  IFinisherChoices* choices = Choices();
  // A finisher's methods count only if the part really uses a finisher; otherwise the page starts
  // with nothing chosen.
  if (methods != nullptr && part.UsesMachineType(mtFinisher))
    for (int i = 0; i < methods->GetUsedMethodsCount(); ++i) FChosenMethods.push_back(methods->GetUsedMethod(i));
  ColorNumberCombo->clear();
  if (choices != nullptr) {
    std::vector<AnsiString> colors;
    choices->GetStockColors(colors);
    for (const AnsiString& color : colors) ColorNumberCombo->addItem(Q(color));
    const int index = ColorNumberCombo->findText(Q(choices->GetPowderCoatColor()));
    // A stored color that is not in the stock list is kept as typed text, which works because the
    // combo box is editable. Filling the box does not mark the page modified, as ShowJS holds the
    // Loading flag during LoadJS.
    if (index >= 0)
      ColorNumberCombo->setCurrentIndex(index);
    else
      ColorNumberCombo->setEditText(Q(choices->GetPowderCoatColor()));
  }
  // The rows are built on the first load only; building them again would also repeat the warnings
  // about unsupported methods.
  if (!FGridBuilt) {
    BuildMethodsGrid();
    FGridBuilt = true;
  }
  if (choices != nullptr)
    RoundCornerRadiusEdit->setText(Q(FormatLengthInDisplayUnitsDefault(choices->GetRoundCornerRadius())));
}

void TJS_Finishing_Panel::BuildMethodsGrid() {
  CPart& part = *Job().GetPart();
  TRawMaterial* material = part.GetRawMaterial();
  IFinisherMethods* methods = Methods();
  IFinisherChoices* choices = Choices();
  TDataTable* table = choices != nullptr ? choices->GetFinishingTable() : nullptr;
  FMethodObjects.clear();
  FinishingPropSG->SetRowCount(1);
  int chosenRow = -1;
  if (material != nullptr && methods != nullptr && table != nullptr) {
    // The table by type, then by name.
    std::vector<TMethodRecord> records;
    // The loop ends at the last record or at the first one that cannot be made current.
    for (std::int32_t i = 0; i < table->GetRecordCount() && table->SetCurrentRecord(i); ++i) {
      TMethodRecord record;
      record.ID = table->GetCode(table->GetCurrentRecord());
      record.Type = table->GetIntField("Type");
      record.Name = table->GetField("Names");
      for (const char* field : kTextFields) record.Texts.push_back(table->GetField(field));
      records.push_back(std::move(record));
    }
    // Sorts by type number, not by the type name shown in the grid, and then by the table's name;
    // records equal in both keep their table order.
    std::stable_sort(records.begin(), records.end(), [](const TMethodRecord& a, const TMethodRecord& b) {
      if (a.Type != b.Type) return a.Type < b.Type;
      return a.Name < b.Name;
    });
    for (const TMethodRecord& record : records) {
      const TFinishingMethod* method = choices->FindMethod(record.ID);
      ZASSERT_TEXT(method != nullptr, "FinProcess != NULL");
      if (choices->IsMethodOffered(record.ID)) {
        const int row = FinishingPropSG->GetRowCount();
        FinishingPropSG->SetRowCount(row + 1);
        const AnsiString typeName = choices->GetTypeName(static_cast<std::uint8_t>(record.Type));
        FinishingPropSG->SetCell(0, row, typeName);
        FinishingPropSG->SetCell(1, row, method->Name);
        // The key joins the same two texts that were put into columns 0 and 1, without a
        // separator. RowMethodObject rebuilds it from the cells, so both places must be changed
        // together.
        FMethodObjects.push_back({typeName + method->Name, record.ID, choices->IsMethodCompatible(record.ID)});
        if (UsedMethodIndex(record.ID) != -1) {
          FinishingPropSG->SetCell(kSelectedColumn, row, "Yes");
          // Keeps the first chosen row, which becomes the current one below.
          if (chosenRow == -1) chosenRow = row;
        }
        for (std::size_t i = 0; i < record.Texts.size(); ++i)
          FinishingPropSG->SetCell(static_cast<int>(i) + 3, row, record.Texts[i]);
      } else if (UsedMethodIndex(record.ID) != -1) {
        // A method that was chosen but is no longer offered gets no row, so the user could not
        // unselect it. It is therefore reported, then taken out of the finisher right away and out
        // of the working copy, without waiting for SaveJS.
        ShowWarning(FormatMessageText(kMethodNotSupportedText, MethodCaption(record.ID)));
        if (IFinisherMethods* methods = Methods()) methods->RemoveUsedMethod(record.ID, true);
        UnselectMethod(record.ID);
      }
    }
  }
  // The header counts as a row, so two rows mean at least one method.
  FHasMethods = FinishingPropSG->GetRowCount() >= 2;
  if (FHasMethods) {
    FinishingPropSG->SetFixedRows(1);
    if (chosenRow != -1) {
      FinishingPropSG->SetRow(chosenRow);
      FinishingPropSG->MakeSelectedRowVisible();
    } else {
      FinishingPropSG->SetRow(1);
    }
  }
  UpdateSummaryMemo();
  StripPanel->setVisible(FHasMethods);
  MethodsSplitter->setVisible(FHasMethods);
  NoFinishingMethodsLabel->setVisible(!FHasMethods);
  if (FHasMethods) {
    UpdateMethodControls();
    // The material cannot be null here: rows are added only inside the branch that tested it.
    IncompatibleLabel->setText(Q("Greyed methods are incompatible with " + material->Name));
  } else if (material != nullptr) {
    NoFinishingMethodsLabel->setText(Q(FormatMessageText(kNoFinishingMethodsForMaterialText, material->Name)));
  } else {
    const AnsiString name = FFinisher != nullptr ? FFinisher->GetName() : AnsiString("finishing");
    NoFinishingMethodsLabel->setText(Q(FormatMessageText(kNoFinishingMethodsNoMaterialText, name)));
  }
}

// Finds the method by the row's texts instead of its number, so the answer stays right after a
// click on a header has sorted the rows. The comparison ignores case. Gives null for the header, a
// row out of range or one not filled yet. The pointer leads into FMethodObjects and is valid only
// until BuildMethodsGrid refills that vector.
CFinishingMethodObject* TJS_Finishing_Panel::RowMethodObject(int row) {
  if (row < 1 || row >= FinishingPropSG->GetRowCount()) return nullptr;
  const AnsiString key = FinishingPropSG->GetCell(0, row) + FinishingPropSG->GetCell(1, row);
  for (CFinishingMethodObject& object : FMethodObjects)
    if (::strcasecmp(object.Key.c_str(), key.c_str()) == 0) return &object;
  return nullptr;
}

// Position in the working copy, or -1 when the method is not chosen; this is the page's test for
// "selected", not the grid's "Yes" cell.
int TJS_Finishing_Panel::UsedMethodIndex(std::int32_t methodID) const {
  for (std::size_t i = 0; i < FChosenMethods.size(); ++i)
    if (FChosenMethods[i].MethodID == methodID) return static_cast<int>(i);
  return -1;
}

// The method must be chosen, so callers check UsedMethodIndex first. Positions after the erased
// entry shift down by one, and an index taken earlier must not be used again.
void TJS_Finishing_Panel::UnselectMethod(std::int32_t methodID) {
  const int iPos = UsedMethodIndex(methodID);
  ZASSERT(iPos != -1);
  FChosenMethods.erase(FChosenMethods.begin() + iPos);
}

void TJS_Finishing_Panel::ShowPanel(QWidget* panel, bool show) { panel->setVisible(show); }

void TJS_Finishing_Panel::UpdateMethodControls() {
  if (!FHasMethods) return;
  CFinishingMethodObject* object = RowMethodObject(FinishingPropSG->GetRow());
  if (object == nullptr) return;  // no current row yet (the grid is being filled)
  const std::int32_t id = object->MethodID;
  const int index = UsedMethodIndex(id);
  const bool chosen = index != -1;
  const std::uint8_t type = Methods()->GetMethodType(id);
  // The sides are offered only for a chosen method, because they are stored in its entry of
  // FChosenMethods.
  const bool sides = (type == kBrushType || type == kMechanicalType) && Choices()->HasSelectableSides(id) && chosen;
  // Shown before the call to BrushCheckBoxClick below, which does nothing while this panel is
  // hidden.
  ShowPanel(BrushControlsPanel, sides);
  if (sides) {
    const std::uint32_t option = FChosenMethods[static_cast<std::size_t>(index)].Sides;
    // Bit 1 is Top and bit 2 is Bottom: 1 ticks Top, 2 ticks Bottom, 3 both. 0 means no sides
    // stored yet and is shown as Top.
    const bool top = option == 0 || (option & 1u) != 0;
    const bool bottom = (option & 2u) != 0;
    const bool changed = TopCheckBox->isChecked() != top || BottomCheckBox->isChecked() != bottom;
    {
      // Setting the boxes one after the other would otherwise run BrushCheckBoxClick in between.
      // Going from Top to Bottom, unticking Top would already store a choice while the second box
      // still had its old state.
      const QSignalBlocker blockTop(TopCheckBox), blockBottom(BottomCheckBox);
      TopCheckBox->setChecked(top);
      BottomCheckBox->setChecked(bottom);
    }
    // Boxes that changed count as a click: an empty option word becomes Top (both sides when
    // milled) and the page is modified.
    if (changed || option == 0) BrushCheckBoxClick(nullptr);
  }
  ShowPanel(PowderCoatControlsPanel, type == kPowderCoatType && chosen);
  ShowPanel(RoundCornerControlsPanel, id == kRoundCornerMethodID && chosen);
}

void TJS_Finishing_Panel::FinishingPropSGDblClick() {
  const int row = FinishingPropSG->GetRow();
  CFinishingMethodObject* object = RowMethodObject(row);
  ZASSERT_TEXT(object != nullptr, "&FinMethodID != NULL");
  // Tested before compatibility, so that an incompatible method that is already chosen can still
  // be unselected.
  if (UsedMethodIndex(object->MethodID) != -1) {
    UnselectMethod(object->MethodID);
    FinishingPropSG->SetCell(kSelectedColumn, row, "");
  } else if (!object->Compatible) {
    ShowWarning(FormatMessageText(kMethodNotCompatibleText, object->Key));
  } else {
    // Sides start at 0. If the method has selectable sides, UpdateMethodControls below shows the
    // panel and turns the 0 into 1, or into 3 when the part is milled.
    FChosenMethods.push_back({object->MethodID, 0});
    FinishingPropSG->SetCell(kSelectedColumn, row, "Yes");
  }
  UpdateSummaryMemo();
  UpdateMethodControls();
  SetPageModified(true, true);
}

// Stores the ticked sides in the entry of the current row's method. A null sender means the call
// comes from UpdateMethodControls, and then neither box is forced.
void TJS_Finishing_Panel::BrushCheckBoxClick(QCheckBox* sender) {
  if (Loading()) return;
  // At least one side stays ticked. With only Top ticked, unticking it ticks Bottom, whose signal
  // calls this method again and stores 2; the outer call then goes on and stores the same 2.
  if (sender == TopCheckBox && !TopCheckBox->isChecked()) BottomCheckBox->setChecked(true);
  if (sender == BottomCheckBox && !BottomCheckBox->isChecked()) TopCheckBox->setChecked(true);
  // Tests the panel's own state relative to the page, so it works even while the dialog is not on
  // screen. A hidden panel means the boxes do not belong to the current row's method.
  if (!BrushControlsPanel->isVisibleTo(FinishingPanel)) return;
  CFinishingMethodObject* object = RowMethodObject(FinishingPropSG->GetRow());
  if (object == nullptr) return;
  const bool milled = Job().GetPart()->UsesMill();
  std::uint32_t option = 0;
  // A milled part gets both bits whatever the boxes say, so its option is 3.
  if (TopCheckBox->isChecked() || milled) option |= 1u;
  if (BottomCheckBox->isChecked() || milled) option |= 2u;
  const int iIndex = UsedMethodIndex(object->MethodID);
  // Holds because the panel is shown only for a chosen method.
  ZASSERT(iIndex != -1);
  FChosenMethods[static_cast<std::size_t>(iIndex)].Sides = option;
  SetPageModified(true, true);
}

// The radius is checked only while the round corner method is chosen. Zero is accepted; a negative
// or unreadable value keeps the user on the page. When the method is not chosen, an unreadable
// text may pass, and SaveJS then leaves the stored radius alone.
bool TJS_Finishing_Panel::CanHideJS() {
  if (UsedMethodIndex(kRoundCornerMethodID) == -1) return true;
  double radius = 0.0;
  const AnsiString text = A(RoundCornerRadiusEdit->text());
  if (ParseLengthText(text, radius, CurrentLengthUnit) && radius >= 0.0) return true;
  // The radius would silently stay as it was: the user corrects it first.
  ShowWarning(FormatMessageText(kInvalidRoundCornerRadiusText, text));
  RoundCornerRadiusEdit->setFocus();
  return false;
}

void TJS_Finishing_Panel::UpdateSummaryMemo() {
  SummaryMemo->clear();
  QStringList lines;
  // Lists the methods in the order of the working copy, so a newly chosen one appears at the end.
  for (const TFinishingProcessCustomSpecifications& entry : FChosenMethods) lines << Q(MethodCaption(entry.MethodID));
  if (lines.isEmpty()) lines << "None";
  SummaryMemo->setPlainText(lines.join('\n'));
}

void TJS_Finishing_Panel::SaveJS() {
  IFinisherMethods* methods = Methods();
  IFinisherChoices* choices = Choices();
  // Tested before anything is removed, so without a usable finisher the part keeps its finishing
  // as it is.
  if (methods == nullptr || choices == nullptr) return;
  CPart& part = *Job().GetPart();
  // The old finishing is cleared from both the part and the finisher before the loop adds the
  // chosen methods again; otherwise methods the user unselected would remain.
  part.RemoveFinishers();
  methods->ClearUsedMethods(false);
  for (const TFinishingProcessCustomSpecifications& entry : FChosenMethods) {
    // The returned index is what ties the sides to this method, so they are set right after the
    // method is added.
    const int index = methods->AddUsedMethod({entry.MethodID, 0}, false);
    part.GetProcesses().AddFinishingProcess(entry.MethodID);
    choices->SetUsedMethodSides(index, entry.Sides);
  }
  choices->SetPowderCoatColor(A(ColorNumberCombo->currentText()));
  double radius = 0.0;
  // The text is read in the current length unit, and one that cannot be parsed leaves the
  // finisher's radius unchanged.
  if (ParseLengthText(A(RoundCornerRadiusEdit->text()), radius, CurrentLengthUnit))
    choices->SetRoundCornerRadius(radius);
}
