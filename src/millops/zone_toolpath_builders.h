// The toolpath builders a treatment zone draws its toolpath with. They belong to the toolpath
// geometry, which sits above operation planning; start-up installs them
// (toolpaths/zone_builders.h). Without them a zone builds no toolpath.
//
// Every builder returns the new toolpath group in the view, or null when nothing could be built;
// the arguments are those of the builders of the same name in the toolpath geometry.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/types.h"
#include "geometry/point.h"
#include "millops/part_blank.h"

class CDrawingPrim;
class CGroup;
class CMachineDrawingContainer;
struct TZoneToolpathLengths;

// A move of a toolpath as the zones' measure reads it.
struct TZoneMove {
  TColorRef Colour = 0;
  double Length = 0.0;
};

struct TZoneToolpathBuilders {
  // Offset loops along a wall: view, region, bounding region, inside, offset, width, Z level,
  // work and slew colours, add approach, air classification, from-point, add retract, bounding
  // distance, the part's blank in the view (the stock the air classification tests the part's
  // outline against; null: the region's box).
  std::function<CGroup*(CMachineDrawingContainer*, CDrawingPrim*, CDrawingPrim*, bool, double, double, double,
                        TColorRef, TColorRef, bool, bool, const T2DPoint*, bool, double, const TBlankInView*)>
      Wall;
  // The corner passes stripped from a wall toolpath (consumed): view, wall toolpath, region,
  // bounding region, reference diameter, inside, offset, width, Z level, colours, bounding
  // distance.
  std::function<CGroup*(CMachineDrawingContainer*, CDrawingPrim*, CDrawingPrim*, CDrawingPrim*, double, bool, double,
                        double, double, TColorRef, TColorRef, double)>
      Corner;
  // The zig-zag over a face: view, region, tool diameter, Z level, colours, add approach,
  // from-point, add retract, the part's blank in the view (whose whole face is faced; null: the
  // region's box).
  std::function<CGroup*(CMachineDrawingContainer*, CDrawingPrim*, double, double, TColorRef, TColorRef, bool,
                        const T2DPoint*, bool, const TBlankInView*)>
      Face;
  // One plunge at a point: view, region, diameter, top Z, bottom Z, colours, add approach,
  // centre x and y (kNotLimited: the centre of the region's circle), from-point, add
  // retract.
  std::function<CGroup*(CMachineDrawingContainer*, CDrawingPrim*, double, double, double, TColorRef, TColorRef, bool,
                        double, double, const T2DPoint*, bool)>
      DrillPoint;
  // Pocket clearing: view, region, enclosing region, wall allowance, tool diameter, Z level,
  // colours, add approach, from-point, add retract, bounding distance.
  std::function<CGroup*(CMachineDrawingContainer*, CDrawingPrim*, CDrawingPrim*, double, double, double, TColorRef,
                        TColorRef, bool, const T2DPoint*, bool, double)>
      Volume;
  // The wall of the part blank: offset loops outside the box of the part's outline region (no
  // bounding region, no air classification): view, outline region, offset, width, Z level,
  // colours, add approach, from-point, add retract, bounding distance. The box is drawn only
  // for the build.
  std::function<CGroup*(CMachineDrawingContainer*, CDrawingPrim*, double, double, double, TColorRef, TColorRef, bool,
                        const T2DPoint*, bool, double)>
      PartBlank;
  // The first and last points of a toolpath's cutting path (the work colour); false when
  // either is missing.
  std::function<bool(CDrawingPrim*, T2DPoint&, T2DPoint&, TColorRef)> EndPoints;
  // Opens a run of toolpath builds in the view for as long as the answer lives, on this
  // thread: the builds in it leave the rest of the view alone where they can, instead of
  // walking all of it for every toolpath.
  std::function<std::shared_ptr<void>(CMachineDrawingContainer*)> Pass;

  // What a pocket clearing's moves are made of, as a key: Volume's view, region, enclosing
  // region, allowance, tool diameter, Z level and colours (not the approach, from-point and
  // retract, which a clearing does not read), the regions' lines exactly and the view's facts
  // the builder reads. Empty when the lines cannot be keyed.
  std::function<std::string(CMachineDrawingContainer*, CDrawingPrim*, CDrawingPrim*, double, double, double,
                            TColorRef, TColorRef)>
      VolumeMovesKey;
  // Whether a pocket clearing with a tool of the diameter, keeping the allowance from the walls,
  // reaches every spot of the region's floor farther from its walls than the reach (the walls'
  // own passes take the rest): view, region, tool diameter, allowance, reach.
  std::function<bool(CMachineDrawingContainer*, CDrawingPrim*, double, double, double)> VolumeReachesFloor;
  // Whether the last Volume build on this thread drew a clearing, whose moves then depend on
  // nothing but VolumeMovesKey's inputs (not the boundary's fall-back path, approach and all).
  std::function<bool()> LastVolumeWasClearing;
  // A toolpath's moves in the order the measure reads them.
  std::function<std::vector<TZoneMove>(CDrawingPrim*)> Moves;
  // The measure of moves (work and slew colours, bottom, top and safe Z), and the zones' measurer
  // whose answers it gives for the toolpath the moves were taken from: kept moves are measured
  // only while that measurer is installed.
  TZoneToolpathLengths (*MeasureMoves)(const std::vector<TZoneMove>&, TColorRef, TColorRef, double, double,
                                       double) = nullptr;
  TZoneToolpathLengths (*MovesMeasurer)(CDrawingPrim*, TColorRef, TColorRef, double, double, double) = nullptr;
};

// Installs the builders; answers those it replaced.
TZoneToolpathBuilders SetZoneToolpathBuilders(TZoneToolpathBuilders builders);
// The installed builders (empty members when none are).
TZoneToolpathBuilders ZoneToolpathBuilders();
