// The seam between the drawing items and the drawing system. Items never call the graphics
// library themselves: the editor hands them a painter that does. The core only needs the
// blending state for styled drawing; the editor's painter grows with the items' Draw.
#pragma once

#include <cstdint>

class CItemPainter {
public:
  virtual ~CItemPainter() = default;
  virtual bool IsBlendEnabled() = 0;
  virtual void SetBlendEnabled(bool enabled) = 0;
  virtual void GetBlendFactors(std::int32_t& source, std::int32_t& destination) = 0;
  virtual void SetBlendFactors(std::int32_t source, std::int32_t destination) = 0;
  // Source alpha, one minus source alpha.
  virtual void SetAlphaBlending() = 0;
};
