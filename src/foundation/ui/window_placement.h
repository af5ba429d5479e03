// Per-window state kept between runs: a form's placement (under "Dlg Positions"), the column
// widths and current column of a grid or list view (under "Grid Settings") and the active page
// of a tab widget (under "Dlg Active Tabs"). Each function works on the key
// base + "\" + name + "\", where name is the form's, the caller's or the tab widget's object name.
#pragma once

#include <cstdint>

#include "foundation/types.h"

class QAbstractItemView;
class QObject;
class QTabWidget;
class QWidget;

void SaveFormPlacement(const AnsiString& baseKey, QWidget* form);
// True unless the form's key did not exist (then the form is centred when centre is set).
bool RestoreFormPlacement(const AnsiString& baseKey, QWidget* form, bool centre);

// The control is a string grid (a QTableView) or a list view (a QTreeView); anything else is an
// internal error.
void SaveGridColumns(const AnsiString& baseKey, const AnsiString& name, QWidget* control);
void RestoreGridColumns(const AnsiString& baseKey, const AnsiString& name, QWidget* control);
void SaveGridColumns(const AnsiString& baseKey, const QObject* owner, QWidget* control);
void RestoreGridColumns(const AnsiString& baseKey, const QObject* owner, QWidget* control);

void SaveActivePage(const AnsiString& baseKey, QTabWidget* pages);
void RestoreActivePage(const AnsiString& baseKey, QTabWidget* pages);

// The active page of a properties dialog, kept under "Dlg Active Tabs".
void SavePropertiesActiveTab(QTabWidget* pages);
void RestorePropertiesActiveTab(QTabWidget* pages);

// Adapts a string grid or a list view while its columns are restored.
class CGridInterface {
public:
  explicit CGridInterface(QWidget* control);
  int ColCount() const;
  void SetColWidth(int index, int width);
  // String grids only; ignored for an index outside the columns. No click is reported.
  void SetCurrentColumn(int index);

  QWidget* Control;
  AnsiString Prefix;        // the control's name followed by "_WidthCol"
  std::uint8_t Kind = 0;    // 0 other, 1 string grid, 2 list view
};
