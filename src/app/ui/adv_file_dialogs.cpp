#include "app/ui/adv_file_dialogs.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QLineEdit>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include <filesystem>

namespace {

constexpr int kRestoreInterval = 200;
// The selection step gives up after five seconds.
constexpr int kRestoreTicks = 5000 / kRestoreInterval;

QString ToQ(const AnsiString& text) { return QString::fromStdString(text); }

}  // namespace

QStringList NameFiltersFromFilter(const AnsiString& filter) {
  const QStringList parts = ToQ(filter).split('|');
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(';', ' ');
    filters << QString("%1 (%2)").arg(parts[i], patterns.simplified());
  }
  return filters;
}

CAdvOpenDialog::CAdvOpenDialog(QWidget* owner) : QFileDialog(owner) {
  setOption(QFileDialog::DontUseNativeDialog, true);
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);
  KeepTypedName();
}

void CAdvOpenDialog::KeepTypedName() {
  auto* name = findChild<QLineEdit*>("fileNameEdit");
  if (name == nullptr) return;
  // Qt's dialog selects in its list the file a typed path names, and a selection made while the
  // field is not the focus (the dialog's window not the active one: keys sent to it, no window
  // manager) puts the file's bare name into the field in the middle of the typing, so that the
  // rest of the path lands after it ("part.dxf.dxf"). A change the dialog makes while a key is
  // being taken is undone; a file clicked in the list still fills the field.
  connect(name, &QLineEdit::textEdited, this, [this](const QString& text) {
    FTypedName = text.toStdString();
    FTyping = true;
  });
  connect(name, &QLineEdit::textChanged, this, [this, name](const QString& text) {
    if (!FTyping) return;
    const QString typed = QString::fromStdString(FTypedName);
    if (text != typed) {
      name->setText(typed);
      return;
    }
    // The dialog's own handling of the key has run: a later change is not the typing's.
    FTyping = false;
  });
}

CAdvOpenDialog::~CAdvOpenDialog() = default;

void CAdvOpenDialog::PrepareExecute() {
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);
}

bool CAdvOpenDialog::Execute() {
  PrepareExecute();
  if (!Title.empty()) setWindowTitle(ToQ(Title));
  const QStringList filters = NameFiltersFromFilter(Filter);
  if (!filters.isEmpty()) setNameFilters(filters);
  AnsiString suffix = DefaultExt;
  if (suffix.rfind("*.", 0) == 0) suffix.erase(0, 2);
  else if (suffix.rfind(".", 0) == 0) suffix.erase(0, 1);
  setDefaultSuffix(ToQ(suffix));
  const std::filesystem::path current(FileName);
  if (!InitialDir.empty()) setDirectory(ToQ(InitialDir));
  else if (current.has_parent_path()) setDirectory(ToQ(current.parent_path().string()));
  if (!FileName.empty()) selectFile(ToQ(current.filename().string()));
  // Each run starts where the system puts a dialog; only a remembered place moves it.
  setAttribute(Qt::WA_Moved, false);
  const int result = exec();
  if (result == QDialog::Accepted && !selectedFiles().isEmpty()) {
    FileName = selectedFiles().first().toStdString();
    return true;
  }
  return false;
}

QAbstractItemView* CAdvOpenDialog::FileListView() const {
  auto* list = findChild<QAbstractItemView*>("listView");
  auto* tree = findChild<QAbstractItemView*>("treeView");
  if (tree != nullptr && tree->isVisible()) return tree;
  return list != nullptr ? list : tree;
}

void CAdvOpenDialog::showEvent(QShowEvent* event) {
  QFileDialog::showEvent(event);
  PlacementRestored = false;
  DoShow();
}

void CAdvOpenDialog::accept() {
  // Typing a path selects in the list every file and folder its beginnings named, and a window
  // that is not active keeps them all selected: the folder on the way would be opened instead
  // of the file typed.
  if (auto* name = findChild<QLineEdit*>("fileNameEdit")) {
    const QString typed = name->text().trimmed();
    if (!typed.isEmpty() && !typed.contains('"')) {
      const QFileInfo file(QDir(directory()).filePath(typed));
      if (file.isFile()) selectFile(file.absoluteFilePath());
    }
  }
  QFileDialog::accept();
}

void CAdvOpenDialog::RestorePlacement() {
  if (PlacementRestored) return;
  PlacementRestored = true;
  if (NeedRestoreDialogPosition && !Placement.isNull()) setGeometry(Placement);
}

void CAdvOpenDialog::DoShow() {
  if (!OKText.empty()) setLabelText(QFileDialog::Accept, ToQ(OKText));
  // Placed before it is first painted, not a moment later.
  RestorePlacement();
  if (!NeedRestoreSelectionInListView) return;
  TickCount = 0;
  delete RestoreTimer;
  RestoreTimer = new QTimer(this);
  RestoreTimer->setInterval(kRestoreInterval);
  connect(RestoreTimer, &QTimer::timeout, this, &CAdvOpenDialog::OnSetTimer);
  RestoreTimer->start();
}

void CAdvOpenDialog::OnSetTimer() {
  RestoreTimer->stop();
  const auto finish = [this] {
    RestoreTimer->deleteLater();
    RestoreTimer = nullptr;
  };
  const QString sought = ToQ(std::filesystem::path(FileName).filename().string());
  if (TickCount++ >= kRestoreTicks || sought.isEmpty()) return finish();
  QAbstractItemView* view = FileListView();
  if (view == nullptr || view->model() == nullptr) return RestoreTimer->start();
  const QAbstractItemModel* model = view->model();
  const QModelIndex root = view->rootIndex();
  const int rows = model->rowCount(root);
  if (rows == 0) return RestoreTimer->start();  // the folder is still being read
  // The list shows whole names: the current file is sought by its whole name, its own spelling
  // first, else in any case.
  QModelIndex found;
  for (int row = 0; row < rows && !found.isValid(); ++row) {
    const QModelIndex index = model->index(row, 0, root);
    if (model->data(index).toString() == sought) found = index;
  }
  for (int row = 0; row < rows && !found.isValid(); ++row) {
    const QModelIndex index = model->index(row, 0, root);
    if (model->data(index).toString().compare(sought, Qt::CaseInsensitive) == 0) found = index;
  }
  if (!found.isValid()) return RestoreTimer->start();
  view->selectionModel()->setCurrentIndex(found, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  view->scrollTo(found, QAbstractItemView::EnsureVisible);
  finish();
}

void CAdvOpenDialog::DoClose() {
  if (RestoreTimer != nullptr) {
    RestoreTimer->stop();
    RestoreTimer->deleteLater();
    RestoreTimer = nullptr;
  }
  // Remembered for this dialog object for the rest of the run; nothing goes to disk.
  Placement = geometry();
}

void CAdvOpenDialog::done(int result) {
  DoClose();
  QFileDialog::done(result);
}

void CAdvOpenDialog::HideFileTypeControls() {
  if (auto* label = findChild<QLabel*>("fileTypeLabel")) label->hide();
  if (auto* combo = findChild<QComboBox*>("fileTypeCombo")) combo->hide();
}

CAdvSaveDialog::CAdvSaveDialog(QWidget* owner) : CAdvOpenDialog(owner) {
  OKText = "&Save";
  PrepareExecute();
}

void CAdvSaveDialog::PrepareExecute() {
  setFileMode(QFileDialog::AnyFile);
  setAcceptMode(QFileDialog::AcceptSave);
}

CSaveZOVDialog::CSaveZOVDialog(QWidget* owner) : CAdvSaveDialog(owner) {}

void CSaveZOVDialog::DoShow() { HideFileTypeControls(); }
