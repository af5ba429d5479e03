// DXF import: a drawing file read whole, its units asked (millimetres or inches, preselected
// from the file's $INSUNITS, else the display unit), its near-touching ends joined, and its
// items made in a view, with a report of what was imported and what was left out.
//
// File | Import reads into a scratch view of its own: the open design changes only once the
// file has been read whole and the user has chosen the units.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "app/shell_services.h"
#include "exchange/dxf_builder.h"
#include "foundation/types.h"

class CDrawingContainer;

// The settings of "App Settings" the units question remembers.
inline constexpr const char* kDxfGapSetting = "DXF Import Gap";
inline constexpr const char* kDxfTextsSetting = "DXF Import Texts";
inline constexpr double kDefaultDxfGap = 0.05;

// The units a drawing's header names ($INSUNITS) as the question offers them.
struct TDxfFileUnits {
  // The header's code, -1 when it has none.
  int InsUnits = -1;
  // A length unit the import scales from (not "unitless", not one out of scale).
  bool Known = false;
  // The unit preselected: inches (feet, yards, mils ...) or millimetres (metres, centimetres ...).
  bool Inches = false;
  // Preselected units per drawing unit: 10 for centimetres, 12 for feet.
  double Factor = 1.0;
  // The unit's name, plural ("centimetres").
  const char* Name = "";
};
TDxfFileUnits DxfFileUnits(int insUnits);

// What the question answers.
struct TDxfImportChoice {
  bool Inches = false;
  // Ends nearer than this are joined, mm.
  double GapTolerance = kDefaultDxfGap;
  bool ImportTexts = true;
};

// Millimetres per drawing unit when the user chose inches or millimetres: the file's own
// factor applies while the choice is the unit it preselected.
double DxfScale(const TDxfFileUnits& units, bool inches);

// The units question (a dialog of the Qt side, installed at start-up). Without one the import
// takes the preselection.
class IDxfUnitsQuestion {
public:
  virtual ~IDxfUnitsQuestion() = default;
  // The choice comes preselected; false when the user cancelled.
  virtual bool Ask(const TDxfFileUnits& units, TDxfImportChoice& choice) = 0;
};
// Returns the question it replaces.
IDxfUnitsQuestion* SetDxfUnitsQuestion(IDxfUnitsQuestion* question);
IDxfUnitsQuestion* GetDxfUnitsQuestion();

struct TDxfImportSummary {
  std::int64_t Items = 0;
  std::map<std::string, std::int64_t> Skipped;
  std::int64_t TextsLeftOut = 0;
  std::int64_t TextsReplaced = 0;
  std::int64_t GapsClosed = 0;
  std::int64_t OpenEndsLeft = 0;
};
// "Imported: 1,234 items", "Skipped: 3 HATCH, 2 DIMENSION, 1 zero-length LINE", "Texts left
// out: 5", "Texts with characters replaced: 1", "Gaps closed: 12", "Open ends left: 2", one a
// line (the skipped and the texts only when there are any), numbers in the user's locale.
AnsiString FormatDxfImportReport(const TDxfImportSummary& summary);

// Makes the shapes as items of the view: straights, arcs, circles, splines, stroke texts and
// the groups they belong to. Returns how many items were made.
std::int64_t PlaceImportedDrawing(const TImportedDrawing& drawing, CDrawingContainer& view);
// Moves every item and group of one view into the other (new idents there, no undo step).
void MoveViewItems(CDrawingContainer& from, CDrawingContainer& to);

class CImportFromDXFManager {
public:
  explicit CImportFromDXFManager(const AnsiString& fileName);

  // Reads the file, asks its units and makes its drawing in the view; false when the file was
  // refused (ErrorText) or the question cancelled (Cancelled). The view changes only on success
  // (an empty view, such as a scratch view the drawing is moved out of, stays empty).
  bool AskUnits(CDrawingContainer& view);
  // The same from the drawing's bytes into an empty view (the file name only names it).
  bool ReadDataInto(std::string_view data, CDrawingContainer& scratch);
  bool Cancelled() const { return FCancelled; }
  // The reason the file was refused, with the line of the file.
  const AnsiString& ErrorText() const { return FErrorText; }
  const TDxfImportSummary& Summary() const { return FSummary; }

private:
  bool Import(const std::function<TDxfDrawing()>& read, CDrawingContainer& scratch);

  AnsiString FFileName;
  bool FCancelled = false;
  AnsiString FErrorText;
  TDxfImportSummary FSummary;
};

// The shell's import slot: the file read into a scratch view; newDesign is called (and its
// view filled) only when the drawing was read whole and the units were chosen.
TDrawingImport ImportDxfDrawing(const AnsiString& fileName, const std::function<CDrawingContainer&()>& newDesign);
