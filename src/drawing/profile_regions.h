// The builder of a view's profile regions (the outlines of the part seen from the side), which
// the 3D part geometry installs. Without one nothing is built and the callers go on with the
// linked outline copies the views already hold.
#pragma once

#include <cstdint>
#include <functional>

class CCollectionDrawingContainer;
class CDrawingContainer;

// (design, view kind, first flag, second flag, target view or null, last flag). With a null
// target the regions go into that view of the design as linked outline copies.
using TViewProfileBuilder = std::function<void(CCollectionDrawingContainer* design, std::uint8_t viewKind,
                                               bool firstFlag, bool secondFlag, CDrawingContainer* target,
                                               bool lastFlag)>;
// Installs the builder; returns the previous one.
TViewProfileBuilder SetViewProfileBuilder(TViewProfileBuilder builder);
void BuildViewProfileRegions(CCollectionDrawingContainer* design, std::uint8_t viewKind, bool firstFlag,
                             bool secondFlag, CDrawingContainer* target, bool lastFlag);

// Takes the generated outline items and groups (auxiliary and linked, no copy source) out of the
// six views of the design; linked copies of other views' items and saved items stay. A failure in
// one view ends the work on that view only, and is written to the exception log.
void RemoveGeneratedViewLines(CCollectionDrawingContainer* design);
