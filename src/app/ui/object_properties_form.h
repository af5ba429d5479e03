// The line properties dialog: the measured properties of one drawing item, read-only, one row
// per property the item's machine lists for its class, in that order.
#pragma once

#include <array>
#include <cstdint>

#include "app/ui/tool_dialog.h"
#include "foundation/ui/string_grid.h"

class CDrawingPrim;
class QPushButton;

// The 20 property ids a machine lists for a class of items; entries after the last id are 0.
using TPropertyIds = std::array<std::int32_t, 20>;

// The caption of a property row; id 16 reads "Length" for an item whose outline does not close.
AnsiString GetPropertyCaption(int id, CDrawingPrim* item);

// The properties grid: only a name cell that holds a text takes the highlight.
class TPropertyGrid : public CCADStringGrid {
  Q_OBJECT
public:
  explicit TPropertyGrid(QWidget* owner) : CCADStringGrid(owner) {}
  bool CanSelectCell(int col, int row) const;

protected:
  QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                       const QEvent* event = nullptr) const override;
  void mousePressEvent(QMouseEvent* event) override;
};

class TObjectPropertiesForm : public TToolDialog {
  Q_OBJECT
public:
  explicit TObjectPropertiesForm(QWidget* owner = nullptr);

  // Fills the grid and the caption ("<type> Properties") and shows the dialog modally; the
  // modal result (mrOk, or mrCancel from the close box).
  int ShowProperties(CDrawingPrim* item, const TPropertyIds& ids);
  // The filling alone.
  void FillProperties(CDrawingPrim* item, const TPropertyIds& ids);

  TPropertyGrid* PropertyGrid = nullptr;
  QPushButton* OKBtn = nullptr;
  QPushButton* HelpBtn = nullptr;

protected:
  void resizeEvent(QResizeEvent* event) override;
  // Esc is OK's key; the close box cancels.
  void keyPressEvent(QKeyEvent* event) override;
  void reject() override;
};
