// The cross-section of a mill line's side wall, from its edge design: the side angle, grooves cut
// into the wall, a chamfer at the near face and one at the far face (the opposite view's near
// edge). x runs across the wall (the material lies towards +x), y from the near face (0) down to
// the far face (the wall's depth). Roundings are not part of it: whoever draws the section adds
// them as fillets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "drawing/mill_line_params.h"
#include "foundation/thread_spec.h"

struct TLineSegment {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
  bool operator==(const TLineSegment&) const = default;
};

// One groove: its floor (inner, vertical at the groove's horizontal depth), and the horizontal
// lines from the floor's ends to the wall (collapsed to a point when they miss it).
struct TGrooveEdge {
  TLineSegment Inner, Top, Bottom;
};

class CWallEdge {
public:
  // Builds the section at once when |depth| > 1e-10; otherwise it stays empty.
  CWallEdge(const TMillEdgeParams& own, const TMillEdgeParams& opposite, double depth,
            std::uint8_t holeBottom = kHoleBottomFlat);

  std::size_t GetSegmentCount() const { return FEdge_Vector.size(); }
  // Segment i; an index outside the section is an internal error.
  const TLineSegment& GetSegment(std::size_t index) const;
  const std::vector<TGrooveEdge>& GetGrooves() const { return Grooves; }
  const TLineSegment& GetWallLine() const { return WallLine; }
  double GetDepth() const { return Depth; }

  std::uint8_t GetNearEdgeKind() const { return OwnEdge.NearEdgeShape; }
  double GetNearEdgeSize() const { return OwnEdge.NearEdgeSize; }
  std::uint8_t GetFarEdgeKind() const { return OwnEdge.FarEdgeShape; }
  double GetFarEdgeRadius() const { return OwnEdge.FarEdgeRadius; }
  std::uint8_t GetOppositeNearEdgeKind() const { return OppositeEdge.NearEdgeShape; }
  double GetOppositeNearEdgeSize() const { return OppositeEdge.NearEdgeSize; }
  std::uint8_t GetHoleBottom() const { return HoleBottom; }

private:
  void Build();
  void BuildSideLine();
  void ResolveGrooves();
  // Trims the groove to the wall line; false when neither horizontal line reaches it.
  bool MeetWallLine(TGrooveEdge& groove) const;
  void RebuildFromGrooves();
  void AddNearChamfer();
  void AddFarChamfer();

  double Depth = 0.0;
  std::vector<TLineSegment> FEdge_Vector;
  std::vector<TGrooveEdge> Grooves;
  TLineSegment WallLine;
  TMillEdgeParams OwnEdge;
  TMillEdgeParams OppositeEdge;
  std::uint8_t HoleBottom = kHoleBottomFlat;
};
