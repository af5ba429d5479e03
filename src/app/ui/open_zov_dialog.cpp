/*
 * Adds a picture of the selected design to a file open dialog. A change of selection goes through
 * DoSelectionChange to LoadDrawing, which reads the file into PreviewDesign and picks the window
 * to draw. RenderPreview then hands both to the renderer, which gets OpenGLRenderScene as a
 * callback, and ShowImage puts the result on the label. CurrentFile links the selection to the
 * check box: it is kept while the box is unticked, so that ticking it can load the file later.
 */
#include "app/ui/open_zov_dialog.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <GL/gl.h>

#include "app/ui/design_preview_renderer.h"
#include "drawing/collection.h"
#include "foundation/exceptions.h"
#include "foundation/registry_manager.h"

namespace {

// The right-hand column, as wide as the space the standard controls leave in the classic
// layout of this dialog.
constexpr int kControlsWidth = 250;
constexpr int kControlsBorder = 5;

}  // namespace

COpenZovDialog::COpenZovDialog(QWidget* owner)
    : CAdvOpenDialog(owner), PreviewDesign(std::make_unique<CMachineCollectionDrawingContainer>()) {
  Filter = "ZOV drawings|*.zov";

  ControlsPanel = new QWidget(this);
  ControlsPanel->setObjectName("ControlsPanel");
  ControlsPanel->setFixedWidth(kControlsWidth);
  ControlsPanel->setMinimumHeight(169);
  auto* controlsLayout = new QVBoxLayout(ControlsPanel);
  controlsLayout->setContentsMargins(kControlsBorder, kControlsBorder, kControlsBorder, kControlsBorder);

  PreviewPanel = new QFrame(ControlsPanel);
  PreviewPanel->setObjectName("PreviewPanel");
  PreviewPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  PreviewPanel->setLineWidth(1);
  controlsLayout->addWidget(PreviewPanel);
  // PreviewPanel has no layout for its children, so its resize events are watched here and
  // eventFilter places them again.
  PreviewPanel->installEventFilter(this);

  ShowPreviewBox = new QCheckBox("Show preview", PreviewPanel);
  ShowPreviewBox->setObjectName("ShowPreviewBox");
  // clicked is not emitted by setChecked, so restoring the stored state below loads nothing.
  connect(ShowPreviewBox, &QCheckBox::clicked, this, [this] { CheckBoxClick(); });

  PreviewImage = new QLabel(PreviewPanel);
  PreviewImage->setObjectName("PreviewImage");
  PreviewImage->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  setTabOrder(PreviewPanel, ShowPreviewBox);
  connect(this, &QFileDialog::currentChanged, this, &COpenZovDialog::DoSelectionChange);

  // The standard controls keep their grid; the preview takes a column of its own on the right.
  if (auto* grid = qobject_cast<QGridLayout*>(layout()))
    grid->addWidget(ControlsPanel, 0, grid->columnCount(), grid->rowCount(), 1);

  bool show = true;
  try {
    CRegistryManager settings(kApplicationRootKey, false);
    show = settings.ReadBoolDef(kShowPreviewValue, true);
  } catch (const ERegistryException&) {
    // A value of another type is taken as absent.
  }
  ShowPreviewBox->setChecked(show);
  PlacePreviewControls();
}

// ShowPreviewBox can still be read here because child widgets are deleted later, in the QWidget
// base destructor.
COpenZovDialog::~COpenZovDialog() {
  try {
    CRegistryManager settings(kApplicationRootKey, true);
    settings.WriteBool(kShowPreviewValue, ShowPreviewBox->isChecked());
  } catch (const ERegistryException&) {
    // The settings cannot be written: the box starts ticked again next time.
  }
}

bool COpenZovDialog::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PreviewPanel && event->type() == QEvent::Resize) PlacePreviewControls();
  return CAdvOpenDialog::eventFilter(watched, event);
}

// Places the picture above the check box. A client area of 238 x 157 gives a picture of 228 x 127
// ending at 132, and a box starting at 135. The sizes stay at 1 or more because ImageSize feeds
// the renderer and the QImage constructors, and a QImage of size zero is null.
void COpenZovDialog::PlacePreviewControls() {
  const QRect client = PreviewPanel->contentsRect();
  PreviewImage->setGeometry(client.left() + 5, client.top() + 5, std::max(1, client.width() - 10),
                            std::max(1, client.height() - 30));
  ShowPreviewBox->setGeometry(client.left() + 6, client.top() + client.height() - 22,
                              std::max(1, client.width() - 15), 17);
}

QSize COpenZovDialog::ImageSize() const { return PreviewImage->size(); }

void COpenZovDialog::DoShow() {
  ShowPreviewBox->setText("Show Preview");
  HideFileTypeControls();
  PlacePreviewControls();
  CAdvOpenDialog::DoShow();
  // The file preselected by the caller is previewed at once.
  DoSelectionChange(QString::fromStdString(FileName));
}

void COpenZovDialog::DoClose() {
  PreviewDesign->Clear();
  PreviewDesign->ClearViews();
  CAdvOpenDialog::DoClose();
  QToolTip::hideText();
}

// CurrentFile must be cleared before ShowEmptyPreview, since OpenGLRenderScene draws the crossed
// box only when there is no current file or the box is unticked. A design selected with the box
// unticked is just remembered.
void COpenZovDialog::DoSelectionChange(const QString& path) {
  const AnsiString name = path.toStdString();
  if (IsDesignFileName(name)) {
    CurrentFile = name;
    if (ShowPreviewBox->isChecked()) LoadDrawing(name);
    return;
  }
  CurrentFile.clear();
  PreviewDesign->Clear();
  PreviewDesign->ClearViews();
  ShowEmptyPreview();
}

void COpenZovDialog::LoadDrawing(const AnsiString& fileName) {
  if (LoadPreviewDesign(fileName, *PreviewDesign)) {
    BadFile = false;
    TDrawingWindow window;
    // Without a preview window from PreviewWindowOf, the renderer works out the visible one. If
    // there is no renderer either, the error picture is shown, while BadFile stays false because
    // the file itself was read.
    if (!PreviewWindowOf(*PreviewDesign, window)) {
      IDesignPreviewRenderer* renderer = DesignPreviewRenderer();
      if (renderer == nullptr) return ShowImage(CreateErrorBitmap());
      window = renderer->VisibleWindow(*PreviewDesign);
    }
    RenderPreview(window);
    return;
  }
  BadFile = true;
  ShowImage(CreateBadFileBitmap());
}

void COpenZovDialog::ShowEmptyPreview() { RenderPreview(kEmptyPreviewWindow); }

void COpenZovDialog::RenderPreview(const TDrawingWindow& window) {
  IDesignPreviewRenderer* renderer = DesignPreviewRenderer();
  QImage image;
  if (renderer != nullptr) {
    try {
      image = renderer->RenderToImage(*PreviewDesign, ImageSize(), window, [this] { OpenGLRenderScene(); });
    } catch (const std::exception&) {
      // Shown as the error picture below.
      image = QImage();
    }
  }
  // A null image stands for three cases: no renderer, an exception, or a renderer that returned
  // nothing.
  ShowImage(image.isNull() ? CreateErrorBitmap() : image);
}

// Uses immediate OpenGL calls, so it needs a current context and is meant to run from inside
// RenderToImage.
void COpenZovDialog::OpenGLRenderScene() {
  if (ShowPreviewBox->isChecked() && !CurrentFile.empty()) return;
  glColor3f(0.0f, 0.0f, 0.0f);
  glBegin(GL_LINES);
  // Each row is one line as x1, y1, x2, y2: four sides of a 100 x 100 square, then its two
  // diagonals.
  const GLdouble box[][4] = {{0, 0, 100, 0}, {100, 0, 100, 100}, {100, 100, 0, 100},
                             {0, 100, 0, 0},   {0, 0, 100, 100},   {0, 100, 100, 0}};
  for (const auto& line : box) {
    glVertex2d(line[0], line[1]);
    glVertex2d(line[2], line[3]);
  }
  glEnd();
}

// Unticking empties the design but keeps CurrentFile, so the next tick reads the same file again.
// Ticking without a current file leaves the crossed box in place.
void COpenZovDialog::CheckBoxClick() {
  if (ShowPreviewBox->isChecked()) {
    if (!CurrentFile.empty()) LoadDrawing(CurrentFile);
    return;
  }
  PreviewDesign->Clear();
  PreviewDesign->ClearViews();
  ShowEmptyPreview();
}

QImage COpenZovDialog::CreateErrorBitmap() const {
  // The pixels of a new QImage are uninitialised, so the fill has to come before any text.
  QImage image(ImageSize(), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont font = this->font();
  font.setPointSize(11);
  painter.setFont(font);
  painter.setPen(Qt::red);
  painter.drawText(image.rect(), Qt::AlignCenter, "Cannot create preview");
  return image;
}

QImage COpenZovDialog::CreateBadFileBitmap() const {
  QImage image(ImageSize(), QImage::Format_RGB32);
  image.fill(palette().color(QPalette::Button));
  QPainter painter(&image);
  painter.setFont(font());
  painter.setPen(palette().color(QPalette::ButtonText));
  painter.drawText(image.rect().adjusted(2, 2, -2, -2), Qt::TextWordWrap, QString::fromStdString(BadDesignFileText()));
  return image;
}

void COpenZovDialog::ShowImage(const QImage& image) {
  Shown = image;
  PreviewImage->setPixmap(QPixmap::fromImage(image));
}
