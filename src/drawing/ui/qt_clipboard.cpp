/*
 * Puts drawing data, with optional plain text beside it, on the system clipboard through Qt and
 * reads either back. Each call fetches the clipboard afresh and returns false while no application
 * object exists. A single service object is owned here from install to remove, and the core gets
 * it as a raw pointer, so removal has to unregister it before it is destroyed.
 */
#include "drawing/ui/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>

#include <memory>

namespace {

// Another program may hold the clipboard for a moment: four attempts, 100 ms apart.
constexpr int kSetAttempts = 4;
constexpr int kRetryMilliseconds = 100;

std::unique_ptr<TQtClipboard> gInstalled;

QClipboard* SystemClipboard() { return qApp != nullptr ? QGuiApplication::clipboard() : nullptr; }

}  // namespace

bool TQtClipboard::SetContents(const std::vector<std::uint8_t>& data, const AnsiString& text) {
  QClipboard* clipboard = SystemClipboard();
  if (clipboard == nullptr) return false;
  const QByteArray bytes(reinterpret_cast<const char*>(data.data()), static_cast<qsizetype>(data.size()));
  for (int attempt = 0; attempt < kSetAttempts; ++attempt) {
    // Three waits at most, so a copy that is refused each time sleeps 300 ms on the calling thread
    // before it returns false.
    if (attempt > 0) QThread::msleep(kRetryMilliseconds);
    // Both formats in one change of the clipboard, so that they stay side by side.
    auto* mime = new QMimeData;
    mime->setData(kDrawingClipboardFormat, bytes);
    if (!text.empty()) mime->setText(QString::fromStdString(text));
    // The clipboard owns the object from here on, which is why every attempt builds a new one.
    clipboard->setMimeData(mime);
    // The clipboard shows what it holds: our data, unless it refused to take it.
    const QMimeData* now = clipboard->mimeData();
    if (now != nullptr && now->hasFormat(kDrawingClipboardFormat) && now->data(kDrawingClipboardFormat) == bytes)
      return true;
  }
  return false;
}

bool TQtClipboard::GetPrivateData(std::vector<std::uint8_t>& data) {
  QClipboard* clipboard = SystemClipboard();
  const QMimeData* mime = clipboard != nullptr ? clipboard->mimeData() : nullptr;
  if (mime == nullptr || !mime->hasFormat(kDrawingClipboardFormat)) return false;
  const QByteArray bytes = mime->data(kDrawingClipboardFormat);
  data.assign(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
              reinterpret_cast<const std::uint8_t*>(bytes.constData()) + bytes.size());
  return true;
}

bool TQtClipboard::GetText(AnsiString& text) {
  QClipboard* clipboard = SystemClipboard();
  const QMimeData* mime = clipboard != nullptr ? clipboard->mimeData() : nullptr;
  if (mime == nullptr || !mime->hasText()) return false;
  text = mime->text().toStdString();
  // Empty text counts as no text, although the argument has been overwritten by then.
  return !text.empty();
}

bool TQtClipboard::HasPrivateData() {
  QClipboard* clipboard = SystemClipboard();
  const QMimeData* mime = clipboard != nullptr ? clipboard->mimeData() : nullptr;
  return mime != nullptr && mime->hasFormat(kDrawingClipboardFormat);
}

void InstallQtClipboard() {
  if (!gInstalled) gInstalled = std::make_unique<TQtClipboard>();
  SetClipboardService(gInstalled.get());
}

void RemoveQtClipboard() {
  // A service that someone else has registered since stays in place.
  if (GetClipboardService() == gInstalled.get()) SetClipboardService(nullptr);
  gInstalled.reset();
}
