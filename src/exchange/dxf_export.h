// The drawing export: a view, every view or the selection written as a DXF drawing of release
// 12 ("AC1009") for other CAD programs, and the shared ground of the export writers.
//
// Coordinates are written in the display unit (millimetres or inches); a leading comment (group
// 999) names it, and the import reads it back. Every line goes on the layer of its machine kind
// ("MILL", "LASER", ...), or of its view when every view is exported ("TOP", "FRONT", ...).
// Straights, arcs and circles stay what they are; splines become arcs and straights that keep
// within 0.001 mm of them; stroke texts are TEXT entities, outline texts the closed POLYLINEs
// of their contours. A file is written whole through a temporary file beside it: a failed export
// leaves no half file and keeps an older file of the name.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/types.h"
#include "geometry/point.h"

class CCollectionDrawingContainer;
class CDrawingContainer;
class CDrawingPrim;
class CGraphic;
class CSpline;

inline constexpr const char* kExportFailedText = "Error exporting Zov design...";
// The reference square's layer; its side is 25 mm or 1 inch, by the display unit.
inline constexpr const char* kReferenceLayer = "REFERENCE";
// How far a spline's arcs may stray from it, mm.
inline constexpr double kSplineArcTolerance = 0.001;
// The leading comment names the unit: "... units: millimetres" or "... units: inches".
inline constexpr const char* kDxfUnitsCommentMm = "Tessaline DXF R12 export, units: millimetres";
inline constexpr const char* kDxfUnitsCommentInch = "Tessaline DXF R12 export, units: inches";

// The layer of a machine kind's lines ("0" for a kind without a name of its own).
const char* DxfLayerOfMachine(std::uint8_t machineType);
// The layer of a view when every view is exported ("TOP" ... "BACK").
const char* DxfLayerOfView(int view);

// A piece of a curve replaced by an arc or a straight, in curve order, mm.
struct TCurvePiece {
  bool IsArc = false;
  T2DPoint Start;
  T2DPoint End;
  T2DPoint Centre;
  double Radius = 0.0;
  // Counter-clockwise from Start to End when true, clockwise when false.
  bool CounterClockwise = true;
};
// The spline as arcs and straights that nowhere stray more than the tolerance from it (each
// piece is checked at 32 points and cut in half until it keeps within the tolerance).
std::vector<TCurvePiece> SplineToArcs(const CSpline& spline, double tolerance = kSplineArcTolerance);

// A straight (Sweep 0) or an arc of a text's traced lines, mm: an arc runs from Start round its
// centre by Sweep (positive counter-clockwise) to End.
struct TTracedPiece {
  T2DPoint Start;
  T2DPoint End;
  double Sweep = 0.0;
  T2DPoint Centre;
  double Radius = 0.0;
};
// A stroke text's pen strokes as straights, an outline text's contours as arcs and straights
// (none when its font cannot be traced); any other item gives none.
std::vector<TTracedPiece> TraceText(CGraphic* text);

// The base of the export writers: the file name, the failure's text, and the whole file written
// at once through a temporary file beside it.
class CExportManager {
public:
  explicit CExportManager(const AnsiString& fileName);
  virtual ~CExportManager() = default;
  CExportManager(const CExportManager&) = delete;
  CExportManager& operator=(const CExportManager&) = delete;

  // Writes the lines of the view, comment lines (type 14) only with commentLines; false when
  // the file could not be written (ErrorText says why).
  virtual bool ExportContainer(CDrawingContainer& view, bool commentLines) = 0;
  const AnsiString& GetFileName() const { return FFileName; }
  const AnsiString& ErrorText() const { return FErrorText; }

protected:
  // The bytes become the file, or nothing does; false with ErrorText on failure.
  bool WriteWhole(const std::string& bytes);

  AnsiString FFileName;
  AnsiString FErrorText;
};

class CExportToDXFManager : public CExportManager {
public:
  explicit CExportToDXFManager(const AnsiString& fileName);

  void SetIncludeReferenceSquare(bool value) { FReferenceSquare = value; }
  // Every view of the design (the view's own design unless set), each on a layer of its own,
  // left to right.
  void SetExportAllViews(bool value) { FAllViews = value; }
  void SetDesign(CCollectionDrawingContainer* design) { FDesign = design; }
  void SetExportTapperLines(bool value) { FTapperLines = value; }
  void SetExportBenderLines(bool value) { FBenderLines = value; }
  // The unit of the coordinates; the display unit unless set.
  void SetInches(bool value) { FInches = value; }
  // Notes made for this export (the bend and tap notes): a selection export writes those of its
  // view beside the selected lines.
  void SetNoteItems(std::vector<CDrawingPrim*> items) { FNotes = std::move(items); }

  // The view's selected lines (its selection group); without a selection, the whole view.
  bool ExportSelection(CDrawingContainer& view, bool commentLines);
  bool ExportContainer(CDrawingContainer& view, bool commentLines) override;

  // The drawing's text as the export writes it (for the lines given, or the views).
  std::string BuildDrawing(CDrawingContainer& view, bool selectionOnly, bool commentLines);

private:
  bool Written(CDrawingContainer& view, bool selectionOnly, bool commentLines);
  bool Wanted(CGraphic* line, bool commentLines) const;

  bool FReferenceSquare = false;
  bool FAllViews = false;
  bool FTapperLines = false;
  bool FBenderLines = false;
  bool FInches = false;
  std::vector<CDrawingPrim*> FNotes;
  CCollectionDrawingContainer* FDesign = nullptr;
};
