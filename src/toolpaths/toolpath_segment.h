// One timed movement of the mill's tool, as a pass (operation_pass.h) builds them from its zones'
// toolpaths: a cutting or rapid move in the X-Y plane along one toolpath line (a straight, an
// arc or a full circle), a vertical Z move, or a tool change. Each knows its length, its
// effective feed, its duration, its one-line description for the simulator and its NC block.
//
// COperationRef is how a pass names one treatment zone it machines: the mill region and the
// zone's index in the region's operations.
//
// Lengths are millimetres in the face's drawing coordinates, feeds inches per minute, durations
// milliseconds.
#pragma once

#include <cstdint>

#include "foundation/lists.h"
#include "foundation/types.h"
#include "geometry/point.h"
#include "millops/treatment_zone.h"

class CBaseTreatmentZone;
class CDrawingPrim;
class CGraphic;
class COperationPass;

// The adjustment flags of a segment, as its zone set them.
enum : std::int32_t {
  kPassThinWall = 1,
  kPassThinPart = 2,
  kPassFabricatorAdjustment = 4,
  kPassReducedDepthOfCut = 8,
  kPassReducedFeed = 16,
  kPassIncreasedFeed = 32,
  kPassLatheCut = 64,
};

// The kinds of segment.
enum : std::uint8_t { kSegmentXY = 0, kSegmentZ = 1, kSegmentToolChange = 2 };

class COperationRef {
public:
  COperationRef(CDrawingPrim* region, std::int32_t zoneIndex) : Region(region), ZoneIndex(zoneIndex) {}
  COperationRef(const COperationRef& other) = default;
  COperationRef& operator=(const COperationRef& other) = default;
  virtual ~COperationRef() = default;

  CDrawingPrim* Region;  // the mill region whose operations hold the zone; not owned
  std::int32_t ZoneIndex;
};
using TOperationRefList = TDGListT<COperationRef>;

class CToolpathSegment {
public:
  // The adjustment flags come from the zone (none without one); a missing record is all zeros.
  CToolpathSegment(COperationPass* pass, CGraphic* primitive, CBaseTreatmentZone* zone, std::uint8_t kind, bool rapid,
                   double zFrom, double zTo, double x, double y, const TMillToolSpeedAndFeed* record, bool hasTime);
  virtual ~CToolpathSegment() = default;
  CToolpathSegment(const CToolpathSegment&) = delete;
  CToolpathSegment& operator=(const CToolpathSegment&) = delete;

  // An X-Y move: its line's length (0 without one); a Z move: the height it travels; a tool
  // change: 0.
  double GetLength() const;
  // Seconds; 0 unless the segment carries a time (a tool change).
  double GetToolChangeTime() const;
  // The feed, doubled (or more) on a line made on the lathe when the sequence's lathe time
  // ratio is neither 1 nor 0; the flags then become exactly "increased feed" and "lathe cut".
  double GetFeed();
  double GetDurationMs();
  // "XY: (x0;y0)->(x1;y1): 1.4 sec", "ARC: ...", "Z: 10 -> 4: 1.4 sec", "Change tool: 3.6 sec".
  AnsiString GetDescription();
  // Where an X-Y move ends; false with (0, 0) without a line. A circle ends at (centre x +
  // radius, centre y); an arc that the previous move meets at its far end is run backwards and
  // ends at its start.
  bool GetTargetPoint(CToolpathSegment* previous, double& x, double& y, bool& reversed) const;
  // The segment's NC block (empty for a tool change); coordinates relative to the face's origin,
  // the F word in mm/min (the program runs in millimetres).
  // An arc of more than a quarter turn is written as several arc blocks, one per line of the
  // text ("\n" between them); the program numbers each.
  AnsiString GetNCLine();

  COperationPass* Pass;  // not owned
  TMillToolSpeedAndFeed SpeedAndFeed;
  std::int32_t Flags = 0;
  CBaseTreatmentZone* Zone;  // not owned
  CGraphic* Primitive;       // not owned
  double ZFrom;
  double ZTo;
  double X;
  double Y;
  std::uint8_t Kind;
  bool Rapid;
  bool HasTime;
  // Where the segment stands in its pass's list (kept by the pass), so that its neighbour is
  // found at once.
  std::int32_t Index = -1;

private:
  // "F%.1f" with the effective feed in mm/min when it differs from the feed the previous block
  // left in force.
  AnsiString FeedWord(CToolpathSegment* previous);
};
using CToolpathSegmentList = TDGListT<CToolpathSegment>;

// "DOC- ", "Feed- ", "Feed+ ", "Thin wall ", "Thin part ", "Fab adj. ", "Lathe Cut " for the flags
// set, in this order; empty when none is.
AnsiString GetPassAdjustmentText(const CToolpathSegment& segment);

// A number as printf's "%.<decimals>f" writes it in the C locale: always a period, whatever the
// user's locale. NC blocks and the simulator's times are written with it.
AnsiString FormatNCNumber(double value, int decimals);
