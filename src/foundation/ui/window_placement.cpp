/*
 * Keeps window positions, grid column widths and the active page of tab controls in the settings
 * store and puts them back. Each save has a matching restore, and the two meet only through the
 * key built by KeyOf and the value names, so a change to either must be made on both sides. Object
 * names form part of these keys and values, so they must be set before a call and stay the same
 * between runs. Stored numbers are checked or clamped before they reach a widget, and a store
 * error ends the operation without reaching the caller.
 */
#include "foundation/ui/window_placement.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QMessageBox>
#include <QScreen>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QTreeView>
#include <QWidget>

#include "foundation/assertion.h"
#include "foundation/registry_manager.h"
#include "foundation/ui/work_area_fit.h"

namespace {

AnsiString ToAnsi(const QString& text) { return text.toStdString(); }

AnsiString KeyOf(const AnsiString& baseKey, const AnsiString& name) {
  // Base "Software\App" and name "MainForm" give "Software\App\MainForm\".
  return baseKey + "\\" + name + "\\";
}

// A form the user can resize (a dialog of fixed size only keeps its position).
bool IsSizeable(const QWidget* form) {
  return form->minimumSize() != form->maximumSize() &&
         !(form->windowFlags() & Qt::MSWindowsFixedSizeDialogHint);
}

// Whether a tenth of the rectangle's screen still shows it in each direction. Every screen
// counts, so a window kept on a second monitor comes back there.
bool ShowsOnSomeScreen(int left, int top, int right, int bottom) {
  const auto screens = QGuiApplication::screens();
  for (const QScreen* screen : screens) {
    const QRect s = screen->geometry();
    const double w = s.width(), h = s.height();
    // On a 1920 x 1080 screen at 0,0 the left edge may be at most 1728, the right edge at least
    // 192, the top at most 972 and the bottom at least 108. Subtracting the screen's origin makes
    // the same test work for screens at negative coordinates.
    if (left - s.left() <= w - 0.1 * w && right - s.left() >= 0.1 * w &&
        top - s.top() <= h - 0.1 * h && bottom - s.top() >= 0.1 * h)
      return true;
  }
  return false;
}

// The minimum size is applied after the fit, so it wins over whatever smaller size the fit leaves.
void FinishRestore(QWidget* form) {
  FitControlToWorkArea(form);
  if (form->width() < form->minimumWidth()) form->resize(form->minimumWidth(), form->height());
  if (form->height() < form->minimumHeight()) form->resize(form->width(), form->minimumHeight());
}

// Show commands as the placement record keeps them.
enum TShowCmd { swNormal = 1, swMinimized = 2, swMaximized = 3, swMinNoActive = 7 };

}  // namespace

void SaveFormPlacement(const AnsiString& baseKey, QWidget* form) {
  if (!form) return;
  // While a form is maximized, minimized or full screen, geometry() does not give its ordinary
  // place; normalGeometry() gives the rectangle it returns to.
  const QRect normal = (form->isMaximized() || form->isMinimized() || form->isFullScreen())
                           ? form->normalGeometry()
                           : form->geometry();
  int showCmd = swNormal;
  if (form->isMaximized()) showCmd = swMaximized;
  // Tested last, so a form that is both maximized and minimized is stored as minimized. The
  // restore has no case for this value and opens such a form normal.
  if (form->isMinimized()) showCmd = swMinimized;
  try {
    TRegistry reg;
    if (!reg.OpenKey(KeyOf(baseKey, ToAnsi(form->objectName())), true)) return;
    SettingsBatch batch(reg.Store());
    reg.WriteInteger("Form flags", 0);
    reg.WriteInteger("Form showcmd", showCmd);
    reg.WriteInteger("Form min x pos", -1);
    reg.WriteInteger("Form max x pos", -1);
    reg.WriteInteger("Form min y pos", -1);
    reg.WriteInteger("Form max y pos", -1);
    reg.WriteInteger("Form normal left pos", normal.left());
    reg.WriteInteger("Form normal top pos", normal.top());
    // Right and bottom are stored as left + width and top + height, because QRect::right() is one
    // less. Left 100 and width 800 store 900, and the restore gets 900 - 100 = 800 back; using
    // right() would shrink the window by one at each run.
    reg.WriteInteger("Form normal right pos", normal.left() + normal.width());
    reg.WriteInteger("Form normal bottom pos", normal.top() + normal.height());
    // Reached only when every write above has succeeded, since a failed one leaves through the
    // catch.
    batch.Commit();
  } catch (const ERegistryException&) {
    // a placement that cannot be kept only costs the window its place next time
  }
}

// Returns true once the key could be opened, even if a value in it was then missing or out of
// range. Centring applies only when there is no key, and FinishRestore runs on both paths.
bool RestoreFormPlacement(const AnsiString& baseKey, QWidget* form, bool centre) {
  if (!form) return false;
  const AnsiString key = KeyOf(baseKey, ToAnsi(form->objectName()));
  try {
    TRegistry reg;
    if (!reg.OpenKey(key, false)) {
      if (centre) {
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (screen) {
          const QRect desk = screen->geometry();
          form->move(desk.left() + (desk.width() - form->width()) / 2,
                     desk.top() + (desk.height() - form->height()) / 2);
        }
      }
      FinishRestore(form);
      return false;
    }
    // Cleared first so that the geometry set below applies to a normal window; the stored state is
    // put on top of it afterwards.
    form->setWindowState(form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    if (IsSizeable(form)) {
      const int storedShow = reg.ReadInteger("Form showcmd");
      // The results of these four reads are not used, but a read that throws still skips the
      // geometry below.
      reg.ReadInteger("Form min x pos");
      reg.ReadInteger("Form min y pos");
      reg.ReadInteger("Form max x pos");
      reg.ReadInteger("Form max y pos");
      const int left = reg.ReadInteger("Form normal left pos");
      const int top = reg.ReadInteger("Form normal top pos");
      const int right = reg.ReadInteger("Form normal right pos");
      const int bottom = reg.ReadInteger("Form normal bottom pos");
      // An empty or inverted rectangle, or one that lies off the present screens, is dropped
      // together with its show state, so the form keeps its current size and place.
      if (right > left && bottom > top && ShowsOnSomeScreen(left, top, right, bottom)) {
        form->setGeometry(left, top, right - left, bottom - top);
        // A window closed maximized opens maximized; one closed minimized opens normal.
        Qt::WindowStates state = Qt::WindowNoState;
        if (storedShow == swMaximized) state = Qt::WindowMaximized;
        if (storedShow == swMinNoActive) state = Qt::WindowMinimized;
        if (state != (form->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)))
          form->setWindowState(state);
      }
    } else {
      int left = reg.ReadInteger("Form normal left pos");
      int top = reg.ReadInteger("Form normal top pos");
      // Both values are read before the move, so a failed read moves nothing. Negative coordinates
      // become 0: -1200, 50 places the form at 0, 50.
      form->move(left > 0 ? left : 0, top > 0 ? top : 0);
    }
  } catch (const ERegistryException&) {
    // a missing or damaged value ends the reading here; the form keeps what it has so far
  }
  FinishRestore(form);
  return true;
}

// ----- grid columns -----

CGridInterface::CGridInterface(QWidget* control) : Control(control) {
  // A control named "Grid1" keeps column 2 under "Grid1_WidthCol2". The name is read here once, so
  // the control must not be null.
  Prefix = ToAnsi(control->objectName()) + "_WidthCol";
  if (qobject_cast<QTableView*>(control))
    Kind = 1;
  else if (qobject_cast<QTreeView*>(control))
    Kind = 2;
}

int CGridInterface::ColCount() const {
  if (Kind == 1) {
    auto* grid = static_cast<QTableView*>(Control);
    return grid->model() ? grid->model()->columnCount(grid->rootIndex()) : 0;
  }
  if (Kind == 2) return static_cast<QTreeView*>(Control)->header()->count();
  return 0;
}

void CGridInterface::SetColWidth(int index, int width) {
  if (Kind == 1) static_cast<QTableView*>(Control)->setColumnWidth(index, width);
  if (Kind == 2) static_cast<QTreeView*>(Control)->setColumnWidth(index, width);
}

void CGridInterface::SetCurrentColumn(int index) {
  // ColCount() is 0 for a table without a model, so this test also turns that case away before the
  // model is used.
  if (Kind != 1 || index < 0 || index >= ColCount()) return;
  auto* grid = static_cast<QTableView*>(Control);
  QAbstractItemModel* model = grid->model();
  // Keeps the current row and changes only the column; without a current cell row 0 is taken,
  // which the next test rejects when the model has no rows.
  int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
  if (!model || row >= model->rowCount(grid->rootIndex())) return;
  // the grid's click handlers are not told about a column the program chose
  QSignalBlocker blockGrid(grid);
  QSignalBlocker blockSelection(grid->selectionModel());
  grid->setCurrentIndex(model->index(row, index, grid->rootIndex()));
}

// Column 0 also stands for a grid without a current cell.
static int CurrentColumnOf(QWidget* control) {
  auto* grid = qobject_cast<QTableView*>(control);
  return grid && grid->currentIndex().isValid() ? grid->currentIndex().column() : 0;
}

void SaveGridColumns(const AnsiString& baseKey, const AnsiString& name, QWidget* control) {
  QWidget* _Control = control;
  ZASSERT(_Control != NULL);
  auto* SG = qobject_cast<QTableView*>(control);
  auto* LV = qobject_cast<QTreeView*>(control);
  const void* DBG = nullptr;  // no data-aware grid on this platform
  ZASSERT(SG != NULL || LV != NULL || DBG != NULL);
  const CGridInterface grid(control);
  try {
    TRegistry reg;
    // Unlike the form and page saves, a key that cannot be opened is thrown as an error here, so
    // the user gets the message below.
    if (!reg.OpenKey(KeyOf(baseKey, name), true))
      throw ERegistryException("Failed to create key " + KeyOf(baseKey, name));
    SettingsBatch batch(reg.Store());
    for (int i = 0; i < grid.ColCount(); ++i) {
      const int width = SG ? SG->columnWidth(i) : LV->columnWidth(i);
      reg.WriteInteger(grid.Prefix + std::to_string(i), width);
    }
    if (SG) {
      // Has its own try so that a failure here still lets the widths reach Commit.
      try {
        reg.WriteInteger(ToAnsi(control->objectName()) + "_CurColumn", CurrentColumnOf(control));
      } catch (const ERegistryException&) {
        // the current column is a nicety; the widths matter
      }
    }
    batch.Commit();
  } catch (const ERegistryException& e) {
    QMessageBox::information(control->window(), QString(), QString::fromStdString(e.Message()));
  }
}

void RestoreGridColumns(const AnsiString& baseKey, const AnsiString& name, QWidget* control) {
  if (!control) return;
  try {
    TRegistry reg;
    if (!reg.OpenKey(KeyOf(baseKey, name), false)) return;
    CGridInterface grid(control);
    for (int i = 0; i < grid.ColCount(); ++i) {
      const AnsiString value = grid.Prefix + std::to_string(i);
      // Starts afresh for each column, so one without a stored value gets 80. A stored 900 becomes
      // 500, -5 becomes 80 and 0 stays 0. If a read throws at column 2, columns 0 and 1 already
      // have their restored widths.
      int width = 80;
      if (reg.ValueExists(value)) {
        width = reg.ReadInteger(value);
        if (width > 500) width = 500;
        if (width < 0) width = 80;  // a damaged width
      }
      grid.SetColWidth(i, width);
    }
    const AnsiString current = ToAnsi(control->objectName()) + "_CurColumn";
    if (grid.Kind == 1 && reg.ValueExists(current)) {
      try {
        grid.SetCurrentColumn(reg.ReadInteger(current));
      } catch (const ERegistryException&) {
        // a damaged current column leaves the grid where it is
      }
    }
  } catch (const ERegistryException&) {
    // damaged widths keep the columns as designed
  }
}

// A null owner gives an empty name, so grids without an owner share one key under the base and
// differ only by the control name in their values.
void SaveGridColumns(const AnsiString& baseKey, const QObject* owner, QWidget* control) {
  SaveGridColumns(baseKey, owner ? ToAnsi(owner->objectName()) : AnsiString(), control);
}

void RestoreGridColumns(const AnsiString& baseKey, const QObject* owner, QWidget* control) {
  RestoreGridColumns(baseKey, owner ? ToAnsi(owner->objectName()) : AnsiString(), control);
}

// ----- active page -----

void SaveActivePage(const AnsiString& baseKey, QTabWidget* pages) {
  if (!pages || !pages->currentWidget()) return;
  try {
    TRegistry reg;
    // The page is kept by object name instead of index, so it is found again after pages are
    // reordered or inserted.
    if (reg.OpenKey(KeyOf(baseKey, ToAnsi(pages->objectName())), true))
      reg.WriteString("Page Control Active Page", ToAnsi(pages->currentWidget()->objectName()));
  } catch (const ERegistryException&) {
    // the page shown first next time is a convenience
  }
}

void SavePropertiesActiveTab(QTabWidget* pages) { SaveActivePage(kDlgActiveTabsKey, pages); }

void RestorePropertiesActiveTab(QTabWidget* pages) { RestoreActivePage(kDlgActiveTabsKey, pages); }

void RestoreActivePage(const AnsiString& baseKey, QTabWidget* pages) {
  if (!pages) return;
  try {
    TRegistry reg;
    if (!reg.OpenKey(KeyOf(baseKey, ToAnsi(pages->objectName())), false)) {
      // Only a missing key selects the first page; a stored name that matches no page leaves the
      // current one.
      if (pages->count() > 0) pages->setCurrentIndex(0);
      return;
    }
    const QString name = QString::fromStdString(reg.ReadString("Page Control Active Page"));
    for (int i = 0; i < pages->count(); ++i) {
      // The first match wins, so pages that share an object name all restore to the leftmost of
      // them.
      if (pages->widget(i)->objectName() == name) {
        pages->setCurrentIndex(i);
        return;
      }
    }
  } catch (const ERegistryException&) {
    // a damaged value leaves the current page
  }
}
