// The import of a DXF drawing: units, gap closing, the items made in a view and the report.
#include "exchange/dxf_import.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/spline.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "exchange/dxf_reader.h"
#include "exchange/gap_closing.h"
#include "foundation/number_text.h"
#include "foundation/registry_manager.h"
#include "foundation/units.h"

namespace {

// Turns a DXF file into items of a drawing view. Import runs the steps in order: read, map the
// header's unit code, take or ask the choice, build shapes in millimetres, close gaps, place
// items, fill the summary. Nothing is placed until the choice is made, so a cancel leaves the view
// alone. A view that already holds items is filled through a scratch container, whose content
// MoveViewItems carries over once Import has succeeded. The question pointer here is shared by
// each import and may be null.
IDxfUnitsQuestion* gQuestion = nullptr;

// The header's unit codes the import scales from.
struct TUnitRow {
  int Code;
  bool Inches;
  double Factor;
  const char* Name;
};
// Factors count inches where the flag is true and millimetres where it is false. A code without a
// row, such as 0, stays unknown and is scaled with factor 1.
constexpr TUnitRow kUnits[] = {
    {1, true, 1.0, "inches"},          {2, true, 12.0, "feet"},          {3, true, 63360.0, "miles"},
    {4, false, 1.0, "millimetres"},    {5, false, 10.0, "centimetres"},  {6, false, 1000.0, "metres"},
    {7, false, 1e6, "kilometres"},     {8, true, 1e-6, "microinches"},   {9, true, 1e-3, "mils"},
    {10, true, 36.0, "yards"},         {11, false, 1e-7, "angstroms"},   {12, false, 1e-6, "nanometres"},
    {13, false, 1e-3, "micrometres"},  {14, false, 100.0, "decimetres"}, {15, false, 1e4, "decametres"},
    {16, false, 1e5, "hectometres"},
};

std::string Count(std::int64_t n) { return FormatFloatMask("#,##0", static_cast<double>(n)); }

// The settings the question starts from.
TDxfImportChoice StoredChoice(const TDxfFileUnits& units) {
  TDxfImportChoice choice;
  // Only a file without a known unit falls back to the display unit, where 1 stands for inches.
  choice.Inches = units.Known ? units.Inches : CurrentLengthUnit.load() == 1;
  try {
    CRegistryManager settings(kAppSettingsKey, false);
    if (settings.FOpened) {
      if (settings.ValueExists(kDxfGapSetting)) {
        const double gap = settings.ReadFloat(kDxfGapSetting);
        // A stored gap outside 0 to 1000 mm is ignored and the default stays; a NaN fails both
        // comparisons and is ignored too.
        if (gap >= 0.0 && gap <= 1000.0) choice.GapTolerance = gap;
      }
      if (settings.ValueExists(kDxfTextsSetting)) choice.ImportTexts = settings.ReadBool(kDxfTextsSetting);
    }
  } catch (const ERegistryException&) {
    // A damaged value leaves the default.
  }
  return choice;
}

void StoreChoice(const TDxfImportChoice& choice) {
  try {
    CRegistryManager settings(kAppSettingsKey, true);
    if (!settings.FOpened) return;
    // The inches choice is not written, because StoredChoice derives it anew from each file's
    // units.
    settings.WriteFloat(kDxfGapSetting, choice.GapTolerance);
    settings.WriteBool(kDxfTextsSetting, choice.ImportTexts);
  } catch (const ERegistryException&) {
    // Not remembered: the next import starts from the defaults.
  }
}

AnsiString WithLine(const EDxfError& e) {
  // Takes Reason, not the exception's message, because that message already ends with the line
  // number. A line of 0 means the error belongs to no particular line.
  return e.Line() > 0 ? e.Reason() + "\nFile line: " + Count(e.Line()) : e.Reason();
}

}  // namespace

TDxfFileUnits DxfFileUnits(int insUnits) {
  TDxfFileUnits units;
  units.InsUnits = insUnits;
  for (const TUnitRow& row : kUnits)
    if (row.Code == insUnits) {
      units.Known = true;
      units.Inches = row.Inches;
      units.Factor = row.Factor;
      units.Name = row.Name;
    }
  return units;
}

double DxfScale(const TDxfFileUnits& units, bool inches) {
  // The file's factor counts only if the chosen unit is the one it is expressed in. Feet with
  // inches chosen give 25.4 * 12 = 304.8 mm; centimetres give 10 with millimetres chosen, but 25.4
  // with inches, as each drawing unit is then read as one inch.
  const double factor = units.Known && units.Inches == inches ? units.Factor : 1.0;
  return (inches ? 25.4 : 1.0) * factor;
}

IDxfUnitsQuestion* SetDxfUnitsQuestion(IDxfUnitsQuestion* question) {
  IDxfUnitsQuestion* previous = gQuestion;
  gQuestion = question;
  return previous;
}

IDxfUnitsQuestion* GetDxfUnitsQuestion() { return gQuestion; }

AnsiString FormatDxfImportReport(const TDxfImportSummary& s) {
  AnsiString text = "Imported: " + Count(s.Items) + (s.Items == 1 ? " item" : " items");
  if (!s.Skipped.empty()) {
    std::vector<std::pair<std::int64_t, std::string>> skipped;
    // Counts are negated so that a plain ascending sort puts the commonest kind first and orders
    // equal counts by name: 3 HATCH and 2 DIMENSION sort as -3, -2.
    for (const auto& [name, n] : s.Skipped) skipped.emplace_back(-n, name);
    std::sort(skipped.begin(), skipped.end());
    text += "\nSkipped: ";
    // Only the commonest kinds are named; a file of many kinds ends the list with the rest.
    constexpr std::size_t kNamed = 8;
    std::int64_t rest = 0;
    for (std::size_t i = 0; i < skipped.size(); ++i) {
      if (i >= kNamed) {
        // The stored count is negative, so subtracting it adds up the skipped entities, not the
        // number of kinds.
        rest -= skipped[i].first;
        continue;
      }
      if (i > 0) text += ", ";
      std::string name;
      // Names come from the file, so they are cut to 32 characters and unprintable bytes become
      // question marks.
      for (char c : skipped[i].second.substr(0, 32)) name += (c >= 32 && c < 127) ? c : '?';
      text += Count(-skipped[i].first) + " " + name;
    }
    if (rest > 0) text += ", " + Count(rest) + " others";
  }
  if (s.TextsLeftOut > 0) text += "\nTexts left out: " + Count(s.TextsLeftOut);
  if (s.TextsReplaced > 0) text += "\nTexts with characters replaced: " + Count(s.TextsReplaced);
  text += "\nGaps closed: " + Count(s.GapsClosed);
  text += "\nOpen ends left: " + Count(s.OpenEndsLeft);
  return text;
}

std::int64_t PlaceImportedDrawing(const TImportedDrawing& drawing, CDrawingContainer& view) {
  std::vector<CGroup*> groups;
  groups.reserve(drawing.Groups.size());
  for (std::size_t g = 0; g < drawing.Groups.size(); ++g) {
    // Groups are made before the shapes, in the drawing's order, so that a shape's Group and a
    // group's Parent can index this list directly. Each stays in its update state until the last
    // loop.
    CGroup* group = view.NewGroup(true);
    view.AddGroupObj(group);
    group->BeginUpdate();
    groups.push_back(group);
  }
  std::int64_t made = 0;
  for (const TImportShape& s : drawing.Shapes) {
    CGraphic* item = nullptr;
    switch (s.Kind) {
      case TImportShapeKind::Straight: item = view.AddStraight(true, s.P[0], s.P[1]); break;
      case TImportShapeKind::Circle: item = view.AddCircle(true, s.P[0], s.Radius); break;
      case TImportShapeKind::Arc: item = view.AddArc(true, s.P[0], s.Radius, s.Start, std::min(s.Sweep, 2.0 * M_PI)); break;
      case TImportShapeKind::Bezier: item = view.AddSpline(true, s.P); break;
      case TImportShapeKind::Text: {
        const TImportText& t = drawing.Texts[static_cast<std::size_t>(s.Text)];
        CText* text = view.AddText(t.MirroredHorizontally, false, t.Position, t.Height, t.Text, &RomanStrokeFont, true);
        text->Angle = t.Angle;
        text->UpdateCentre();
        item = text;
        break;
      }
    }
    ++made;
    // A negative group index leaves the item at the top level.
    if (s.Group >= 0) groups[static_cast<std::size_t>(s.Group)]->InsertObj(item, -1);
  }
  // Groups join their parents from the innermost out (a parent comes before its children).
  for (std::size_t g = drawing.Groups.size(); g-- > 0;) {
    groups[g]->EndUpdate();
    const std::int32_t parent = drawing.Groups[g].Parent;
    if (parent >= 0) groups[static_cast<std::size_t>(parent)]->InsertGroup(groups[g], -1);
  }
  return made;
}

void MoveViewItems(CDrawingContainer& from, CDrawingContainer& to) {
  if (from.GetGraphObjCount() == 0) return;
  // The items travel as the clipboard carries them: the selection of every top-level item.
  from.ClearSelection();
  std::unique_ptr<TListT<CDrawingPrim>> top(from.GetTopLevelItems(true));
  for (CDrawingPrim* item : *top) from.SelectItem(item);
  TMemoryStream stream;
  from.ftmpGroup->WriteItems(&stream, true);
  from.ClearSelection();
  stream.SetPosition(0);
  const bool suspended = to.UndoSuspended;
  // Undo recording is off only while the items are read, and the previous state is put back on
  // success and on an exception alike.
  to.UndoSuspended = true;
  try {
    to.ReadObjects(&stream, nullptr, true, nullptr);
  } catch (...) {
    to.UndoSuspended = suspended;
    throw;
  }
  to.UndoSuspended = suspended;
  // The source is emptied last, so a failed read leaves its items in place.
  from.ClearAll();
}

CImportFromDXFManager::CImportFromDXFManager(const AnsiString& fileName) : FFileName(fileName) {}

bool CImportFromDXFManager::AskUnits(CDrawingContainer& view) {
  // The file is read inside Import's try block, which turns a reading error into the error text.
  const auto read = [this] { return ReadDxfFile(FFileName); };
  // An empty view is its own scratch view: a refused file leaves it empty.
  if (view.GetGraphObjCount() == 0) return Import(read, view);
  CMachineDrawingContainer scratch(nullptr);
  if (!Import(read, scratch)) return false;
  MoveViewItems(scratch, view);
  return true;
}

bool CImportFromDXFManager::ReadDataInto(std::string_view data, CDrawingContainer& scratch) {
  return Import([data] { return ReadDxf(data); }, scratch);
}

bool CImportFromDXFManager::Import(const std::function<TDxfDrawing()>& read, CDrawingContainer& scratch) {
  FCancelled = false;
  FErrorText.clear();
  FSummary = TDxfImportSummary();
  try {
    const TDxfDrawing dxf = read();
    const TDxfFileUnits units = DxfFileUnits(dxf.Header.InsUnits);
    TDxfImportChoice choice = StoredChoice(units);
    if (gQuestion != nullptr) {
      // A cancel returns before anything is placed or any setting is stored.
      if (!gQuestion->Ask(units, choice)) {
        FCancelled = true;
        return false;
      }
      StoreChoice(choice);
    }
    TDxfBuildOptions options;
    options.Scale = DxfScale(units, choice.Inches);
    options.ImportTexts = choice.ImportTexts;
    TImportedDrawing drawing = BuildDxfDrawing(dxf, options);
    // The tolerance is in millimetres, so gaps are closed after scaling; it must also come before
    // placement, which makes the items from the adjusted shapes.
    const TGapClosing gaps = CloseGaps(drawing.Shapes, choice.GapTolerance);
    FSummary.Items = PlaceImportedDrawing(drawing, scratch);
    FSummary.Skipped = drawing.Skipped;
    FSummary.TextsLeftOut = drawing.TextsLeftOut;
    FSummary.TextsReplaced = drawing.TextsReplaced;
    FSummary.GapsClosed = gaps.GapsClosed;
    FSummary.OpenEndsLeft = gaps.OpenEndsLeft;
    return true;
  } catch (const EDxfError& e) {
    FErrorText = WithLine(e);
  } catch (const Exception& e) {
    // An item the drawing model refuses (it says why).
    FErrorText = e.Message();
  }
  // Reached only after an exception. It removes partly placed items by clearing the whole view,
  // which is why callers must pass an empty one.
  scratch.ClearAll();
  return false;
}

TDrawingImport ImportDxfDrawing(const AnsiString& fileName, const std::function<CDrawingContainer&()>& newDesign) {
  TDrawingImport result;
  CMachineDrawingContainer scratch(nullptr);
  CImportFromDXFManager import(fileName);
  if (!import.AskUnits(scratch)) {
    result.Outcome = import.Cancelled() ? TDrawingImport::Cancelled : TDrawingImport::Refused;
    result.Reason = import.ErrorText();
    return result;
  }
  // The new design is requested only here, after the import has succeeded.
  MoveViewItems(scratch, newDesign());
  result.Outcome = TDrawingImport::Imported;
  result.Report = FormatDxfImportReport(import.Summary());
  return result;
}
