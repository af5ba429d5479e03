// How the kernel reads a region: a drawing item (as a rule a group of lines) whose members form
// one closed outline. Its members and whether the outline closes; the chain order of the
// members is ChainGroupPrimitives (group_assistant.h).
#pragma once

#include <vector>

class CDrawingPrim;
class CGraphic;

// Whether the item is a group (CGroup) rather than a single line or text.
bool IsGroupRegion(CDrawingPrim* item);

// Whether the item's outline closes (its polygon is built; a region whose members do not form
// one closed chain gets a stand-in polygon and counts as open).
bool IsRegionClosed(CDrawingPrim* item);

// The member lines of an item in member order (a single line is its own member).
std::vector<CGraphic*> RegionMembers(CDrawingPrim* item);

// Whether two lines are the same line: the same item, or lines of the same class on the same
// points (a straight either way round).
bool IsSameLine(CGraphic* a, CGraphic* b);
