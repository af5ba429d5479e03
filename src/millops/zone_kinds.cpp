// The thirteen kinds of treatment zone: their figures (volumes, heights, widths, the slope of a
// wall, the shape of an edge), the properties the operations panel lists, their copies and
// records, and the toolpath each draws with the toolpath geometry's builders.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_prim.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_services.h"
#include "drawing/mill_line_params.h"
#include "foundation/angles.h"
#include "foundation/assertion.h"
#include "foundation/unit_text.h"
#include "foundation/units.h"
#include "machines/material_records.h"
#include "millops/exact_lines_key.h"
#include "millops/mill_operation_params.h"
#include "millops/part_blank.h"
#include "millops/part_outline.h"
#include "millops/treatment_zone.h"
#include "millops/zone_toolpath_builders.h"

namespace {

// A width, a distance or a tangent at or below this counts as zero in the figures below.
constexpr double kTolerance = 1e-9;
constexpr double kHalfPi = kPi / 2;

// A property a kind adds to the base's table.
struct TKindProperty {
  const char* Name;
  std::uint8_t Category;
  const char* Description;
};

// The kind's own row at the index (from 13 on), or null past it.
template <std::size_t N>
const TKindProperty* KindRow(const TKindProperty (&rows)[N], int index) {
  // Index 13 is row 0 of the kind's table. A base index gives a negative row and so null, which
  // sends the caller on to the base's own texts.
  const int row = index - kBaseZonePropertyCount;
  return row >= 0 && row < static_cast<int>(N) ? &rows[row] : nullptr;
}

AnsiString Length(double mm) { return FormatLengthSnappedTrimmed(mm, true); }
AnsiString AreaText(double sqMm) { return FormatAreaSnappedTrimmed(sqMm); }
// The comparison is exact, so only the marker value itself reads as not limited; a merely large
// diameter is printed as a length.
AnsiString LimitText(double mm) { return mm == kNotLimited ? AnsiString("NOT LIMITED") : Length(mm); }

// The line's first member when it is a circle (a hole).
CCircle* FirstCircle(CDrawingPrim* line) {
  // A null line, an empty one and one whose first member is something else all give null.
  CDrawingPrim* first = line != nullptr && line->GetItemsCount() > 0 ? line->GetItem(0) : nullptr;
  return dynamic_cast<CCircle*>(first);
}

// Compares the operation kinds, not the C++ types, and answers false for a null second zone. The
// Assign methods dereference their dynamic_cast on the strength of this answer, so zones of equal
// kind must be of the same class.
bool SameKind(const CBaseTreatmentZone* a, const CBaseTreatmentZone* b) {
  return b != nullptr && a->GetOperationKind() == b->GetOperationKind();
}

// The from-point of a zone that continues the previous zone's tool.
struct TFromPoint {
  // Get returns a pointer into this object, or null when no point was given. The object must
  // therefore outlive the builder call that receives the pointer, which is why callers keep it in
  // a local or in their input struct.
  bool Retract = true;
  bool Given = false;
  T2DPoint Point{0, 0};
  const T2DPoint* Get() const { return Given ? &Point : nullptr; }
};
TFromPoint PreviousEnd(CBaseTreatmentZone& zone) {
  TFromPoint from;
  from.Given = zone.GetPreviousEndPoint(from.Retract, from.Point);
  return from;
}

}  // namespace

// Property rows of the kinds, after the base's thirteen.
#define KIND_PROPERTY_TEXTS(Class, rows)                                                        \
  AnsiString Class::GetPropertyName(int index) const {                                      \
    const TKindProperty* row = KindRow(rows, index);                                        \
    return row != nullptr ? AnsiString(row->Name) : CBaseTreatmentZone::GetPropertyName(index); \
  }                                                                                         \
  AnsiString Class::GetPropertyDescription(int index) const {                               \
    const TKindProperty* row = KindRow(rows, index);                                        \
    return row != nullptr ? AnsiString(row->Description) : CBaseTreatmentZone::GetPropertyDescription(index); \
  }                                                                                         \
  std::uint8_t Class::GetPropertyCategory(int index) const {                                \
    const TKindProperty* row = KindRow(rows, index);                                        \
    return row != nullptr ? row->Category : CBaseTreatmentZone::GetPropertyCategory(index); \
  }

// ---------------------------------------------------------------- face

namespace {
constexpr TKindProperty kFaceProperties[] = {
    {"Area", kZoneMiscCategory, "Area of the pre-cutted workpiece."},
};
}  // namespace
// The macro supplies name, description and category only. GetPropertyValue is written by hand for
// each kind, and its index numbers must follow the order of the table's rows: a row inserted at
// the front would shift every value after it.
KIND_PROPERTY_TEXTS(CPlainSurfaceZone, kFaceProperties)

AnsiString CPlainSurfaceZone::GetPropertyValue(int index) {
  if (index == 13) return AreaText(Area);
  return CBaseTreatmentZone::GetPropertyValue(index);
}

CGroup* CPlainSurfaceZone::BuildToolpath(CMachineDrawingContainer* container) {
  // The builders are functions installed from elsewhere and any of them may be empty. Each kind
  // tests the one it needs and draws nothing without it, so a null path is an ordinary outcome
  // here.
  const TZoneToolpathBuilders builders = ZoneToolpathBuilders();
  CGroup* path = BuildInFrame(container, [&](CDrawingPrim* line) -> CGroup* {
    if (!builders.Face) return nullptr;
    // The face is the blank's, which stands beyond the part's outline.
    const TBlankInView blank =
        OperationParams != nullptr ? PlaceBlankAroundOutline(OperationParams->GetPartBlank(), container, line)
                                   : TBlankInView{};
    // The depth handed to a builder is the level the zone ends at: a top at 10 and a height of 2
    // give 8. An unknown blank is passed as null rather than as an empty rectangle.
    return builders.Face(container, line, Tool.Diameter, TopZ - GetHeight(), GetWorkColor(), GetSlewColor(),
                         !IsSequenced(), nullptr, true, blank.IsKnown() ? &blank : nullptr);
  });
  // End points are taken only when something was drawn; after a failed build the zone's earlier
  // ones are not replaced from here.
  if (path != nullptr) TakeToolpathEndPoints();
  return path;
}

void CPlainSurfaceZone::Reset() {
  CBaseTreatmentZone::Reset();
  Area = 0.0;
}
void CPlainSurfaceZone::Assign(const CBaseTreatmentZone* other) {
  CBaseTreatmentZone::Assign(other);
  // A zone of another kind ends in a full Reset, which also undoes what the base has just copied.
  // A null source leaves this class's own fields as they were.
  if (SameKind(this, other)) Area = dynamic_cast<const CPlainSurfaceZone*>(other)->Area;
  else if (other != nullptr) Reset();
}
// The record is the base's part followed by these fields in this order, without names or tags.
// ReadFromStream must take the same types in the same order, or everything read after the first
// difference is shifted.
void CPlainSurfaceZone::WriteToStream() {
  if (OperationParams == nullptr) return;
  CBaseTreatmentZone::WriteToStream();
  Put<double>(Area);
  Put<double>(ZoneHeight);
}
void CPlainSurfaceZone::ReadFromStream() {
  // Reset comes before the test for the owner, so a zone without one ends up empty instead of
  // keeping its old figures.
  Reset();
  if (OperationParams == nullptr) return;
  CBaseTreatmentZone::ReadFromStream();
  Area = Take<double>();
  ZoneHeight = Take<double>();
}

// ---------------------------------------------------------------- volume

namespace {
constexpr TKindProperty kVolumeProperties[] = {
    {"Area", kZoneMiscCategory, "Top area of machined zone."},
    {"Max possible tool diameter", kZoneToolingCategory,
     "Max dimameter of the tool may be used for this operation. It depends of part topology."},
};
}  // namespace
KIND_PROPERTY_TEXTS(CVolumeRemovalZone, kVolumeProperties)

AnsiString CVolumeRemovalZone::GetPropertyValue(int index) {
  if (index == 13) return AreaText(Area);
  if (index == 14) return LimitText(MaxToolDiameter);
  return CBaseTreatmentZone::GetPropertyValue(index);
}

AnsiString CVolumeRemovalZone::GetName() const {
  return AnsiString(Finishing ? "Horizontal finish" : "Volume roughing") + GetLayerText();
}

// Returns the layer the volume clearing leaves on the wall, or 0 when it goes right up to it. With
// a 10 mm tool and a 0.5 mm finishing layer the clearing needs 10 + 2 * 0.5 = 11 mm: a limit of 12
// mm keeps the 0.5, while a limit of 10.5 mm gives 0. Without a tool or without a limit the layer
// is returned unchecked.
double CVolumeRemovalZone::WallAllowance() const {
  // The wall's finishing allowance stays for the contour that finishes it; a drilled hole has
  // none.
  if (OperationParams == nullptr || OperationParams->IsDrilledHole()) return 0.0;
  // An inner contour takes precedence; the outer one is looked up only when there is none. A
  // contour that is not a finishing one leaves no allowance.
  CBaseTreatmentZone* contour = OperationParams->FindZoneByKind(mzInnerContour);
  if (contour == nullptr) contour = OperationParams->FindZoneByKind(mzOuterContour);
  if (auto* wall = dynamic_cast<CVerticalZone*>(contour); wall != nullptr && wall->IsFinishing()) {
    const double allowance = wall->GetRemovedLayerThickness();
    // A tool that fits the narrowest passage only without the allowance would never enter it, and
    // the finishing pass, a tool's width from each wall, leaves a fin standing in a passage wider
    // than two of its tools: the clearing then goes to the walls and the finish only follows them.
    if (HasTool() && MaxToolDiameter < kNotLimited && Tool.Diameter + 2.0 * allowance > MaxToolDiameter + 0.0001)
      return 0.0;
    return allowance;
  }
  return 0.0;
}

// An empty key means that the moves are neither kept nor looked up. Both functions must be
// installed: BuildToolpath calls LastVolumeWasClearing without a test of its own whenever it holds
// a key made here.
std::string CVolumeRemovalZone::MovesKey(const TZoneToolpathBuilders& builders, CMachineDrawingContainer* container,
                                         CDrawingPrim* line) const {
  if (!builders.VolumeMovesKey || !builders.LastVolumeWasClearing) return {};
  return builders.VolumeMovesKey(container, line, BoundingRegion(container, line), WallAllowance(), Tool.Diameter,
                                 TopZ - GetHeight(), GetWorkColor(), GetSlewColor());
}

CGroup* CVolumeRemovalZone::BuildToolpath(CMachineDrawingContainer* container) {
  const TZoneToolpathBuilders builders = ZoneToolpathBuilders();
  // A run keeps the moves of the clearings it draws: the pocket's other layers that clear it
  // alike are measured from them.
  const bool keeps = KeptMovesOfRun(builders) != nullptr;
  std::string movesKey;
  CGroup* path = BuildInFrame(container, [&](CDrawingPrim* line) -> CGroup* {
    if (!builders.Volume) return nullptr;
    CDrawingPrim* enclosing = BoundingRegion(container, line);
    const double allowance = WallAllowance();
    // The key is settled before the builder runs, from the same line the builder gets. A key
    // already at hand for this line is used first and computed only if there is none.
    if (keeps) {
      movesKey = TakeMissedMovesKey(line);
      if (movesKey.empty()) movesKey = MovesKey(builders, container, line);
    }
    const TFromPoint from = PreviousEnd(*this);
    return builders.Volume(container, line, enclosing, allowance, Tool.Diameter, TopZ - GetHeight(), GetWorkColor(),
                           GetSlewColor(), !IsSequenced(), from.Get(), from.Retract, OutlineOffset);
  });
  TakeMissedMovesKey(nullptr);
  if (path != nullptr) TakeToolpathEndPoints();
  // Only a clearing's moves are the same for every approach, from-point and retract.
  if (path != nullptr && !movesKey.empty() && builders.LastVolumeWasClearing()) KeepToolpathMoves(movesKey, builders);
  return path;
}

// The lookup makes its key with the same MovesKey that BuildToolpath stores under, so the two can
// meet. False means nothing was measured and the toolpath still has to be built.
bool CVolumeRemovalZone::MeasureKeptMoves() {
  const TZoneToolpathBuilders builders = ZoneToolpathBuilders();
  if (!builders.Volume) return false;
  return MeasureMovesKeptUnder(builders, [&](CMachineDrawingContainer* view, CDrawingPrim* line) {
    return MovesKey(builders, view, line);
  });
}

void CVolumeRemovalZone::Reset() {
  CBaseTreatmentZone::Reset();
  Area = 0.0;
  Finishing = false;
}
void CVolumeRemovalZone::Assign(const CBaseTreatmentZone* other) {
  CBaseTreatmentZone::Assign(other);
  if (SameKind(this, other)) {
    const auto* same = dynamic_cast<const CVolumeRemovalZone*>(other);
    Area = same->Area;
    Finishing = same->Finishing;
  } else if (other != nullptr) {
    Reset();
  }
}
void CVolumeRemovalZone::WriteToStream() {
  if (OperationParams == nullptr) return;
  CBaseTreatmentZone::WriteToStream();
  Put<double>(Area);
  Put<double>(ZoneHeight);
  Put<double>(MaxToolDiameter);
}
void CVolumeRemovalZone::ReadFromStream() {
  Reset();
  if (OperationParams == nullptr) return;
  CBaseTreatmentZone::ReadFromStream();
  Area = Take<double>();
  ZoneHeight = Take<double>();
  MaxToolDiameter = Take<double>();
}

// ---------------------------------------------------------------- walls

namespace {
constexpr TKindProperty kWallProperties[] = {
    {"Angular height", kZoneMiscCategory, "Real height of the machined wall considering side angle it is located at."},
    {"Angle", kZoneToolingCategory, "Slope wall angle (90 deg for ortogonal walls)."},
    {"Max tool diameter", kZoneToolingCategory,
     "Max tool diameter that can be used to contour this line. Is is chosen considering line thickness and minimal "
     "distance between line contour and other lines inside it."},
    {"External tool diameter", kZoneToolingCategory,
     "Diameter of the tool used for volume removal inside or outside the line. Used to calculate material thickness in "
     "contour corners."},
    {"Removed layer thickness", kZoneToolingCategory,
     "Thickness of removed material. Generally equals 0.25 times tool diameter. "},
    {"Area", kZoneMiscCategory, "Treated surface area (Perimeter * Height)."},
    {"Bottom edge radius", kZoneToolingCategory, "Rounding radius at wall bottom."},
    {"Angular thickness", kZoneMiscCategory, "Lateral distance between top and bottom of sloping wall."},
    {"Distance from base line", kZoneMiscCategory, "Distance from line left for finishing pass."},
};
}  // namespace
KIND_PROPERTY_TEXTS(CVerticalZone, kWallProperties)

AnsiString CVerticalZone::GetPropertyValue(int index) {
  // The cases follow the rows of kWallProperties, starting at 13. Some figures are computed on
  // request from the wall's edge data and the tool, others are read from fields set earlier.
  switch (index) {
    case 13: return Length(GetAngularHeight());
    case 14: {
      char text[64];
      // Angles are held in radians and only shown in degrees.
      std::snprintf(text, sizeof text, "%.2f deg.", GetSideAngle() * 180.0 / kPi);
      return text;
    }
    case 15: return LimitText(MaxToolDiameter);
    case 16: return LimitText(PrevToolDiameter);
    case 17: return Length(GetRemovedLayerThickness());
    case 18: return AreaText(GetAngularHeight() * ZonePerimeter);
    case 19: return Length(0.0);
    case 20: return Length(GetAngularThickness());
    case 21: return Length(FinishPassWidth);
    default: return CBaseTreatmentZone::GetPropertyValue(index);
  }
}

// A line without edge data counts as having an upright wall, so the figures built on the angle
// fall back to the plain height and a thickness of 0.
double CVerticalZone::GetSideAngle() const {
  const TMillEdgeParams* edge = NearSide();
  return edge != nullptr ? edge->SideWallAngle : kHalfPi;
}

// The length of the wall measured along its slope. A wall 10 mm high at 60 or at 120 degrees leans
// 30 degrees from upright, and 10 / cos 30 gives 11.55 mm.
double CVerticalZone::GetAngularHeight() const {
  const double a = GetSideAngle(), h = GetHeight();
  return a != kHalfPi ? std::fabs(h / std::cos(a - kHalfPi)) : h;
}

// How far the top and bottom of the wall lie apart sideways, with a sign for the direction of the
// lean: 10 mm high at 120 degrees gives 5.77, at 60 degrees -5.77. CEdgeEffectZone::BuildToolpath
// relies on the sign and ignores negative values.
double CVerticalZone::GetAngularThickness() const {
  const double a = GetSideAngle(), h = GetHeight();
  if (a > kHalfPi) return std::fabs(h * std::tan(a - kHalfPi));
  if (a < kHalfPi) return -std::fabs(h * std::tan(kHalfPi - a));
  return 0.0;
}

// The first rule that applies wins: a full-width cut removes the tool's whole diameter, otherwise
// a radial width that was set counts, otherwise the wall's lean. FullWidth has no effect until the
// zone has a tool. The lean can be negative, and so can this result.
double CVerticalZone::GetRemovedLayerThickness() const {
  if (FullWidth != 0 && HasTool()) return Tool.Diameter;
  if (std::fabs(RadialWidth) > kTolerance) return RadialWidth;
  return GetAngularThickness();
}

// Layer thickness times path length times height: 2 mm over 300 mm at 10 mm high is 6000 cubic mm.
// A negative length marks a path not measured yet and counts as 0.
double CVerticalZone::GetVolume() {
  // The length the planner stored; a zone not measured yet has removed nothing so far.
  return GetRemovedLayerThickness() * std::max(ToolpathLength, 0.0) * GetHeight();
}

double COuterContourZone::GetVolume() {
  CDrawingPrim* line = GetGroup();
  auto* view = line != nullptr ? dynamic_cast<CMachineDrawingContainer*>(line->GetParent()) : nullptr;
  if (GetOperationKind() != mzOuterContour || view == nullptr || OperationParams == nullptr)
    return CVerticalZone::GetVolume();
  view->GetOutermostSelectable(line);
  if (line != FindPartOuterRegion(view, {mttMill, 7, mttInjectionMolding})) return CVerticalZone::GetVolume();
  const TBlankInView blank = PlaceBlankAroundOutline(OperationParams->GetPartBlank(), view, line);
  if (!blank.IsKnown()) return CVerticalZone::GetVolume();
  // The area's sign is dropped before it is subtracted, and a blank smaller than the outline
  // leaves 0 instead of a negative volume.
  const double around = std::max(0.0, blank.FootprintArea() - std::fabs(line->GetArea()));
  // The finish can never take more than the stock that is there, so the roughing's remainder below
  // stays at 0 or above.
  const double finish = std::min(around, line->GetLength() * (IsFinishing() ? RadialWidth : FinishPassWidth));
  return (IsFinishing() ? finish : around - finish) * GetHeight();
}

// The width is raised to the tool's AddDimension if it is smaller. Without a tool it is stored as
// given, so the tool has to be assigned first for the lower bound to take effect.
void CVerticalZone::SetRadialWidth(double width) {
  if (HasTool() && width < Tool.AddDimension) width = Tool.AddDimension;
  RadialWidth = width;
}

// Distance of the tool centre from the wall. For a 10 mm tool with 0.5 mm left for finishing it
// starts at 5.5. A limit of 12 mm allows 5.94 and leaves 5.5; a limit of 11 mm allows 5.445 and
// reduces it to that; a limit of 10 mm allows 4.95, which is raised to the radius of 5.
double CVerticalZone::GetWallToolpathOffset() const {
  const double radius = (HasTool() ? Tool.Diameter : 0.0) * 0.5;
  double offset = radius + FinishPassWidth;
  // A wall the topology limits to a smaller tool keeps the tool centre within that tool's reach,
  // but never nearer the wall than the tool's radius: a tool barely narrower than the limit
  // would otherwise cut into the wall it finishes.
  const double limit = MaxToolDiameter * 0.99 * 0.5;
  if (!(limit - kTolerance > offset)) offset = limit;
  return std::max(offset, radius);
}

// Without a tool the width is 0; with one it is capped by what the topology admits.
double CVerticalZone::GetWallToolpathWidth() const { return std::min(HasTool() ? Tool.Diameter : 0.0, MaxToolDiameter); }

// Everything that shapes a wall's path apart from its depth and colours. It is gathered once per
// build so that the moves key and the builder work from the same values. Enclosing is a plain
// pointer to a region that this struct does not own.
struct CVerticalZone::TWallPathInputs {
  CDrawingPrim* Enclosing = nullptr;
  bool Inside = false;
  double Offset = 0.0, Width = 0.0;
  bool Approach = false, Air = false;
  TFromPoint From;
  // The blank the part's outline is contoured out of (unknown for any other wall).
  TBlankInView Blank;
};

// Air starts from the line's place in the view and is then only ever withdrawn: by a sloped wall,
// by an unknown blank whose stock is not within limits, and by a corners build. The order matters,
// because the blank is looked up only while Air still holds.
CVerticalZone::TWallPathInputs CVerticalZone::WallPathInputs(CMachineDrawingContainer* container,
                                                             CDrawingPrim* line) {
  TWallPathInputs in;
  in.Enclosing = BoundingRegion(container, line);
  in.From = PreviousEnd(*this);
  // The part's own outline is cut in the air where it runs outside the stock, the blank it is cut
  // out of: a sloped wall is not. Without a known blank, in the Top view only a stock the mill
  // clamps within its limits is (it stands for a blank cut to the part's box).
  in.Air = container->GetOuterRegionOfAny(line) == nullptr || line->IsBoundary();
  // Compared in degrees with a margin, so that an upright wall whose angle went through radians is
  // not taken for a sloped one.
  if (std::fabs(90.0 - GetSideAngle() * 180.0 / kPi) >= 0.001) in.Air = false;
  if (in.Air && OperationParams != nullptr) {
    in.Blank = PlaceBlankAroundOutline(OperationParams->GetPartBlank(), container,
                                       FindPartOuterRegion(container, {mttMill, 7, mttInjectionMolding}));
    if (!in.Blank.IsKnown() && OperationParams->FToolView == 0) in.Air = OperationParams->IsStockWithinLimits();
  }
  // CCornersZone::BuildToolpath sets this flag while it has the wall under its corners drawn.
  if (BuildingCorners != 0) in.Air = false;
  // A blank counts only together with Air. Dropping it here keeps it out of the builder call and
  // out of the moves key alike.
  if (!in.Air) in.Blank = TBlankInView{};
  const std::uint8_t kind = GetOperationKind();
  in.Inside = kind == mzInnerContour || kind == mzInnerCorners;
  in.Offset = GetWallToolpathOffset();
  in.Width = GetWallToolpathWidth();
  // A zone that continues a sequence gets no approach of its own; it starts from the previous
  // zone's end point instead.
  in.Approach = !IsSequenced();
  return in;
}

CGroup* CVerticalZone::BuildWallPath(CMachineDrawingContainer* container, CDrawingPrim* line) {
  return BuildWallPath(container, line, WallPathInputs(container, line));
}

// The from-point and the blank are handed over as pointers into the inputs, which must stay alive
// during the call. Null stands for "not given" in both cases.
CGroup* CVerticalZone::BuildWallPath(CMachineDrawingContainer* container, CDrawingPrim* line,
                                     const TWallPathInputs& in) {
  const TZoneToolpathBuilders builders = ZoneToolpathBuilders();
  if (!builders.Wall) return nullptr;
  return builders.Wall(container, line, in.Enclosing, in.Inside, in.Offset, in.Width, TopZ - GetHeight(),
                       GetWorkColor(), GetSlewColor(), in.Approach, in.Air, in.From.Get(), in.From.Retract,
                       OutlineOffset, in.Blank.IsKnown() ? &in.Blank : nullptr);
}

// The depth is left out on purpose of sharing: two layers that differ only in TopZ or height get
// the same key, and the later one can be measured from the earlier. Any other input newly passed
// to the wall builder must be added here as well, or a layer would take the moves of a path drawn
// differently.
std::string CVerticalZone::MovesKey(CMachineDrawingContainer* container, CDrawingPrim* line,
                                    const TWallPathInputs& in) const {
  // The line itself, in the run's steady view: the regions the builder finds around it, the
  // part's outline and the rest point are the same for every layer. Its lines are keyed too, so
  // that a scratch line made later at a freed one's place is told apart.
  std::string key(1, 'w');
  AppendExactValue(key, container->InstanceNumber());
  AppendExactValue(key, line);
  // Lines that cannot be keyed exactly give an empty key, and the path is then built without being
  // kept.
  if (!AppendExactLines(key, line)) return {};
  AppendExactValue(key, in.Enclosing);
  AppendExactValue(key, in.Inside);
  AppendExactValue(key, in.Offset);
  AppendExactValue(key, in.Width);
  AppendExactValue(key, GetWorkColor());
  AppendExactValue(key, GetSlewColor());
  AppendExactValue(key, in.Approach);
  AppendExactValue(key, in.Air);
  // The flag goes in before the optional bounds, so a key with a blank cannot read the same as one
  // without. The from-point below follows the same pattern.
  AppendExactValue(key, in.Blank.IsKnown());
  if (in.Blank.IsKnown()) {
    AppendExactValue(key, in.Blank.MinX);
    AppendExactValue(key, in.Blank.MinY);
    AppendExactValue(key, in.Blank.MaxX);
    AppendExactValue(key, in.Blank.MaxY);
  }
  AppendExactValue(key, in.From.Given);
  if (in.From.Given) AppendExactValue(key, in.From.Point);
  AppendExactValue(key, in.From.Retract);
  AppendExactValue(key, OutlineOffset);
  return key;
}

CGroup* CVerticalZone::BuildToolpath(CMachineDrawingContainer* container) {
  const TZoneToolpathBuilders builders = ZoneToolpathBuilders();
  // A run keeps the moves of a wall's layer: the later layers drawn alike are measured from them.
  // A line with splines is built on a copy and is never keyed.
  const bool keeps = KeptMovesOfRun(builders) != nullptr;
  std::string movesKey;
  CGroup* path = BuildInFrame(container, [&](CDrawingPrim* line) {
    const TWallPathInputs in = WallPathInputs(container, line);
    // All three must hold: a run that keeps moves, a kind that allows keys, and a line drawn as it
    // is and not through an approximated copy.
    if (keeps && KeysMoves() && ApproximatedGroup == nullptr) {
      movesKey = TakeMissedMovesKey(line);
      if (movesKey.empty()) movesKey = MovesKey(container, line, in);
    }
    return BuildWallPath(container, line, in);
  });
  TakeMissedMovesKey(nullptr);
  if (path != nullptr) TakeToolpathEndPoints();
  // Nothing is kept for a failed build or for a line without a key.
  if (path != nullptr && !movesKey.empty()) KeepToolpathMoves(movesKey, builders);
  return path;
}

// Tries to measure this layer from moves kept under the same key, without drawing. The inputs are
// worked out anew for the given view and line, just as BuildToolpath works them out, so an
// unchanged wall finds its entry.
bool CVerticalZone::MeasureKeptMoves() {
  const TZoneToolpathBuilders builders = ZoneToolpathBuilders();
  if (!builders.Wall || !KeysMoves()) return false;
  return MeasureMovesKeptUnder(builders, [&](CMachineDrawingContainer* view, CDrawingPrim* line) {
    return MovesKey(view, line, WallPathInputs(view, line));
  });
}

void CVerticalZone::Reset() {
  CBaseTreatmentZone::Reset();
  RadialWidth = 0.0;
  FinishPassWidth = 0.0;
  BuildingCorners = 0;
  FullWidth = 0;
  PrevToolDiameter = 0.0;
}
void CVerticalZone::Assign(const CBaseTreatmentZone* other) {
  CBaseTreatmentZone::Assign(other);
  if (SameKind(this, other)) {
    const auto* same = dynamic_cast<const CVerticalZone*>(other);
    RadialWidth = same->RadialWidth;
    FinishPassWidth = same->FinishPassWidth;
    PrevToolDiameter = same->PrevToolDiameter;
    FullWidth = same->FullWidth;
    // This flag describes a build in progress, not the operation, so it is cleared and not copied.
    BuildingCorners = 0;
  } else if (other != nullptr) {
    Reset();
  }
}
void CVerticalZone::WriteToStream() {
  if (OperationParams == nullptr) return;
  CBaseTreatmentZone::WriteToStream();
  Put<double>(ZonePerimeter);
  Put<double>(ZoneHeight);
  Put<double>(RadialWidth);
  Put<double>(MaxToolDiameter);
  Put<double>(PrevToolDiameter);
  // FullWidth takes a single byte in the record, and the reader must take the same width.
  Put<std::uint8_t>(FullWidth);
}
void CVerticalZone::ReadFromStream() {
  Reset();
  if (OperationParams == nullptr) return;
  CBaseTreatmentZone::ReadFromStream();
  ZonePerimeter = Take<double>();
  ZoneHeight = Take<double>();
  RadialWidth = Take<double>();
  MaxToolDiameter = Take<double>();
  PrevToolDiameter = Take<double>();
  FullWidth = Take<std::uint8_t>();
}

// Works in two steps: the wall's path is drawn first, then the corner builder gets that group
// together with the diameter of the tool that went before and makes the corner passes from them.
CGroup* CCornersZone::BuildToolpath(CMachineDrawingContainer* container) {
  const TZoneToolpathBuilders builders = ZoneToolpathBuilders();
  CGroup* path = BuildInFrame(container, [&](CDrawingPrim* line) -> CGroup* {
    // The wall toolpath under the corners runs without the air classification.
    BuildingCorners = 1;
    CGroup* wall = nullptr;
    // The flag has to be cleared on the way out of an exception too. Left set, it would make every
    // later WallPathInputs of this zone drop the air cutting.
    try {
      wall = BuildWallPath(container, line);
    } catch (...) {
      BuildingCorners = 0;
      throw;
    }
    BuildingCorners = 0;
    if (!builders.Corner) {
      // The wall path serves only as input for the corners, so without a corner builder it is
      // removed from the container again.
      if (wall != nullptr) container->DeleteRegionGroup(wall);
      return nullptr;
    }
    CDrawingPrim* enclosing = BoundingRegion(container, line);
    // The tool centre is offset by radius plus finishing width without the topology's cap of
    // GetWallToolpathOffset: a 6 mm tool with 0.5 mm left gives 3.5.
    return builders.Corner(container, wall, line, enclosing, PrevToolDiameter, GetOperationKind() == mzInnerCorners,
                           Tool.Diameter * 0.5 + FinishPassWidth, Tool.Diameter, TopZ - GetHeight(), GetWorkColor(),
                           GetSlewColor(), OutlineOffset);
  });
  if (path != nullptr) TakeToolpathEndPoints();
  return path;
}

double CPartBlankFinishZone::GetRemovedLayerThickness() const {
  if (IsFinishing()) {
    // A hard material is finished with a thicker last cut.
    TRawMaterial* material = OperationParams != nullptr ? OperationParams->GetJobMaterial() : nullptr;
    // The two layers are given in inches: 0.012 is about 0.305 mm and 0.002 about 0.051 mm. A
    // hardness of exactly 100 already takes the thicker one, and an unknown material is treated as
    // soft.
    return InchToMm(material != nullptr && material->Hardness >= 100.0 ? 0.012 : 0.002);
  }
  // Roughing takes its thickness from the mill's constants, which are reached through the owner;
  // without an owner it is 0.
  return OperationParams != nullptr ? OperationParams->GetMillConstant("PartBlankFinishThickness") : 0.0;
}

CGroup* CPartBlankFinishZone::BuildToolpath(CMachineDrawingContainer* container) {
  const TZoneToolpathBuilders builders = ZoneToolpathBuilders();
  CGroup* path = BuildInFrame(container, [&](CDrawingPrim*) -> CGroup* {
    if (!builders.PartBlank) return nullptr;
    // The line offered by the frame is ignored: the blank is finished around the part's outermost
    // outline, whichever line the operation belongs to. A view without such an outline gives no
    // path.
    CDrawingPrim* outline = FindPartOuterRegion(container, {mttMill, 7, mttInjectionMolding});
    if (outline == nullptr) return nullptr;
    const TFromPoint from = PreviousEnd(*this);
    return builders.PartBlank(container, outline, Tool.Diameter * 0.5, Tool.Diameter, TopZ - GetHeight(),
                              GetWorkColor(), GetSlewColor(), !IsSequenced(), from.Get(), from.Retract, OutlineOffset);
  });
  if (path != nullptr) TakeToolpathEndPoints();
  return path;
}

// ---------------------------------------------------------------- drills

namespace {
constexpr TKindProperty kDrillProperties[] = {
    {"Diameter", kZoneToolingCategory,
     "Hole diameter. If the drill of given size is absent, the hole will be finished with end mill."},
};
// The diameter row is repeated because the macro falls back to the base's texts and not to
// CDrillZone's. It keeps the diameter at 13 and puts X at 14 and Y at 15.
constexpr TKindProperty kPointDrillProperties[] = {
    {"Diameter", kZoneToolingCategory,
     "Hole diameter. If the drill of given size is absent, the hole will be finished with end mill."},
    {"X", kZoneMiscCategory, "Hole X coord."},
    {"Y", kZoneMiscCategory, "Hole Y coord."},
};
}  // namespace
KIND_PROPERTY_TEXTS(CDrillZone, kDrillProperties)
KIND_PROPERTY_TEXTS(CPointDrillZone, kPointDrillProperties)

AnsiString CDrillZone::GetPropertyValue(int index) {
  if (index == 13) return Length(Diameter);
  return CBaseTreatmentZone::GetPropertyValue(index);
}

AnsiString CPointDrillZone::GetPropertyValue(int index) {
  // Index 13 is left to CDrillZone, which shows the diameter.
  if (index == 14) return Length(CentreX);
  if (index == 15) return Length(CentreY);
  return CDrillZone::GetPropertyValue(index);
}

// The volume of a cylinder over the measured length: a 6 mm drill over 20 mm removes about 565
// cubic mm.
double CDrillZone::GetVolume() {
  // The length the drill builder stored; an unmeasured drill has removed nothing yet.
  return kPi / 4 * Diameter * Diameter * std::max(ToolpathLength, 0.0);
}

// The zone's own centre is used only if both coordinates are set. Otherwise the centre is that of
// the line itself when it is a circle, or of its first member. On false, x and y may hold the
// not-limited marker and must not be used.
bool CDrillZone::GetHoleCentre(double& x, double& y) const {
  x = CentreXForToolpath();
  y = CentreYForToolpath();
  if (x != kNotLimited && y != kNotLimited) return true;
  CDrawingPrim* line = GetGroup();
  auto* circle = dynamic_cast<CCircle*>(line);
  if (circle == nullptr) circle = FirstCircle(line);
  if (circle == nullptr) return false;
  x = circle->PositionX;
  y = circle->PositionY;
  return true;
}

CGroup* CDrillZone::BuildToolpath(CMachineDrawingContainer* container) {
  const TZoneToolpathBuilders builders = ZoneToolpathBuilders();
  const double x = CentreXForToolpath(), y = CentreYForToolpath();
  // Set inside the frame function and read after it, because the end points are placed only once
  // the path is known to exist.
  CCircle* hole = nullptr;
  CGroup* path = BuildInFrame(container, [&](CDrawingPrim* line) -> CGroup* {
    if (!builders.DrillPoint) return nullptr;
    hole = FirstCircle(line);
    return builders.DrillPoint(container, line, Tool.Diameter, TopZ, TopZ - GetHeight(), GetWorkColor(),
                               GetSlewColor(), !IsSequenced(), x, y, nullptr, true);
  });
  if (path != nullptr) {
    if (x != kNotLimited || y != kNotLimited) SetEndPointsAt(x, y);
    else if (hole != nullptr) SetEndPointsAt(hole->PositionX, hole->PositionY);
  }
  return path;
}

void CDrillZone::Reset() {
  CBaseTreatmentZone::Reset();
  Diameter = 0.0;
  // The marker stands for "no bottom of its own".
  OwnBottomZ = kNotLimited;
}
void CDrillZone::Assign(const CBaseTreatmentZone* other) {
  CBaseTreatmentZone::Assign(other);
  // The bottom the planner set stays the zone's own.
  if (SameKind(this, other)) Diameter = dynamic_cast<const CDrillZone*>(other)->Diameter;
  else if (other != nullptr) Reset();
}
void CDrillZone::WriteToStream() {
  if (OperationParams == nullptr) return;
  CBaseTreatmentZone::WriteToStream();
  Put<double>(Diameter);
  Put<double>(0.0);  // reserved
}
void CDrillZone::ReadFromStream() {
  Reset();
  if (OperationParams == nullptr) return;
  CBaseTreatmentZone::ReadFromStream();
  Diameter = Take<double>();
  // The reserved value is read and thrown away, so that the next record starts at the right place.
  Take<double>();
}

void CPointDrillZone::Reset() {
  CDrillZone::Reset();
  CentreX = CentreY = 0.0;
}
void CPointDrillZone::Assign(const CBaseTreatmentZone* other) {
  // CDrillZone::Assign copies the diameter or resets the zone; the centre is handled here because
  // the base class does not know it.
  CDrillZone::Assign(other);
  if (SameKind(this, other)) {
    const auto* same = dynamic_cast<const CPointDrillZone*>(other);
    CentreX = same->CentreX;
    CentreY = same->CentreY;
  } else if (other != nullptr) {
    Reset();
  }
}

// ---------------------------------------------------------------- threads

namespace {
constexpr TKindProperty kThreadProperties[] = {
    {"Diameter", kZoneToolingCategory, "Thread major diameter."},
    {"Area", kZoneMiscCategory, "Thread area (Diameter * Height)."},
    {"Thread type", kZoneToolingCategory, "Thread type: Unified National or ISO Metric."},
};
constexpr TKindProperty kMetricPitch{"Thread pitch", kZoneToolingCategory,
                                     "Thread pitch (distance between two adjacent threads)"};
constexpr TKindProperty kThreadsPerInch{"Threads per inch", kZoneToolingCategory, "Threads per inch"};
}  // namespace

// Type 1 gives 'M' and type 2 gives 'T'. Every other value, and a line without edge data, gives
// 'U'. The property texts and values below are chosen by this letter.
char CThreadZone::ThreadTypeLetter() const {
  const TMillEdgeParams* edge = NearSide();
  const int type = edge != nullptr ? edge->Thread.ThreadType : 0;
  return type == 1 ? 'M' : type == 2 ? 'T' : 'U';
}

double CThreadZone::ThreadDiameter() const {
  const TMillEdgeParams* edge = NearSide();
  return edge != nullptr ? edge->Thread.NominalDiameter : 0.0;
}

// Besides returning the height, this stores it in ZoneHeight even though the method is const, so a
// plain query updates the zone.
double CThreadZone::GetHeight() const {
  const TMillEdgeParams* edge = NearSide();
  double h = edge != nullptr ? edge->GetHeight() : 0.0;
  if (!(h > 0.0)) {
    // A thread without a length of its own is as deep as the hole drilled for it.
    CBaseTreatmentZone* drill = OperationParams != nullptr ? OperationParams->GetPrincipalZone() : nullptr;
    // A thread without a length needs a principal zone to take its depth from. An operation that
    // plans such a thread must have one before the height is asked for.
    ZASSERT_TEXT(drill != nullptr, "DZone != NULL");
    h = drill->GetHeight();
  }
  ZoneHeight = h;
  return h;
}

double CThreadZone::GetThreadArea() const { return kPi * ThreadDiameter() * GetHeight(); }

// A thread's working path is simply its depth, so nothing has to be drawn to measure it. Negative
// values mark the other lengths as unmeasured and become 0; lengths already measured are kept.
double CThreadZone::MeasureToolpathLengths() {
  ToolpathLength = GetHeight();
  if (SlewXYLength < 0.0) SlewXYLength = 0.0;
  if (SlewZLength < 0.0) SlewZLength = 0.0;
  if (WorkZLength < 0.0) WorkZLength = 0.0;
  return ToolpathLength;
}

// Row 16 changes with the thread type: pitch for 'M', threads per inch for 'U', and for 'T' null,
// which leaves the index to the base. Name, description and category all go through here so that
// they agree.
static const TKindProperty* ThreadRow(const CThreadZone& zone, int index) {
  if (index == 16) {
    const char letter = zone.ThreadTypeLetter();
    if (letter == 'M') return &kMetricPitch;
    if (letter == 'U') return &kThreadsPerInch;
    return nullptr;
  }
  return KindRow(kThreadProperties, index);
}

AnsiString CThreadZone::GetPropertyName(int index) const {
  const TKindProperty* row = ThreadRow(*this, index);
  return row != nullptr ? AnsiString(row->Name) : CBaseTreatmentZone::GetPropertyName(index);
}
AnsiString CThreadZone::GetPropertyDescription(int index) const {
  const TKindProperty* row = ThreadRow(*this, index);
  return row != nullptr ? AnsiString(row->Description) : CBaseTreatmentZone::GetPropertyDescription(index);
}
std::uint8_t CThreadZone::GetPropertyCategory(int index) const {
  const TKindProperty* row = ThreadRow(*this, index);
  return row != nullptr ? row->Category : CBaseTreatmentZone::GetPropertyCategory(index);
}

AnsiString CThreadZone::GetPropertyValue(int index) {
  const char letter = ThreadTypeLetter();
  switch (index) {
    case 13: return Length(ThreadDiameter());
    case 14: return AreaText(GetThreadArea());
    case 15: return letter == 'M' ? "ISO Metric" : letter == 'U' ? "Unified National" : "";
    // The same field is shown in two ways: for 'M' as a length with its unit, for 'U' as a bare
    // number, so 20 reads "20.00".
    case 16: {
      const TMillEdgeParams* edge = NearSide();
      const double pitch = edge != nullptr ? edge->Thread.Pitch : 0.0;
      if (letter == 'M') return Length(pitch);
      if (letter == 'U') {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", pitch);
        return text;
      }
      return CBaseTreatmentZone::GetPropertyValue(index);
    }
    default: return CBaseTreatmentZone::GetPropertyValue(index);
  }
}

CGroup* CThreadZone::BuildToolpath(CMachineDrawingContainer* container) {
  const TZoneToolpathBuilders builders = ZoneToolpathBuilders();
  CCircle* hole = nullptr;
  CGroup* path = BuildInFrame(container, [&](CDrawingPrim* line) -> CGroup* {
    if (!builders.DrillPoint) return nullptr;
    hole = FirstCircle(line);
    // No centre is given, so both coordinates carry the not-limited marker; the end points come
    // from the hole's circle afterwards.
    return builders.DrillPoint(container, line, Tool.Diameter, TopZ, TopZ - GetHeight(), GetWorkColor(),
                               GetSlewColor(), !IsSequenced(), kNotLimited, kNotLimited, nullptr, true);
  });
  if (path != nullptr && hole != nullptr) SetEndPointsAt(hole->PositionX, hole->PositionY);
  return path;
}

void CThreadZone::WriteToStream() {
  if (OperationParams == nullptr) return;
  CBaseTreatmentZone::WriteToStream();
  Put<double>(0.0);  // reserved
  Put<double>(0.0);
}
void CThreadZone::ReadFromStream() {
  Reset();
  if (OperationParams == nullptr) return;
  CBaseTreatmentZone::ReadFromStream();
  // Both reserved values must be consumed to match WriteToStream.
  Take<double>();
  Take<double>();
}

// ---------------------------------------------------------------- grooves

namespace {
constexpr TKindProperty kGrooveProperties[] = {
    {"Depth", kZoneToolingCategory, "Groove horizontal depth."},
    {"Max tool diameter", kZoneToolingCategory, "Max grooving tool diameter compatible with topology."},
};
}  // namespace
KIND_PROPERTY_TEXTS(CGrooveZone, kGrooveProperties)

AnsiString CGrooveZone::GetPropertyValue(int index) {
  if (index == 13) return Length(Depth);
  if (index == 14) return LimitText(MaxToolDiameter);
  return CBaseTreatmentZone::GetPropertyValue(index);
}

// Draws the groove with the wall builder, using an offset smaller than the tool's radius: a 20 mm
// cutter and a depth of 3 mm put its centre 7 mm from the wall, so its edge reaches 3 mm into it.
// A groove is never treated as cut in the air and gets no blank.
CGroup* CGrooveZone::BuildToolpath(CMachineDrawingContainer* container) {
  const TZoneToolpathBuilders builders = ZoneToolpathBuilders();
  CGroup* path = BuildInFrame(container, [&](CDrawingPrim* line) -> CGroup* {
    if (!builders.Wall) return nullptr;
    // The tool centre stands so near the wall that the cutter reaches Depth into it.
    const double offset = Tool.Diameter * 0.5 - Depth;
    CDrawingPrim* enclosing = BoundingRegion(container, line);
    const TFromPoint from = PreviousEnd(*this);
    // Whether the operation's region is recessed decides on which side of the line the tool runs.
    return builders.Wall(container, line, enclosing, OperationParams->IsRecessedRegion(), offset, Tool.Diameter,
                         TopZ - GetHeight(), GetWorkColor(), GetSlewColor(), !IsSequenced(), false, from.Get(),
                         from.Retract, OutlineOffset, nullptr);
  });
  if (path != nullptr) TakeToolpathEndPoints();
  return path;
}

void CGrooveZone::Reset() {
  CBaseTreatmentZone::Reset();
  Depth = 0.0;
  GrooveTopZ = GrooveWidth = GrooveHorizDepth = 0.0;
}
void CGrooveZone::Assign(const CBaseTreatmentZone* other) {
  CBaseTreatmentZone::Assign(other);
  if (SameKind(this, other)) {
    const auto* same = dynamic_cast<const CGrooveZone*>(other);
    Depth = same->Depth;
    GrooveTopZ = same->GrooveTopZ;
    GrooveWidth = same->GrooveWidth;
    GrooveHorizDepth = same->GrooveHorizDepth;
  } else if (other != nullptr) {
    Reset();
  }
}
// Depth and the tool limit follow the perimeter and height; ReadFromStream mirrors this order.
void CGrooveZone::WriteToStream() {
  if (OperationParams == nullptr) return;
  CBaseTreatmentZone::WriteToStream();
  Put<double>(ZonePerimeter);
  Put<double>(ZoneHeight);
  Put<double>(Depth);
  Put<double>(MaxToolDiameter);
}
void CGrooveZone::ReadFromStream() {
  Reset();
  if (OperationParams == nullptr) return;
  CBaseTreatmentZone::ReadFromStream();
  ZonePerimeter = Take<double>();
  ZoneHeight = Take<double>();
  Depth = Take<double>();
  MaxToolDiameter = Take<double>();
}

// ---------------------------------------------------------------- edge effects

namespace {
constexpr TKindProperty kEdgeProperties[] = {
    {"Subtype", kZoneMiscCategory, "Edge type: chamfer or round."},
    {"Max tool diameter", kZoneToolingCategory,
     "Max tool diameter that can be used to operate aroud the contour. It depends of part topology."},
};
}  // namespace
KIND_PROPERTY_TEXTS(CEdgeEffectZone, kEdgeProperties)

TEdgeEffectShape CEdgeEffectZone::GetShape() const {
  // The shape is not stored in the zone. It is read each time from the line's edge data, the near
  // edge for a top effect and the far edge otherwise, so an edit of the line shows at once. Code 2
  // is a chamfer and 1 a rounding; anything else is undefined.
  if (Edge == kUndefinedEdgeEffect || GetGroup() == nullptr) return TEdgeEffectShape::Undefined;
  const TMillEdgeParams* edge = NearSide();
  if (edge == nullptr) return TEdgeEffectShape::Undefined;
  const std::uint8_t type = Edge == kTopEdgeEffect ? edge->NearEdgeShape : edge->FarEdgeShape;
  if (type == 2) return TEdgeEffectShape::Chamfer;
  if (type == 1) return TEdgeEffectShape::Rounding;
  return TEdgeEffectShape::Undefined;
}

namespace {
// The edge's size field: the top edge's size, or the bottom edge's radius.
double EdgeSize(const TMillEdgeParams* edge, std::uint8_t which) {
  if (edge == nullptr) return 0.0;
  return which == kTopEdgeEffect ? edge->NearEdgeSize : edge->FarEdgeRadius;
}
}  // namespace

// Gives 0 unless the edge is a rounding. GetChamferSize does the same for chamfers, so at most one
// of the two is non-zero.
double CEdgeEffectZone::GetRoundingRadius() const {
  return GetShape() == TEdgeEffectShape::Rounding ? EdgeSize(NearSide(), Edge) : 0.0;
}

double CEdgeEffectZone::GetChamferSize() const {
  return GetShape() == TEdgeEffectShape::Chamfer ? EdgeSize(NearSide(), Edge) : 0.0;
}

double CEdgeEffectZone::GetChamferAngle() const {
  if (Edge == kTopEdgeEffect && GetShape() == TEdgeEffectShape::Chamfer) {
    const TMillEdgeParams* edge = NearSide();
    if (edge != nullptr) return edge->ChamferAngle;
  }
  return kHalfPi;
}

// A chamfer's size is measured across and its height follows from the angle: a top chamfer of 2 mm
// is 2 mm high at 45 degrees and 3.46 mm at 60. A rounding is as high as its radius, and an
// undefined shape has no height.
double CEdgeEffectZone::GetHeight() const {
  switch (GetShape()) {
    case TEdgeEffectShape::Chamfer: return GetChamferSize() * std::tan(GetChamferAngle());
    case TEdgeEffectShape::Rounding: return GetRoundingRadius();
    default: return 0.0;
  }
}

// Cross-section times perimeter. A top rounding of radius 2 removes the square less the quarter
// circle, 4 - 3.14 = 0.86 sq mm, or about 86 cubic mm along 100 mm. A top chamfer 2 mm wide and 2
// mm high is a triangle of 2 sq mm, or 200 cubic mm.
double CEdgeEffectZone::GetVolume() {
  double section = 0.0;
  switch (GetShape()) {
    case TEdgeEffectShape::Rounding: {
      const double r = GetRoundingRadius(), quarter = kPi * r * r / 4;
      // A bottom rounding fills the corner with material; a top rounding takes the corner away.
      section = Edge == kBottomEdgeEffect ? quarter : r * r - quarter;
      break;
    }
    case TEdgeEffectShape::Chamfer: section = GetChamferSize() * GetHeight() * 0.5; break;
    default: return 0.0;
  }
  return section * ZonePerimeter;
}

double CEdgeEffectZone::GetRadialCuttingWidth() const {
  switch (GetShape()) {
    case TEdgeEffectShape::Chamfer: return GetChamferSize();
    case TEdgeEffectShape::Rounding: return GetRoundingRadius();
    default: return GetHeight();
  }
}

// How much wider a tapered tool is at the level of the edge than at its tip. With the tip 3 mm
// below the edge, a 45 degree tool adds 3 mm to the radius and a 60 degree one 1.73 mm. A tool of
// 90 degrees has no taper and adds nothing.
double CEdgeEffectZone::GetToolOffset() const {
  if (!HasTool()) return 0.0;
  const double angle = Tool.Angle;
  if (angle >= 89.9999) return 0.0;
  const double below = std::fabs((TopZ - GetHeight()) - GetBottomZ());
  if (below <= kTolerance) return 0.0;
  // Once the tip is a full tool length below the edge, the taper is used up and the widening stays
  // at half the difference of the two diameters.
  if (below >= Tool.Length - kTolerance) return std::fabs(Tool.UpperToolDiameter - Tool.Diameter) * 0.5;
  // The tool's angle is in degrees, unlike the wall and chamfer angles. A tangent near zero
  // returns 0 instead of dividing by it.
  const double t = std::tan(angle * kPi / 180.0);
  return std::fabs(t) <= kTolerance ? 0.0 : below / t;
}

AnsiString CEdgeEffectZone::GetName() const {
  const TEdgeEffectShape shape = GetShape();
  const char* word = shape == TEdgeEffectShape::Chamfer ? "Chamfer" : shape == TEdgeEffectShape::Rounding ? "Rounding" : "";
  return AnsiString(Edge == kTopEdgeEffect ? "Top " : "Bottom ") + word + GetLayerText();
}

AnsiString CEdgeEffectZone::GetDescription() const {
  const TEdgeEffectShape shape = GetShape();
  const char* verb =
      shape == TEdgeEffectShape::Chamfer ? "Chamfering of " : shape == TEdgeEffectShape::Rounding ? "Rounding of " : "";
  return AnsiString(verb) + (Edge == kTopEdgeEffect ? "top edge" : "bottom edge");
}

AnsiString CEdgeEffectZone::GetPropertyValue(int index) {
  if (index == 13) {
    const TEdgeEffectShape shape = GetShape();
    return shape == TEdgeEffectShape::Chamfer ? "Chamfer" : shape == TEdgeEffectShape::Rounding ? "Rounding" : "Undefined";
  }
  if (index == 14) return LimitText(MaxToolDiameter);
  return CBaseTreatmentZone::GetPropertyValue(index);
}

CGroup* CEdgeEffectZone::BuildToolpath(CMachineDrawingContainer* container) {
  const TZoneToolpathBuilders builders = ZoneToolpathBuilders();
  CCircle* hole = nullptr;
  // A plunge operation is drawn as a single drill stroke at the hole's centre; any other edge is
  // followed along its contour by the wall builder.
  const bool plunge = IsPlungeOperation();
  CGroup* path = BuildInFrame(container, [&](CDrawingPrim* line) -> CGroup* {
    // The edge lies beside the wall's foot as far as the wall leans; the contour that shaped the
    // wall, on this face or the other, tells how far.
    double allowance = 0.0;
    auto* wall = dynamic_cast<CVerticalZone*>(OperationParams->GetPrincipalZone());
    // Only an inner or outer contour tells the wall's lean. Any other principal zone is put aside,
    // even if it is a vertical one, and the operation on the opposite face is asked next.
    if (wall == nullptr || (wall->GetOperationKind() != mzInnerContour && wall->GetOperationKind() != mzOuterContour)) {
      wall = nullptr;
      IMillLineParams* mill = MillParamsOf(OperationParams->OwnerParams);
      auto* far = mill != nullptr ? dynamic_cast<CMillOperationParams*>(mill->GetOppositeOperationParams()) : nullptr;
      if (far != nullptr) {
        wall = dynamic_cast<CVerticalZone*>(far->GetPrincipalZone());
        if (wall != nullptr && wall->GetOperationKind() != mzInnerContour && wall->GetOperationKind() != mzOuterContour)
          wall = nullptr;
      }
    }
    // Only a positive lean moves the edge sideways. A wall leaning the other way, or no contour on
    // either face, leaves the allowance at 0.
    if (wall != nullptr) allowance = std::max(0.0, wall->GetAngularThickness());
    const double z = TopZ - GetHeight();
    if (plunge) {
      if (!builders.DrillPoint) return nullptr;
      hole = FirstCircle(line);
      if (hole == nullptr) return nullptr;
      const double size = GetShape() == TEdgeEffectShape::Chamfer ? GetChamferSize() : GetRoundingRadius();
      const double width = 2 * hole->Radius + size + allowance;
      return builders.DrillPoint(container, line, width, TopZ, z, GetWorkColor(), GetSlewColor(), !IsSequenced(),
                                 kNotLimited, kNotLimited, nullptr, true);
    }
    if (!builders.Wall) return nullptr;
    bool inside = OperationParams->IsRecessedRegion() || OperationParams->IsDrilledHole();
    // The tool's widening plus its radius, less the lean. With a 10 mm tool, a widening of 3 and a
    // lean of 2 the centre runs 6 mm from the line; with a lean of 9 the result is -1, which
    // becomes 1 mm on the other side.
    double offset = GetToolOffset() + Tool.Diameter * 0.5 - allowance;
    // An offset into the wall's own lean is on the other side of the line.
    if (offset < 0.0) {
      offset = -offset;
      inside = !inside;
    }
    CDrawingPrim* enclosing = BoundingRegion(container, line);
    // Unlike the contours, an edge passes no previous end point, no outline offset and no blank.
    return builders.Wall(container, line, enclosing, inside, offset, Tool.Diameter, z, GetWorkColor(), GetSlewColor(),
                         !IsSequenced(), false, nullptr, true, 0.0, nullptr);
  });
  if (path != nullptr) {
    // A plunge starts and ends over the hole, so both end points are its centre; a contour takes
    // them from the path drawn.
    if (plunge && hole != nullptr) SetEndPointsAt(hole->PositionX, hole->PositionY);
    else TakeToolpathEndPoints();
  }
  return path;
}

void CEdgeEffectZone::Reset() {
  CBaseTreatmentZone::Reset();
  Edge = kUndefinedEdgeEffect;
  OwnBottomZ = kNotLimited;
}
void CEdgeEffectZone::Assign(const CBaseTreatmentZone* other) {
  CBaseTreatmentZone::Assign(other);
  if (SameKind(this, other)) {
    const auto* same = dynamic_cast<const CEdgeEffectZone*>(other);
    Edge = same->Edge;
    // The planned bottom travels with the copy here, whereas CDrillZone::Assign leaves it out.
    OwnBottomZ = same->OwnBottomZ;
  } else if (other != nullptr) {
    Reset();
  }
}
void CEdgeEffectZone::WriteToStream() {
  if (OperationParams == nullptr) return;
  CBaseTreatmentZone::WriteToStream();
  Put<double>(ZonePerimeter);
  // Which edge is meant goes into the record; the shape does not, because GetShape reads it from
  // the line.
  Put<std::uint8_t>(Edge);
  Put<double>(MaxToolDiameter);
}
void CEdgeEffectZone::ReadFromStream() {
  Reset();
  if (OperationParams == nullptr) return;
  CBaseTreatmentZone::ReadFromStream();
  ZonePerimeter = Take<double>();
  Edge = Take<std::uint8_t>();
  MaxToolDiameter = Take<double>();
}
