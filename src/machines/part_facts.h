// The physical facts of a part, or of one of its separate pieces, as the job model computes them
// from the design and the experts, the price calculators and shipping read them: weight, volume,
// area, contour length, stock size, extents and centre of mass.
#pragma once

class CDrawingPrim;

// A plain record, copied by value; all zero when made.
inline constexpr double kModelHeightAllowance = 0.1;  // mm

struct TPartProperties {
  double Weight = 0.0;             // pounds; 0 without a raw material
  double Volume = 0.0;             // cubic millimetres
  double SurfaceArea = 0.0;        // square millimetres
  double BoundingBoxVolume = 0.0;  // the product of the three model extents
  double ContourLength = 0.0;      // millimetres of the main machine's lines over the six views
  double MoldedVolume = 0.0;       // the model's volume of a vacuum-molded part; 0 otherwise
  // The stock, mm: of a piece its outline's width and height in the Top view and the material
  // thickness.
  float StockSize[3] = {0.0f, 0.0f, 0.0f};
  // The extents of the 3D model along x, y and z, mm. A machined model stands up to
  // kModelHeightAllowance lower than designed: its items are built 0.1 mm low, so that no two
  // solids meet in a plane, and its outline 0.01 mm back up.
  float ModelExtent[3] = {0.0f, 0.0f, 0.0f};
  // The centre of mass, mm.
  float CenterOfMass[3] = {0.0f, 0.0f, 0.0f};

  // The part's sizes, mm: the model's extents, or the stock's while no solid has been built
  // (all model extents zero), as the volume and the area then are the stock's too.
  const float* MeasuredExtent() const {
    const bool modelled = ModelExtent[0] > 0 || ModelExtent[1] > 0 || ModelExtent[2] > 0;
    return modelled ? ModelExtent : StockSize;
  }
  // In a piece's record the piece's outline in the design's Top view (not owned); null in the
  // whole part's record and when none stands for the piece.
  CDrawingPrim* PiecePrimitive = nullptr;
};
