/*
 * Hosts an OpenGL scene in a Qt widget and leaves the drawing to callbacks. The requested pixel
 * format has to be set before Qt creates the context; initializeGL then checks that context,
 * builds the enabled fonts and runs the set-up callback, after which resizes and paints are passed
 * on to their own callbacks. Fonts live and die with the context, so they are released both when
 * it is lost and when the panel goes. Failures meet in HandleOpenGLError, which throws or reports
 * and then ends the program. The rest loads bitmaps and saves or prints the rendered frame.
 */
#include "editor/ui/opengl_panel.h"

#include <QCoreApplication>
#include <QImage>
#include <QOpenGLContext>
#include <QPainter>
#include <QPrinter>
#include <QResizeEvent>
#include <QScreen>
#include <QSurfaceFormat>
#include <QTimer>

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "editor/opengl_failure.h"
#include "foundation/exceptions.h"
#include "foundation/internal_error.h"
#include "foundation/message_dialog.h"
#include "foundation/system_helpers.h"

COpenGLPanel::COpenGLPanel(QWidget* parent) : QOpenGLWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  ApplyRequestedFormat();
}

COpenGLPanel::~COpenGLPanel() {
  // The widget's own destruction ends the context; by then this object is gone.
  QObject::disconnect(FContextWatch);
  // The font lists belong to this context, so it is made current before they are deleted. A panel
  // that never got a context skips this.
  if (context() != nullptr && context()->isValid()) {
    makeCurrent();
    DeleteFont(FFont2D);
    DeleteFont(FFont3D);
    doneCurrent();
  }
}

// Keeps exactly one of the two buffering flags set. With double buffering on before, asking for
// both drops GDI, while asking for neither turns GDI on and so selects a single buffer.
void COpenGLPanel::SetPFDFlags(TPFDFlags flags) {
  const bool gdi = (flags & f_PFD_SUPPORT_GDI) != 0, doubled = (flags & f_PFD_DOUBLEBUFFER) != 0;
  // Must be read before FPFDFlags is overwritten, as it decides which flag gives way.
  const bool hadDouble = (FPFDFlags & f_PFD_DOUBLEBUFFER) != 0;
  // GDI drawing and double buffering exclude each other: of both, the one set before stays; of
  // neither, the one not set before comes in.
  if (gdi && doubled) flags &= static_cast<TPFDFlags>(~(hadDouble ? f_PFD_SUPPORT_GDI : f_PFD_DOUBLEBUFFER));
  else if (!gdi && !doubled) flags |= hadDouble ? f_PFD_SUPPORT_GDI : f_PFD_DOUBLEBUFFER;
  FPFDFlags = flags;
  ApplyRequestedFormat();
}

void COpenGLPanel::ApplyRequestedFormat() {
  // The fixed pipeline needs the compatibility profile; colour and depth as the properties ask,
  // depth at most the 24 bits that X servers offer.
  QSurfaceFormat format;
  format.setRenderableType(QSurfaceFormat::OpenGL);
  format.setProfile(QSurfaceFormat::CompatibilityProfile);
  format.setVersion(2, 1);
  // Bits per channel: 32 and 24 give 8, 16 and 15 give 5, anything less 4. At 16 bits green takes
  // 6, making 5-6-5; alpha bits are requested only from 32 up.
  const int channel = cColorBits >= 24 ? 8 : (cColorBits >= 15 ? 5 : 4);
  format.setRedBufferSize(channel);
  format.setGreenBufferSize(cColorBits == 16 ? 6 : channel);
  format.setBlueBufferSize(channel);
  format.setAlphaBufferSize(cColorBits >= 32 ? 8 : 0);
  format.setDepthBufferSize(std::min<int>(cDepthBits, 24));
  format.setSwapBehavior((FPFDFlags & f_PFD_DOUBLEBUFFER) != 0 ? QSurfaceFormat::DoubleBuffer
                                                               : QSurfaceFormat::SingleBuffer);
  format.setStereo((FPFDFlags & f_PFD_STEREO) != 0);
  // Qt takes a format only until the widget is initialized, so flags set after that do not change
  // the live context.
  setFormat(format);
}

// ---------------------------------------------------------------- context

void COpenGLPanel::initializeGL() {
  if (OnPreInit) OnPreInit(this);
  QOpenGLContext* ctx = context();
  // A core profile is refused because the fixed pipeline and display lists do not exist there. A
  // 2.1 context has no profile and passes.
  FContextCreated = ctx != nullptr && ctx->isValid() && ctx->format().profile() != QSurfaceFormat::CoreProfile;
  // A test switch: the program's tests make every panel fail as a broken driver would.
  const char* fail = std::getenv("TESSALINE_TEST_OPENGL_FAILURE");
  // Any non-empty value triggers the failure, even "0".
  if (fail != nullptr && *fail != '\0') FContextCreated = false;
  if (!FContextCreated) {
    HandleOpenGLError("OpenGL context creation failed");
    return;
  }
  // initializeGL can run again for a new context, so the watch on the former one is dropped first.
  QObject::disconnect(FContextWatch);
  // The direct connection runs ContextLost inside the signal, while the context can still be made
  // current.
  FContextWatch = connect(ctx, &QOpenGLContext::aboutToBeDestroyed, this, [this] { ContextLost(); }, Qt::DirectConnection);
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  for (int i = 0; i < 4; ++i) FViewport[i] = viewport[i];
  if (Font3D_Enabled) Create3DFont();
  if (Font2D_Enabled) Create2DFont();
  // Comes last so that the handler finds the context current and the enabled fonts already built.
  if (OnOpenGLSetupContext) OnOpenGLSetupContext(this);
}

void COpenGLPanel::ContextLost() {
  // Display lists die with the context.
  if (context() != nullptr && context()->isValid()) {
    makeCurrent();
    DeleteFont(FFont2D);
    DeleteFont(FFont3D);
    doneCurrent();
  }
  // Cleared even when the context could not be made current, so no font outlives its context;
  // initializeGL builds the enabled ones again.
  FFont2D.reset();
  FFont3D.reset();
}

void COpenGLPanel::resizeEvent(QResizeEvent* event) {
  QOpenGLWidget::resizeEvent(event);
  // A widget that could not get a context is told so once it is shown.
  if (isVisible() && (context() == nullptr || !context()->isValid()) && !FFailureScheduled) {
    FContextCreated = false;
    HandleOpenGLError("OpenGL context creation failed");
  }
}

// The size arguments are ignored: FViewport takes what OpenGL itself reports, and is up to date
// before the handler runs.
void COpenGLPanel::resizeGL(int, int) {
  GLint viewport[4] = {0, 0, 0, 0};
  glGetIntegerv(GL_VIEWPORT, viewport);
  for (int i = 0; i < 4; ++i) FViewport[i] = viewport[i];
  if (OnOpenGLEvSize) OnOpenGLEvSize(this);
}

void COpenGLPanel::paintGL() {
  if (!OnOpenGLRenderScene) return;
  // Only sets the value for a later clear of the accumulation buffer; the glClear below covers
  // colour and depth.
  glClearAccum(0.0f, 0.0f, 0.0f, 1.0f);
  glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // The toolkit presents the frame after the paint, also with a manual swap.
  OnOpenGLRenderScene(this);
}

// Returns true only when this panel's context is current afterwards. The first two failures are
// reported, which may throw; later ones just return false, so a repaint loop does not repeat the
// report endlessly.
bool COpenGLPanel::SetCurrentContext() {
  if (context() == nullptr || !context()->isValid()) return false;
  if (isActiveGLContext()) return true;
  makeCurrent();
  if (QOpenGLContext::currentContext() == context()) return true;
  ++FFailedMakeCurrent;
  if (FFailedMakeCurrent <= 2) HandleOpenGLError("wglMakeCurrent: 0 : the context cannot be made current");
  return false;
}

bool COpenGLPanel::isActiveGLContext() const {
  // Without the null test, a panel with no context would count as active whenever no context is
  // current.
  return context() != nullptr && QOpenGLContext::currentContext() == context();
}

bool COpenGLPanel::PanelShareLists(COpenGLPanel* other) const {
  return other != nullptr && context() != nullptr && other->context() != nullptr &&
         QOpenGLContext::areSharing(context(), other->context());
}

bool COpenGLPanel::QueryOpenGLExtention(const AnsiString& name) {
  if (!SetCurrentContext()) return false;
  const auto* text = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (text == nullptr) return false;
  // Compares whole words: a plain substring search would find GL_EXT_texture inside
  // GL_EXT_texture3D.
  std::istringstream words(text);
  std::string word;
  while (words >> word)
    if (word == name) return true;
  return false;
}

int COpenGLPanel::GetDisplayBPP() const {
  const QScreen* s = screen();
  return s != nullptr ? s->depth() : 24;
}

// The display mode is not changed from here, so the answer is false for every depth.
bool COpenGLPanel::SetDisplayBPP(int) { return false; }

// ---------------------------------------------------------------- failures

void COpenGLPanel::HandleOpenGLError(const AnsiString& message) {
  if (QCoreApplication::closingDown()) return;
  // Callers that asked for an exception get it before anything is logged or scheduled.
  if (DontShowErrorMessageThrowException) throw Exception(message);
  std::fprintf(stderr, "OpenGL failure: %s\n", message.c_str());
  try {
    AppendToExceptionLog("OpenGL failure: " + message);
  } catch (const std::exception&) {
    // The log is a help, not a condition: the failure is on standard error already.
  }
  // Every failure reaches standard error and the log, but the dialog and the exit are scheduled
  // once.
  if (FFailureScheduled) return;
  FFailureScheduled = true;
  // Not inside the paint or the set-up that failed: the dialog and the save come after it.
  QTimer::singleShot(0, QCoreApplication::instance(), [message] {
    ShowOpenGLFailureDialog(message);
    OfferDesignSave();
    QCoreApplication::exit(1);
  });
}

// ---------------------------------------------------------------- pictures

std::unique_ptr<BMPTexture> COpenGLPanel::LoadBMPTexture(const AnsiString& fileName, bool alpha) {
  QImage image;
  if (!image.load(QString::fromStdString(fileName), "BMP")) return nullptr;
  // Flipped top to bottom because OpenGL takes the first row of a texture as its lowest.
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888).mirrored(false, true);
  if (rgb.isNull()) return nullptr;
  auto texture = std::make_unique<BMPTexture>();
  texture->Components = alpha ? 4 : 3;
  texture->Width = rgb.width();
  texture->Height = rgb.height();
  texture->Format = alpha ? GL_RGBA : GL_RGB;
  texture->Type = GL_UNSIGNED_BYTE;
  texture->Pixels.reserve(static_cast<std::size_t>(rgb.width()) * rgb.height() * texture->Components);
  for (int y = 0; y < rgb.height(); ++y) {
    const uchar* row = rgb.constScanLine(y);
    for (int x = 0; x < rgb.width(); ++x) {
      // Image rows are padded to four bytes, hence the fresh row pointer for each y; the texture
      // is packed without padding. At width 5, a row of 16 bytes yields 15.
      texture->Pixels.insert(texture->Pixels.end(), row + 3 * x, row + 3 * x + 3);
      if (alpha) texture->Pixels.push_back(255);
    }
  }
  return texture;
}

bool COpenGLPanel::SaveOpenGLPanelToFile(const AnsiString& fileName) {
  raise();
  const QImage image = grabFramebuffer();
  return !image.isNull() && image.convertToFormat(QImage::Format_RGB888).save(QString::fromStdString(fileName), "BMP");
}

QRect COpenGLPanel::PrintRectangle(TOpenGLPrintScale scale, QSize picture, int printerDpi, int& pixelsPerInch,
                                   QSize printable) {
  // The margin is 0.18 inch in printer dots, 108 at 600 dpi, and is also the rectangle's top left
  // corner for every scale.
  const int margin = static_cast<int>(printerDpi * 0.18);
  QSize size = picture;
  switch (scale) {
    case pglNone: break;
    case pglProportional:
      // The argument is a reference, so the fallback of 96 is also stored in the caller's
      // variable.
      if (pixelsPerInch < 1) pixelsPerInch = 96;
      // Screen pixels become printer dots of the same physical size: 800 pixels at 96 per inch on
      // a 600 dpi printer give 5000. The wide type keeps the product from overflowing.
      size = QSize(static_cast<int>(static_cast<long long>(picture.width()) * printerDpi / pixelsPerInch),
                   static_cast<int>(static_cast<long long>(picture.height()) * printerDpi / pixelsPerInch));
      break;
    case pglPrintToFit: {
      // One real factor for both sides, so that the picture keeps its proportions and fills the
      // printable area less a margin on each side.
      const double width = printable.width() - 2.0 * margin, height = printable.height() - 2.0 * margin;
      // An empty picture, or a page no larger than its margins, gives an empty rectangle instead
      // of a division by zero or a negative size.
      if (picture.width() <= 0 || picture.height() <= 0 || width <= 0 || height <= 0) {
        size = QSize(0, 0);
        break;
      }
      // The tighter side decides. A 1000 x 500 picture in 2000 x 3000 dots allows factors 2 and 6,
      // so it prints at 2000 x 1000.
      const double factor = std::min(width / picture.width(), height / picture.height());
      size = QSize(static_cast<int>(picture.width() * factor), static_cast<int>(picture.height() * factor));
      break;
    }
  }
  return QRect(margin, margin, size.width(), size.height());
}

void COpenGLPanel::PrintOpenGLPanel(QPrinter* printer) {
  raise();
  const QImage image = grabFramebuffer();
  if (image.isNull()) {
    ShowError("Print: Malloc Error");
    return;
  }
  // Holds the default printer made when none is passed, and keeps it alive until painting has
  // ended; a caller's printer stays the caller's.
  std::unique_ptr<QPrinter> own;
  if (printer == nullptr) {
    own = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer = own.get();
  }
  const int dpi = printer->resolution();
  const QRect page = printer->pageLayout().paintRectPixels(dpi);
  const QRect target = PrintRectangle(PrintScale, image.size(), dpi, PixelsPerInch, page.size());
  QPainter painter;
  if (!painter.begin(printer)) return;
  painter.drawImage(target, image);
  painter.end();
}
