// The DXF R12 writer: the lines of a view collected by layer in the display unit, then written as
// HEADER, TABLES (line type, layers, text style), BLOCKS and ENTITIES.
#include "exchange/dxf_export.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <memory>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "drawing/kernel/text_conversion.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "drawing/text_objects.h"
#include "foundation/exceptions.h"
#include "foundation/streams.h"
#include "foundation/units.h"
#include "machines/machine_types.h"

namespace {

// Coordinates are collected in mm and converted as they are turned into text, so 50.8 mm is
// written as 2 in an inch drawing.
constexpr double kMmPerInch = 25.4;
// Two ends meet when they are this close (mm).
constexpr double kJoin = 0.0001;

// The shortest text that reads back as the same number, always with ".".
std::string Num(double value) {
  // Rounding noise such as 3e-17, or a negative zero, becomes a plain 0 here; otherwise it would
  // be written as an exponent or as "-0".
  if (std::fabs(value) < 1e-12) value = 0.0;
  char buffer[64];
  // Without a format argument, to_chars takes the shorter of the plain and the exponent form, so
  // even a round value can come out with an exponent: 100000 gives "1e+05".
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  if (error != std::errc()) return "0";
  std::string text(buffer, end);
  // DXF readers expect a decimal number, not an exponent of a tiny or huge value.
  if (text.find_first_of("eE") != std::string::npos) {
    char fixed[96];
    // Twelve decimals are kept here, so 100000 is written as 100000.000000000000 and 0.00001 as
    // 0.000010000000. If the plain form does not fit the buffer, the exponent text stays.
    const auto [e2, err2] = std::to_chars(fixed, fixed + sizeof fixed, value, std::chars_format::fixed, 12);
    if (err2 == std::errc()) text.assign(fixed, e2);
  }
  return text;
}

double Degrees(double radians) { return radians * 180.0 / M_PI; }

// fmod keeps the sign of its argument, so a negative remainder is lifted by one turn: -90 becomes
// 270, 450 becomes 90 and 360 becomes 0.
double NormalDegrees(double degrees) {
  double d = std::fmod(degrees, 360.0);
  if (d < 0.0) d += 360.0;
  return d;
}

struct TLayer {
  std::string Name;
  int Colour;
};

// A polyline point with the bulge of the edge that leaves it. The bulge is the tangent of a
// quarter of the arc's sweep, positive counter-clockwise; 0 is a straight edge and 1 a half
// circle.
struct TVertex {
  T2DPoint P;
  double Bulge = 0.0;
};

// The entities of the drawing in mm before they are written in the unit.
class TDxfDrawingText {
public:
  explicit TDxfDrawingText(bool inches) : scale_(inches ? 1.0 / kMmPerInch : 1.0), inches_(inches) {}

  // Like the other entity methods, this takes mm: the text is scaled while it is written, but the
  // extents are gathered unscaled and converted in Finish.
  void Line(const std::string& layer, T2DPoint a, T2DPoint b) {
    Begin("LINE", layer);
    Point(10, a);
    Point(11, b);
    Extend(a);
    Extend(b);
  }
  void Circle(const std::string& layer, T2DPoint c, double r) {
    Begin("CIRCLE", layer);
    Point(10, c);
    Pair(40, Num(r * scale_));
    Extend({c.x - r, c.y - r});
    Extend({c.x + r, c.y + r});
  }
  // Counter-clockwise from start to end (degrees).
  void Arc(const std::string& layer, T2DPoint c, double r, double startDeg, double endDeg) {
    Begin("ARC", layer);
    Point(10, c);
    Pair(40, Num(r * scale_));
    Pair(50, Num(NormalDegrees(startDeg)));
    Pair(51, Num(NormalDegrees(endDeg)));
    // The box of the whole circle is close enough for the header's extents.
    Extend({c.x - r, c.y - r});
    Extend({c.x + r, c.y + r});
  }
  // The angle is in degrees and is left out when it is 0, the value a reader assumes for a missing
  // group 50. The generation is the sum of the DXF mirror flags, 2 for backward and 4 for upside
  // down.
  void Text(const std::string& layer, T2DPoint at, double height, double angleDeg, int generation,
            const std::string& text) {
    Begin("TEXT", layer);
    Point(10, at);
    Pair(40, Num(height * scale_));
    Pair(1, text);
    if (std::fabs(angleDeg) > 1e-12) Pair(50, Num(NormalDegrees(angleDeg)));
    // This must be the name of the style that Finish puts in the STYLE table.
    Pair(7, "STANDARD");
    if (generation != 0) Pair(71, std::to_string(generation));
    Extend(at);
  }
  void Polyline(const std::string& layer, const std::vector<TVertex>& vertices, bool closed) {
    Begin("POLYLINE", layer);
    // Group 66 announces that VERTEX entities follow, and the SEQEND below ends them. The point of
    // the POLYLINE itself is a dummy in release 12, so it stays at zero.
    Pair(66, "1");
    Pair(10, "0.0");
    Pair(20, "0.0");
    Pair(30, "0.0");
    Pair(70, closed ? "1" : "0");
    for (const TVertex& v : vertices) {
      Begin("VERTEX", layer);
      Point(10, v.P);
      // A missing group 42 means a straight edge, so a zero bulge need not be written.
      if (v.Bulge != 0.0) Pair(42, Num(v.Bulge));
      Extend(v.P);
    }
    Begin("SEQEND", layer);
  }

  // Puts the whole file together after the entities are collected. The header needs the extents
  // and the LAYER table needs the layers in use, and both are known only once the last entity has
  // been added; that is why the entity text waits in a buffer and is inserted near the end.
  // Nothing is changed here, so the call can be repeated.
  std::string Finish() const {
    std::string out;
    auto pair = [&out](int code, const std::string& value) {
      out += std::to_string(code);
      out += '\n';
      out += value;
      out += '\n';
    };
    // The unit comment comes before the first section because the import reads the unit from it.
    pair(999, inches_ ? kDxfUnitsCommentInch : kDxfUnitsCommentMm);
    pair(0, "SECTION");
    pair(2, "HEADER");
    pair(9, "$ACADVER");
    pair(1, "AC1009");
    pair(9, "$INSBASE");
    pair(10, "0.0");
    pair(20, "0.0");
    pair(30, "0.0");
    // The box starts inverted, so a minimum above the maximum means that nothing was drawn; the
    // extents are then written as zeros instead of 1e300.
    const bool any = min_.x <= max_.x;
    pair(9, "$EXTMIN");
    pair(10, Num(any ? min_.x * scale_ : 0.0));
    pair(20, Num(any ? min_.y * scale_ : 0.0));
    pair(30, "0.0");
    pair(9, "$EXTMAX");
    pair(10, Num(any ? max_.x * scale_ : 0.0));
    pair(20, Num(any ? max_.y * scale_ : 0.0));
    pair(30, "0.0");
    // 0 inches and feet, 1 metric: what other programs take the drawing's units for.
    pair(9, "$MEASUREMENT");
    pair(70, inches_ ? "0" : "1");
    pair(0, "ENDSEC");

    pair(0, "SECTION");
    pair(2, "TABLES");
    pair(0, "TABLE");
    pair(2, "LTYPE");
    pair(70, "1");
    pair(0, "LTYPE");
    pair(2, "CONTINUOUS");
    pair(70, "0");
    pair(3, "Solid line");
    pair(72, "65");
    pair(73, "0");
    pair(40, "0.0");
    pair(0, "ENDTAB");
    pair(0, "TABLE");
    pair(2, "LAYER");
    pair(70, std::to_string(layers_.size() + 1));
    std::vector<TLayer> all{{"0", 7}};
    all.insert(all.end(), layers_.begin(), layers_.end());
    for (const TLayer& layer : all) {
      pair(0, "LAYER");
      pair(2, layer.Name);
      pair(70, "0");
      pair(62, std::to_string(layer.Colour));
      pair(6, "CONTINUOUS");
    }
    pair(0, "ENDTAB");
    pair(0, "TABLE");
    pair(2, "STYLE");
    pair(70, "1");
    pair(0, "STYLE");
    pair(2, "STANDARD");
    pair(70, "0");
    pair(40, "0.0");
    pair(41, "1.0");
    pair(50, "0.0");
    pair(71, "0");
    pair(42, "2.5");
    pair(3, "txt");
    pair(4, "");
    pair(0, "ENDTAB");
    pair(0, "ENDSEC");

    pair(0, "SECTION");
    pair(2, "BLOCKS");
    pair(0, "ENDSEC");

    pair(0, "SECTION");
    pair(2, "ENTITIES");
    out += entities_;
    pair(0, "ENDSEC");
    pair(0, "EOF");
    return out;
  }

  // Must be called for each layer that entities are put on, or the LAYER table will lack it. The
  // first colour given for a name stays; later calls with the same name change nothing.
  void UseLayer(const std::string& name, int colour) {
    for (const TLayer& layer : layers_)
      if (layer.Name == name) return;
    layers_.push_back({name, colour});
  }

private:
  // One DXF group: the code on a line, its value on the next. A line break inside the value would
  // shift every pair after it, so callers must pass a single line.
  void Pair(int code, const std::string& value) {
    entities_ += std::to_string(code);
    entities_ += '\n';
    entities_ += value;
    entities_ += '\n';
  }
  // Group 0 starts a new entity and so ends the one before it; the groups written next belong to
  // this one.
  void Begin(const char* type, const std::string& layer) {
    Pair(0, type);
    Pair(8, layer);
  }
  // DXF spreads a point over three codes ten apart: code 11 gives x in 11, y in 21 and z in 31.
  // The drawing is flat, so z is 0.
  void Point(int code, T2DPoint p) {
    Pair(code, Num(p.x * scale_));
    Pair(code + 10, Num(p.y * scale_));
    Pair(code + 20, "0.0");
  }
  void Extend(T2DPoint p) {
    min_.x = std::min(min_.x, p.x);
    min_.y = std::min(min_.y, p.y);
    max_.x = std::max(max_.x, p.x);
    max_.y = std::max(max_.y, p.y);
  }

  // Factor from mm to the unit of the file, 1 for millimetres.
  double scale_;
  bool inches_;
  std::string entities_;
  std::vector<TLayer> layers_;
  // Extents in mm, started inverted so that the first point sets all four sides.
  T2DPoint min_{1e300, 1e300};
  T2DPoint max_{-1e300, -1e300};
};

struct TMachineLayer {
  std::uint8_t Type;
  const char* Name;
  int Colour;
};

// Both lookups take the first row of a type, so a type should appear once. The names are what
// other programs see as layers, and the colours are DXF colour indexes written in the LAYER table.
constexpr TMachineLayer kMachineLayers[] = {
    {mtMill, "MILL", 5},          {mtPunch, "PUNCH", 3},
    {mtExtrusion, "EXTRUSION", 30}, {mtFinisher, "FINISHER", 8},
    {mtLaserCutter, "LASER", 1},    {mtBending, "BENDER", 6},
    {mtVacMold, "VACUUM_MOLD", 4},  {mtVacMoldDieCut, "VACUUM_MOLD_DIE_CUT", 140},
    {mtTap, "TAPPER", 2},           {mtComment, "COMMENT", 9},
    {mtExport, "EXPORT", 7},        {mtCNCPunch, "CNC_PUNCH", 94},
    {mtLathe, "LATHE", 174},        {mtWaterJet, "WATERJET", 150},
    {mtWireEDM, "WIRE_EDM", 210},   {mtInjectionMolding, "INJECTION_MOLD", 40},
    {mtRouterCNC, "ROUTER", 12},
};

// A kind without a row gets colour 7, the counterpart of the layer "0" that DxfLayerOfMachine
// returns for it.
int MachineLayerColour(std::uint8_t type) {
  for (const TMachineLayer& layer : kMachineLayers)
    if (layer.Type == type) return layer.Colour;
  return 7;
}

// The two arrays run in parallel and are indexed by the view's position in the design; a change in
// one needs the same change in the other, and in the limit of 6 views in BuildDrawing and
// DxfLayerOfView.
constexpr const char* kViewLayers[] = {"TOP", "BOTTOM", "LEFT", "RIGHT", "FRONT", "BACK"};
constexpr int kViewColours[] = {5, 1, 3, 4, 6, 2};

// The point of the cubic at t, as the Bernstein sum of its control points. At t = 0.5 the weights
// are 1/8, 3/8, 3/8 and 1/8.
T2DPoint Bezier(const std::array<T2DPoint, 4>& p, double t) {
  const double r = 1.0 - t;
  const double a = r * r * r, b = 3 * r * r * t, c = 3 * r * t * t, d = t * t * t;
  return {a * p[0].x + b * p[1].x + c * p[2].x + d * p[3].x, a * p[0].y + b * p[1].y + c * p[2].y + d * p[3].y};
}

// Distance to the segment, not to its endless line: the foot of the perpendicular is clamped to
// the ends. From (13, 4) to the segment (0, 0)-(10, 0), t is 1.3, clamped to 1, and the distance
// is 5. A segment of no length counts as its one point.
double SegmentDistance(T2DPoint q, T2DPoint a, T2DPoint b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0.0 ? ((q.x - a.x) * dx + (q.y - a.y) * dy) / len2 : 0.0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(q.x - (a.x + t * dx), q.y - (a.y + t * dy));
}

// The circle through three points; false when they lie on a line (or nearly so).
bool CircleThrough(T2DPoint a, T2DPoint b, T2DPoint c, T2DPoint& centre, double& radius) {
  // Four times the signed area of the triangle, so it vanishes for points on a line and when two
  // of them coincide. For (1, 0), (0, 1), (-1, 0) it is 4, and the formulas below give the centre
  // (0, 0) and radius 1.
  const double d = 2.0 * (a.x * (b.y - c.y) + b.x * (c.y - a.y) + c.x * (a.y - b.y));
  if (std::fabs(d) < 1e-14) return false;
  const double a2 = a.x * a.x + a.y * a.y, b2 = b.x * b.x + b.y * b.y, c2 = c.x * c.x + c.y * c.y;
  centre.x = (a2 * (b.y - c.y) + b2 * (c.y - a.y) + c2 * (a.y - b.y)) / d;
  centre.y = (a2 * (c.x - b.x) + b2 * (a.x - c.x) + c2 * (b.x - a.x)) / d;
  radius = std::hypot(a.x - centre.x, a.y - centre.y);
  // A huge radius is refused as well, and the caller then treats the piece as a straight. The
  // centre and radius have been overwritten by then, so they count only when the result is true.
  return std::isfinite(radius) && radius < 1e7;
}

constexpr int kSamples = 32;

// Replaces the stretch of the cubic from t0 to t1 by one arc or straight, or halves it and tries
// again. The arc goes through both ends and the point at the middle parameter; if these three give
// no circle, the chord is measured instead.
void FitPiece(const std::array<T2DPoint, 4>& p, double t0, double t1, double tolerance, int depth,
              std::vector<TCurvePiece>& out) {
  const T2DPoint a = Bezier(p, t0), b = Bezier(p, t1), m = Bezier(p, 0.5 * (t0 + t1));
  TCurvePiece piece;
  piece.Start = a;
  piece.End = b;
  double worst = 0.0;
  T2DPoint centre;
  double radius = 0.0;
  if (CircleThrough(a, m, b, centre, radius)) {
    piece.IsArc = true;
    piece.Centre = centre;
    piece.Radius = radius;
    // The cross product of start to middle and middle to end: positive is a left turn, so the arc
    // runs counter-clockwise. From (1, 0) over (0, 1) to (-1, 0) it is (-1)(-1) - (1)(-1) = 2.
    piece.CounterClockwise = (m.x - a.x) * (b.y - m.y) - (m.y - a.y) * (b.x - m.x) > 0.0;
    for (int k = 1; k < kSamples; ++k) {
      const T2DPoint q = Bezier(p, t0 + (t1 - t0) * k / kSamples);
      // Since the arc shares the curve's ends and middle, the error is how far the samples between
      // them lie from the circle, measured along the radius.
      worst = std::max(worst, std::fabs(std::hypot(q.x - centre.x, q.y - centre.y) - radius));
    }
  } else {
    for (int k = 1; k < kSamples; ++k) worst = std::max(worst, SegmentDistance(Bezier(p, t0 + (t1 - t0) * k / kSamples), a, b));
  }
  // The arc through the middle point is also tried as a straight when it is all but one.
  if (piece.IsArc && worst <= tolerance * 0.5) {
    double straight = 0.0;
    for (int k = 1; k < kSamples; ++k)
      straight = std::max(straight, SegmentDistance(Bezier(p, t0 + (t1 - t0) * k / kSamples), a, b));
    // A straight that keeps within the same limit wins over the arc, which avoids arcs of very
    // large radius in the file.
    if (straight <= tolerance * 0.5) {
      piece.IsArc = false;
      worst = straight;
    }
  }
  // Half the tolerance is the limit, since the curve may stray a little more between the samples
  // than at them: 0.001 mm allows 0.0005 mm at a sample. The depth bounds the recursion; at 24
  // halvings the piece is taken as it is.
  if (worst <= tolerance * 0.5 || depth >= 24) {
    out.push_back(piece);
    return;
  }
  const double tm = 0.5 * (t0 + t1);
  // The first half goes first, so the pieces arrive in curve order. Both halves evaluate the curve
  // at the same tm, so their shared end is identical.
  FitPiece(p, t0, tm, tolerance, depth + 1, out);
  FitPiece(p, tm, t1, tolerance, depth + 1, out);
}

// Compared per axis, so ends up to kJoin apart in both x and y still meet.
bool Meets(T2DPoint a, T2DPoint b) { return std::fabs(a.x - b.x) <= kJoin && std::fabs(a.y - b.y) <= kJoin; }

// The pieces joined end to end into loops, each a list of vertices with the bulge to the next.
std::vector<std::vector<TVertex>> ChainLoops(std::vector<TTracedPiece> pieces) {
  std::vector<std::vector<TVertex>> loops;
  std::vector<bool> used(pieces.size(), false);
  for (std::size_t first = 0; first < pieces.size(); ++first) {
    if (used[first]) continue;
    used[first] = true;
    std::vector<TVertex> loop;
    TTracedPiece current = pieces[first];
    const T2DPoint origin = current.Start;
    for (;;) {
      // A quarter circle has a sweep of pi/2 and the bulge tan(pi/8), about 0.414. Only the start
      // is stored, as the end is the start of the next piece.
      loop.push_back({current.Start, std::tan(current.Sweep / 4.0)});
      if (Meets(current.End, origin)) break;
      bool found = false;
      for (std::size_t i = 0; i < pieces.size() && !found; ++i) {
        if (used[i]) continue;
        TTracedPiece next = pieces[i];
        // A piece that touches with its end is walked backwards. Its ends are swapped and the
        // sweep changes sign with them, or the arc would bulge to the other side.
        if (Meets(next.End, current.End)) {
          std::swap(next.Start, next.End);
          next.Sweep = -next.Sweep;
        } else if (!Meets(next.Start, current.End)) {
          continue;
        }
        used[i] = true;
        current = next;
        found = true;
      }
      // An open trace still leaves its last point.
      if (!found) {
        loop.push_back({current.End, 0.0});
        break;
      }
    }
    loops.push_back(std::move(loop));
  }
  return loops;
}

}  // namespace

// The text is converted in a container of its own, so the drawing that holds it gains no lines.
// The results are copied as plain coordinates, and nothing returned points into that container. An
// item that is no text, or null, gives an empty list.
std::vector<TTracedPiece> TraceText(CGraphic* text) {
  std::vector<TTracedPiece> pieces;
  CMachineDrawingContainer scratch(nullptr);
  std::vector<CGraphic*> made;
  if (auto* stroke = dynamic_cast<CText*>(text)) {
    ConvertStrokeTextToLines(scratch, *stroke, &made);
  } else if (auto* outline = dynamic_cast<COutLineTTFText*>(text)) {
    // The conversion works on a copy with the same mirroring, place, height, angle, text and font.
    // If the copy cannot be made or converted, the list stays empty.
    COutLineTTFText* copy = scratch.AddTTFText(outline->MirroredHorizontally, outline->MirroredVertically,
                                               {outline->PositionX, outline->PositionY}, outline->Height,
                                               outline->Angle, outline->GetText(), outline->GetFontName(), true);
    if (copy == nullptr || !scratch.ConvertToSimplePrimitives(false, copy, 0)) return pieces;
    // The copy may still be in the container beside its contours, so it is passed over.
    for (int i = 0; i < scratch.GetGraphObjCount(); ++i)
      if (CGraphic* item = scratch.GetGraphObj(i); item != copy) made.push_back(item);
  }
  for (CGraphic* item : made) {
    if (auto* straight = dynamic_cast<CStraight*>(item)) {
      pieces.push_back({straight->GetStartPoint(), straight->GetEndPoint(), 0.0, {}, 0.0});
    } else if (auto* arc = dynamic_cast<CArc*>(item)) {
      const double a0 = arc->StartAngle, a1 = arc->StartAngle + arc->DeltaAngle;
      const T2DPoint c{arc->PositionX, arc->PositionY};
      // Arcs are stored by centre, radius, start angle and sweep in radians; the end points needed
      // for joining the contours are worked out here.
      pieces.push_back({{c.x + arc->Radius * std::cos(a0), c.y + arc->Radius * std::sin(a0)},
                        {c.x + arc->Radius * std::cos(a1), c.y + arc->Radius * std::sin(a1)},
                        arc->DeltaAngle,
                        c,
                        arc->Radius});
    }
  }
  return pieces;
}

const char* DxfLayerOfMachine(std::uint8_t machineType) {
  for (const TMachineLayer& layer : kMachineLayers)
    if (layer.Type == machineType) return layer.Name;
  return "0";
}

// Any index outside 0 to 5, such as the -1 that BuildDrawing uses for "no view layer", gives "0".
const char* DxfLayerOfView(int view) { return view >= 0 && view < 6 ? kViewLayers[view] : "0"; }

// The spline is a single cubic given by four control points (coordinate 0 is x, 1 is y); fitting
// starts with its whole range and halves where needed. A smaller tolerance means more pieces.
std::vector<TCurvePiece> SplineToArcs(const CSpline& spline, double tolerance) {
  std::array<T2DPoint, 4> p;
  for (int i = 0; i < 4; ++i) p[i] = T2DPoint{spline.GetControlCoord(i, 0), spline.GetControlCoord(i, 1)};
  std::vector<TCurvePiece> pieces;
  FitPiece(p, 0.0, 1.0, tolerance, 0, pieces);
  return pieces;
}

// ---------------------------------------------------------------- the base

CExportManager::CExportManager(const AnsiString& fileName) : FFileName(fileName) {}

// The error text of an earlier call is cleared first, so after a success it is empty. Exceptions
// end here and become the text and a false result.
bool CExportManager::WriteWhole(const std::string& bytes) {
  FErrorText.clear();
  try {
    TMemoryStream stream;
    if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<std::int32_t>(bytes.size()));
    stream.SaveToFile(FFileName);
    return true;
  } catch (const Exception& e) {
    FErrorText = e.Message();
  } catch (const std::exception& e) {
    FErrorText = e.what();
  }
  return false;
}

// ---------------------------------------------------------------- DXF

namespace {

// What one export writes: the lines by layer and view offset.
class TDxfCollector {
public:
  TDxfCollector(TDxfDrawingText& out) : out_(out) {}

  // Turns one drawing item into entities, moved by the shift in mm. The layer is registered before
  // anything is written on it. An item of a type not handled below adds no entity.
  void Write(CGraphic* line, const std::string& layer, int colour, T2DPoint shift) {
    out_.UseLayer(layer, colour);
    auto moved = [shift](T2DPoint p) { return T2DPoint{p.x + shift.x, p.y + shift.y}; };
    if (auto* straight = dynamic_cast<CStraight*>(line)) {
      out_.Line(layer, moved(straight->GetStartPoint()), moved(straight->GetEndPoint()));
    } else if (auto* arc = dynamic_cast<CArc*>(line)) {
      const T2DPoint c = moved({arc->PositionX, arc->PositionY});
      // A full turn must become a CIRCLE: an ARC from 30 to 390 degrees would be written with 30
      // as both its start and its end. The small margin catches a turn that rounding left just
      // short.
      if (arc->DeltaAngle >= 2.0 * M_PI - 1e-12) {
        out_.Circle(layer, c, arc->Radius);
      } else {
        const double start = Degrees(arc->StartAngle);
        out_.Arc(layer, c, arc->Radius, start, start + Degrees(arc->DeltaAngle));
      }
    } else if (auto* circle = dynamic_cast<CCircle*>(line)) {
      out_.Circle(layer, moved({circle->PositionX, circle->PositionY}), circle->Radius);
    } else if (auto* spline = dynamic_cast<CSpline*>(line)) {
      for (const TCurvePiece& piece : SplineToArcs(*spline)) {
        if (!piece.IsArc) {
          out_.Line(layer, moved(piece.Start), moved(piece.End));
          continue;
        }
        // A DXF ARC has no direction and runs counter-clockwise from its start angle to its end
        // angle, so a clockwise piece is written from its end to its start.
        const T2DPoint from = piece.CounterClockwise ? piece.Start : piece.End;
        const T2DPoint to = piece.CounterClockwise ? piece.End : piece.Start;
        out_.Arc(layer, moved(piece.Centre), piece.Radius,
                 Degrees(std::atan2(from.y - piece.Centre.y, from.x - piece.Centre.x)),
                 Degrees(std::atan2(to.y - piece.Centre.y, to.x - piece.Centre.x)));
      }
    } else if (auto* text = dynamic_cast<CText*>(line)) {
      std::string s = text->GetText();
      // The value of a group is one line of the file; a break in the text would make the reader
      // take the rest of it for a group code.
      for (char& c : s)
        if (c == '\r' || c == '\n') c = ' ';
      const int generation = (text->MirroredHorizontally ? 2 : 0) | (text->MirroredVertically ? 4 : 0);
      out_.Text(layer, moved({text->PositionX, text->PositionY}), text->Height * std::fabs(text->ScaleY),
                Degrees(text->Angle), generation, s);
    } else if (auto* outline = dynamic_cast<COutLineTTFText*>(line)) {
      WriteOutlineText(outline, layer, shift);
    }
  }

private:
  // The text's contours joined into closed loops.
  void WriteOutlineText(COutLineTTFText* text, const std::string& layer, T2DPoint shift) {
    for (std::vector<TVertex>& loop : ChainLoops(TraceText(text))) {
      if (loop.size() < 2) continue;
      for (TVertex& v : loop) v.P = T2DPoint{v.P.x + shift.x, v.P.y + shift.y};
      // Written as closed even when ChainLoops found no way back to the origin; the last point
      // then has bulge 0 and a straight edge leads from it to the first.
      out_.Polyline(layer, loop, true);
    }
  }

  TDxfDrawingText& out_;
};

// The common box of the items in mm. An empty list leaves it inverted at 1e300, so BuildDrawing
// skips empty lists before calling this.
void Bounds(const std::vector<CGraphic*>& lines, double& minX, double& minY, double& maxX, double& maxY) {
  minX = minY = 1e300;
  maxX = maxY = -1e300;
  for (CGraphic* line : lines) {
    double x0, y0, x1, y1;
    line->GetBounds(x0, y0, x1, y1);
    minX = std::min(minX, x0);
    minY = std::min(minY, y0);
    maxX = std::max(maxX, x1);
    maxY = std::max(maxY, y1);
  }
}

}  // namespace

// The display unit is read once, here; changing it later does not affect this export, while
// SetInches does.
CExportToDXFManager::CExportToDXFManager(const AnsiString& fileName)
    : CExportManager(fileName), FInches(CurrentLengthUnit == 1) {}

// The one filter for views, selection and notes. Auxiliary and hidden items are dropped whatever
// their kind. Comment lines depend on the argument, tap and bend lines on the setters, both off
// unless set.
bool CExportToDXFManager::Wanted(CGraphic* line, bool commentLines) const {
  if (line == nullptr || line->Auxiliary || line->Hidden) return false;
  switch (line->GetLineMachineTool()) {
    case mtComment: return commentLines;
    case mtTap: return FTapperLines;
    case mtBending: return FBenderLines;
    default: return true;
  }
}

// Collects the wanted lines in one of three ways, the first that applies: the selection, all views
// of the design, or the given view alone. Then it places them, writes them and returns the
// finished text. An empty selection falls through to the other two, so it may also export all
// views.
std::string CExportToDXFManager::BuildDrawing(CDrawingContainer& view, bool selectionOnly, bool commentLines) {
  TDxfDrawingText out(FInches);
  TDxfCollector collect(out);
  // The lines of each view written, with the view's shift.
  struct TViewLines {
    int View;
    std::vector<CGraphic*> Lines;
  };
  std::vector<TViewLines> views;
  auto wantedOf = [this, commentLines](CDrawingContainer& v) {
    std::vector<CGraphic*> lines;
    for (int i = 0; i < v.GetGraphObjCount(); ++i)
      if (CGraphic* line = v.GetGraphObj(i); Wanted(line, commentLines)) lines.push_back(line);
    return lines;
  };
  CGroup* selection = view.ftmpGroup.get();
  if (selectionOnly && selection != nullptr && selection->GetItemsCount() > 0) {
    // The list returned is this function's to free, which the unique_ptr does.
    std::unique_ptr<TListT<CGraphic>> selected(selection->GetAllGraphics());
    std::vector<CGraphic*> lines;
    for (CGraphic* line : *selected)
      if (Wanted(line, commentLines)) lines.push_back(line);
    for (CDrawingPrim* note : FNotes) {
      auto* line = dynamic_cast<CGraphic*>(note);
      // Notes may belong to other views, so only those of this one are taken; the search keeps a
      // note that is also selected from being written twice.
      if (line != nullptr && line->GetParent() == &view && Wanted(line, commentLines) &&
          std::find(lines.begin(), lines.end(), line) == lines.end())
        lines.push_back(line);
    }
    // View -1 means that the lines go on the layers of their machine kinds and keep their place.
    views.push_back({-1, std::move(lines)});
  } else if (FAllViews && (FDesign != nullptr || view.FParent != nullptr)) {
    CCollectionDrawingContainer& design = FDesign != nullptr ? *FDesign : *view.FParent;
    // The limit matches the six names and colours in the view arrays, which are indexed with v
    // further down.
    for (int v = 0; v < design.GetCount() && v < 6; ++v)
      if (CDrawingContainer* each = design.GetContainer(v)) {
        std::vector<CGraphic*> lines = wantedOf(*each);
        if (!lines.empty()) views.push_back({v, std::move(lines)});
      }
  } else {
    views.push_back({-1, wantedOf(view)});
  }

  // Views side by side, left to right, 10 units apart, their bottoms on the first one's.
  const double gap = FInches ? 10.0 * kMmPerInch : 10.0;
  double minX = 1e300, minY = 1e300, maxX = -1e300, maxY = -1e300;
  double nextLeft = 0.0, baseline = 0.0;
  bool first = true;
  for (TViewLines& each : views) {
    if (each.Lines.empty()) continue;
    double x0, y0, x1, y1;
    Bounds(each.Lines, x0, y0, x1, y1);
    T2DPoint shift{0.0, 0.0};
    if (each.View >= 0) {
      if (first) {
        baseline = y0;
      } else {
        // The first view keeps its coordinates and the others are moved to it. If the first spans
        // x 0 to 100 with its bottom at 5, the next starts at 110 in a mm drawing; with its own
        // corner at (-20, 0) its shift is (130, 5).
        shift = T2DPoint{nextLeft - x0, baseline - y0};
      }
      nextLeft = x1 + shift.x + gap;
    }
    first = false;
    minX = std::min(minX, x0 + shift.x);
    minY = std::min(minY, y0 + shift.y);
    maxX = std::max(maxX, x1 + shift.x);
    maxY = std::max(maxY, y1 + shift.y);
    for (CGraphic* line : each.Lines) {
      if (each.View >= 0) {
        collect.Write(line, DxfLayerOfView(each.View), kViewColours[each.View], shift);
      } else {
        const std::uint8_t type = line->GetLineMachineTool();
        collect.Write(line, DxfLayerOfMachine(type), MachineLayerColour(type), shift);
      }
    }
  }

  if (FReferenceSquare) {
    // 25 mm or one inch, 10 units below and left of the drawing.
    const double side = FInches ? kMmPerInch : 25.0;
    // Nothing was written, so the box is still inverted; the square is then placed from the
    // origin.
    if (minX > maxX) minX = minY = 0.0;
    // The upper right corner of the square. With the drawing's lower left corner at (0, 0) in mm
    // it is (-10, -10), and the square reaches to (-35, -35).
    const T2DPoint top{minX - gap, minY - gap};
    const T2DPoint corners[4] = {
        {top.x - side, top.y - side}, {top.x, top.y - side}, {top.x, top.y}, {top.x - side, top.y}};
    out.UseLayer(kReferenceLayer, 7);
    for (int i = 0; i < 4; ++i) out.Line(kReferenceLayer, corners[i], corners[(i + 1) % 4]);
  }
  return out.Finish();
}

// The text is built completely before the file is touched, so an Exception while building leaves
// an older file as it was.
bool CExportToDXFManager::Written(CDrawingContainer& view, bool selectionOnly, bool commentLines) {
  std::string bytes;
  try {
    bytes = BuildDrawing(view, selectionOnly, commentLines);
  } catch (const Exception& e) {
    FErrorText = e.Message();
    return false;
  }
  return WriteWhole(bytes);
}

bool CExportToDXFManager::ExportSelection(CDrawingContainer& view, bool commentLines) {
  return Written(view, true, commentLines);
}

bool CExportToDXFManager::ExportContainer(CDrawingContainer& view, bool commentLines) {
  return Written(view, false, commentLines);
}
