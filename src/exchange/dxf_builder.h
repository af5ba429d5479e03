// What a DXF drawing becomes before any item is made: the straights, arcs, circles, Bezier
// pieces and stroke texts of model space in millimetres, with the blocks' insertions expanded
// (scaled, turned, mirrored, in rows and columns, nested) as groups, the object coordinate
// systems of the entities applied and their Z dropped. What the import leaves out is counted.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "exchange/dxf_reader.h"
#include "geometry/point.h"

enum class TImportShapeKind : std::uint8_t { Straight, Arc, Circle, Bezier, Text };

struct TImportShape {
  TImportShapeKind Kind = TImportShapeKind::Straight;
  // The group the shape belongs to (an index into the groups), -1 for none.
  std::int32_t Group = -1;
  // Straight: P[0] to P[1]; Bezier: the four control points; Arc, Circle: P[0] the centre.
  T2DPoint P[4];
  double Radius = 0.0;
  // Arc: counter-clockwise from Start over Sweep (0 < Sweep < 2 pi), radians.
  double Start = 0.0;
  double Sweep = 0.0;
  // Text: an index into the texts.
  std::int32_t Text = -1;
};

// A stroke text: its position is the left end of its baseline.
struct TImportText {
  std::string Text;
  T2DPoint Position;
  double Height = 0.0;
  double Angle = 0.0;
  bool MirroredHorizontally = false;
};

struct TImportGroup {
  std::int32_t Parent = -1;
};

struct TImportedDrawing {
  std::vector<TImportShape> Shapes;
  std::vector<TImportText> Texts;
  // A group's parent comes before it.
  std::vector<TImportGroup> Groups;
  // Entities left out, by type name.
  std::map<std::string, std::int64_t> Skipped;
  std::int64_t TextsLeftOut = 0;
  // Texts that held characters the stroke font lacks, written in plain letters instead.
  std::int64_t TextsReplaced = 0;
};

struct TDxfBuildOptions {
  // Millimetres per drawing unit.
  double Scale = 1.0;
  bool ImportTexts = true;
  // How far a piece that stands for an ellipse or a spline of higher degree may stray, mm.
  double CurveTolerance = 0.001;
};

// Coordinates beyond this many millimetres are refused.
inline constexpr double kMaxDxfCoordinate = 1e6;

// Throws EDxfError for what the drawing cannot be (a block inserting itself, nesting deeper
// than 16 blocks, more than 1,000,000 items, coordinates beyond 1,000,000 mm, damaged splines).
TImportedDrawing BuildDxfDrawing(const TDxfDrawing& drawing, const TDxfBuildOptions& options);

// Arc end points.
T2DPoint ArcStartPoint(const TImportShape& arc);
T2DPoint ArcEndPoint(const TImportShape& arc);
