// The design open dialog's preview with a renderer that records what it is asked to draw: the
// "ShowPreview" setting, which selections are previewed, the window of a design, the crossed
// box, the bad-format text for every damaged file and "Cannot create preview".
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTest>
#include <QTimer>

#include <stdexcept>
#include <vector>

#include "app/ui/design_preview_renderer.h"
#include "app/ui/open_zov_dialog.h"
#include "drawing/collection.h"
#include "foundation/assertion.h"
#include "foundation/registry_manager.h"
#include "support/design_files.h"
#include "foundation/ui/support/qt_application.h"

namespace {

using namespace design_files;
namespace fs = std::filesystem;

// The tests drive the dialog, mainly by calling DoSelectionChange directly, against a renderer
// that logs each request and returns a green picture instead of drawing. The fixture clears the
// stored setting, installs that renderer and writes the sample files before a test builds its
// dialog. A test then compares the logged size, window and counts, and the picture shown, with
// what the selection should give. Calls keeps growing through a test, so it is cleared before the
// step whose requests are counted.
struct RenderCall {
  QSize size;
  TDrawingWindow window;
  // Zero views mark a request made without a design, as for the crossed box. A blank design still
  // reports its six views.
  int views = 0;
  int items = 0;  // of the first view
};

// Draws a plain green picture and records each request.
class RecordingRenderer : public IDesignPreviewRenderer {
public:
  TDrawingWindow VisibleWindow(CCollectionDrawingContainer&) override { return Visible; }
  QImage RenderToImage(CCollectionDrawingContainer& design, const QSize& size, const TDrawingWindow& window,
                       const std::function<void()>& scene) override {
    // The scene is never run here, but an empty one is refused because a drawing renderer would
    // have to call it.
    if (!scene) throw std::logic_error("no scene");
    RenderCall call{size, window, design.GetCount(), 0};
    if (design.GetCount() > 0) call.items = design.GetContainer(0)->GetGraphObjCount();
    // Recorded before the failure below, so a request that throws is counted as well.
    Calls.push_back(call);
    if (Fail) throw Exception("The drawing context cannot be made.");
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::green);
    return image;
  }
  // Differs from the window 8..72 by 19..51 of the sample design, so a test can tell which of the
  // two the dialog used.
  TDrawingWindow Visible{-5, -5, 55, 45};
  bool Fail = false;
  std::vector<RenderCall> Calls;
};

// The setting outlives a dialog, so a value left by an earlier test would decide whether the next
// one starts ticked.
void ClearShowPreviewSetting() {
  CRegistryManager settings(kApplicationRootKey, true);
  if (settings.ValueExists(kShowPreviewValue)) settings.DeleteValue(kShowPreviewValue);
}

// Returns false and leaves value untouched when nothing is stored, so callers check the result
// before they trust value.
bool ShowPreviewSetting(bool& value) {
  CRegistryManager settings(kApplicationRootKey, false);
  if (!settings.ValueExists(kShowPreviewValue)) return false;
  value = settings.ReadBool(kShowPreviewValue);
  return true;
}

int CountRed(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      // White has full green and blue and so does not count; only clearly red text pixels do.
      if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++n;
    }
  return n;
}

class OpenZovDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterDrawingClasses();
    ClearShowPreviewSetting();
    auto owned = std::make_unique<RecordingRenderer>();
    // Ownership moves away on the next line, so this plain pointer is kept to reach Calls and
    // Fail. It is valid only while the renderer stays installed.
    renderer = owned.get();
    previous = SetDesignPreviewRenderer(std::move(owned));
    folder = FreshFolder("open_dialog");
    WriteFile(folder / "bracket.zov", SmallDesign());
    WriteFile(folder / "UPPER.ZOV", SmallDesign());
    WriteFile(folder / "blank.zov", EmptyDesign());
    // The content is a good design, so only the extension can be the reason for not previewing it.
    WriteFile(folder / "notes.txt", SmallDesign());
    // A folder named like a design shows that the extension alone is not enough.
    fs::create_directories(folder / "designs.zov");
  }
  void TearDown() override { SetDesignPreviewRenderer(std::move(previous)); }

  QString Path(const char* name) { return QString::fromStdString((folder / name).string()); }

  RecordingRenderer* renderer = nullptr;
  std::unique_ptr<IDesignPreviewRenderer> previous;
  fs::path folder;
};

TEST_F(OpenZovDialogTest, ShowPreviewIsTickedWithoutTheSettingAndRemembered) {
  // Starts as true, so the false expected below can only come from the stored setting.
  bool stored = true;
  {
    COpenZovDialog dialog;
    EXPECT_TRUE(dialog.ShowPreviewBox->isChecked());
    EXPECT_EQ(dialog.ShowPreviewBox->text(), "Show preview");
    dialog.ShowPreviewBox->setChecked(false);
  }
  // Read after the dialog is gone, so the choice must have been stored by then at the latest.
  ASSERT_TRUE(ShowPreviewSetting(stored));
  EXPECT_FALSE(stored);
  {
    COpenZovDialog dialog;
    EXPECT_FALSE(dialog.ShowPreviewBox->isChecked());
    dialog.ShowPreviewBox->setChecked(true);
  }
  ASSERT_TRUE(ShowPreviewSetting(stored));
  EXPECT_TRUE(stored);
}

TEST_F(OpenZovDialogTest, DesignsOfAnyCaseAreRenderedAtTheirWidenedExtent) {
  COpenZovDialog dialog;
  dialog.PreviewImage->resize(230, 180);
  for (const char* name : {"bracket.zov", "UPPER.ZOV"}) {
    renderer->Calls.clear();
    dialog.DoSelectionChange(Path(name));
    EXPECT_EQ(dialog.CurrentFile, Path(name).toStdString());
    EXPECT_FALSE(dialog.BadFile);
    ASSERT_EQ(renderer->Calls.size(), 1u) << name;
    const RenderCall& call = renderer->Calls[0];
    EXPECT_EQ(call.size, QSize(230, 180));
    EXPECT_EQ(call.items, 2);
    // The window is 64 by 32 units, wider than the design's own extent so that its outer lines do
    // not lie on the picture's edge.
    EXPECT_EQ(call.window, (TDrawingWindow{8, 19, 72, 51})) << name;
    EXPECT_EQ(dialog.ShownImage().pixelColor(10, 10), QColor(Qt::green));
  }
}

TEST_F(OpenZovDialogTest, OtherFilesAndFoldersShowTheCrossedBox) {
  COpenZovDialog dialog;
  for (const char* name : {"notes.txt", "designs.zov", "missing.zov"}) {
    // A good design is selected first, so that CurrentFile has something to lose when the other
    // name follows.
    dialog.DoSelectionChange(Path("bracket.zov"));
    renderer->Calls.clear();
    dialog.DoSelectionChange(Path(name));
    EXPECT_TRUE(dialog.CurrentFile.empty()) << name;
    ASSERT_EQ(renderer->Calls.size(), 1u) << name;
    // The crossed box also goes through the renderer, as one request with the empty window and no
    // views.
    EXPECT_EQ(renderer->Calls[0].window, kEmptyPreviewWindow) << name;
    EXPECT_EQ(renderer->Calls[0].views, 0) << name;
  }
}

TEST_F(OpenZovDialogTest, DesignWithoutItemsIsShownInTheEditorsVisibleWindow) {
  COpenZovDialog dialog;
  dialog.DoSelectionChange(Path("blank.zov"));
  ASSERT_EQ(renderer->Calls.size(), 1u);
  EXPECT_EQ(renderer->Calls[0].window, renderer->Visible);
  // The views are there but hold no items, so there is no extent to use and the renderer's visible
  // window takes its place.
  EXPECT_EQ(renderer->Calls[0].views, 6);
}

TEST_F(OpenZovDialogTest, EveryDamagedFileShowsTheBadFormatText) {
  COpenZovDialog dialog;
  dialog.PreviewImage->resize(230, 180);
  // Made at the same label size as the pictures below, since they are compared pixel by pixel.
  const QImage badText = dialog.CreateBadFileBitmap();
  const AnsiString lastCheck = LastAssertionText();
  ScopedThrowingAssertions asserts;
  for (const auto& [what, bytes] : DamagedDesigns()) {
    const fs::path path = folder / ("damaged " + what + ".zov");
    WriteFile(path, bytes);
    renderer->Calls.clear();
    dialog.DoSelectionChange(QString::fromStdString(path.string()));
    EXPECT_TRUE(dialog.BadFile) << what;
    // Unlike a file that is no design, a damaged one stays the current file.
    EXPECT_EQ(dialog.CurrentFile, path.string()) << what;
    EXPECT_TRUE(renderer->Calls.empty()) << what;
    EXPECT_EQ(dialog.ShownImage(), badText) << what;
    // Nothing read before the damage was found may stay behind in the preview design.
    EXPECT_EQ(dialog.PreviewDesign->GetCount(), 0) << what;
  }
  // The text is unchanged, so the damaged files were turned away without leaving a new assertion
  // message.
  EXPECT_EQ(LastAssertionText(), lastCheck);
  // A good file afterwards is a picture again.
  dialog.DoSelectionChange(Path("bracket.zov"));
  EXPECT_FALSE(dialog.BadFile);
  EXPECT_EQ(renderer->Calls.size(), 1u);
}

TEST_F(OpenZovDialogTest, BadFormatTextIsDrawnWordWrappedOnButtonFace) {
  COpenZovDialog dialog;
  dialog.PreviewImage->resize(230, 180);
  const QImage image = dialog.CreateBadFileBitmap();
  EXPECT_EQ(image.size(), QSize(230, 180));
  const QColor face = dialog.palette().color(QPalette::Button);
  EXPECT_EQ(image.pixelColor(0, 0), face);
  EXPECT_EQ(image.pixelColor(229, 179), face);
  // Several lines of text: dark pixels in the top rows and further down.
  auto darkRows = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y).lightness() < 100) {
        ++darkRows;
        // One dark pixel is enough, so each row counts once however much text it holds.
        break;
      }
  // A single line of text covers little more than one ascent of rows, so more than three ascents
  // need several lines.
  EXPECT_GT(darkRows, 3 * QFontMetrics(dialog.font()).ascent());
}

TEST_F(OpenZovDialogTest, FailedOrMissingRendererShowsCannotCreatePreview) {
  COpenZovDialog dialog;
  dialog.PreviewImage->resize(230, 180);
  renderer->Fail = true;
  dialog.DoSelectionChange(Path("bracket.zov"));
  EXPECT_FALSE(dialog.BadFile);
  EXPECT_EQ(dialog.ShownImage(), dialog.CreateErrorBitmap());
  EXPECT_GT(CountRed(dialog.ShownImage()), 30);
  // Centred: the red text has white above and below it.
  EXPECT_EQ(dialog.ShownImage().pixelColor(115, 5), QColor(Qt::white));

  // The returned owner is dropped here, which destroys the recorder; the fixture's renderer
  // pointer must not be used after this.
  SetDesignPreviewRenderer(nullptr);
  dialog.DoSelectionChange(Path("notes.txt"));
  // Even the crossed box needs a renderer, so without one a file that is no design ends in the
  // error picture too.
  EXPECT_EQ(dialog.ShownImage(), dialog.CreateErrorBitmap());
}

TEST_F(OpenZovDialogTest, UntickingShowsTheCrossedBoxAndTickingReloads) {
  COpenZovDialog dialog;
  dialog.DoSelectionChange(Path("bracket.zov"));
  renderer->Calls.clear();
  dialog.ShowPreviewBox->click();  // off
  // Unticking makes exactly one request, the crossed box without a design.
  ASSERT_EQ(renderer->Calls.size(), 1u);
  EXPECT_EQ(renderer->Calls[0].window, kEmptyPreviewWindow);
  EXPECT_EQ(renderer->Calls[0].views, 0);
  // Unticked: a new design is noted but not read.
  dialog.DoSelectionChange(Path("UPPER.ZOV"));
  EXPECT_EQ(renderer->Calls.size(), 1u);
  dialog.ShowPreviewBox->click();  // on
  ASSERT_EQ(renderer->Calls.size(), 2u);
  EXPECT_EQ(renderer->Calls[1].window, (TDrawingWindow{8, 19, 72, 51}));
  EXPECT_EQ(renderer->Calls[1].items, 2);
}

TEST_F(OpenZovDialogTest, TheDialogPreviewsTheCurrentFileWhenItOpens) {
  COpenZovDialog dialog;
  dialog.FileName = Path("bracket.zov").toStdString();
  bool typeListShown = true;
  QString caption;
  QSize image;
  auto* timer = new QTimer;
  timer->setInterval(5);
  // Execute returns only when the dialog closes, so the open dialog is inspected from a timer that
  // polls until it is visible. The values are copied out and reject then lets Execute return.
  QObject::connect(timer, &QTimer::timeout, [&] {
    if (!dialog.isVisible()) return;
    timer->stop();
    typeListShown = dialog.findChild<QWidget*>("fileTypeCombo")->isVisible();
    caption = dialog.ShowPreviewBox->text();
    image = dialog.PreviewImage->size();
    dialog.reject();
  });
  timer->start();
  dialog.Execute();
  delete timer;
  EXPECT_FALSE(typeListShown);
  // Read while the dialog is open; a dialog that was only constructed has "Show preview" with a
  // small p.
  EXPECT_EQ(caption, "Show Preview");
  ASSERT_FALSE(renderer->Calls.empty());
  // The very first request is already the design, with no crossed box drawn before it.
  EXPECT_EQ(renderer->Calls[0].window, (TDrawingWindow{8, 19, 72, 51}));
  // The preview column: the panel less 5 pixels a side, 30 below for the box.
  EXPECT_EQ(image.width(), dialog.PreviewPanel->contentsRect().width() - 10);
  EXPECT_EQ(image.height(), dialog.PreviewPanel->contentsRect().height() - 30);
  // Closing clears the preview design.
  EXPECT_EQ(dialog.PreviewDesign->GetCount(), 0);
}

}  // namespace
