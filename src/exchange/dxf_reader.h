// The DXF reader: a drawing in the ASCII form of the drawing exchange format, read whole as
// untrusted input into plain records of what the import builds: the header's units, the blocks
// and the entities of model space. Every group code is checked, every number that is used is
// read in full and must be finite, every count must be met by the data that follows it, and the
// file must not end inside a section; a file that breaks the format is refused with the reason
// and the line of the file where it was found.
//
// The binary form is refused with its own message. Paper space, invisible entities and the
// sections the import has no use for (classes, tables, objects, pictures) are read past.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/types.h"

inline constexpr const char* kBinaryDxfText = "Binary DXF is not supported. Save the drawing as ASCII DXF.";
// The most items a drawing may bring, counted after its blocks are expanded (and the most
// entities, vertices and points the reader keeps).
inline constexpr std::int64_t kMaxDxfItems = 1000000;
// The deepest nesting of block insertions.
inline constexpr int kMaxDxfBlockDepth = 16;
inline constexpr const char* kDxfTooManyItemsText = "The drawing holds more than 1,000,000 items.";

// A refused file: the reason, and the line of the file it was found at (0 when the reason is
// the whole file's).
class EDxfError : public Exception {
public:
  EDxfError(const AnsiString& reason, std::int64_t line);
  const AnsiString& Reason() const { return FReason; }
  std::int64_t Line() const { return FLine; }

private:
  AnsiString FReason;
  std::int64_t FLine;
};

struct TDxfPoint {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
};

enum class TDxfKind : std::uint8_t {
  Line,
  Arc,
  Circle,
  Ellipse,
  LwPolyline,
  Polyline,
  Spline,
  Insert,
  Text,
  MText,
  Attrib,
  // An entity the import does not draw (a hatch, a dimension, ...): counted by its type name.
  Skipped,
};

// One entity. The points and values by kind:
//   Line: P0 start, P1 end (world coordinates).
//   Circle: P0 centre (object coordinates, z the elevation), V[0] radius.
//   Arc: as Circle, V[1] start and V[2] end angle in degrees, counter-clockwise.
//   Ellipse: P0 centre, P1 end of the major axis from the centre (world coordinates), V[0] the
//     minor to major ratio, V[1] start and V[2] end parameter in radians.
//   LwPolyline, Polyline: Data indexes Polylines.
//   Spline: Data indexes Splines.
//   Insert: P0 insertion point (object coordinates), Data indexes Inserts.
//   Text, Attrib: P0 first and P1 second alignment point (object coordinates), Data indexes
//     Texts.
//   MText: P0 insertion point (world coordinates), P1 the text's x direction (world), Data
//     indexes Texts.
//   Skipped: Data indexes SkippedNames.
struct TDxfEntity {
  TDxfKind Kind = TDxfKind::Skipped;
  std::uint32_t Line = 0;
  std::int32_t Data = -1;
  TDxfPoint P0;
  TDxfPoint P1;
  // The extrusion direction: the normal of the entity's object coordinate system.
  TDxfPoint Normal{0.0, 0.0, 1.0};
  double V[3] = {0.0, 0.0, 0.0};
};

struct TDxfVertex {
  double x = 0.0;
  double y = 0.0;
  double z = 0.0;
  double Bulge = 0.0;
};

struct TDxfPolyline {
  std::vector<TDxfVertex> Vertices;
  bool Closed = false;
  // A 3D polyline: its vertices are world coordinates (without bulges).
  bool Is3D = false;
  double Elevation = 0.0;
};

struct TDxfSpline {
  int Degree = 3;
  int Flags = 0;
  std::vector<double> Knots;
  std::vector<double> Weights;
  std::vector<TDxfPoint> ControlPoints;
  std::vector<TDxfPoint> FitPoints;
  bool HasStartTangent = false;
  bool HasEndTangent = false;
  TDxfPoint StartTangent;
  TDxfPoint EndTangent;
};

struct TDxfInsert {
  // The block's name, upper-cased (block names are compared without case).
  std::string Block;
  double ScaleX = 1.0;
  double ScaleY = 1.0;
  double Rotation = 0.0;  // degrees
  int Columns = 1;
  int Rows = 1;
  double ColumnSpacing = 0.0;
  double RowSpacing = 0.0;
};

struct TDxfText {
  // The string as the file holds it (codes and escapes not yet decoded).
  std::string Raw;
  double Height = 0.0;
  double Rotation = 0.0;  // degrees
  bool HasRotation = false;
  // Text: 2 written backwards, 4 upside down.
  int Generation = 0;
  // Text: 0 left, 1 centre, 2 right, 3 aligned, 4 middle, 5 fit; 0 baseline, 1 bottom,
  // 2 middle, 3 top.
  int HAlign = 0;
  int VAlign = 0;
  bool HasSecondPoint = false;
  // MText: 1 to 9, top left to bottom right by rows.
  int Attachment = 1;
  bool HasDirection = false;
};

struct TDxfBlock {
  std::string Name;  // upper-cased
  TDxfPoint Base;
  std::uint32_t Line = 0;
  // An external reference: its drawing lives in another file.
  bool External = false;
  std::vector<TDxfEntity> Entities;
};

struct TDxfHeader {
  // $INSUNITS: -1 when the header does not say. A drawing of release 12 has none: the unit named
  // by the leading comment of our own export ("Tessaline DXF ..., units: inches") stands for it.
  int InsUnits = -1;
  // $ACADVER, e.g. "AC1009" (R12) or "AC1032" (R2018).
  std::string Version;
  // Texts of R2007 and later are UTF-8; earlier ones use the drawing's code page.
  bool Utf8 = false;
};

struct TDxfDrawing {
  TDxfHeader Header;
  std::vector<TDxfEntity> ModelSpace;
  std::vector<TDxfBlock> Blocks;
  std::vector<TDxfPolyline> Polylines;
  std::vector<TDxfSpline> Splines;
  std::vector<TDxfInsert> Inserts;
  std::vector<TDxfText> Texts;
  std::vector<std::string> SkippedNames;
};

// Reads a whole drawing from its bytes; throws EDxfError when they are refused.
TDxfDrawing ReadDxf(std::string_view data);
// Reads the file; also refuses a file that cannot be read (EDxfError, line 0).
TDxfDrawing ReadDxfFile(const AnsiString& fileName);

// Whether the bytes begin like a binary DXF file.
bool IsBinaryDxf(std::string_view data);
