// An independent check of a face's NC program against the metal it cuts, written from the design
// and the tool catalogue alone (nothing of the planner, the sequencer or the simulator): LinuxCNC's
// rs274 reads the program as we write it into canonical moves, and a heightfield of the stock in
// cells of 0.1 mm replays every move with the shape of the tool it carries, cell by cell:
// - a rapid move may touch no material still standing (0.01 mm), with any part of its tool;
// - a cutting move may enter the finished part by no more than 0.01 mm (the part: the design's
//   regions at their heights, their top edges' chamfers and roundings, the hollows of their
//   grooves, the drilled and tapped holes);
// - no move may go into a core that the cuts before it freed all round in a through hole (its
//   metal no longer hangs on the part or on the stock round the outline) once the tool has left
//   the run of cuts that freed it;
// - what stands at the end is the part wherever the widest tool of the face fits between the
//   walls, and on the part's floors and tops wherever its smallest end mill fits (in the gaps
//   between islands, and between islands and walls, that a wider tool cannot enter; corners and
//   slits narrower than that tool may keep metal).
// Tool shapes from the catalogue's record (ToolOf): end mills, face mills, drills, reamers, taps
// and centering drills as flat cylinders, angular mills as cones on their side angle, rounding
// mills with their concave radius over the pilot, grooving mills as their disc with the neck above
// it. RealToolOf gives the cutting ends as they are: a drill's point of the angle the catalogue
// gives (the planner's tip length), a centering drill's pointed pilot under its countersink cone,
// a bull-nose end mill's corner radius. A blind hole with a drill-shaped bottom is as deep as its
// drill's tip goes (its floor) and may keep the cone of the drill's point above it; a through
// hole must be open down to the part's bottom wherever a tool fits, but for a core cut free all
// round. The machine's reference point of G28 lies high above the face (the parameter file given
// to rs274), as a real machine's does.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <numbers>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "common/command_output.h"
#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/straight.h"
#include "foundation/thread_spec.h"
#include "mill/cut_tool_library.h"
#include "mill/mill_params.h"
#include "toolpaths/support/rs274_check.h"

namespace stock_check {

constexpr double kTolerance = 0.01;
// Sideways, the tool may reach up to the tolerance into metal, and as far again as the program's
// two decimals move a block's ends (half a hundredth each way): a cell's centre counts when it
// lies farther in.
constexpr double kSideTolerance = kTolerance + 0.005;
// An arc written with its radius (R) moves its centre, and so its whole path, by as much again as
// the R word's own two decimals (half a hundredth).
constexpr double kArcSideTolerance = kSideTolerance + 0.005;
constexpr float kAir = -std::numeric_limits<float>::infinity();
constexpr double kCell = 0.1;
// The reference point of G28, above the face's origin (mm).
constexpr double kReferenceZ = 150.0;

// ------------------------------------------------------------------ tools

struct TTool {
  enum TKind { kFlat, kCone, kRounding, kSlot, kDrill, kCentre } Kind = kFlat;
  double Radius = 0;       // at the tip: the cutter, the pilot, the disc
  double Upper = 0;        // the widest radius of a cone or a rounding mill; a grooving mill's neck
  double Slope = 0;        // a cone's radial growth per mm of height
  double Edge = 0;         // a rounding mill's radius; a bull-nose end mill's corner radius
  double Width = 0;        // a grooving mill's disc
  double Tip = 0;          // a drill's or a centering drill's pilot's point: its length at Radius
  double Pilot = 0;        // a centering drill's straight pilot above its point
  bool EndMill = false;    // an end mill, which cuts sideways along walls and clears floors
  bool Drill = false;      // a drill (which opens through holes)
  std::string Name;

  double Reach() const { return std::max(Radius, Upper); }
  // The lowest height above the tip at which the tool's body reaches out to rho; +inf beyond it.
  double Low(double rho) const {
    if (Kind == kDrill || Kind == kCentre) {
      if (rho <= Radius) return Radius > 0 ? Tip * rho / Radius : 0.0;
      if (Kind == kDrill || rho > Upper || Slope <= 0) return DBL_MAX;
      return Tip + Pilot + (rho - Radius) / Slope;
    }
    if (Kind == kFlat && Edge > 0 && rho <= Radius && rho > Radius - Edge) {
      const double u = rho - (Radius - Edge);
      return Edge - std::sqrt(std::max(0.0, Edge * Edge - u * u));
    }
    if (rho <= Radius) return 0.0;
    switch (Kind) {
      case kFlat:
      case kSlot:
      case kDrill:
      case kCentre: return DBL_MAX;
      case kCone: return rho <= Upper && Slope > 0 ? (rho - Radius) / Slope : DBL_MAX;
      case kRounding: {
        if (rho > Upper) return DBL_MAX;
        const double u = Radius + Edge - rho;
        return u > 0 ? std::sqrt(std::max(0.0, Edge * Edge - u * u)) : Edge;
      }
    }
    return DBL_MAX;
  }
};

inline TTool ToolOf(const ctCutToolParams& t) {
  TTool tool;
  tool.Name = t.Designation;
  tool.Radius = t.Diameter / 2;
  tool.Upper = t.UpperToolDiameter / 2;
  tool.EndMill = t.ToolType == cttEndMill;
  switch (t.ToolType) {
    case cttGroovingMill:
      tool.Kind = TTool::kSlot;
      tool.Width = t.Length;
      break;
    case cttRoundingMill:
      tool.Kind = TTool::kRounding;
      tool.Edge = t.AddDimension > 0 ? t.AddDimension : t.Length;
      tool.Upper = std::max(tool.Upper, tool.Radius + tool.Edge);
      break;
    case cttAngularMill:
      if (t.Angle > 0 && t.Angle < 89.999) {
        tool.Kind = TTool::kCone;
        tool.Slope = 1.0 / std::tan(t.Angle * std::numbers::pi / 180.0);
        tool.Upper = std::max(tool.Upper, tool.Radius);
      }
      break;
    default: break;
  }
  if (tool.Kind == TTool::kFlat) tool.Upper = tool.Radius;
  return tool;
}

// The tip length of a drill's point: the catalogue's AddDimension is the angle of its flanks to
// the horizontal, 30 degrees (a 120 degree point) when the record gives none.
inline double DrillPointLength(double diameter, double angle) {
  if (!(angle > 1e-9) || angle >= 89.999999999) angle = 30.0;
  return std::tan(angle * std::numbers::pi / 180.0) * diameter / 2;
}

// The tool with the shape of its cutting end: a drill's point; a centering drill's pilot, pointed
// as a drill and as long as it is wide (the catalogue gives neither), under the countersink cone
// of its side angle; a bull-nose end mill's corner radius (subtype D). The others as ToolOf.
inline TTool RealToolOf(const ctCutToolParams& t) {
  TTool tool = ToolOf(t);
  tool.Drill = t.ToolType == cttDrill;
  switch (t.ToolType) {
    case cttDrill:
      tool.Kind = TTool::kDrill;
      tool.Tip = DrillPointLength(t.Diameter, t.AddDimension);
      tool.Upper = tool.Radius;
      break;
    case cttCenteringDrill:
      tool.Kind = TTool::kCentre;
      tool.Tip = DrillPointLength(t.Diameter, 0.0);
      tool.Pilot = t.Diameter;
      tool.Upper = std::max(tool.Radius, t.UpperToolDiameter / 2);
      tool.Slope = t.Angle > 0 && t.Angle < 89.999 ? 1.0 / std::tan(t.Angle * std::numbers::pi / 180.0) : 0.0;
      if (tool.Slope <= 0) tool.Upper = tool.Radius;
      break;
    case cttEndMill:
      if (t.ToolSubType == 'D' && t.AddDimension > 0) tool.Edge = std::min(t.AddDimension, tool.Radius);
      break;
    default: break;
  }
  return tool;
}

// ------------------------------------------------------------------ rs274's moves

struct TMove {
  int Block = 0;
  bool Rapid = false;
  bool Arc = false;
  double X0 = 0, Y0 = 0, Z0 = 0, X1 = 0, Y1 = 0, Z1 = 0;
  double CX = 0, CY = 0;
  int Turn = 0;  // an arc's: +1 anticlockwise, -1 clockwise
  int Tool = 0;  // the tool in the spindle, 0 none
};

struct TCanonical {
  std::vector<TMove> Moves;
  std::string Error;
  bool Ended = false;
};

// rs274's parameter file in the folder: the machine's reference point of G28 at referenceZ above
// the face, in inches as rs274 reads its parameters.
inline void WriteReferencePoint(const std::filesystem::path& folder, double referenceZ) {
  std::ofstream vars(folder / "program.var");
  char line[64];
  std::snprintf(line, sizeof line, "5161 %.6f\n5162 %.6f\n5163 %.6f\n", -1.0, -1.0, referenceZ / 25.4);
  vars << line;
}

// What rs274 says of the program file in the folder, read with the folder's tools.tbl and
// program.var; one run at a time across the test programs that run side by side.
inline std::string Rs274Output(const std::filesystem::path& folder, const std::string& file) {
  const int lock = ::open("/tmp/tessaline-tests-rs274.lock", O_RDWR | O_CREAT, 0666);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  // Run in the folder, the files by their names: rs274 keeps the parameter file's name in a
  // buffer of about a hundred characters and cuts a longer one short.
  const std::string output =
      CommandOutput("cd '" + folder.string() + "' && rs274 -t tools.tbl -v program.var -g '" + file + "' 2>&1");
  if (lock >= 0) ::close(lock);
  return output;
}

// Reads rs274's canonical moves from its output a line at a time, each move from where the one
// before it ended, its ends shifted by the face's origin into the drawing's coordinates.
class TCanonicalMoveReader {
public:
  TCanonicalMoveReader(double x0, double y0, double z0) : x0_(x0), y0_(y0), z0_(z0) {}
  // False for a line that is no move. For a move, true, with the move the tool makes in *move;
  // *move stays empty when rs274 gave the move too few numbers.
  bool Read(const std::string& line, int tool, std::optional<TMove>& move) {
    static const std::regex canonical(R"(^\s*\d+ N(\d+)\s+(STRAIGHT_TRAVERSE|STRAIGHT_FEED|ARC_FEED)\(([^)]*)\))");
    move.reset();
    std::smatch m;
    if (!std::regex_search(line, m, canonical)) return false;
    const std::vector<double> v = rs274_check::CanonicalArguments(m[3].str());
    TMove mv;
    mv.Block = std::stoi(m[1].str());
    mv.Tool = tool;
    mv.X0 = x_, mv.Y0 = y_, mv.Z0 = z_;
    if (m[2] == "ARC_FEED" && v.size() >= 6) {
      mv.Arc = true;
      mv.X1 = v[0] + x0_, mv.Y1 = v[1] + y0_, mv.CX = v[2] + x0_, mv.CY = v[3] + y0_;
      mv.Turn = static_cast<int>(v[4]);
      mv.Z1 = v[5] + z0_;
    } else if (v.size() >= 3) {
      mv.Rapid = m[2] == "STRAIGHT_TRAVERSE";
      mv.X1 = v[0] + x0_, mv.Y1 = v[1] + y0_, mv.Z1 = v[2] + z0_;
    } else {
      return true;
    }
    x_ = mv.X1, y_ = mv.Y1, z_ = mv.Z1;
    move = mv;
    return true;
  }

private:
  double x0_, y0_, z0_;
  double x_ = 0, y_ = 0, z_ = 0;  // where the last move ended
};

// The program exactly as we wrote it, run by rs274 with the tool table of its "(id:" lines; every
// move in order, in the face's drawing coordinates.
inline TCanonical RunCanonical(const std::vector<std::string>& program, double x0, double y0, double z0) {
  TCanonical result;
  std::ostringstream text;
  for (const std::string& line : program) text << line << "\n";
  const std::string made = rs274_check::ScratchFolder("tess_stock");
  if (made.empty()) {
    result.Error = "no scratch folder";
    return result;
  }
  const std::filesystem::path folder(made);
  std::ofstream(folder / "tools.tbl") << rs274_check::ToolTableOf(program);
  std::ofstream(folder / "program.ngc") << text.str();
  WriteReferencePoint(folder, kReferenceZ);
  const std::string output = Rs274Output(folder, "program.ngc");
  std::filesystem::remove_all(folder);

  static const std::regex change(R"(^\s*\d+ N(\d+)\s+CHANGE_TOOL\((\d+)\))");
  TCanonicalMoveReader moves(x0, y0, z0);
  int tool = 0;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::smatch m;
    std::optional<TMove> move;
    if (moves.Read(line, tool, move)) {
      if (move) result.Moves.push_back(*move);
    } else if (std::regex_search(line, m, change)) {
      tool = std::stoi(m[2].str());
    } else if (line.find("PROGRAM_END") != std::string::npos) {
      result.Ended = true;
    } else {
      rs274_check::NoteMessage(line, result.Error);
    }
  }
  return result;
}

// ------------------------------------------------------------------ the program's stock

// What a program's ";STOCK/BLOCK,x,y,z,cx,cy,cz" line states: the blank's three sizes and where its
// corner stands from the program's zero (its left and front edges, its top). False without one.
inline bool ReadStockBlock(const std::vector<std::string>& program, double size[3], double corner[3]) {
  for (const std::string& line : program) {
    if (line.rfind(";STOCK/BLOCK,", 0) != 0) continue;
    // The program's numbers have a period whatever the locale.
    double v[6];
    const char* at = line.c_str() + 13;
    const char* end = line.c_str() + line.size();
    for (int k = 0; k < 6; ++k) {
      const auto [next, error] = std::from_chars(at, end, v[k]);
      if (error != std::errc() || (k < 5 && (next == end || *next != ','))) return false;
      at = next + 1;
    }
    size[0] = v[0], size[1] = v[1], size[2] = v[2];
    corner[0] = v[3], corner[1] = v[4], corner[2] = v[5];
    return true;
  }
  return false;
}

// ------------------------------------------------------------------ the part

// A closed outline of the design as points along its lines (arcs in chords of 0.002 mm sagitta).
struct TOutline {
  std::vector<T2DPoint> Points;
  double Height = 0;
  double Area = 0;
  CDrawingPrim* Region = nullptr;
};

inline void AppendLine(std::vector<T2DPoint>& points, CDrawingPrim* item) {
  double cx = 0, cy = 0, r = 0, start = 0, sweep = 0;
  if (auto* arc = dynamic_cast<CArc*>(item)) {
    cx = arc->PositionX, cy = arc->PositionY, r = arc->Radius, start = arc->StartAngle, sweep = arc->DeltaAngle;
  } else if (auto* circle = dynamic_cast<CCircle*>(item)) {
    cx = circle->PositionX, cy = circle->PositionY, r = circle->Radius, sweep = 2 * std::numbers::pi;
  } else if (auto* line = dynamic_cast<CGraphic*>(item)) {
    const T2DPoint a = CGraphic::GetEndPoint(line, 0), b = CGraphic::GetEndPoint(line, 1);
    // The lines of a loop run either way round: each continues where the last one ended.
    if (!points.empty() && std::hypot(points.back().x - b.x, points.back().y - b.y) <
                               std::hypot(points.back().x - a.x, points.back().y - a.y)) {
      points.push_back(b);
      points.push_back(a);
    } else {
      points.push_back(a);
      points.push_back(b);
    }
    return;
  } else {
    return;
  }
  const double step = 2 * std::acos(1 - std::min(0.002 / r, 1.0));
  const int n = std::clamp(static_cast<int>(std::ceil(std::fabs(sweep) / step)), 8, 20000);
  std::vector<T2DPoint> arcPoints;
  for (int k = 0; k <= n; ++k)
    arcPoints.push_back({cx + r * std::cos(start + sweep * k / n), cy + r * std::sin(start + sweep * k / n)});
  if (!points.empty() && std::hypot(points.back().x - arcPoints.back().x, points.back().y - arcPoints.back().y) <
                             std::hypot(points.back().x - arcPoints.front().x, points.back().y - arcPoints.front().y))
    std::reverse(arcPoints.begin(), arcPoints.end());
  points.insert(points.end(), arcPoints.begin(), arcPoints.end());
}

inline TOutline OutlineOf(CDrawingPrim* region) {
  TOutline outline;
  outline.Region = region;
  outline.Height = region->GetLineHeight();
  if (region->GetItemsCount() > 0)
    for (int i = 0; i < region->GetItemsCount(); ++i) AppendLine(outline.Points, region->GetItem(i));
  else
    AppendLine(outline.Points, region);
  double area = 0;
  for (std::size_t i = 0, n = outline.Points.size(); i < n; ++i) {
    const T2DPoint& a = outline.Points[i];
    const T2DPoint& b = outline.Points[(i + 1) % n];
    area += a.x * b.y - b.x * a.y;
  }
  outline.Area = std::fabs(area) / 2;
  return outline;
}

inline bool Inside(const std::vector<T2DPoint>& points, double x, double y) {
  bool inside = false;
  for (std::size_t i = 0, n = points.size(), j = n - 1; i < n; j = i++) {
    const T2DPoint& a = points[i];
    const T2DPoint& b = points[j];
    if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) inside = !inside;
  }
  return inside;
}

inline double SegmentDistance(const T2DPoint& a, const T2DPoint& b, double x, double y) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? ((x - a.x) * dx + (y - a.y) * dy) / len2 : 0;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(a.x + t * dx - x, a.y + t * dy - y);
}

class CGrid {
public:
  CGrid(double x0, double y0, double x1, double y1)
      : X0(x0), Y0(y0), Nx(static_cast<int>(std::ceil((x1 - x0) / kCell))),
        Ny(static_cast<int>(std::ceil((y1 - y0) / kCell))) {}
  double Cx(int i) const { return X0 + (i + 0.5) * kCell; }
  double Cy(int j) const { return Y0 + (j + 0.5) * kCell; }
  std::size_t At(int i, int j) const { return static_cast<std::size_t>(j) * static_cast<std::size_t>(Nx) + i; }
  int I(double x) const { return static_cast<int>(std::floor((x - X0) / kCell)); }
  int J(double y) const { return static_cast<int>(std::floor((y - Y0) / kCell)); }
  std::size_t Size() const { return static_cast<std::size_t>(Nx) * static_cast<std::size_t>(Ny); }
  // Every cell whose centre lies within the box.
  template <typename Visit>
  void ForBox(double x0, double y0, double x1, double y1, Visit visit) const {
    const int i0 = std::max(0, static_cast<int>(std::ceil((x0 - X0) / kCell - 0.5)));
    const int i1 = std::min(Nx - 1, static_cast<int>(std::floor((x1 - X0) / kCell - 0.5)));
    const int j0 = std::max(0, static_cast<int>(std::ceil((y0 - Y0) / kCell - 0.5)));
    const int j1 = std::min(Ny - 1, static_cast<int>(std::floor((y1 - Y0) / kCell - 0.5)));
    for (int j = j0; j <= j1; ++j)
      for (int i = i0; i <= i1; ++i) visit(i, j, At(i, j));
  }

  double X0, Y0;
  int Nx, Ny;
};

// The squared distance, in cells, from each cell of an nx by ny block to the nearest cell where f
// is 0 (f: 0 there, a large number elsewhere), by the lower envelope of parabolas along the rows
// and then the columns.
inline void SquaredCellDistances(std::vector<double>& f, int nx, int ny) {
  const double far = 1e18;
  const auto transform = [far](std::vector<double>& line) {
    const int n = static_cast<int>(line.size());
    std::vector<double> d(n), z(n + 1);
    std::vector<int> v(n);
    int k = 0;
    v[0] = 0;
    z[0] = -far;
    z[1] = far;
    for (int q = 1; q < n; ++q) {
      double sq = ((line[q] + double(q) * q) - (line[v[k]] + double(v[k]) * v[k])) / (2.0 * q - 2.0 * v[k]);
      while (k > 0 && sq <= z[k]) {
        --k;
        sq = ((line[q] + double(q) * q) - (line[v[k]] + double(v[k]) * v[k])) / (2.0 * q - 2.0 * v[k]);
      }
      ++k;
      v[k] = q;
      z[k] = sq;
      z[k + 1] = far;
    }
    k = 0;
    for (int q = 0; q < n; ++q) {
      while (z[k + 1] < q) ++k;
      d[q] = double(q - v[k]) * (q - v[k]) + line[v[k]];
    }
    line = d;
  };
  const auto at = [nx](int i, int j) { return static_cast<std::size_t>(j) * static_cast<std::size_t>(nx) + i; };
  std::vector<double> line(static_cast<std::size_t>(nx));
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) line[static_cast<std::size_t>(i)] = f[at(i, j)];
    transform(line);
    for (int i = 0; i < nx; ++i) f[at(i, j)] = line[static_cast<std::size_t>(i)];
  }
  line.resize(static_cast<std::size_t>(ny));
  for (int i = 0; i < nx; ++i) {
    for (int j = 0; j < ny; ++j) line[static_cast<std::size_t>(j)] = f[at(i, j)];
    transform(line);
    for (int j = 0; j < ny; ++j) f[at(i, j)] = line[static_cast<std::size_t>(j)];
  }
}

// The finished part in the grid's cells: the height of the metal in each column (air: no part),
// a groove's hollow in it (NaN: none), and how far the cell lies from the nearest wall.
struct TPart {
  explicit TPart(const CGrid& grid)
      : Top(grid.Size(), kAir), GapLow(grid.Size(), std::nanf("")), GapHigh(grid.Size(), std::nanf("")),
        WallDistance(grid.Size(), FLT_MAX), InOutline(grid.Size(), 0), Keep(grid.Size(), 0.0f) {}
  std::vector<float> Top, GapLow, GapHigh, WallDistance;
  std::vector<double> Levels;  // the heights the part's floors and tops stand at, above its bottom
  std::vector<char> InOutline;  // within the part's outermost outline (its through holes too)
  std::vector<float> Keep;      // metal that may stay above the part: a drill's point's cone
};

// The part of the view's mill regions (type 0) and tapping circles (type 10): each region's
// height over its area, smaller regions over larger ones; a tapping circle as deep as the hole
// it taps; chamfers and roundings of top edges and the hollows of grooves on the metal's side of
// their lines. The part's bottom is at height 0: a region at 0 or below is a hole through it. A
// blind round hole with a drill-shaped bottom (nothing inside it) may keep its drill's point's
// cone above its floor, the point's tip at the floor: 120 degrees (the point the planner takes
// when the catalogue gives none) over the hole's circle.
inline TPart PartOf(CMachineDrawingContainer& view, const CGrid& grid) {
  TPart part(grid);
  std::vector<TOutline> outlines;
  for (int i = 0; i < view.GetRegionCount(0); ++i) {
    CDrawingPrim* region = view.GetRegion(0, i);
    if (region == nullptr || region->Hidden || region->Auxiliary) continue;
    outlines.push_back(OutlineOf(region));
  }
  // A tapping circle is cut as deep as the hole it taps (the smallest mill region round its
  // centre).
  for (int i = 0; i < view.GetRegionCount(10); ++i) {
    CDrawingPrim* tap = view.GetRegion(10, i);
    auto* circle = dynamic_cast<CCircle*>(tap);
    if (circle == nullptr) continue;
    TOutline outline = OutlineOf(tap);
    outline.Region = nullptr;
    double best = DBL_MAX;
    for (const TOutline& o : outlines)
      if (o.Area < best && Inside(o.Points, circle->PositionX, circle->PositionY)) {
        best = o.Area;
        outline.Height = o.Height;
      }
    outlines.push_back(outline);
  }
  std::stable_sort(outlines.begin(), outlines.end(), [](const TOutline& a, const TOutline& b) { return a.Area > b.Area; });
  for (const TOutline& o : outlines)
    if (o.Height > 0 && std::none_of(part.Levels.begin(), part.Levels.end(),
                                     [&](double level) { return std::fabs(level - o.Height) < 1e-6; }))
      part.Levels.push_back(o.Height);
  // The regions' areas by scan lines, the larger first.
  for (const TOutline& o : outlines) {
    const float height = o.Height <= 0 ? kAir : static_cast<float>(o.Height);
    for (int j = 0; j < grid.Ny; ++j) {
      const double y = grid.Cy(j);
      std::vector<double> xs;
      for (std::size_t k = 0, n = o.Points.size(), l = n - 1; k < n; l = k++) {
        const T2DPoint& a = o.Points[k];
        const T2DPoint& b = o.Points[l];
        if ((a.y > y) != (b.y > y)) xs.push_back((b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x);
      }
      std::sort(xs.begin(), xs.end());
      for (std::size_t k = 0; k + 1 < xs.size(); k += 2) {
        const int i0 = std::max(0, static_cast<int>(std::ceil((xs[k] - grid.X0) / kCell - 0.5)));
        const int i1 = std::min(grid.Nx - 1, static_cast<int>(std::floor((xs[k + 1] - grid.X0) / kCell - 0.5)));
        for (int i = i0; i <= i1; ++i) {
          part.Top[grid.At(i, j)] = height;
          if (&o == &outlines.front()) part.InOutline[grid.At(i, j)] = 1;
        }
      }
    }
  }
  // The drill's point in a blind drill-shaped hole: a recess of one circle, smaller than the
  // region round it, with no region inside it.
  for (const TOutline& o : outlines) {
    auto* circle = dynamic_cast<CCircle*>(o.Region);
    auto* params = circle != nullptr ? dynamic_cast<CMillParams*>(circle->GetMachineParams()) : nullptr;
    if (params == nullptr || params->FNearSide.WallFlag != kHoleBottomDrillShape || o.Height <= 0) continue;
    double around = -DBL_MAX, aroundArea = DBL_MAX;
    bool inner = false;
    for (const TOutline& other : outlines) {
      if (&other == &o) continue;
      if (other.Area > o.Area && other.Area < aroundArea && Inside(other.Points, circle->PositionX, circle->PositionY)) {
        aroundArea = other.Area;
        around = other.Height;
      }
      if (other.Area < o.Area && Inside(o.Points, other.Points[0].x, other.Points[0].y)) inner = true;
    }
    if (inner || around <= o.Height + 1e-9) continue;
    const double r = circle->Radius, slope = std::tan(std::numbers::pi / 6);
    grid.ForBox(circle->PositionX - r, circle->PositionY - r, circle->PositionX + r, circle->PositionY + r,
                [&](int i, int j, std::size_t c) {
                  const double rho = std::hypot(grid.Cx(i) - circle->PositionX, grid.Cy(j) - circle->PositionY);
                  if (rho < r && std::fabs(part.Top[c] - o.Height) < 1e-4) part.Keep[c] = static_cast<float>(rho * slope);
                });
  }
  // How far each cell lies from the nearest line: the cells the lines pass through, then an exact
  // distance transform of the grid (cell centre to cell centre, within half a cell's diagonal).
  {
    const double far = 1e18;
    std::vector<double> f(grid.Size(), far);
    for (const TOutline& o : outlines)
      for (std::size_t k = 0, n = o.Points.size(); k < n; ++k) {
        const T2DPoint& a = o.Points[k];
        const T2DPoint& b = o.Points[(k + 1) % n];
        const int steps = std::max(1, static_cast<int>(std::ceil(std::hypot(b.x - a.x, b.y - a.y) / (kCell / 4))));
        for (int t = 0; t <= steps; ++t) {
          const int i = grid.I(a.x + (b.x - a.x) * t / steps), j = grid.J(a.y + (b.y - a.y) * t / steps);
          if (i >= 0 && j >= 0 && i < grid.Nx && j < grid.Ny) f[grid.At(i, j)] = 0;
        }
      }
    SquaredCellDistances(f, grid.Nx, grid.Ny);
    for (std::size_t c = 0; c < grid.Size(); ++c)
      part.WallDistance[c] = static_cast<float>(std::max(0.0, std::sqrt(f[c]) * kCell - kCell * 0.71));
  }
  // The top edges' chamfers and roundings and the grooves, on the metal's side of the line: inside
  // a boss, outside a recess (whose metal stands at the height of the region round it).
  for (const TOutline& o : outlines) {
    if (o.Region == nullptr) continue;
    auto* params = dynamic_cast<CMillParams*>(o.Region->GetMachineParams());
    if (params == nullptr) continue;
    const TMillEdgeParams& edge = params->FNearSide;
    const bool shaped = (edge.NearEdgeShape == kNearEdgeChamfer || edge.NearEdgeShape == kNearEdgeRound) &&
                        edge.NearEdgeSize > 0;
    if (!shaped && edge.Grooves.empty()) continue;
    double around = -DBL_MAX, aroundArea = DBL_MAX;
    for (const TOutline& other : outlines)
      if (other.Area > o.Area && other.Area < aroundArea && Inside(other.Points, o.Points[0].x, o.Points[0].y) &&
          &other != &o) {
        aroundArea = other.Area;
        around = other.Height;
      }
    const bool recess = around > o.Height + 1e-9;
    const double top = recess ? around : o.Height;
    double reach = shaped ? edge.NearEdgeSize : 0.0;
    for (const TGrooveParameters& g : edge.Grooves) reach = std::max(reach, g.Values[2]);
    double x0 = DBL_MAX, y0 = DBL_MAX, x1 = -DBL_MAX, y1 = -DBL_MAX;
    for (const T2DPoint& p : o.Points) {
      x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
    }
    grid.ForBox(x0 - reach - kCell, y0 - reach - kCell, x1 + reach + kCell, y1 + reach + kCell,
                [&](int i, int j, std::size_t c) {
                  const double x = grid.Cx(i), y = grid.Cy(j);
                  if (Inside(o.Points, x, y) == recess) return;
                  double t = DBL_MAX;
                  for (std::size_t k = 0, n = o.Points.size(); k < n; ++k)
                    t = std::min(t, SegmentDistance(o.Points[k], o.Points[(k + 1) % n], x, y));
                  if (shaped && t < edge.NearEdgeSize && std::fabs(part.Top[c] - top) < 1e-4) {
                    const double s = edge.NearEdgeSize;
                    const double drop = edge.NearEdgeShape == kNearEdgeChamfer
                                            ? (s - t) * std::tan(edge.ChamferAngle)
                                            : s - std::sqrt(std::max(0.0, s * s - (s - t) * (s - t)));
                    part.Top[c] = static_cast<float>(top - drop);
                  }
                  for (const TGrooveParameters& g : edge.Grooves)
                    if (t <= g.Values[2] + kTolerance) {
                      float high = static_cast<float>(top - g.Values[0]);
                      float low = static_cast<float>(top - g.Values[0] - g.Values[1]);
                      // Grooves of two walls close together reach the same cells: where their
                      // bands meet they are one hollow (a band apart keeps the last one).
                      if (!std::isnan(part.GapHigh[c]) && low <= part.GapHigh[c] + kTolerance &&
                          high >= part.GapLow[c] - kTolerance) {
                        high = std::max(high, part.GapHigh[c]);
                        low = std::min(low, part.GapLow[c]);
                      }
                      part.GapHigh[c] = high;
                      part.GapLow[c] = low;
                    }
                });
  }
  return part;
}

// ------------------------------------------------------------------ the replay

struct TFinding {
  double Depth = 0;  // how far into the metal
  int Block = 0;
  double X = 0, Y = 0;
  std::string Tool;
  double Side = 0;   // how far in sideways: the tool's radius less the cell's distance from its axis
  int Count = 0;     // moves that went in
  void Take(double depth, int block, double x, double y, const std::string& tool, double side = 0) {
    if (depth > Depth || (depth == Depth && side > Side)) {
      Depth = depth, Block = block, X = x, Y = y, Tool = tool, Side = side;
    }
  }
  std::string Text() const {
    char text[200];
    std::snprintf(text, sizeof text, "%.3f mm (%.3f mm sideways) at (%.2f, %.2f) in N%04d with %s (%d moves)", Depth,
                  Side, X, Y, Block, Tool.c_str(), Count);
    return text;
  }
};

struct TReport {
  TFinding RapidIntoMetal;  // a rapid move through standing metal
  TFinding RapidNearMetal;  // a rapid move that ends nearer the metal under the tool than kRapidEnd
  TFinding CutIntoPart;     // a cutting move into the finished part
  TFinding LeftStanding;    // metal above the part at the end, where the widest tool fits
  TFinding IdleSpot;        // a centering drill's spot that cut no metal
  TFinding LooseCore;       // a move into a core already cut free in a through hole
  int Moves = 0;
  int CheckedMoves = 0;
};

// A rapid move ends at least this far above the metal under the tool (the rest is fed).
constexpr double kRapidEnd = 1.0;

// A box in the view (a blank's footprint).
struct TBox {
  double MinX = 0, MinY = 0, MaxX = 0, MaxY = 0;
};

class CStock {
public:
  // The stock: a block over the grid from height 0 to top.
  CStock(const CGrid& grid, const TPart& part, double top)
      : Grid(grid), Part(part), H(grid.Size(), float(top)), Highest(top) {
    FindHoleCells();
  }
  // A blank over the box (the cells whose centres lie in it) from height 0 to top; no metal
  // beyond it.
  CStock(const CGrid& grid, const TPart& part, double top, const TBox& box)
      : Grid(grid), Part(part), H(grid.Size(), 0.0f), Highest(top) {
    grid.ForBox(box.MinX, box.MinY, box.MaxX, box.MaxY, [&](int, int, std::size_t c) { H[c] = float(top); });
    FindHoleCells();
  }

  // Replays the moves with the tools (by the spindle's tool number), finding what went wrong.
  // A rapid move ends kRapidEnd above the metal under its tool at least; a centering drill's
  // spot (its feed moves down at one place) cuts metal.
  TReport Replay(const std::vector<TMove>& moves, const std::map<int, TTool>& tools) {
    TReport report;
    // The spot being drilled: its place, whether it cut, its first block.
    bool spot = false, spotCut = false;
    double spotX = 0, spotY = 0;
    int spotBlock = 0, spotTool = 0;
    const auto endSpot = [&] {
      if (spot && !spotCut) {
        ++report.IdleSpot.Count;
        report.IdleSpot.Take(1.0, spotBlock, spotX, spotY, tools.at(spotTool).Name);
      }
      spot = spotCut = false;
    };
    for (const TMove& m : moves) {
      ++report.Moves;
      const auto found = tools.find(m.Tool);
      if (found == tools.end()) {  // no tool in the spindle
        endSpot();
        continue;
      }
      ++report.CheckedMoves;
      const TTool& tool = found->second;
      if (m.Rapid) RapidEnd(m, tool, report);
      Lowered = false;
      Sweep(m, tool, report);
      const bool plunge = !m.Rapid && !m.Arc && std::fabs(m.X1 - m.X0) < 1e-6 && std::fabs(m.Y1 - m.Y0) < 1e-6 &&
                          m.Z1 < m.Z0;
      if (tool.Kind == TTool::kCentre && plunge) {
        if (!spot || m.Tool != spotTool || std::hypot(m.X1 - spotX, m.Y1 - spotY) > 0.005) {
          endSpot();
          spot = true;
          spotX = m.X1, spotY = m.Y1, spotBlock = m.Block, spotTool = m.Tool;
        }
        spotCut = spotCut || Lowered;
      } else if (!m.Rapid || std::hypot(m.X1 - spotX, m.Y1 - spotY) > 0.005) {
        endSpot();
      }
    }
    endSpot();
    return report;
  }

  // The metal left above the part where a tool of the given radius fits between the walls.
  void CheckEnd(double band, TReport& report) const {
    for (int j = 0; j < Grid.Ny; ++j)
      for (int i = 0; i < Grid.Nx; ++i) {
        const std::size_t c = Grid.At(i, j);
        if (Part.Top[c] == kAir || Part.WallDistance[c] <= band) continue;
        const double left = H[c] - Part.Top[c] - Part.Keep[c];
        if (left > kTolerance) {
          ++report.LeftStanding.Count;
          report.LeftStanding.Take(left, 0, Grid.Cx(i), Grid.Cy(j), "the end");
        }
      }
  }

  // The metal left above the part's flat floors and tops where an end mill of the given radius
  // fits: on every cell of such a level that a disc of the radius covers without touching metal
  // of the part standing higher (a tool that small clears the gaps between islands and walls that
  // a wider one cannot enter; only corners and slits narrower than it may keep metal). A tool
  // with a rounded corner leaves its corner's fillet: covered counts from the axis only as far as
  // its flat (the radius when not given).
  void CheckEndWhereFits(double radius, TReport& report, double covered = -1) const {
    if (covered < 0) covered = radius;
    for (const double level : Part.Levels) {
      if (level >= Highest - kTolerance) continue;  // the stock's top: nothing to take off
      LeftWhereFits(
          radius, covered,
          [&](std::size_t c) {
            return Part.Top[c] != kAir && std::fabs(Part.Top[c] - level) < 1e-4 &&
                   H[c] - Part.Top[c] - Part.Keep[c] > kTolerance;
          },
          [&](std::size_t c) { return Part.Top[c] > level + kTolerance; }, report);
    }
  }

  // The blank left round the part: the part comes out of it at its drawn size, so outside the
  // part's outline, within the band of it, nothing may stand above the part's bottom wherever a
  // disc of the radius fits clear of the part (a concave turn of the outline narrower than that
  // may keep its corner).
  void CheckCutFree(double radius, double band, TReport& report) const {
    LeftWhereFits(
        radius, radius,
        [&](std::size_t c) {
          return Part.InOutline[c] == 0 && Part.WallDistance[c] <= band && H[c] > kTolerance;
        },
        [&](std::size_t c) { return Part.InOutline[c] != 0; }, report);
  }

  // The metal left in the part's through holes wherever a tool of the given radius fits in them:
  // nothing may stand above the part's bottom there that still hangs on the part (a core the
  // tools cut free all round, down through the bottom, comes out as a piece of its own).
  void CheckHolesOpen(double radius, TReport& report) const {
    std::vector<char> attached(H.size(), 0);
    std::vector<std::size_t> front;
    for (std::size_t c = 0; c < H.size(); ++c)
      if (Part.Top[c] != kAir && H[c] > kTolerance) {
        attached[c] = 1;
        front.push_back(c);
      }
    while (!front.empty()) {
      const std::size_t c = front.back();
      front.pop_back();
      const int i = static_cast<int>(c % static_cast<std::size_t>(Grid.Nx));
      const int j = static_cast<int>(c / static_cast<std::size_t>(Grid.Nx));
      for (const auto& [di, dj] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        if (i + di < 0 || j + dj < 0 || i + di >= Grid.Nx || j + dj >= Grid.Ny) continue;
        const std::size_t n = Grid.At(i + di, j + dj);
        if (attached[n] == 0 && H[n] > kTolerance) {
          attached[n] = 1;
          front.push_back(n);
        }
      }
    }
    LeftWhereFits(
        radius, radius,
        [&](std::size_t c) {
          return Part.Top[c] == kAir && Part.InOutline[c] != 0 && H[c] > kTolerance && attached[c] != 0;
        },
        [&](std::size_t c) { return Part.Top[c] != kAir || Part.InOutline[c] == 0; }, report);
  }

  const CGrid& Grid;
  const TPart& Part;
  std::vector<float> H;
  // No metal stands higher (the stock's top; cutting only lowers it).
  double Highest;
  // The last move's cut lowered the metal somewhere.
  bool Lowered = false;

private:
  // The cells of the part's through holes, and which of them hold metal that the cuts have
  // freed all round, down through the part's bottom: a core that drops, jams or spins under the
  // next tool that comes over it. Worked out again before a move once a cut has gone through
  // the bottom somewhere in a hole since. A core comes loose as the pass round it ends (the
  // tool shaving its side while the last of its web goes): only a move after the tool has left
  // that run of cuts (a rapid move, another tool) may not go into it.
  std::vector<char> HoleCell;
  std::vector<std::size_t> HoleCells;
  std::vector<char> Loose;
  std::vector<int> LooseRun;  // the run of cuts in which the cell came loose
  bool LooseStale = false;
  bool LooseIn = false;  // the move in hand went into a loose core
  int Run = 0;
  int RunTool = -1;

  void FindHoleCells() {
    HoleCell.assign(Grid.Size(), 0);
    Loose.assign(Grid.Size(), 0);
    LooseRun.assign(Grid.Size(), 0);
    for (std::size_t c = 0; c < Grid.Size(); ++c)
      if (Part.Top[c] == kAir && Part.InOutline[c] != 0) {
        HoleCell[c] = 1;
        HoleCells.push_back(c);
      }
  }

  void FindLooseCores() {
    LooseStale = false;
    // A hole's metal hangs on the part where it reaches a cell of the part or of the stock round
    // the outline (which the fixture holds), through cells of metal.
    std::vector<char> hangs(HoleCells.size(), 0);
    std::vector<std::size_t> front;
    std::vector<char> seen(H.size(), 0);
    for (const std::size_t c : HoleCells) {
      if (H[c] <= kTolerance) continue;
      const int i = static_cast<int>(c % static_cast<std::size_t>(Grid.Nx));
      const int j = static_cast<int>(c / static_cast<std::size_t>(Grid.Nx));
      for (const auto& [di, dj] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        if (i + di < 0 || j + dj < 0 || i + di >= Grid.Nx || j + dj >= Grid.Ny) continue;
        const std::size_t n = Grid.At(i + di, j + dj);
        if (HoleCell[n] == 0 && H[n] > kTolerance) {
          seen[c] = 1;
          front.push_back(c);
          break;
        }
      }
    }
    while (!front.empty()) {
      const std::size_t c = front.back();
      front.pop_back();
      const int i = static_cast<int>(c % static_cast<std::size_t>(Grid.Nx));
      const int j = static_cast<int>(c / static_cast<std::size_t>(Grid.Nx));
      for (const auto& [di, dj] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
        if (i + di < 0 || j + dj < 0 || i + di >= Grid.Nx || j + dj >= Grid.Ny) continue;
        const std::size_t n = Grid.At(i + di, j + dj);
        if (HoleCell[n] != 0 && seen[n] == 0 && H[n] > kTolerance) {
          seen[n] = 1;
          front.push_back(n);
        }
      }
    }
    for (const std::size_t c : HoleCells) {
      const char loose = H[c] > kTolerance && seen[c] == 0 ? 1 : 0;
      if (loose != 0 && Loose[c] == 0) LooseRun[c] = Run;
      Loose[c] = loose;
    }
  }

  // Counts the cells where metal is left (left) that a disc of the radius covers, within covered
  // of its axis, wherever the disc fits without touching the part's higher metal (higher).
  template <typename Left, typename Higher>
  void LeftWhereFits(double radius, double covered, Left left, Higher higherAt, TReport& report) const {
    const int reach = static_cast<int>(std::ceil(radius / kCell)) + 2;
    int i0 = Grid.Nx, j0 = Grid.Ny, i1 = -1, j1 = -1;
    for (int j = 0; j < Grid.Ny; ++j)
      for (int i = 0; i < Grid.Nx; ++i)
        if (left(Grid.At(i, j))) {
          i0 = std::min(i0, i), i1 = std::max(i1, i), j0 = std::min(j0, j), j1 = std::max(j1, j);
        }
    if (i1 < 0) return;
    // The box of the metal left and the discs that may reach it.
    i0 = std::max(0, i0 - 2 * reach), j0 = std::max(0, j0 - 2 * reach);
    i1 = std::min(Grid.Nx - 1, i1 + 2 * reach), j1 = std::min(Grid.Ny - 1, j1 + 2 * reach);
    const int nx = i1 - i0 + 1, ny = j1 - j0 + 1;
    const auto at = [nx](int i, int j) { return static_cast<std::size_t>(j) * static_cast<std::size_t>(nx) + i; };
    // Where a disc's centre may stand: farther than the radius from every cell of higher metal
    // (half a cell's diagonal more, for the metal's edge within the cell), the cells a line of
    // the higher metal passes through counted as metal: a sharp corner's tip is thinner than
    // a cell and fills none.
    const auto higher = [&](int i, int j) {
      return i >= 0 && j >= 0 && i < Grid.Nx && j < Grid.Ny && higherAt(Grid.At(i, j));
    };
    const auto metal = [&](int i, int j) {
      if (higher(i, j)) return true;
      if (Part.WallDistance[Grid.At(i, j)] > 0) return false;
      for (int dj = -1; dj <= 1; ++dj)
        for (int di = -1; di <= 1; ++di)
          if (higher(i + di, j + dj)) return true;
      return false;
    };
    std::vector<double> f(static_cast<std::size_t>(nx) * static_cast<std::size_t>(ny), 1e18);
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i)
        if (metal(i0 + i, j0 + j)) f[at(i, j)] = 0;
    SquaredCellDistances(f, nx, ny);
    const double clear = (radius + kCell * 0.71) / kCell;
    for (double& d : f) d = d > clear * clear ? 0 : 1e18;
    // The cells those discs cover.
    SquaredCellDistances(f, nx, ny);
    const double within = covered / kCell;
    for (int j = 0; j < ny; ++j)
      for (int i = 0; i < nx; ++i) {
        const std::size_t c = Grid.At(i0 + i, j0 + j);
        if (!left(c) || Part.WallDistance[c] <= 0 || f[at(i, j)] > within * within) continue;
        ++report.LeftStanding.Count;
        const double bottom = Part.Top[c] == kAir ? 0.0 : Part.Top[c];
        report.LeftStanding.Take(H[c] - bottom - Part.Keep[c], 0, Grid.Cx(i0 + i), Grid.Cy(j0 + j), "the end");
      }
  }

  // One cell under the tool at the horizontal distance rho with its tip at z.
  void Cell(std::size_t c, int i, int j, double rho, double z, const TTool& tool, const TMove& m, bool& rapidIn,
            bool& partIn, TReport& report) {
    const double side = m.Arc ? kArcSideTolerance : kSideTolerance;
    const double low = tool.Low(rho);
    if (low == DBL_MAX) return;
    const double surface = z + low;
    const double stock = H[c];
    if (m.Rapid) {
      // Any metal standing higher than the tool's lowest point within its reach (less the tolerance).
      const double lowIn = tool.Low(rho + side);
      if (lowIn != DBL_MAX && stock > 0 && stock - (z + lowIn) > kTolerance) {
        rapidIn = true;
        report.RapidIntoMetal.Take(stock - (z + lowIn), m.Block, Grid.Cx(i), Grid.Cy(j), tool.Name, tool.Radius - rho);
      }
    } else {
      const double lowIn = tool.Low(rho + side);
      const float top = Part.Top[c];
      if (lowIn != DBL_MAX && top != kAir && top > 0 && top - (z + lowIn) > kTolerance) {
        bool allowed = false;
        if (!std::isnan(Part.GapLow[c])) {
          // The disc of a grooving mill in the groove's hollow, the metal above it standing.
          if (tool.Kind == TTool::kSlot)
            allowed = z >= Part.GapLow[c] - kTolerance && z + tool.Width <= Part.GapHigh[c] + kTolerance &&
                      (rho + kTolerance > tool.Upper || top <= z + tool.Width + kTolerance);
        }
        if (!allowed) {
          partIn = true;
          report.CutIntoPart.Take(top - (z + lowIn), m.Block, Grid.Cx(i), Grid.Cy(j), tool.Name, tool.Radius - rho);
        }
      }
    }
    // A grooving mill's disc under metal that stands above it cuts a hollow the heightfield
    // cannot hold: the column keeps its top.
    if (tool.Kind == TTool::kSlot && stock > surface + tool.Width && rho > tool.Upper) return;
    if (surface < stock) {
      if (!m.Rapid && stock - surface > kTolerance) Lowered = true;
      if (HoleCell[c] != 0) {
        if (Loose[c] != 0 && LooseRun[c] < Run && stock - surface > kTolerance) {
          LooseIn = true;
          report.LooseCore.Take(stock - surface, m.Block, Grid.Cx(i), Grid.Cy(j), tool.Name, tool.Radius - rho);
        }
        if (stock > kTolerance && surface <= kTolerance) LooseStale = true;
      }
      H[c] = static_cast<float>(surface);
    }
  }

  // How near the metal under the tool a rapid move leaves it: the least gap between the tool's
  // body (its reach less the sideways tolerance) and the metal at the move's end.
  void RapidEnd(const TMove& m, const TTool& tool, TReport& report) const {
    if (m.Z1 > Highest + kRapidEnd) return;
    const double reach = tool.Reach();
    double gap = DBL_MAX, gx = 0, gy = 0;
    Grid.ForBox(m.X1 - reach, m.Y1 - reach, m.X1 + reach, m.Y1 + reach, [&](int i, int j, std::size_t c) {
      if (H[c] <= 0) return;
      const double rho = std::hypot(Grid.Cx(i) - m.X1, Grid.Cy(j) - m.Y1);
      const double low = tool.Low(rho + kSideTolerance);
      if (low == DBL_MAX) return;
      const double g = m.Z1 + low - H[c];
      if (g < gap) gap = g, gx = Grid.Cx(i), gy = Grid.Cy(j);
    });
    if (gap < kRapidEnd - kTolerance) {
      ++report.RapidNearMetal.Count;
      report.RapidNearMetal.Take(kRapidEnd - gap, m.Block, gx, gy, tool.Name);
    }
  }

  void Sweep(const TMove& m, const TTool& tool, TReport& report) {
    if (LooseStale) FindLooseCores();
    // A rapid move or another tool ends the run of cuts.
    if (m.Rapid || m.Tool != RunTool) ++Run;
    RunTool = m.Tool;
    // A move whose tip stays above all the metal touches nothing.
    if (std::min(m.Z0, m.Z1) > Highest + kTolerance) return;
    LooseIn = false;
    const double reach = tool.Reach();
    bool rapidIn = false, partIn = false;
    if (m.Arc) {
      const double r = std::hypot(m.X0 - m.CX, m.Y0 - m.CY);
      double a0 = std::atan2(m.Y0 - m.CY, m.X0 - m.CX), a1 = std::atan2(m.Y1 - m.CY, m.X1 - m.CX);
      // The sweep from the start, the way the arc turns (a whole turn when the ends meet).
      double sweep = m.Turn > 0 ? a1 - a0 : a0 - a1;
      while (sweep <= 1e-9) sweep += 2 * std::numbers::pi;
      const double z = std::min(m.Z0, m.Z1);
      const double outer = r + reach, inner = std::max(0.0, r - reach);
      const int j0 = std::max(0, Grid.J(m.CY - outer)), j1 = std::min(Grid.Ny - 1, Grid.J(m.CY + outer));
      for (int j = j0; j <= j1; ++j) {
        const double dy = Grid.Cy(j) - m.CY;
        if (std::fabs(dy) > outer) continue;
        const double wo = std::sqrt(outer * outer - dy * dy);
        const double wi = std::fabs(dy) < inner ? std::sqrt(inner * inner - dy * dy) : 0.0;
        // The annulus's two stretches of the row (one when the row passes inside its hole's reach).
        const double spans[2][2] = {{m.CX - wo, m.CX - wi}, {m.CX + wi, m.CX + wo}};
        for (const auto& span : spans) {
          const int i0 = std::max(0, Grid.I(span[0])), i1 = std::min(Grid.Nx - 1, Grid.I(span[1]));
          for (int i = i0; i <= i1; ++i) {
            // The centre's stretch counts once.
            if (&span == &spans[1] && wi == 0.0 && i <= std::min(Grid.Nx - 1, Grid.I(m.CX))) continue;
            const std::size_t c = Grid.At(i, j);
            const double x = Grid.Cx(i), y = Grid.Cy(j);
            const double dc = std::hypot(x - m.CX, y - m.CY);
            if (dc > r + reach || dc < r - reach) continue;
            double a = std::atan2(y - m.CY, x - m.CX);
            double along = m.Turn > 0 ? a - a0 : a0 - a;
            while (along < 0) along += 2 * std::numbers::pi;
            while (along >= 2 * std::numbers::pi) along -= 2 * std::numbers::pi;
            double rho = along <= sweep ? std::fabs(dc - r)
                                        : std::min(std::hypot(x - m.X0, y - m.Y0), std::hypot(x - m.X1, y - m.Y1));
            if (rho > reach) continue;
            Cell(c, i, j, rho, z, tool, m, rapidIn, partIn, report);
          }
        }
      }
    } else {
      const double dx = m.X1 - m.X0, dy = m.Y1 - m.Y0, dz = m.Z1 - m.Z0;
      const double len = std::hypot(dx, dy);
      // A move that both travels and climbs or sinks: in short pieces, each at its lower end.
      const int pieces = len > 1e-9 && std::fabs(dz) > 1e-9 ? std::max(1, static_cast<int>(std::ceil(std::fabs(dz) / 0.05))) : 1;
      for (int p = 0; p < pieces; ++p) {
        const double t0 = double(p) / pieces, t1 = double(p + 1) / pieces;
        const double ax = m.X0 + dx * t0, ay = m.Y0 + dy * t0, bx = m.X0 + dx * t1, by = m.Y0 + dy * t1;
        const double z = std::min(m.Z0 + dz * t0, m.Z0 + dz * t1);
        const T2DPoint a{ax, ay}, b{bx, by};
        // Row by row, only across the stretch the tool's reach along the move covers (a convex
        // band: its ends' discs and its two sides).
        const int j0 = std::max(0, Grid.J(std::min(ay, by) - reach)), j1 = std::min(Grid.Ny - 1, Grid.J(std::max(ay, by) + reach));
        const double len = std::hypot(bx - ax, by - ay);
        const double nx = len > 0 ? -(by - ay) / len * reach : 0, ny = len > 0 ? (bx - ax) / len * reach : 0;
        for (int j = j0; j <= j1; ++j) {
          const double y = Grid.Cy(j);
          double lo = DBL_MAX, hi = -DBL_MAX;
          for (const T2DPoint& e : {a, b})
            if (std::fabs(y - e.y) <= reach) {
              const double w = std::sqrt(reach * reach - (y - e.y) * (y - e.y));
              lo = std::min(lo, e.x - w), hi = std::max(hi, e.x + w);
            }
          if (std::fabs(by - ay) > 1e-12)
            for (const double side : {1.0, -1.0}) {
              const double t = (y - (ay + side * ny)) / (by - ay);
              if (t < 0 || t > 1) continue;
              const double x = ax + side * nx + t * (bx - ax);
              lo = std::min(lo, x), hi = std::max(hi, x);
            }
          else if (std::fabs(y - ay) <= reach)
            lo = std::min(lo, std::min(ax, bx)), hi = std::max(hi, std::max(ax, bx));
          if (lo > hi) continue;
          const int i0 = std::max(0, Grid.I(lo)), i1 = std::min(Grid.Nx - 1, Grid.I(hi));
          for (int i = i0; i <= i1; ++i) {
            const double rho = SegmentDistance(a, b, Grid.Cx(i), y);
            if (rho > reach) continue;
            Cell(Grid.At(i, j), i, j, rho, z, tool, m, rapidIn, partIn, report);
          }
        }
      }
    }
    if (rapidIn) ++report.RapidIntoMetal.Count;
    if (partIn) ++report.CutIntoPart.Count;
    if (LooseIn) ++report.LooseCore.Count;
  }
};

}  // namespace stock_check
