// The light geometry of the region analysis: points with their tolerant comparisons, and the
// straights, circles and arcs (CEPrimitive) that closed regions (ce_region.h) are chained from.
// Everything is in millimetres and radians. Two points are equal when both coordinates differ
// by less than 0.001; most other tests use 0.0001. A positive offset distance moves a
// primitive to the right of its travel direction.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/distances.h"
#include "geometry/point.h"

// A point of the region geometry: the kernel's double-precision point.
using CEPoint = T2DPoint;

// |a.x - b.x| < 0.001 and |a.y - b.y| < 0.001.
bool PointsEqual(const CEPoint& a, const CEPoint& b);
// |a.x - b.x| > 0.001 or |a.y - b.y| > 0.001. Not the complement of PointsEqual: a pair whose
// larger difference is exactly 0.001 is neither equal nor different.
bool PointsDiffer(const CEPoint& a, const CEPoint& b);
// Left first; x values less than 0.001 apart (a to the right of b) are ordered by y.
bool PointLess(const CEPoint& a, const CEPoint& b);
double PointDistance(const CEPoint& a, const CEPoint& b);
// Direction of to - from, in [0, 2π).
double DirectionAngle(const CEPoint& from, const CEPoint& to);
// Whether p lies left of the directed line a -> b. A point within 0.0001 of the line (between
// a and b or beyond them) gets one answer per line: true for a rising line and for a
// horizontal one running towards -x.
bool IsLeftOf(const CEPoint& p, const CEPoint& a, const CEPoint& b);

// One crossing of two primitives. AtSideExtreme marks the leftmost or rightmost point of the
// circle involved (where a vertical line touches it); only the circle solvers set it.
struct TCrossPoint {
  CEPoint Point;
  bool Valid = false;
  bool AtSideExtreme = false;
};

class CERegion;

// A straight ('S'), circle ('C') or arc ('A') of a region chain. The region whose chain holds
// a primitive owns it; a primitive in no chain belongs to whoever made it. Copies (of the
// concrete kinds) take the geometry and the marks, never the chain links.
class CEPrimitive {
public:
  // Unlinks the primitive from its region's chain (see ce_region.h).
  virtual ~CEPrimitive();

  // A new primitive at the signed distance (positive: right of travel), with OffsetMark set.
  virtual std::unique_ptr<CEPrimitive> OffsetCopy(double distance) const = 0;
  virtual bool IsPointOn(const CEPoint& p) const = 0;
  // Negative left of the travel direction (inside, for circles and arcs), positive right.
  virtual double SignedDistance(const CEPoint& p) const = 0;
  virtual const char* GetKindName() const;
  char GetKind() const { return Kind; }
  // The travel start and end (an arc run clockwise starts at its End).
  virtual CEPoint GetStartPoint() const = 0;
  // A point showing the direction at the travel start (reached by leaving it along the
  // primitive), or at the travel end (reached by leaving it backwards).
  virtual CEPoint GetDirectionPoint(bool atStart) const = 0;
  virtual CEPoint GetEndPoint() const = 0;
  virtual void SetStartPoint(const CEPoint& p) = 0;
  virtual void SetEndPoint(const CEPoint& p) = 0;
  virtual bool IsNonDegenerate() const = 0;
  virtual void Reverse() = 0;
  virtual void GetBounds(double& minX, double& minY, double& maxX, double& maxY) const = 0;

  // Whether the two primitives cross or touch; the crossings are left in the thread's two
  // crossing records (ce_crossings.h). Defined with the crossing tests.
  static bool Intersects(const CEPrimitive* a, const CEPrimitive* b);

  char Kind;
  CEPoint Start;
  CEPoint End;
  // Travel ends recorded for arcs by the offset routine.
  CEPoint RecordedStart;
  CEPoint RecordedEnd;
  // Position of the drawing primitive this one was converted from; 0 otherwise.
  int SourceIndex = 0;
  CERegion* Region = nullptr;  // not owning
  CEPrimitive* Next = nullptr;
  CEPrimitive* Prev = nullptr;
  bool OffsetMark = false;  // an offset copy
  bool IsChord = false;     // a straight standing for part of a curve
  // A number that a routine owning the primitive gives it for the length of its work (its
  // place in the routine's own tables), so that it is found without a search; -1 otherwise.
  // Copies do not take it.
  int Tag = -1;

protected:
  explicit CEPrimitive(char kind) : Kind(kind) {}
  CEPrimitive(const CEPrimitive& other);
  // Takes the other's geometry and marks; keeps this primitive's place in its chain.
  CEPrimitive& operator=(const CEPrimitive& other);
};

class CEStraight : public CEPrimitive {
public:
  // A straight from (0, 0) to (0, 0), to be filled by a routine that writes into it.
  CEStraight();
  CEStraight(const CEPoint& start, const CEPoint& end);

  std::unique_ptr<CEPrimitive> OffsetCopy(double distance) const override;
  bool IsPointOn(const CEPoint& p) const override;
  double SignedDistance(const CEPoint& p) const override;
  const char* GetKindName() const override { return "Straight"; }
  CEPoint GetStartPoint() const override { return Start; }
  CEPoint GetDirectionPoint(bool atStart) const override { return atStart ? End : Start; }
  CEPoint GetEndPoint() const override { return End; }
  void SetStartPoint(const CEPoint& p) override;
  void SetEndPoint(const CEPoint& p) override;
  bool IsNonDegenerate() const override;
  void Reverse() override;
  void GetBounds(double& minX, double& minY, double& maxX, double& maxY) const override;

  // Recomputes A, B, C, SignA, SignB and the direction from the end points. A segment shorter
  // than 0.0001 in both coordinates keeps its previous direction (none from construction).
  void UpdateLineEquation();
  // Direction of travel in [0, 2π); 0 for a straight that never had a direction. Worked out
  // when asked for: most straights are never asked.
  double GetAngle() const;
  double GetLength() const;
  // y of the line at x; Start.y for a vertical line.
  double YAtX(double x) const;
  // The two points of the line at distance d from Start. Both stay Start when the line is
  // slanted and the quadratic has no two roots.
  void PointsAtDistanceFromStart(double d, CEPoint& first, CEPoint& second) const;
  // The one of those two that lies towards the segment.
  CEPoint PointAtDistanceFromStart(double d) const;
  // The straight in the kernel's segment form.
  TSegment2D Segment() const { return TSegment2D{Start, End}; }

  // The line A x + B y + C = 0, not normalised: A = dy, B = -dx, so sqrt(A² + B²) is the length.
  double A = 0.0;
  double B = 0.0;
  double C = 0.0;
  // +1, -1 or 0 (within 0.0001): SignA follows dy, SignB follows -dx.
  double SignA = 0.0;
  double SignB = 0.0;

private:
  // The difference of the last ends long enough to have a direction.
  double DirectionX = 0.0;
  double DirectionY = 0.0;
  bool HasDirection = false;
};

class CECircle : public CEPrimitive {
public:
  CECircle(const CEPoint& centre, double radius);

  std::unique_ptr<CEPrimitive> OffsetCopy(double distance) const override;
  bool IsPointOn(const CEPoint& p) const override;
  double SignedDistance(const CEPoint& p) const override;
  const char* GetKindName() const override { return "Circle"; }
  CEPoint GetStartPoint() const override { return Start; }
  CEPoint GetDirectionPoint(bool) const override { return End; }
  CEPoint GetEndPoint() const override { return End; }
  void SetStartPoint(const CEPoint&) override {}
  void SetEndPoint(const CEPoint&) override {}
  bool IsNonDegenerate() const override;
  void Reverse() override {}
  void GetBounds(double& minX, double& minY, double& maxX, double& maxY) const override;

  // Start at angle 0, End at angle π/2.
  void UpdateEndPoints();
  // Angle of the direction from the centre to p, in [0, 2π]; 0 for a collapsed circle.
  double AngleOfPoint(const CEPoint& p) const;

  CEPoint Centre;
  double Radius;  // never negative; 0 once collapsed

protected:
  CECircle(char kind, const CEPoint& centre, double radius);
};

// An arc runs counter-clockwise from Start (at StartAngle) to End (at EndAngle), with
// StartAngle in [0, 2π] and EndAngle above it. As a chain element it is travelled from Start
// to End when CounterClockwise is set, from End to Start otherwise.
class CEArc : public CECircle {
public:
  // EndAngle is raised by 2π when it is not above startAngle; Sweep keeps end - start as given.
  CEArc(const CEPoint& centre, double radius, double startAngle, double endAngle,
        bool counterClockwise);

  std::unique_ptr<CEPrimitive> OffsetCopy(double distance) const override;
  bool IsPointOn(const CEPoint& p) const override;
  double SignedDistance(const CEPoint& p) const override;
  const char* GetKindName() const override { return "Arc"; }
  CEPoint GetStartPoint() const override { return CounterClockwise ? Start : End; }
  CEPoint GetDirectionPoint(bool atStart) const override;
  CEPoint GetEndPoint() const override { return CounterClockwise ? End : Start; }
  void SetStartPoint(const CEPoint& p) override;
  void SetEndPoint(const CEPoint& p) override;
  bool IsNonDegenerate() const override;
  void Reverse() override { CounterClockwise = !CounterClockwise; }
  void GetBounds(double& minX, double& minY, double& maxX, double& maxY) const override;

  // End points from the angles; an inconsistent arc collapses (Radius 0).
  void UpdateFromAngles();
  // The probes 0.1 rad inside the travel start and the travel end.
  void UpdateProbePoints() const;
  // The point t radians on from the travel start.
  CEPoint PointAtAngleFromStart(double t) const;
  // Moves the centre (radius kept) so that the arc runs through its moved end points, on the
  // side of the chord CentreLeftOfChord names (or keeps it with FixedCentre); collapses the
  // arc when no such centre exists. Returns the centre.
  CEPoint FitToEndPoints();

  mutable CEPoint StartProbe;
  mutable CEPoint EndProbe;
  bool FixedCentre = false;
  double StartAngle;
  double EndAngle;
  double Sweep;
  bool CounterClockwise;
  bool CentreLeftOfChord = false;  // the centre lies left of the chord Start -> End
  bool IsJoiningArc = false;       // inserted by the offset routine between offset pieces
};

// The distinct crossing points of a region computation, in the order they were found.
class CEPointSet {
public:
  void Clear() { Points.clear(); }
  // Whether some held point PointsEqual the given one.
  bool Contains(const CEPoint& p) const;
  // Appends the record unless its point is already held.
  void Add(const TCrossPoint& record);
  void AddAll(const CEPointSet& other);
  // The i-th record; an all-zero record past the end.
  TCrossPoint GetAt(unsigned i) const;
  unsigned Count() const { return static_cast<unsigned>(Points.size()); }

private:
  std::vector<TCrossPoint> Points;
};

// Consecutive primitives that form one corner, for the sharp-corner queries. The group does
// not own its primitives.
struct CEGroup {
  bool Turn = false;        // the joints turn right
  std::uint8_t Class = 0;   // 0 smooth, 1 mild, 2 a corner
  double MeanAngle = 0.0;   // mean joint angle, radians
  std::vector<CEPrimitive*> Primitives;
};

// The arc from p1 through p2 to p3: its centre, radius, start angle and counter-clockwise
// sweep. False, with the outputs untouched, when the points are collinear or two of them
// coincide (PointsEqual): no finite circle runs through them.
bool ArcThroughThreePoints(const CEPoint& p1, const CEPoint& p2, const CEPoint& p3, CEPoint& centre,
                           double& radius, double& startAngle, double& sweep);
