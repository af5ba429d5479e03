// The open dialog for designs: an advanced open dialog with a column on its right that shows a
// picture of the selected design, a "Show preview" check box remembered between runs, and a
// message in place of the picture when the file cannot be read. Selected files are read as
// untrusted input: a damaged or hostile file shows the bad-format text, never more.
#pragma once

#include <QImage>

#include <memory>

#include "app/design_preview.h"
#include "app/ui/adv_file_dialogs.h"

class CCollectionDrawingContainer;
class QCheckBox;
class QFrame;
class QLabel;
class QWidget;

// The settings value that keeps the box's state, under the application's root key.
inline constexpr const char* kShowPreviewValue = "ShowPreview";

class COpenZovDialog : public CAdvOpenDialog {
  Q_OBJECT
public:
  explicit COpenZovDialog(QWidget* owner = nullptr);
  // Stores the box's state.
  ~COpenZovDialog() override;

  // The selection changed to the path (a file, a folder or nothing).
  void DoSelectionChange(const QString& path);
  // Reads the design and shows its picture, or the bad-format text.
  void LoadDrawing(const AnsiString& fileName);
  // The box was clicked: ticked reloads the current file, unticked shows the crossed box.
  void CheckBoxClick();
  // What the preview adds to the drawing: the crossed box when there is no design to show.
  void OpenGLRenderScene();
  // The picture shown when rendering fails: "Cannot create preview" in red.
  QImage CreateErrorBitmap() const;
  // The picture of a file that cannot be read.
  QImage CreateBadFileBitmap() const;

  std::unique_ptr<CCollectionDrawingContainer> PreviewDesign;
  QWidget* ControlsPanel = nullptr;
  QFrame* PreviewPanel = nullptr;
  QLabel* PreviewImage = nullptr;
  QCheckBox* ShowPreviewBox = nullptr;
  // The valid design file last selected; empty when none.
  AnsiString CurrentFile;
  // The last read failed.
  bool BadFile = false;

  // The picture last shown, as drawn.
  const QImage& ShownImage() const { return Shown; }

protected:
  void DoShow() override;
  void DoClose() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  // The crossed box on an empty drawing.
  void ShowEmptyPreview();
  // Renders the preview design at the window into the image, or the error picture.
  void RenderPreview(const TDrawingWindow& window);
  void ShowImage(const QImage& image);
  void PlacePreviewControls();
  QSize ImageSize() const;

  QImage Shown;
};
