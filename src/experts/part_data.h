// The part's pieces as the experts read them: one record per separate piece of the part, with
// the sizes the size checks compare and the line that stands for the piece in messages. The
// part computes them (and keeps them until the design changes); the experts reach them through
// IExpertPart::Get3DModel.
#pragma once

#include <memory>
#include <vector>

class CDrawingPrim;

struct TPartData {
  // The piece's outline width and height in the Top view and the material thickness, mm.
  float StockSize[3] = {0.0f, 0.0f, 0.0f};
  // The extents of the piece's 3D model along x, y and z, mm.
  float ModelExtent[3] = {0.0f, 0.0f, 0.0f};
  // The piece's outline in the design's Top view (not owned); null when none stands for it.
  CDrawingPrim* PiecePrimitive = nullptr;
};

using TPartDataList = std::vector<std::unique_ptr<TPartData>>;
