// The toolpath builders a treatment zone draws its toolpath with. They belong to the toolpath
// geometry, which sits above operation planning; start-up installs them
// (toolpaths/zone_builders.h). Without them a zone builds no toolpath.
//
// Every builder returns the new toolpath group in the view, or null when nothing could be built;
// the arguments are those of the builders of the same name in the toolpath geometry.
#pragma once

#include <functional>
#include <memory>

#include "foundation/types.h"
#include "geometry/point.h"

class CDrawingPrim;
class CGroup;
class CMachineDrawingContainer;

struct TZoneToolpathBuilders {
  // Offset loops along a wall: view, region, bounding region, inside, offset, width, Z level,
  // work and slew colours, add approach, air classification, from-point, add retract, bounding
  // distance.
  std::function<CGroup*(CMachineDrawingContainer*, CDrawingPrim*, CDrawingPrim*, bool, double, double, double,
                        TColorRef, TColorRef, bool, bool, const T2DPoint*, bool, double)>
      Wall;
  // The corner passes stripped from a wall toolpath (consumed): view, wall toolpath, region,
  // bounding region, reference diameter, inside, offset, width, Z level, colours, bounding
  // distance.
  std::function<CGroup*(CMachineDrawingContainer*, CDrawingPrim*, CDrawingPrim*, CDrawingPrim*, double, bool, double,
                        double, double, TColorRef, TColorRef, double)>
      Corner;
  // The zig-zag over a face: view, region, tool diameter, Z level, colours, add approach,
  // from-point, add retract.
  std::function<CGroup*(CMachineDrawingContainer*, CDrawingPrim*, double, double, TColorRef, TColorRef, bool,
                        const T2DPoint*, bool)>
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
};

// Installs the builders; answers those it replaced.
TZoneToolpathBuilders SetZoneToolpathBuilders(TZoneToolpathBuilders builders);
// The installed builders (empty members when none are).
TZoneToolpathBuilders ZoneToolpathBuilders();
