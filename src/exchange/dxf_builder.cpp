// The entities of model space turned into shapes: object coordinates, block insertions,
// bulges, ellipses, splines and texts.
#include "exchange/dxf_builder.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "drawing/stroke_font.h"
#include "exchange/dxf_curves.h"
#include "exchange/dxf_texts.h"

namespace {

constexpr const char* kBeyondText = "The drawing reaches beyond 1,000,000 mm.";
// The height of a text that gives none (it would take its style's).
constexpr double kDefaultTextHeight = 2.5;
// Multi-line texts: the distance of two baselines, in text heights.
constexpr double kLineSpacing = 5.0 / 3.0;

double Radians(double degrees) { return degrees * M_PI / 180.0; }

struct TVec3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

TVec3 Cross(const TVec3& a, const TVec3& b) {
  return TVec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

TVec3 Unit(const TVec3& v, const TVec3& fallback) {
  const double l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  return l > 1e-12 ? TVec3{v.x / l, v.y / l, v.z / l} : fallback;
}

TVec3 Vec(const TDxfPoint& p) { return TVec3{p.x, p.y, p.z}; }

// The axes of an entity's object coordinate system (the arbitrary axis algorithm).
void OcsAxes(const TDxfPoint& normal, TVec3& ax, TVec3& ay, TVec3& n) {
  n = Unit(Vec(normal), TVec3{0.0, 0.0, 1.0});
  const bool nearZ = std::fabs(n.x) < 1.0 / 64.0 && std::fabs(n.y) < 1.0 / 64.0;
  ax = Unit(Cross(nearZ ? TVec3{0.0, 1.0, 0.0} : TVec3{0.0, 0.0, 1.0}, n), TVec3{1.0, 0.0, 0.0});
  ay = Unit(Cross(n, ax), TVec3{0.0, 1.0, 0.0});
}

// From object coordinates (at the elevation) to the plan: the world coordinates without Z.
TAffine2D OcsMap(const TDxfPoint& normal, double elevation) {
  TVec3 ax, ay, n;
  OcsAxes(normal, ax, ay, n);
  return TAffine2D{ax.x, ay.x, ax.y, ay.y, elevation * n.x, elevation * n.y};
}

T2DPoint Plan(const TDxfPoint& p) { return T2DPoint{p.x, p.y}; }

double Distance(const T2DPoint& a, const T2DPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The sweep from a start to an end angle, counter-clockwise, in (0, full]; 0 when the two are
// the same angle given twice.
double Sweep(double start, double end, double full) {
  const double raw = end - start;
  double sweep = std::fmod(raw, full);
  if (sweep < 0.0) sweep += full;
  if (sweep < 1e-12 * full) return std::fabs(raw) > 1e-12 * full ? full : 0.0;
  return sweep;
}

const char* SplineFaultText(TSplineFault fault) {
  switch (fault) {
    case TSplineFault::Degree: return "The spline's degree is not supported.";
    case TSplineFault::TooFewPoints: return "The spline has fewer control points than its degree needs.";
    case TSplineFault::KnotCount: return "The spline's knots do not match its control points.";
    case TSplineFault::FallingKnots: return "The spline's knots fall.";
    case TSplineFault::EmptyDomain: return "The spline's knots leave it no length.";
    case TSplineFault::Weights: return "The spline's weights are not positive or do not match its control points.";
    case TSplineFault::None: break;
  }
  return "";
}

class TBuilder {
public:
  TBuilder(const TDxfDrawing& drawing, const TDxfBuildOptions& options) : d_(drawing), o_(options) {}

  TImportedDrawing Run() {
    // Texts are placed by the stroke font's measures.
    InitStrokeFontTable();
    for (std::size_t i = 0; i < d_.Blocks.size(); ++i) blocks_.emplace(d_.Blocks[i].Name, static_cast<int>(i));
    counts_.assign(d_.Blocks.size(), 0);
    heights_.assign(d_.Blocks.size(), 0);
    state_.assign(d_.Blocks.size(), 0);
    int height = 0;
    // What the blocks expand to is known before anything is expanded: a drawing of too many items
    // is refused at once, however its insertions multiply.
    if (Estimate(d_.ModelSpace, 0, height) > kMaxDxfItems) throw EDxfError(kDxfTooManyItemsText, 0);
    Expand(d_.ModelSpace, TAffine2D::Scaling(o_.Scale, o_.Scale), -1);
    FinishGroups();
    return std::move(out_);
  }

private:
  static std::int64_t Saturated(std::int64_t a) { return std::min<std::int64_t>(a, kMaxDxfItems + 1); }

  int FindBlock(const std::string& name) const {
    const auto found = blocks_.find(name);
    return found != blocks_.end() ? found->second : -1;
  }

  // The items the list expands to (at most one more than the limit); height receives the
  // deepest nesting of insertions below it. level is the list's own nesting.
  std::int64_t Estimate(const std::vector<TDxfEntity>& list, int level, int& height) {
    std::int64_t total = 0;
    height = 0;
    for (const TDxfEntity& e : list) {
      std::int64_t n = 0;
      switch (e.Kind) {
        case TDxfKind::Line: case TDxfKind::Arc: case TDxfKind::Circle:
          n = 1;
          // One that has no length in the plan is no line to make: it is left out, and said so.
          if (ZeroLength(e)) ++out_.Skipped[std::string("zero-length ") + KindName(e.Kind)];
          break;
        case TDxfKind::Text: case TDxfKind::Attrib: case TDxfKind::MText:
          n = 1;
          break;
        case TDxfKind::Ellipse: n = 4; break;
        case TDxfKind::LwPolyline: case TDxfKind::Polyline:
          n = static_cast<std::int64_t>(d_.Polylines[static_cast<std::size_t>(e.Data)].Vertices.size());
          break;
        case TDxfKind::Spline: {
          const TDxfSpline& s = d_.Splines[static_cast<std::size_t>(e.Data)];
          n = static_cast<std::int64_t>(std::max(s.ControlPoints.size(), s.FitPoints.size()));
          break;
        }
        case TDxfKind::Insert: {
          const TDxfInsert& ins = d_.Inserts[static_cast<std::size_t>(e.Data)];
          const int block = FindBlock(ins.Block);
          // An insertion of a block the file lacks, or of another file's drawing, is left out.
          if (block < 0 || d_.Blocks[static_cast<std::size_t>(block)].External) ++out_.Skipped["INSERT"];
          if (block < 0) break;
          const int inner = BlockEstimate(block, level + 1, e.Line);
          height = std::max(height, 1 + inner);
          if (level + 1 + inner > kMaxDxfBlockDepth)
            throw EDxfError("The blocks are nested deeper than " + std::to_string(kMaxDxfBlockDepth) + " levels.", e.Line);
          n = Saturated(static_cast<std::int64_t>(ins.Rows) * ins.Columns * counts_[static_cast<std::size_t>(block)]);
          break;
        }
        // What is left out is counted once for each entity of the file that model space reaches.
        case TDxfKind::Skipped: ++out_.Skipped[d_.SkippedNames[static_cast<std::size_t>(e.Data)]]; break;
      }
      total = Saturated(total + n);
    }
    return total;
  }

  static const char* KindName(TDxfKind kind) {
    return kind == TDxfKind::Line ? "LINE" : kind == TDxfKind::Arc ? "ARC" : "CIRCLE";
  }

  // A line whose ends meet in the plan, a circle or an arc without radius, an arc without sweep:
  // what Straight and Circular leave out whatever the insertion that places them.
  bool ZeroLength(const TDxfEntity& e) const {
    if (e.Kind == TDxfKind::Line) return Distance(Plan(e.P0), Plan(e.P1)) * o_.Scale <= 1e-9;
    if (!(e.V[0] * o_.Scale > 1e-9)) return true;
    return e.Kind == TDxfKind::Arc && !(Sweep(e.V[1], e.V[2], 360.0) > 0.0);
  }

  // The block's items (kept in counts_) and its nesting height; the block is expanded at level.
  int BlockEstimate(int block, int level, std::uint32_t line) {
    const std::size_t b = static_cast<std::size_t>(block);
    if (state_[b] == 1) throw EDxfError("The block \"" + d_.Blocks[b].Name + "\" inserts itself.", line);
    if (state_[b] == 2) return heights_[b];
    // A chain of insertions longer than the limit is refused before it can run deep.
    if (level > kMaxDxfBlockDepth)
      throw EDxfError("The blocks are nested deeper than " + std::to_string(kMaxDxfBlockDepth) + " levels.", line);
    state_[b] = 1;
    int height = 0;
    counts_[b] = d_.Blocks[b].External ? 0 : Estimate(d_.Blocks[b].Entities, level, height);
    heights_[b] = height;
    state_[b] = 2;
    return height;
  }

  int NewGroup(int parent) {
    out_.Groups.push_back(TImportGroup{parent});
    members_.push_back(0);
    if (parent >= 0) ++members_[static_cast<std::size_t>(parent)];
    return static_cast<int>(out_.Groups.size()) - 1;
  }

  void Check(const T2DPoint& p, double margin) const {
    if (!(std::fabs(p.x) + margin <= kMaxDxfCoordinate && std::fabs(p.y) + margin <= kMaxDxfCoordinate))
      throw EDxfError(kBeyondText, line_);
  }

  void Add(TImportShape shape, int group) {
    if (++items_ > kMaxDxfItems) throw EDxfError(kDxfTooManyItemsText, line_);
    shape.Group = group;
    if (group >= 0) ++members_[static_cast<std::size_t>(group)];
    out_.Shapes.push_back(shape);
  }

  void Straight(const T2DPoint& a, const T2DPoint& b, int group) {
    Check(a, 0.0);
    Check(b, 0.0);
    if (Distance(a, b) <= 1e-9) return;
    TImportShape s;
    s.Kind = TImportShapeKind::Straight;
    s.P[0] = a;
    s.P[1] = b;
    Add(s, group);
  }

  void Beziers(const std::vector<TBezier>& pieces, int group) {
    for (const TBezier& piece : pieces) {
      for (const T2DPoint& p : piece.P) Check(p, 0.0);
      if (IsStraightPiece(piece)) {
        Straight(piece.P[0], piece.P[3], group);
        continue;
      }
      TImportShape s;
      s.Kind = TImportShapeKind::Bezier;
      std::copy(std::begin(piece.P), std::end(piece.P), s.P);
      Add(s, group);
    }
  }

  // An arc of the circle (centre, radius) in the map's source plane, counter-clockwise from
  // start over sweep (a full turn: the circle); an ellipse when the map does not keep shapes.
  void Circular(const T2DPoint& centre, double radius, double start, double sweep, const TAffine2D& map, int group) {
    if (!(radius > 0.0) || !(sweep > 0.0)) return;
    const bool full = sweep >= 2.0 * M_PI - 1e-12;
    double scale = 0.0;
    if (map.IsSimilarity(scale)) {
      const T2DPoint c = map.Apply(centre);
      const double r = radius * scale;
      Check(c, r);
      if (r <= 1e-9) return;
      TImportShape s;
      s.P[0] = c;
      s.Radius = r;
      if (full) {
        s.Kind = TImportShapeKind::Circle;
      } else {
        // A mirror turns the arc round: it then starts where it ended.
        const double from = map.Det() > 0.0 ? start : start + sweep;
        const T2DPoint p = map.Apply(T2DPoint{centre.x + radius * std::cos(from), centre.y + radius * std::sin(from)});
        s.Kind = TImportShapeKind::Arc;
        s.Start = std::atan2(p.y - c.y, p.x - c.x);
        if (s.Start < 0.0) s.Start += 2.0 * M_PI;
        s.Sweep = sweep;
      }
      Add(s, group);
      return;
    }
    std::vector<TBezier> pieces;
    EllipticArcToBeziers(map.Apply(centre), map.ApplyVector(T2DPoint{radius, 0.0}), map.ApplyVector(T2DPoint{0.0, radius}),
                         start, start + (full ? 2.0 * M_PI : sweep), o_.CurveTolerance, pieces);
    Beziers(pieces, group);
  }

  // One polyline segment from a to b with the bulge of a (the tangent of a quarter of the arc's
  // sweep, negative clockwise).
  void Segment(const T2DPoint& a, const T2DPoint& b, double bulge, const TAffine2D& map, int group) {
    const double chord = Distance(a, b);
    if (chord <= 1e-12) return;
    if (std::fabs(bulge) < 1e-12) {
      Straight(map.Apply(a), map.Apply(b), group);
      return;
    }
    const T2DPoint u{(b.x - a.x) / chord, (b.y - a.y) / chord};
    const double toCentre = chord * (1.0 - bulge * bulge) / (4.0 * bulge);
    const T2DPoint centre{(a.x + b.x) / 2.0 - u.y * toCentre, (a.y + b.y) / 2.0 + u.x * toCentre};
    const double radius = chord * (1.0 + bulge * bulge) / (4.0 * std::fabs(bulge));
    const double sweep = 4.0 * std::atan(std::fabs(bulge));
    const T2DPoint& from = bulge > 0.0 ? a : b;
    Circular(centre, radius, std::atan2(from.y - centre.y, from.x - centre.x), sweep, map, group);
  }

  void Polyline(const TDxfEntity& e, const TAffine2D& t, int group) {
    const TDxfPolyline& poly = d_.Polylines[static_cast<std::size_t>(e.Data)];
    const std::vector<TDxfVertex>& v = poly.Vertices;
    if (v.size() < 2) return;
    const TAffine2D map = poly.Is3D ? t : t.After(OcsMap(e.Normal, poly.Elevation));
    const std::size_t segments = poly.Closed ? v.size() : v.size() - 1;
    for (std::size_t i = 0; i < segments; ++i) {
      const TDxfVertex& a = v[i];
      const TDxfVertex& b = v[(i + 1) % v.size()];
      Segment(T2DPoint{a.x, a.y}, T2DPoint{b.x, b.y}, poly.Is3D ? 0.0 : a.Bulge, map, group);
    }
  }

  void Ellipse(const TDxfEntity& e, const TAffine2D& t, int group) {
    const double ratio = e.V[0];
    const TVec3 major = Vec(e.P1);
    if (!(ratio > 0.0) || std::hypot(major.x, major.y, major.z) <= 1e-12) return;
    const TVec3 n = Unit(Vec(e.Normal), TVec3{0.0, 0.0, 1.0});
    const TVec3 c = Cross(n, major);
    const T2DPoint u{major.x, major.y}, v{ratio * c.x, ratio * c.y};
    const double span = Sweep(e.V[1], e.V[2], 2.0 * M_PI);
    std::vector<TBezier> pieces;
    EllipticArcToBeziers(t.Apply(Plan(e.P0)), t.ApplyVector(u), t.ApplyVector(v), e.V[1],
                         e.V[1] + (span > 0.0 ? span : 2.0 * M_PI), o_.CurveTolerance, pieces);
    Beziers(pieces, group);
  }

  void Spline(const TDxfEntity& e, const TAffine2D& t, int group) {
    const TDxfSpline& s = d_.Splines[static_cast<std::size_t>(e.Data)];
    TPlaneSpline spline;
    if (s.ControlPoints.empty()) {
      std::vector<T2DPoint> fit;
      for (const TDxfPoint& p : s.FitPoints) fit.push_back(Plan(p));
      const bool tangents = s.HasStartTangent && s.HasEndTangent;
      const T2DPoint t0 = Plan(s.StartTangent), t1 = Plan(s.EndTangent);
      if (!InterpolateFitPoints(fit, tangents ? &t0 : nullptr, tangents ? &t1 : nullptr, spline)) {
        // Two points without tangents are a straight; fewer or coincident ones are nothing.
        if (fit.size() == 2) Straight(t.Apply(fit[0]), t.Apply(fit[1]), group);
        return;
      }
    } else {
      spline.Degree = s.Degree;
      for (const TDxfPoint& p : s.ControlPoints) spline.Points.push_back(Plan(p));
      spline.Knots = s.Knots.empty() && s.Degree >= 1 && s.Degree <= 25 &&
                             s.ControlPoints.size() > static_cast<std::size_t>(s.Degree)
                         ? UniformKnots(static_cast<int>(s.ControlPoints.size()), s.Degree)
                         : s.Knots;
      spline.Weights = s.Weights;
      const TSplineFault fault = CheckPlaneSpline(spline);
      if (fault != TSplineFault::None) throw EDxfError(SplineFaultText(fault), e.Line);
    }
    // Splines keep their shape under affine maps: the control points are mapped.
    for (T2DPoint& p : spline.Points) p = t.Apply(p);
    for (const T2DPoint& p : spline.Points) Check(p, 0.0);
    std::vector<TBezier> pieces;
    SplineToBeziers(spline, o_.CurveTolerance, pieces);
    Beziers(pieces, group);
  }

  // A stroke text whose local frame (origin the left end of its baseline, x along it, y up)
  // goes to the plan by the map of e1, e2 about the origin.
  void Text(const std::string& text, const T2DPoint& origin, const T2DPoint& e1, const T2DPoint& e2, double height,
            const TAffine2D& map, int group) {
    const TAffine2D frame{map.A * e1.x + map.B * e1.y, map.A * e2.x + map.B * e2.y, map.C * e1.x + map.D * e1.y,
                          map.C * e2.x + map.D * e2.y, 0.0, 0.0};
    TImportText t;
    t.Text = text;
    t.Position = map.Apply(origin);
    t.MirroredHorizontally = frame.Det() < 0.0;
    const double sign = t.MirroredHorizontally ? -1.0 : 1.0;
    t.Angle = std::atan2(sign * frame.C, sign * frame.A);
    t.Height = height * std::hypot(frame.B, frame.D);
    Check(t.Position, 0.0);
    if (!(t.Height <= kMaxDxfCoordinate)) throw EDxfError(kBeyondText, line_);
    if (!(t.Height > 1e-9)) return;
    TImportShape s;
    s.Kind = TImportShapeKind::Text;
    s.Text = static_cast<std::int32_t>(out_.Texts.size());
    out_.Texts.push_back(std::move(t));
    Add(s, group);
  }

  static double Width(const std::string& text, double height) {
    return GetStrokeStringWidth(&RomanStrokeFont, height, text);
  }

  static bool Blank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
  }

  // The text as the stroke font writes it; a text that needed replacements is counted once.
  std::string Letters(const std::string& decoded) {
    bool replaced = false;
    std::string text = StrokeFontLetters(decoded, replaced);
    if (replaced && !Blank(text)) ++out_.TextsReplaced;
    return text;
  }

  void SingleLineText(const TDxfEntity& e, const TAffine2D& t, int group) {
    const TDxfText& x = d_.Texts[static_cast<std::size_t>(e.Data)];
    const std::string text = Letters(DecodeDxfText(x.Raw, d_.Header.Utf8));
    if (Blank(text)) return;
    double height = x.Height > 0.0 ? x.Height : kDefaultTextHeight;
    double angle = Radians(x.Rotation);
    T2DPoint anchor = Plan(e.P0);
    const bool aligned = x.HAlign == 3 || x.HAlign == 5;
    double dx = 0.0, dy = 0.0;
    const double width = Width(text, height);
    if (aligned && x.HasSecondPoint) {
      // The baseline runs from the first to the second point; an aligned text keeps its
      // proportions and takes the height that makes it that long.
      const T2DPoint to = Plan(e.P1);
      const double length = Distance(anchor, to);
      if (length > 1e-12) {
        angle = std::atan2(to.y - anchor.y, to.x - anchor.x);
        if (x.HAlign == 3 && width > 0.0) height *= length / width;
      }
    } else {
      if (x.HasSecondPoint && (x.HAlign != 0 || x.VAlign != 0)) anchor = Plan(e.P1);
      const double w = Width(text, height);
      if (x.HAlign == 1 || x.HAlign == 4) dx = -w / 2.0;
      else if (x.HAlign == 2) dx = -w;
      float top = 0.0f, bottom = 0.0f;
      GetStrokeStringExtent(&RomanStrokeFont, height, text, top, bottom);
      if (x.HAlign == 4 || x.VAlign == 2) dy = -height / 2.0;
      else if (x.VAlign == 1) dy = -static_cast<double>(bottom);
      else if (x.VAlign == 3) dy = -height;
    }
    const double gx = (x.Generation & 2) != 0 ? -1.0 : 1.0, gy = (x.Generation & 4) != 0 ? -1.0 : 1.0;
    const T2DPoint e1{gx * std::cos(angle), gx * std::sin(angle)}, e2{-gy * std::sin(angle), gy * std::cos(angle)};
    const T2DPoint origin{anchor.x + dx * e1.x + dy * e2.x, anchor.y + dx * e1.y + dy * e2.y};
    Text(text, origin, e1, e2, height, t.After(OcsMap(e.Normal, e.P0.z)), group);
  }

  void MultiLineText(const TDxfEntity& e, const TAffine2D& t, int group) {
    const TDxfText& x = d_.Texts[static_cast<std::size_t>(e.Data)];
    std::vector<std::string> lines = DecodeDxfMText(x.Raw, d_.Header.Utf8);
    bool replaced = false;
    for (std::string& line : lines) {
      bool inLine = false;
      line = StrokeFontLetters(line, inLine);
      replaced = replaced || inLine;
    }
    while (!lines.empty() && Blank(lines.back())) lines.pop_back();
    const std::size_t shown = static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return !Blank(l); }));
    if (shown == 0) return;
    if (replaced) ++out_.TextsReplaced;
    const double height = x.Height > 0.0 ? x.Height : kDefaultTextHeight;
    TVec3 ax, ay, n;
    OcsAxes(e.Normal, ax, ay, n);
    TVec3 direction;
    if (x.HasDirection) {
      direction = Unit(Vec(e.P1), ax);
    } else {
      const double a = Radians(x.Rotation);
      direction = TVec3{ax.x * std::cos(a) + ay.x * std::sin(a), ax.y * std::cos(a) + ay.y * std::sin(a),
                        ax.z * std::cos(a) + ay.z * std::sin(a)};
    }
    const TVec3 up = Cross(n, direction);
    const T2DPoint e1{direction.x, direction.y}, e2{up.x, up.y};
    const int attachment = x.Attachment >= 1 && x.Attachment <= 9 ? x.Attachment - 1 : 0;
    const int row = attachment / 3, column = attachment % 3;
    const double spacing = kLineSpacing * height;
    const double count = static_cast<double>(lines.size());
    const double block = height + (count - 1.0) * spacing;
    if (shown > 1) group = NewGroup(group);
    const T2DPoint insertion = Plan(e.P0);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (Blank(lines[i])) continue;
      const double w = Width(lines[i], height);
      const double dx = column == 0 ? 0.0 : column == 1 ? -w / 2.0 : -w;
      const double k = static_cast<double>(i);
      const double dy = row == 0 ? -height - k * spacing : row == 1 ? block / 2.0 - height - k * spacing : (count - 1.0 - k) * spacing;
      const T2DPoint origin{insertion.x + dx * e1.x + dy * e2.x, insertion.y + dx * e1.y + dy * e2.y};
      Text(lines[i], origin, e1, e2, height, t, group);
    }
  }

  void Insert(const TDxfEntity& e, const TAffine2D& t, int group) {
    const TDxfInsert& ins = d_.Inserts[static_cast<std::size_t>(e.Data)];
    const int block = FindBlock(ins.Block);
    if (block < 0 || d_.Blocks[static_cast<std::size_t>(block)].External) return;
    const std::size_t b = static_cast<std::size_t>(block);
    if (counts_[b] == 0 || ins.ScaleX == 0.0 || ins.ScaleY == 0.0) return;
    const TDxfBlock& def = d_.Blocks[b];
    const TAffine2D outer = t.After(OcsMap(e.Normal, e.P0.z))
                                .After(TAffine2D::Translation(e.P0.x, e.P0.y))
                                .After(TAffine2D::Rotation(Radians(ins.Rotation)));
    const TAffine2D inner = TAffine2D::Scaling(ins.ScaleX, ins.ScaleY).After(TAffine2D::Translation(-def.Base.x, -def.Base.y));
    for (int r = 0; r < ins.Rows; ++r)
      for (int c = 0; c < ins.Columns; ++c) {
        const TAffine2D map =
            outer.After(TAffine2D::Translation(c * ins.ColumnSpacing, r * ins.RowSpacing)).After(inner);
        Expand(def.Entities, map, counts_[b] >= 2 ? NewGroup(group) : group);
      }
  }

  void Expand(const std::vector<TDxfEntity>& list, const TAffine2D& t, int group) {
    for (const TDxfEntity& e : list) {
      line_ = e.Line;
      switch (e.Kind) {
        case TDxfKind::Line: Straight(t.Apply(Plan(e.P0)), t.Apply(Plan(e.P1)), group); break;
        case TDxfKind::Circle:
          Circular(Plan(e.P0), e.V[0], 0.0, 2.0 * M_PI, t.After(OcsMap(e.Normal, e.P0.z)), group);
          break;
        case TDxfKind::Arc:
          Circular(Plan(e.P0), e.V[0], Radians(e.V[1]), Radians(Sweep(e.V[1], e.V[2], 360.0)),
                   t.After(OcsMap(e.Normal, e.P0.z)), group);
          break;
        case TDxfKind::Ellipse: Ellipse(e, t, group); break;
        case TDxfKind::LwPolyline: case TDxfKind::Polyline: Polyline(e, t, group); break;
        case TDxfKind::Spline: Spline(e, t, group); break;
        case TDxfKind::Insert: Insert(e, t, group); break;
        case TDxfKind::Text: case TDxfKind::Attrib: case TDxfKind::MText:
          if (!o_.ImportTexts) ++out_.TextsLeftOut;
          else if (e.Kind == TDxfKind::MText) MultiLineText(e, t, group);
          else SingleLineText(e, t, group);
          break;
        case TDxfKind::Skipped: break;
      }
    }
  }

  // Groups of fewer than two members give way to their members; the others are numbered again.
  void FinishGroups() {
    const std::size_t count = out_.Groups.size();
    std::vector<int> target(count);
    for (std::size_t g = count; g-- > 0;) {
      const int parent = out_.Groups[g].Parent;
      if (members_[g] < 2) {
        target[g] = -2;  // dissolved
        if (parent >= 0) members_[static_cast<std::size_t>(parent)] += members_[g] - 1;
      }
    }
    std::vector<int> number(count, -1);
    std::vector<TImportGroup> kept;
    auto resolve = [&](int g) {
      while (g >= 0 && target[static_cast<std::size_t>(g)] == -2) g = out_.Groups[static_cast<std::size_t>(g)].Parent;
      return g < 0 ? -1 : number[static_cast<std::size_t>(g)];
    };
    for (std::size_t g = 0; g < count; ++g) {
      if (target[g] == -2) continue;
      number[g] = static_cast<int>(kept.size());
      kept.push_back(TImportGroup{resolve(out_.Groups[g].Parent)});
    }
    for (TImportShape& s : out_.Shapes) s.Group = resolve(s.Group);
    out_.Groups = std::move(kept);
  }

  const TDxfDrawing& d_;
  const TDxfBuildOptions& o_;
  TImportedDrawing out_;
  std::unordered_map<std::string, int> blocks_;
  std::vector<std::int64_t> counts_;
  std::vector<int> heights_;
  std::vector<char> state_;
  std::vector<int> members_;
  std::int64_t items_ = 0;
  std::uint32_t line_ = 0;
};

}  // namespace

TImportedDrawing BuildDxfDrawing(const TDxfDrawing& drawing, const TDxfBuildOptions& options) {
  return TBuilder(drawing, options).Run();
}

T2DPoint ArcStartPoint(const TImportShape& arc) {
  return T2DPoint{arc.P[0].x + arc.Radius * std::cos(arc.Start), arc.P[0].y + arc.Radius * std::sin(arc.Start)};
}

T2DPoint ArcEndPoint(const TImportShape& arc) {
  const double a = arc.Start + arc.Sweep;
  return T2DPoint{arc.P[0].x + arc.Radius * std::cos(a), arc.P[0].y + arc.Radius * std::sin(a)};
}
