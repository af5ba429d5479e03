/*
 * Decides whether a path is a design, loads it into a container for preview and works out which
 * rectangle to show. Loading empties the container first and again on failure, so a caller never
 * sees the previous design under a new name. PreviewWindowOf is meant for a loaded design and
 * reports false when there is nothing to frame.
 */
#include "app/design_preview.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>

#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "foundation/app_info.h"
#include "foundation/streams.h"

AnsiString BadDesignFileText() {
  return AnsiString(
             "Bad file format or this design was created with a newer version of the software. "
             "Please update your software at the download link on ") +
         kMakerWebDomain + ".";
}

bool IsDesignFileName(const AnsiString& path) {
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) return false;
  AnsiString extension = std::filesystem::path(path).extension().string();
  // The unsigned char parameter matters: toupper is undefined for negative values, which bytes of
  // non-ASCII names can be where char is signed.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return extension == ".ZOV";
}

bool LoadPreviewDesign(const AnsiString& path, CCollectionDrawingContainer& design) {
  design.Clear();
  design.ClearViews();
  try {
    // Only regular files: a device or a pipe named *.zov must not block the dialog.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;
    TFileStream file(path, fmOpenRead);
    // Zero means success here; another result falls through to the same clearing as an exception.
    if (design.LoadDesignFromStream(&file) == 0) return true;
  } catch (const std::exception&) {
    // A damaged or unreadable file is shown as a bad file; the reader left the design as it was.
  }
  design.Clear();
  design.ClearViews();
  return false;
}

bool PreviewWindowOf(CCollectionDrawingContainer& design, TDrawingWindow& window) {
  if (design.GetCount() == 0) return false;
  CDrawingContainer* view = design.GetContainer(0);
  if (view->GetGraphObjCount() == 0) return false;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  view->GetDrawingExtent(minX, minY, maxX, maxY);
  if (minX == 0 && minY == 0 && maxX == 0 && maxY == 0) return false;
  // Each margin follows its own side: an extent of (0, 0)-(300, 60) gives dx 10 and dy 2, so the
  // window is (-10, -2)-(310, 62).
  const double dx = (maxX - minX) / 30.0;
  const double dy = (maxY - minY) / 30.0;
  window = TDrawingWindow{minX - dx, minY - dy, maxX + dx, maxY + dy};
  return true;
}
