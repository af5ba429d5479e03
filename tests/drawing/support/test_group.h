// A stand-in for a group in polygon tests: it only lists its member lines.
#pragma once

#include <algorithm>
#include <vector>

#include "drawing/graphic.h"
#include "geometry/polygon.h"

// Offers a settable list of lines through the group interface, so that polygon code can walk them
// without a real view. Count, item access and bounds are all read from Members, and the lines must
// outlive the group.
class TestGroup : public CDrawingPrim {
public:
  TestGroup() : CDrawingPrim(nullptr) {}
  const char* ClassName() const override { return "TestGroup"; }
  // A negative index turns into a huge unsigned one, so at() throws for it too.
  CDrawingPrim* GetItem(int index) override { return Members.at(static_cast<std::size_t>(index)); }
  int GetItemsCount() override { return static_cast<int>(Members.size()); }
  AnsiString GetTypeName() override { return "Group"; }
  void WriteItems(TStream*, bool) override {}
  bool IsClosed(double&, double&) override { return GetPolygon() != nullptr && !FictPolygon; }
  void GetBounds(double& minX, double& minY, double& maxX, double& maxY) override {
    // Starts inverted so that the first member replaces all four limits; without members the box
    // stays inverted.
    minX = minY = 1e300;
    maxX = maxY = -1e300;
    for (CGraphic* m : Members) {
      double a, b, c, d;
      m->GetBounds(a, b, c, d);
      minX = std::min(minX, a);
      minY = std::min(minY, b);
      maxX = std::max(maxX, c);
      maxY = std::max(maxY, d);
    }
  }
  std::vector<CGraphic*> Members;  // not owned
};
