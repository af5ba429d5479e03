// A design prepared for milling its outline on a 2D cutter: the export lines of the view give
// way to the paths of a cutter of the given diameter, inside every mill region and outside the
// part's outer mill region, in cutting order. The caller brackets it in one undo step of the
// view (and keeps the numeric panel from following the view meanwhile).
#pragma once

class CMachineDrawingContainer;

struct TMill2DPaths {
  int InsidePaths = 0;       // regions that got a path inside
  bool OutsidePath = false;  // the outer region got a path outside
};

// The outer region is the outermost region that every mill region lies in; regions without a
// common outermost one get inside paths only. A diameter that is not positive changes nothing.
TMill2DPaths PrepareMill2DPaths(CMachineDrawingContainer& view, double diameter);
