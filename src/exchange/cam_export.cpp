// The CAM text writer.
#include "exchange/cam_export.h"

#include <charconv>
#include <cmath>
#include <memory>

#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "machines/machine_types.h"

namespace {

// The shortest fixed-notation digits that read back as the same double, with a point whatever the
// locale. Values under 1e-12 in size become plain 0, which also turns -0 into 0.
std::string Num(double value) {
  if (std::fabs(value) < 1e-12) value = 0.0;
  char buffer[64];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  // A number whose digits do not fit the 64 characters is written as 0.
  return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

double Degrees(double radians) { return radians * 180.0 / M_PI; }

void AddLine(std::string& out, T2DPoint a, T2DPoint b) {
  out += "L " + Num(a.x) + " " + Num(a.y) + " " + Num(b.x) + " " + Num(b.y) + "\n";
}

// An arc from the angle start (degrees) by sweep (positive counter-clockwise).
void AddArc(std::string& out, T2DPoint c, double r, double start, double sweep) {
  // fmod keeps the sign of its first argument, so a negative start needs one more turn: 450 gives
  // 90, -90 gives 270. The sweep is left alone because its sign carries the direction.
  start = std::fmod(start, 360.0);
  if (start < 0.0) start += 360.0;
  out += "A " + Num(c.x) + " " + Num(c.y) + " " + Num(r) + " " + Num(start) + " " + Num(sweep) + "\n";
}

// The concrete class picks the record; an item of no class handled here adds nothing.
void AddPrimitive(std::string& out, CDrawingPrim* item) {
  auto* line = dynamic_cast<CGraphic*>(item);
  if (line == nullptr) return;
  const bool reversed = line->DirectionReversed;
  if (auto* straight = dynamic_cast<CStraight*>(line)) {
    const T2DPoint a = straight->GetStartPoint(), b = straight->GetEndPoint();
    reversed ? AddLine(out, b, a) : AddLine(out, a, b);
  } else if (auto* arc = dynamic_cast<CArc*>(line)) {
    const T2DPoint c{arc->PositionX, arc->PositionY};
    const double start = Degrees(arc->StartAngle), sweep = Degrees(arc->DeltaAngle);
    // Run backwards, an arc starts at its former end: start 30 with sweep 60 becomes start 90 with
    // sweep -60.
    if (reversed) AddArc(out, c, arc->Radius, start + sweep, -sweep);
    else AddArc(out, c, arc->Radius, start, sweep);
  } else if (auto* circle = dynamic_cast<CCircle*>(line)) {
    out += "C " + Num(circle->PositionX) + " " + Num(circle->PositionY) + " " + Num(circle->Radius) + "\n";
  } else if (auto* spline = dynamic_cast<CSpline*>(line)) {
    std::vector<TCurvePiece> pieces = SplineToArcs(*spline);
    auto write = [&out](const TCurvePiece& piece, bool backwards) {
      const T2DPoint from = backwards ? piece.End : piece.Start;
      const T2DPoint to = backwards ? piece.Start : piece.End;
      if (!piece.IsArc) {
        AddLine(out, from, to);
        return;
      }
      const double a0 = std::atan2(from.y - piece.Centre.y, from.x - piece.Centre.x);
      const double a1 = std::atan2(to.y - piece.Centre.y, to.x - piece.Centre.x);
      // Walking a counter-clockwise piece from its end makes it clockwise, and the other way
      // round.
      const bool ccw = piece.CounterClockwise != backwards;
      // Measured in the direction of travel, then brought up to zero or more: counter-clockwise
      // from 170 to -170 degrees gives -340, hence 20. The sign returns when the record is
      // written.
      double sweep = ccw ? a1 - a0 : a0 - a1;
      while (sweep < 0.0) sweep += 2.0 * M_PI;
      AddArc(out, piece.Centre, piece.Radius, Degrees(a0), Degrees(ccw ? sweep : -sweep));
    };
    // Both the order of the pieces and each piece are turned round, so the path stays connected.
    if (reversed)
      for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) write(*it, true);
    else
      for (const TCurvePiece& piece : pieces) write(piece, false);
  } else if (dynamic_cast<CAbstractText*>(line) != nullptr) {
    for (const TTracedPiece& piece : TraceText(line)) {
      // A sweep of zero marks a straight piece.
      if (piece.Sweep == 0.0) {
        AddLine(out, piece.Start, piece.End);
      } else {
        AddArc(out, piece.Centre, piece.Radius,
               Degrees(std::atan2(piece.Start.y - piece.Centre.y, piece.Start.x - piece.Centre.x)),
               Degrees(piece.Sweep));
      }
    }
  }
}

}  // namespace

CCAMExportManager::CCAMExportManager(const AnsiString& fileName) : CExportManager(fileName) {}

std::string CCAMExportManager::BuildRecords(const std::vector<CDrawingPrim*>& lines) {
  std::string out = std::string(kCamFileHeader) + "\n";
  for (CDrawingPrim* item : lines) {
    if (item == nullptr) continue;
    if (auto* group = dynamic_cast<CGroup*>(item)) {
      // Groups are unpacked here because AddPrimitive has no record for them; the returned list is
      // freed after use.
      std::unique_ptr<TListT<CGraphic>> members(group->GetAllGraphics());
      for (CGraphic* member : *members) AddPrimitive(out, member);
    } else {
      AddPrimitive(out, item);
    }
  }
  return out;
}

bool CCAMExportManager::ExportPrimitives(const std::vector<CDrawingPrim*>& lines) {
  return WriteWhole(BuildRecords(lines));
}

// Auxiliary and hidden lines are dropped here only; ExportPrimitives writes whatever list it is
// given.
bool CCAMExportManager::ExportContainer(CDrawingContainer& view, bool commentLines) {
  std::vector<CDrawingPrim*> lines;
  for (int i = 0; i < view.GetGraphObjCount(); ++i) {
    CGraphic* line = view.GetGraphObj(i);
    if (line == nullptr || line->Auxiliary || line->Hidden) continue;
    if (!commentLines && line->GetLineMachineTool() == mtComment) continue;
    lines.push_back(line);
  }
  return ExportPrimitives(lines);
}
