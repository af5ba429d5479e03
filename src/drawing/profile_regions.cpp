#include "drawing/profile_regions.h"

#include <utility>

namespace {
TViewProfileBuilder& Installed() {
  static TViewProfileBuilder builder;
  return builder;
}
}  // namespace

TViewProfileBuilder SetViewProfileBuilder(TViewProfileBuilder builder) {
  return std::exchange(Installed(), std::move(builder));
}

void BuildViewProfileRegions(CCollectionDrawingContainer* design, std::uint8_t viewKind, bool firstFlag,
                             bool secondFlag, CDrawingContainer* target, bool lastFlag) {
  if (design == nullptr || !Installed()) return;
  Installed()(design, viewKind, firstFlag, secondFlag, target, lastFlag);
}
