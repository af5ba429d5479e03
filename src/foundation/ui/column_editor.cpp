/*
 * Edits a private copy of a grid's column definitions in a modal dialog and gives it back only
 * when the dialog is accepted. The working set holds the data and the list box is a numbered
 * picture of it, rebuilt after each edit, so list row i is item i of the set. Selecting a row
 * copies that definition into the input fields; Add and Replace carry the fields back into the
 * set. Rebuilding and reselecting by code run with the list's signals blocked, so they do not
 * overwrite what is typed in the fields.
 */
#include "foundation/ui/column_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <charconv>
#include <utility>

#include "foundation/ui/data_table_grid.h"
#include "foundation/ui/work_area_fit.h"

namespace {
QString ToQ(const AnsiString& text) { return QString::fromStdString(text); }
AnsiString ToAnsi(const QString& text) { return text.toStdString(); }
}  // namespace

TDTGridColumnEditorForm::TDTGridColumnEditorForm(QWidget* parent) : QDialog(parent) {
  setObjectName("DTGridColumnEditorForm");
  setWindowTitle("Edit grid columns");
  setFixedSize(596, 262);

  ListBox = new QListWidget(this);
  ListBox->setObjectName("ListBox");
  FieldNameEdit = new QLineEdit(this);
  CaptionEdit = new QLineEdit(this);
  ToolTipEdit = new QLineEdit(this);
  FieldTypeCB = new QComboBox(this);
  // The position of an entry is the field type number: KindValue stores the index as it is, so
  // "Float" gives 1. Reordering the entries would change the types written to the columns.
  FieldTypeCB->addItems({"Integer", "Float", "String", "Boolean"});
  TagEdit = new QLineEdit(this);
  VisibleCB = new QCheckBox("Visible", this);
  VisibleCB->setChecked(true);
  AddBtn = new QPushButton("&Add", this);
  RemoveBtn = new QPushButton("&Remove", this);
  ReplaceBtn = new QPushButton("R&eplace", this);
  UpBtn = new QPushButton(this);
  UpBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  DownBtn = new QPushButton(this);
  DownBtn->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  OkBtn = new QPushButton("&OK", this);
  OkBtn->setDefault(true);
  CancelBtn = new QPushButton("&Cancel", this);

  auto* fields = new QGridLayout;
  fields->addWidget(new QLabel("Field Name:", this), 0, 0);
  fields->addWidget(FieldNameEdit, 0, 1);
  fields->addWidget(new QLabel("Caption:", this), 1, 0);
  fields->addWidget(CaptionEdit, 1, 1);
  fields->addWidget(new QLabel("ToolTip:", this), 2, 0);
  fields->addWidget(ToolTipEdit, 2, 1);
  fields->addWidget(new QLabel("Type:", this), 3, 0);
  fields->addWidget(FieldTypeCB, 3, 1);
  fields->addWidget(new QLabel("Tag:", this), 4, 0);
  fields->addWidget(TagEdit, 4, 1);
  fields->addWidget(VisibleCB, 5, 1);

  auto* arrows = new QVBoxLayout;
  arrows->addWidget(UpBtn);
  arrows->addWidget(DownBtn);
  arrows->addStretch();

  auto* top = new QHBoxLayout;
  top->addWidget(ListBox, 1);
  top->addLayout(arrows);
  top->addLayout(fields, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(AddBtn);
  buttons->addWidget(RemoveBtn);
  buttons->addWidget(ReplaceBtn);
  buttons->addStretch();
  buttons->addWidget(OkBtn);
  buttons->addWidget(CancelBtn);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(buttons);

  // the controls go by their names, as the dialog's tests and style sheets find them
  const std::pair<QWidget*, const char*> names[] = {
      {FieldNameEdit, "FieldNameEdit"}, {CaptionEdit, "CaptionEdit"}, {ToolTipEdit, "ToolTipEdit"},
      {FieldTypeCB, "FieldTypeCB"},     {TagEdit, "TagEdit"},         {VisibleCB, "VisibleCB"},
      {AddBtn, "AddBtn"},               {RemoveBtn, "RemoveBtn"},     {ReplaceBtn, "ReplaceBtn"},
      {UpBtn, "UpBtn"},                 {DownBtn, "DownBtn"},         {OkBtn, "OkBtn"},
      {CancelBtn, "CancelBtn"}};
  for (const auto& [widget, name] : names) widget->setObjectName(name);

  // Follows the current row rather than clicks, so moving through the list with the arrow keys
  // loads the fields too.
  connect(ListBox, &QListWidget::currentRowChanged, this, [this] { ShowSelectedColumn(); });
  connect(AddBtn, &QPushButton::clicked, this, [this] { AddColumn(); });
  connect(RemoveBtn, &QPushButton::clicked, this, [this] { RemoveColumn(); });
  connect(ReplaceBtn, &QPushButton::clicked, this, [this] { ReplaceColumn(); });
  connect(UpBtn, &QPushButton::clicked, this, [this] { MoveColumnUp(); });
  connect(DownBtn, &QPushButton::clicked, this, [this] { MoveColumnDown(); });
  connect(OkBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  FitControlToWorkArea(this);
}

// The type box starts at index 0, "Integer", whenever the dialog is shown, whatever an earlier
// selection left in it.
void TDTGridColumnEditorForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FieldTypeCB->setCurrentIndex(0);
}

void TDTGridColumnEditorForm::LoadColumns(const TDTGridColumns& columns) {
  Columns.Assign(columns);
  RefreshList();
}

bool TDTGridColumnEditorForm::EditColumns(TDataTableGrid* grid) {
  if (!grid) return false;
  LoadColumns(*grid->DTColumns);
  if (exec() != QDialog::Accepted) return false;
  // Reached only after OK; on Cancel the grid's set has not been touched.
  grid->DTColumns->Assign(Columns);
  return true;
}

// Clearing the list changes its current row, which unblocked would run ShowSelectedColumn and
// replace the typed fields. The selection is lost here, so callers read the row first and call
// Select afterwards. A field "Price" at index 0 is listed as "0 - Price".
void TDTGridColumnEditorForm::RefreshList() {
  const QSignalBlocker block(ListBox);
  ListBox->clear();
  for (std::int32_t i = 0; i < Columns.GetCount(); ++i)
    ListBox->addItem(QString::number(i) + " - " + ToQ(Columns.GetItem(i)->FieldName));
}

void TDTGridColumnEditorForm::Select(int row) {
  const QSignalBlocker block(ListBox);
  ListBox->setCurrentRow(row);
}

// The whole text must be a decimal 32-bit integer, otherwise the tag is 0. "-3" gives -3; an empty
// text, "12a", "+5", " 5" and a number out of range all give 0.
std::int32_t TDTGridColumnEditorForm::TagValue() const {
  const std::string text = ToAnsi(TagEdit->text());
  std::int32_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

// An empty type box has index -1 and counts as a string. ShowSelectedColumn leaves it empty for a
// type above dtftSBool.
std::uint8_t TDTGridColumnEditorForm::KindValue() const {
  const int index = FieldTypeCB->currentIndex();
  return index < 0 ? std::uint8_t(dtftString) : std::uint8_t(index);
}

// Without a current row the index is -1, and the fields keep their contents.
void TDTGridColumnEditorForm::ShowSelectedColumn() {
  const int row = ListBox->currentRow();
  if (row < 0 || row >= Columns.GetCount()) return;
  const TDTGridColumn* column = Columns.GetItem(row);
  FieldNameEdit->setText(ToQ(column->FieldName));
  CaptionEdit->setText(ToQ(column->Caption));
  ToolTipEdit->setText(ToQ(column->ToolTip));
  FieldTypeCB->setCurrentIndex(column->FieldType <= dtftSBool ? int(column->FieldType) : -1);
  TagEdit->setText(QString::number(column->Tag));
  VisibleCB->setChecked(column->Visible);
}

void TDTGridColumnEditorForm::AddColumn() {
  TDTGridColumn* column = Columns.Add(ToAnsi(FieldNameEdit->text()), ToAnsi(CaptionEdit->text()),
                                      ToAnsi(ToolTipEdit->text()), KindValue(), TagValue());
  // Add takes no visibility, so it is set on the definition it returns.
  column->Visible = VisibleCB->isChecked();
  RefreshList();
  Select(ListBox->count() - 1);
  // The name is focused and selected so that the next column can be typed straight over it.
  FieldNameEdit->setFocus();
  FieldNameEdit->selectAll();
}

void TDTGridColumnEditorForm::RemoveColumn() {
  const int row = ListBox->currentRow();
  if (row < 0 || row >= Columns.GetCount()) return;
  Columns.Delete(row);
  RefreshList();
  // The following column has moved into the freed row and becomes the selected one; after removing
  // the last row the selection goes to the top. With three columns, removing row 1 selects row 1
  // again, removing row 2 selects row 0.
  if (ListBox->count() > 0) Select(row < ListBox->count() ? row : 0);
}

// Overwrites the selected definition in place, so its position in the set stays the same.
void TDTGridColumnEditorForm::ReplaceColumn() {
  const int row = ListBox->currentRow();
  if (row < 0 || row >= Columns.GetCount()) return;
  TDTGridColumn* column = Columns.GetItem(row);
  column->Caption = ToAnsi(CaptionEdit->text());
  column->SetFieldName(ToAnsi(FieldNameEdit->text()));
  column->ToolTip = ToAnsi(ToolTipEdit->text());
  column->FieldType = KindValue();
  column->Tag = TagValue();
  column->Visible = VisibleCB->isChecked();
  RefreshList();
  Select(row);
}

void TDTGridColumnEditorForm::MoveColumnUp() {
  const int row = ListBox->currentRow();
  // A row of 0 is already at the top and -1 means no selection; either would make row - 1 an
  // invalid index.
  if (ListBox->count() < 2 || row <= 0) return;
  Columns.Exchange(row, row - 1);
  RefreshList();
  // The selection follows the moved column, so repeated clicks carry the same one further: from
  // row 2 to 1, then to 0.
  Select(row - 1);
}

void TDTGridColumnEditorForm::MoveColumnDown() {
  const int row = ListBox->currentRow();
  // The test for a negative row is needed on its own, because -1 would pass the test against the
  // last row.
  if (ListBox->count() < 2 || row < 0 || row >= ListBox->count() - 1) return;
  Columns.Exchange(row, row + 1);
  RefreshList();
  Select(row + 1);
}

bool EditDataTableGridColumns(TDataTableGrid* grid, QWidget* parent) {
  TDTGridColumnEditorForm form(parent);
  if (!form.EditColumns(grid)) return false;
  // EditColumns gives false for a null grid, so the grid is valid here. Shaping leaves only the
  // caption row and one more, so the records have to be filled in again afterwards.
  grid->ApplyDTColumns();
  return true;
}
