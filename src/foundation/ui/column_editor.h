// The "Edit grid columns" dialog: edits a copy of a data-table grid's column set and hands it
// back to the grid when closed with OK.
#pragma once

#include <QDialog>

#include "foundation/data_table_grid.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TDataTableGrid;

class TDTGridColumnEditorForm : public QDialog {
  Q_OBJECT
public:
  explicit TDTGridColumnEditorForm(QWidget* parent = nullptr);

  // Copies the grid's definitions, shows the dialog and, on OK, gives the grid copies of the
  // edited set. True when closed with OK.
  bool EditColumns(TDataTableGrid* grid);
  // Loads the working set from the grid and lists it (what EditColumns does before showing).
  void LoadColumns(const TDTGridColumns& columns);

  void ShowSelectedColumn();
  void AddColumn();
  void RemoveColumn();
  void ReplaceColumn();
  void MoveColumnUp();
  void MoveColumnDown();
  void RefreshList();

  TDTGridColumns Columns;

  QListWidget* ListBox;
  QLineEdit* FieldNameEdit;
  QLineEdit* CaptionEdit;
  QLineEdit* ToolTipEdit;
  QComboBox* FieldTypeCB;
  QLineEdit* TagEdit;
  QCheckBox* VisibleCB;
  QPushButton* AddBtn;
  QPushButton* RemoveBtn;
  QPushButton* ReplaceBtn;
  QPushButton* UpBtn;
  QPushButton* DownBtn;
  QPushButton* OkBtn;
  QPushButton* CancelBtn;

protected:
  void showEvent(QShowEvent* event) override;

private:
  std::int32_t TagValue() const;
  std::uint8_t KindValue() const;
  void Select(int row);
};

// What the form designer's property editor does: edits the grid's column set and, on OK,
// shapes the grid for it.
bool EditDataTableGridColumns(TDataTableGrid* grid, QWidget* parent = nullptr);
