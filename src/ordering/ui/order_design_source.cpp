/*
 * Makes the two temporary files that go with an order, a copy of the design and a thumbnail, and
 * returns the path of each. Both take their name from BaseName and differ in the extension. With
 * no design open the copy stops with an exception, while the thumbnail falls back to a drawn
 * notice and throws only if its file cannot be written.
 */
#include "ordering/ui/order_design_source.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <fstream>

#include "app/design_preview.h"
#include "app/ui/design_preview_renderer.h"
#include "editor/ui/editor_panel.h"
#include "foundation/exceptions.h"
#include "foundation/streams.h"
#include "foundation/system_helpers.h"
#include "jobs/vellworks.h"

namespace {
constexpr int kThumbnailSize = 250;
}

CWorksOrderDesignSource::CWorksOrderDesignSource(std::function<AnsiString()> designFile)
    : FDesignFile(std::move(designFile)) {}

// Cuts the path at the last slash and the name at its last dot, so "/work/panel.v2.x" gives
// "panel.v2". A dot in first place is kept, otherwise ".x" would leave nothing.
AnsiString CWorksOrderDesignSource::BaseName() const {
  AnsiString name = FDesignFile ? FDesignFile() : AnsiString();
  const std::size_t slash = name.find_last_of('/');
  if (slash != AnsiString::npos) name = name.substr(slash + 1);
  const std::size_t dot = name.find_last_of('.');
  if (dot != AnsiString::npos && dot > 0) name = name.substr(0, dot);
  return IsValidFileName(name) && name != "." && name != ".." ? name : AnsiString("Untitled");
}

AnsiString CWorksOrderDesignSource::SaveDesignCopyForOrder() {
  if (Vellworks == nullptr) throw Exception("No design is open.");
  TMemoryStream content;
  Vellworks->WriteDesign(content);
  const AnsiString path = JoinPathSafely(GetRunTempFolder(), BaseName() + ".ord");
  content.SaveToFile(path);
  return path;
}

AnsiString CWorksOrderDesignSource::MakeOrderThumbnail() {
  QImage picture;
  CCollectionDrawingContainer* design = Vellworks != nullptr ? Vellworks->GetDesign() : nullptr;
  IDesignPreviewRenderer* renderer = DesignPreviewRenderer();
  if (design != nullptr && renderer != nullptr) {
    try {
      TDrawingWindow window;
      if (!PreviewWindowOf(*design, window)) window = renderer->VisibleWindow(*design);
      picture = renderer->RenderToImage(*design, QSize(kThumbnailSize, kThumbnailSize), window, {});
    } catch (const std::exception&) {
      picture = QImage();
    }
  }
  if (picture.isNull()) {
    picture = QImage(kThumbnailSize, kThumbnailSize, QImage::Format_RGB32);
    picture.fill(Qt::white);
    // The painter ends with this block, before EncodeJpeg reads the image.
    QPainter painter(&picture);
    QFont font;
    font.setPointSize(14);
    painter.setFont(font);
    painter.setPen(Qt::red);
    painter.drawText(QRect(2, 2, kThumbnailSize - 4, kThumbnailSize - 4), Qt::AlignLeft | Qt::AlignTop,
                     "Cannot create preview");
  }
  const std::vector<std::uint8_t> jpeg = EncodeJpeg(picture, -1);
  const AnsiString path = JoinPathSafely(GetRunTempFolder(), BaseName() + ".jpg");
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(jpeg.data()), static_cast<std::streamsize>(jpeg.size()));
  // The stream buffers its output, so a full disk may show only at the flush. A failed open or
  // write also leaves the stream in a failed state, so this one test covers all three.
  if (!out.flush()) throw Exception("Cannot write \"" + path + "\".");
  return path;
}
