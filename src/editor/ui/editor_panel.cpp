/*
 * Hosts a 2D editor in an OpenGL widget and translates between the two. Qt's mouse, key, focus and
 * resize events become editor calls with device pixels, shift flags and key codes, while the
 * editor calls back for the context, cursor, repaints and drag outlines. Painting goes to the
 * editor, or to a kept copy of the picture while the editor reports it frozen. The same editor
 * also paints into an offscreen framebuffer for images, which can be encoded as JPEG. Depth
 * counters and the paint flag decide when the context may really be switched.
 */
#include "editor/ui/editor_panel.h"

#include <QBitmap>
#include <QCursor>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStyleHints>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>
#include <QPixmap>
#include <QRubberBand>
#include <QScreen>

#include <GL/gl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

#include "drawing/drawing_container.h"
#include "editor/ui/gl_painter.h"
#include "foundation/exceptions.h"

namespace {

// A magnifier with a plus or minus in its glass, the hot spot at the glass's centre.
QCursor MagnifierCursor(bool plus) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(Qt::white);
  p.drawEllipse(QPoint(12, 12), 8, 8);
  p.setPen(QPen(Qt::black, 4));
  p.drawLine(18, 18, 28, 28);
  p.setPen(QPen(Qt::black, 2));
  p.drawLine(8, 12, 16, 12);
  if (plus) p.drawLine(12, 8, 12, 16);
  // The painter must finish before the pixmap is handed to the cursor.
  p.end();
  return QCursor(pixmap, 12, 12);
}

}  // namespace

// The outline that follows a frame-only drag: a dotted quadrilateral over the picture, which
// lets every mouse event through to the panel.
class TDragFrameOverlay : public QWidget {
public:
  explicit TDragFrameOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
  }
  // Covering the whole panel lets the outline use the panel's own logical coordinates; the
  // geometry is set again on each call, so it follows a resized panel.
  void SetOutline(const QPolygonF& outline) {
    outline_ = outline;
    setGeometry(parentWidget()->rect());
    show();
    raise();
    update();
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QPen pen(Qt::black, 1, Qt::DotLine);
    painter.setPen(pen);
    painter.drawPolygon(outline_);
  }

private:
  QPolygonF outline_;
};

CEditorPanel::CEditorPanel(QWidget* parent) : COpenGLPanel(parent) {
  setFocusPolicy(Qt::StrongFocus);
  // Moves must arrive with no button down too, for what is drawn between clicks.
  setMouseTracking(true);
  editor_ = std::make_unique<C2DEditor>(*this);
  // The painter is built on the editor's draw state, so the editor has to exist first.
  painter_ = std::make_unique<CGLPainter>(editor_->DrawState());
}

CEditorPanel::~CEditorPanel() {
  // The editor frees its lists in the panel's context while both still stand.
  editor_.reset();
}

// ---------------------------------------------------------------- the surface

int CEditorPanel::GetClientWidth() { return static_cast<int>(width() * devicePixelRatioF()); }
// The editor works in device pixels: a height of 400 at a ratio of 1.5 is reported as 600.
int CEditorPanel::GetClientHeight() { return static_cast<int>(height() * devicePixelRatioF()); }

double CEditorPanel::GetPixelsPerInch() {
  const QScreen* s = screen();
  const double dpi = s != nullptr ? s->physicalDotsPerInchX() : 96.0;
  // A screen that reports nothing sensible is taken as an ordinary one.
  return dpi >= 20.0 && dpi <= 2000.0 ? dpi : 96.0;
}

bool CEditorPanel::IsShowing() { return isVisible(); }
void CEditorPanel::RequestPaint() { update(); }
void CEditorPanel::PaintNow() { repaint(); }

// Calls nest, and the context is switched only at the outermost level. During a paint or an
// offscreen picture the right context is already current, so the call is merely counted. A false
// return leaves the count alone, so only a successful call is to be paired with DoneCurrent.
bool CEditorPanel::MakeCurrent() {
  if (inPaint_ || offscreenDepth_ > 0) {
    ++currentDepth_;
    return true;
  }
  if (context() == nullptr || !context()->isValid()) return false;
  if (currentDepth_ == 0 && !SetCurrentContext()) return false;
  ++currentDepth_;
  return true;
}

void CEditorPanel::DoneCurrent() {
  if (currentDepth_ > 0) --currentDepth_;
  // The context is let go at the outermost level only, and not during a paint or an offscreen
  // picture, whose remaining drawing still needs it. A surplus call cannot take the count below
  // zero.
  if (currentDepth_ == 0 && !inPaint_ && offscreenDepth_ == 0 && isActiveGLContext()) doneCurrent();
}

CEditorPainter* CEditorPanel::GetPainter() { return painter_.get(); }

void CEditorPanel::SetCursor(int cursor) {
  switch (cursor) {
    case crMagnify: setCursor(MagnifierCursor(true)); break;
    case crZoomOut: setCursor(MagnifierCursor(false)); break;
    case crNodeEdit: setCursor(Qt::PointingHandCursor); break;
    case crPan: setCursor(Qt::OpenHandCursor); break;
    case crDrawStraight:
    case crDrawCircle:
    case crDrawSpline:
    case crDrawArc:
    case crDrawRect: setCursor(Qt::CrossCursor); break;
    case crTextBeam: setCursor(Qt::IBeamCursor); break;
    // An unlisted cursor number drops the panel's own cursor, so the parent widget's shows.
    default: unsetCursor(); break;
  }
}

void CEditorPanel::CaptureMouse() {
  // While a button is down the pointer belongs to the panel anyway; a grab is only needed for
  // what is being drawn between clicks.
  if (QGuiApplication::mouseButtons() == Qt::NoButton && isVisible()) grabMouse();
}

void CEditorPanel::ReleaseMouseCapture() { releaseMouse(); }

unsigned CEditorPanel::GetDoubleClickTime() {
  return static_cast<unsigned>(std::max(0, QGuiApplication::styleHints()->mouseDoubleClickInterval()));
}

void CEditorPanel::ShowDragFrame(const int x[4], const int y[4]) {
  // The picture under the outline stays as it was until the drag ends.
  KeepPicture();
  if (dragFrame_ == nullptr) dragFrame_ = new TDragFrameOverlay(this);
  const double ratio = devicePixelRatioF();
  QPolygonF outline;
  // The corners come in device pixels, while the overlay paints in logical ones: at a ratio of 2,
  // x = 300 becomes 150.
  for (int i = 0; i < 4; ++i) outline << QPointF(x[i] / ratio, y[i] / ratio);
  dragFrame_->SetOutline(outline);
}

void CEditorPanel::HideDragFrame() {
  if (dragFrame_ != nullptr) dragFrame_->hide();
}

void CEditorPanel::KeepPicture() {
  // A picture already kept is not replaced, so repeated calls during one drag or pan retain the
  // first picture and the offset gathered so far. paintGL drops it at the next full paint.
  if (!frozenPicture_.isNull() || context() == nullptr || !context()->isValid()) return;
  const bool wasCurrent = isActiveGLContext();
  makeCurrent();
  const int w = GetClientWidth(), h = GetClientHeight();
  QImage picture(w, h, QImage::Format_RGBA8888);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, picture.bits());
  // OpenGL delivers the bottom row first and QImage expects the top one, hence the flip.
  frozenPicture_ = picture.mirrored();
  // With the ratio set, drawImage shows the picture at its logical size instead of enlarged.
  frozenPicture_.setDevicePixelRatio(devicePixelRatioF());
  scrollOffset_ = QPoint(0, 0);
  scrollBackground_ = Qt::white;
  // The context is released only if this call made it current and no MakeCurrent is outstanding.
  if (!wasCurrent && currentDepth_ == 0) doneCurrent();
}

void CEditorPanel::ScrollPicture(int dx, int dy, std::int32_t background) {
  // Must come before the offset is changed, since taking a new picture sets the offset to zero.
  KeepPicture();
  // Steps add up in device pixels; paintGL divides the sum by the pixel ratio.
  scrollOffset_ += QPoint(dx, dy);
  // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
  scrollBackground_ = QColor(background & 0xFF, (background >> 8) & 0xFF, (background >> 16) & 0xFF);
  update();
}

bool CEditorPanel::ConfirmOkCancel(const AnsiString& caption, const AnsiString& text) {
  // The question has the pointer to itself.
  releaseMouse();
  QMessageBox box(QMessageBox::Information, QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::Ok | QMessageBox::Cancel);
  // Enter on the untouched box cancels, and so does closing it; only Ok gives true.
  box.setDefaultButton(QMessageBox::Cancel);
  return box.exec() == QMessageBox::Ok;
}

TShiftState CEditorPanel::ShiftOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= ssShift;
  if (modifiers & Qt::AltModifier) shift |= ssAlt;
  if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
  if (buttons & Qt::LeftButton) shift |= ssLeft;
  if (buttons & Qt::RightButton) shift |= ssRight;
  if (buttons & Qt::MiddleButton) shift |= ssMiddle;
  return shift;
}

// Returns 0 for a key without a code, and the key handlers then send no KeyDown or KeyUp. Letters
// give their capital's code with or without Shift, as Qt reports the same key for both: Key_C
// becomes 'A' + 2 = 'C'.
std::uint16_t CEditorPanel::KeyCodeOf(int qtKey, Qt::KeyboardModifiers modifiers) {
  const bool keypad = (modifiers & Qt::KeypadModifier) != 0;
  switch (qtKey) {
    case Qt::Key_Backspace: return vkBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vkTab;
    case Qt::Key_Space: return vkSpace;
    case Qt::Key_F2: return vkF2;
    // "+" is the keypad's own key, or the "=" key with Shift.
    case Qt::Key_Plus: return keypad ? vkAdd : vkOemPlus;
    case Qt::Key_Equal: return vkOemPlus;
    case Qt::Key_Minus: return keypad ? vkSubtract : vkOemMinus;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vkReturn;
    case Qt::Key_Escape: return vkEscape;
    case Qt::Key_PageUp: return vkPrior;
    case Qt::Key_PageDown: return vkNext;
    case Qt::Key_Left: return vkLeft;
    case Qt::Key_Up: return vkUp;
    case Qt::Key_Right: return vkRight;
    case Qt::Key_Down: return vkDown;
    case Qt::Key_Insert: return vkInsert;
    case Qt::Key_Delete: return vkDelete;
    default: break;
  }
  if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<std::uint16_t>('A' + (qtKey - Qt::Key_A));
  if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<std::uint16_t>('0' + (qtKey - Qt::Key_0));
  return 0;
}

void CEditorPanel::ShowZoomBand(int left, int top, int right, int bottom) {
  // Made once and reused; as a child of the panel it is deleted with it.
  if (zoomBand_ == nullptr) zoomBand_ = new QRubberBand(QRubberBand::Rectangle, this);
  const double ratio = devicePixelRatioF();
  zoomBand_->setGeometry(QRect(QPoint(static_cast<int>(left / ratio), static_cast<int>(top / ratio)),
                               QPoint(static_cast<int>(right / ratio), static_cast<int>(bottom / ratio))));
  zoomBand_->show();
}

void CEditorPanel::HideZoomBand() {
  if (zoomBand_ != nullptr) zoomBand_->hide();
}

// ---------------------------------------------------------------- window events

void CEditorPanel::paintGL() {
  inPaint_ = true;
  // Clears the flag on each way out, including the early return for a kept picture and an
  // exception from the editor. A flag left set would make MakeCurrent report success without
  // switching the context.
  struct End {
    bool& flag;
    ~End() { flag = false; }
  } end{inPaint_};
  // Both conditions are needed: a frozen editor with no kept picture still gets a full paint.
  if (editor_->IsPictureFrozen() && !frozenPicture_.isNull()) {
    // The kept picture, moved by a pan under way; the strips it uncovers take the background.
    QPainter painter(this);
    painter.fillRect(rect(), scrollBackground_);
    const double ratio = devicePixelRatioF();
    painter.drawImage(QPointF(scrollOffset_.x() / ratio, scrollOffset_.y() / ratio), frozenPicture_);
    return;
  }
  // Dropping the old copy lets the next drag or pan keep a fresh one.
  frozenPicture_ = QImage();
  editor_->Paint();
  // Painted after the editor, so that it lies over the drawing.
  if (overlay_) {
    QPainter painter(this);
    overlay_(painter);
  }
}

void CEditorPanel::resizeGL(int w, int h) {
  COpenGLPanel::resizeGL(w, h);
  editor_->Resize();
}

void CEditorPanel::focusInEvent(QFocusEvent* event) {
  COpenGLPanel::focusInEvent(event);
  editor_->FocusIn();
}

void CEditorPanel::focusOutEvent(QFocusEvent* event) {
  COpenGLPanel::focusOutEvent(event);
  editor_->FocusOut();
}

QPoint CEditorPanel::DevicePixel(const QPointF& position) const {
  const double ratio = devicePixelRatioF();
  // Floor, not truncation, keeps positions outside the left or top edge negative: -0.5 becomes -1,
  // where a plain cast would give 0, a pixel inside the panel.
  return QPoint(static_cast<int>(std::floor(position.x() * ratio)), static_cast<int>(std::floor(position.y() * ratio)));
}

namespace {

TMouseButton ButtonOf(Qt::MouseButton button) {
  switch (button) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    // Other buttons would pass as the left one, so callers ask EditorButton first.
    default: return mbLeft;
  }
}

bool EditorButton(Qt::MouseButton button) {
  return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
}

}  // namespace

void CEditorPanel::mousePressEvent(QMouseEvent* event) {
  if (!EditorButton(event->button())) return;
  const QPoint p = DevicePixel(event->position());
  editor_->MouseDown(ButtonOf(event->button()), ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void CEditorPanel::mouseMoveEvent(QMouseEvent* event) {
  const QPoint p = DevicePixel(event->position());
  editor_->MouseMove(ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void CEditorPanel::mouseReleaseEvent(QMouseEvent* event) {
  if (!EditorButton(event->button())) return;
  const QPoint p = DevicePixel(event->position());
  // On a release Qt no longer lists the released button among those held, so the editor learns
  // which one it was from the first argument alone.
  editor_->MouseUp(ButtonOf(event->button()), ShiftOf(event->modifiers(), event->buttons()), p.x(), p.y());
}

void CEditorPanel::mouseDoubleClickEvent(QMouseEvent* event) {
  if (!EditorButton(event->button())) return;
  // The double click comes in place of the second press; the press still follows it, as the
  // editor expects (and drops when the double click was handled).
  editor_->DblClick();
  const QPoint p = DevicePixel(event->position());
  editor_->MouseDown(ButtonOf(event->button()),
                     static_cast<TShiftState>(ShiftOf(event->modifiers(), event->buttons()) | ssDouble), p.x(), p.y());
}

void CEditorPanel::keyPressEvent(QKeyEvent* event) {
  std::uint16_t key = KeyCodeOf(event->key(), event->modifiers());
  const TShiftState shift = ShiftOf(event->modifiers(), Qt::NoButton);
  // A key can reach the editor twice, as a code and then as a character: pressing "a" sends
  // KeyDown with 'A' and then KeyPress with 'a'. Ctrl+C sends only the code, because its text is a
  // control character below 32.
  if (key != 0) editor_->KeyDown(key, shift);
  // The characters typed: Backspace, Enter and the printable ones.
  char typed = 0;
  if (event->key() == Qt::Key_Backspace) typed = 8;
  else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) typed = 13;
  else if (event->text().size() == 1 && event->text()[0].unicode() >= 32 && event->text()[0].unicode() < 127)
    typed = static_cast<char>(event->text()[0].unicode());
  if (typed != 0) editor_->KeyPress(typed);
  // Accepted even when nothing was sent, so the key does not travel on to the parent widget.
  event->accept();
}

void CEditorPanel::keyReleaseEvent(QKeyEvent* event) {
  std::uint16_t key = KeyCodeOf(event->key(), event->modifiers());
  if (key != 0) editor_->KeyUp(key, ShiftOf(event->modifiers(), Qt::NoButton));
  event->accept();
}

// Refusing the focus change makes Tab and Shift+Tab arrive in keyPressEvent as ordinary keys.
bool CEditorPanel::focusNextPrevChild(bool) { return false; }

void CEditorPanel::ContextLost() {
  if (editor_) editor_->ReleaseGLObjects();
  COpenGLPanel::ContextLost();
}

// ---------------------------------------------------------------- pictures

QImage CEditorPanel::RenderToBitmap(int width, int height, double x1, double y1, double x2, double y2) {
  if (width <= 0 || height <= 0) throw Exception("ChoosePixelFormat failed 0");
  // The panel's own context when it has one (its display lists stay valid there); otherwise a
  // private one, whose lists go with it.
  const bool own = context() != nullptr && context()->isValid();
  std::unique_ptr<QOpenGLContext> privateContext;
  std::unique_ptr<QOffscreenSurface> offscreen;
  if (own) {
    if (!SetCurrentContext()) throw Exception("wglCreateContext failed 0");
  } else {
    privateContext = std::make_unique<QOpenGLContext>();
    privateContext->setFormat(format());
    if (!privateContext->create()) throw Exception("wglCreateContext failed 0");
    offscreen = std::make_unique<QOffscreenSurface>();
    offscreen->setFormat(privateContext->format());
    offscreen->create();
    if (!privateContext->makeCurrent(offscreen.get())) throw Exception("wglCreateContext failed 0");
    // Names of lists made in another context mean nothing here.
    editor_->ReleaseGLObjects();
  }
  QImage picture;
  {
    // While the depth is above zero, the editor's MakeCurrent and DoneCurrent calls only count.
    // Otherwise they would go for the panel's own context in the middle of the picture, and fail
    // where the panel has none.
    ++offscreenDepth_;
    struct Leave {
      int& depth;
      ~Leave() { --depth; }
    } leave{offscreenDepth_};
    QOpenGLFramebufferObjectFormat fboFormat;
    // A framebuffer object has no depth or stencil buffer unless one is asked for.
    fboFormat.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    // Lives in the inner block so that, after a successful paint, it is destroyed while its
    // context is still current.
    QOpenGLFramebufferObject fbo(width, height, fboFormat);
    if (!fbo.isValid() || !fbo.bind()) {
      if (privateContext) privateContext->doneCurrent();
      throw Exception("SetPixelFormat failed 0");
    }
    try {
      editor_->PaintOffscreen(width, height, x1, y1, x2, y2);
      glFinish();
      // The image is read before the framebuffer is released, and the conversion drops the alpha
      // channel.
      picture = fbo.toImage().convertToFormat(QImage::Format_RGB888);
    } catch (...) {
      fbo.release();
      if (privateContext) {
        editor_->ReleaseGLObjects();
        privateContext->doneCurrent();
      }
      throw;
    }
    fbo.release();
  }
  if (privateContext) {
    // The lists belong to the private context, which ends with this call, so the editor must give
    // them up before the context is let go.
    editor_->ReleaseGLObjects();
    privateContext->doneCurrent();
  } else {
    doneCurrent();
  }
  return picture;
}

std::vector<std::uint8_t> CEditorPanel::RenderToJpeg(int width, int height, double x1, double y1, double x2, double y2,
                                                     int quality) {
  // Failure shows in two ways: a picture that cannot be made throws, while one that cannot be
  // encoded gives an empty vector.
  return EncodeJpeg(RenderToBitmap(width, height, x1, y1, x2, y2), quality);
}

namespace {

// libjpeg reports a failure by calling error_exit, which must not return: it jumps back to the
// encoder, which gives up with no bytes.
struct TJpegErrors {
  // Has to stay the first member: JpegFailed receives a pointer to it and casts that to the whole
  // struct.
  jpeg_error_mgr Manager;
  std::jmp_buf Back;
};

void JpegFailed(j_common_ptr info) { std::longjmp(reinterpret_cast<TJpegErrors*>(info->err)->Back, 1); }

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const QImage& image, int quality) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  std::vector<std::uint8_t> bytes;
  // A null image gives no bytes, without starting libjpeg.
  if (rgb.isNull()) return bytes;
  jpeg_compress_struct info{};
  TJpegErrors errors{};
  info.err = jpeg_std_error(&errors.Manager);
  // Set after jpeg_std_error, which fills in all the handlers and would overwrite this one. The
  // standard error_exit ends the process.
  errors.Manager.error_exit = JpegFailed;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // The return point must be set before the first call that can fail. setjmp gives 0 here and 1
  // when JpegFailed jumps back.
  if (setjmp(errors.Back) != 0) {
    jpeg_destroy_compress(&info);
    std::free(buffer);
    return {};
  }
  jpeg_create_compress(&info);
  // libjpeg allocates the output buffer with malloc and enlarges it as needed. It remains the
  // caller's to free, as jpeg_destroy_compress does not do so.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(rgb.width());
  info.image_height = static_cast<JDIMENSION>(rgb.height());
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  // A quality outside 1 to 100, such as 0 or 101, is replaced by the default rather than clamped
  // to the nearest limit.
  jpeg_set_quality(&info, quality >= 1 && quality <= 100 ? quality : kDefaultJpegQuality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    // Rows are fetched one by one because QImage pads each to a multiple of four bytes: 5 pixels
    // take 15 bytes but occupy 16. The cast only satisfies libjpeg's signature; the row is not
    // written to.
    JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  // Finishing flushes the last data and sets the final buffer and size, so the bytes may be copied
  // only after it.
  jpeg_finish_compress(&info);
  bytes.assign(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}
