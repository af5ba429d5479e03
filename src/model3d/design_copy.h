// Throw-away copies of a design for the 3D builders: only lines that describe material. Comment
// (14) and export (15) lines and groups go, and texts may be traced into plain lines so that
// lettering is modelled as ordinary lines. The design passed in is never changed.
#pragma once

class CCollectionDrawingContainer;
class CDrawingContainer;

struct TContainersConvertOptions {
  // Replace every text item of every view by the lines that trace its glyphs.
  bool ConvertTexts = false;
  // Delete the comment and export lines and groups of every view.
  bool RemoveCommentLines = false;
};

extern const TContainersConvertOptions ConvertOptionsNone;
extern const TContainersConvertOptions ConvertOptionsTexts;
extern const TContainersConvertOptions ConvertOptionsCommentLines;
extern const TContainersConvertOptions ConvertOptionsAll;

class CContainersConverter {
public:
  CContainersConverter() = default;
  // A copy with the converter's comment-line removal and, with convertTexts, texts as lines.
  // The caller owns it; null when the design cannot be copied.
  CCollectionDrawingContainer* Convert(CCollectionDrawingContainer* design, bool convertTexts);

  bool RemoveCommentLines = true;
};

// The worker behind the converter: a deep copy, then (in this order) the comment and export lines
// removed and the texts converted, so that a text on a comment line is deleted, not traced. The
// caller owns the copy; null when the design cannot be copied (or none is given).
CCollectionDrawingContainer* MakeConvertedCopy(CCollectionDrawingContainer* design, TContainersConvertOptions options);

// Removes the comment and export lines and groups of every view, in place.
void RemoveCommentAndExportLines(CCollectionDrawingContainer* design);
// The same for one view. A grouped line is left to its top-level group, which decides for all
// its members; the locked (linked) members of a removed group stay, detached.
void RemoveCommentAndExportLinesFromView(CDrawingContainer* view);

// The design's manufacturing copy (TManufacturingHooks::Convert, drawing/collection_operations.h)
// made by the converter: texts as lines, no comment or export lines. The part's half of the hooks
// stays as it is; removing puts back no converter.
void InstallDesignCopyConverter();
void RemoveDesignCopyConverter();
