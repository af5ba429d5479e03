// The sample milled design of the mill tests: a 220 x 260 x 28 mm plate (tests/data/
// sample_milled_plate.zov, the drawing section alone) with
// - pocket A, 10 deep with rounded corners, holding a low island (6 high) and a round island up
//   to the plate's top;
// - pocket B, 16 deep, holding a round boss 14 high with a 1 mm top chamfer and one groove;
// - two rows of twelve drilled holes (5, 6.8 and 12.7 mm, through and blind with a drill's point);
// - four M6 and four M8 tapped holes through the plate (the tap drill's mill circle inside a
//   tapping circle of the thread's nominal size);
// - eighteen small pockets 4 deep, each round a round island up to the top.
// Heights are absolute (the part's bottom at 0); the sample price file's thickest aluminium stock
// (1.25 in) leaves the 28 mm plate its machining allowance. Every pocket corner is rounded so that the
// catalogue's end mills reach it, and the gaps leave room for the sample catalogue's tools.
//
// DrawSampleMilledDesign draws it (the generator: tests/part3d/sample_milled_design_test.cpp
// writes the file again with TESS_WRITE_SAMPLE_DESIGNS=1 in its environment); tests read it with
// ReadSampleMilledDesign, after registering the drawing, machine-parameter, mill-parameter and
// tapping-parameter classes (a program without the tapping machine reads those with a stand-in).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "drawing/circular.h"
#include "drawing/collection.h"
#include "drawing/component_stream.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_params.h"
#include "drawing/straight.h"
#include "foundation/angles.h"
#include "foundation/exceptions.h"
#include "foundation/thread_spec.h"
#include "mill/mill_params.h"

namespace sample_design {

inline std::string SampleMilledDesignFile() {
  std::string path = TESS_SOURCE_DIR;
  path.append("/tests/data/sample_milled_plate.zov");
  return path;
}

// The design's sizes, for the tests that check its plan.
inline constexpr double kPlateHeight = 28.0;
inline constexpr int kSmallPockets = 18;
inline constexpr int kDrilledHoles = 24;
inline constexpr int kTappedHoles = 8;

// The tapping lines' settings as the tapping machine streams them (version 1003), for the test
// programs below the forming machines, which do not link the tapping machine's own class: the
// thread is kept and written back, nothing else is known of it.
class CSampleTapParams : public CMachineParams {
public:
  using CMachineParams::CMachineParams;
  const char* ClassName() const override { return "CTapParams"; }
  void WriteData() override {
    WriteValue<std::int32_t>(1003);
    WriteValue<std::uint8_t>(Specified);
    WriteValue<std::uint8_t>(Thread.ThreadType);
    WriteValue<std::uint8_t>(Thread.LastFlag);
    WriteValue<double>(Thread.NominalDiameter);
    WriteValue<double>(Thread.Pitch);
    WriteValue<std::uint8_t>(FullThread);
    WriteValue<double>(ThreadLength);
  }
  void ReadData() override {
    if (ReadValue<std::int32_t>() != 1003) throw EReadError("the sample's tapping lines are of version 1003");
    Specified = ReadValue<std::uint8_t>();
    Thread.ThreadType = ReadValue<std::uint8_t>();
    Thread.LastFlag = ReadValue<std::uint8_t>();
    Thread.NominalDiameter = ReadValue<double>();
    Thread.Pitch = ReadValue<double>();
    FullThread = ReadValue<std::uint8_t>();
    ThreadLength = ReadValue<double>();
  }
  std::uint8_t Specified = 1;
  TThreadSpec Thread;
  std::uint8_t FullThread = 1;
  double ThreadLength = 0.0;
};

// Reads the sample into the collection (its views replaced); false when it cannot be read. A
// program without the tapping machine's class reads the tapping lines with CSampleTapParams.
inline bool ReadSampleMilledDesign(CCollectionDrawingContainer& design) {
  if (!IsComponentClassRegistered("CTapParams"))
    RegisterComponentClass("CTapParams", "CMachineParams", [](TComponent* owner) { return new CSampleTapParams(owner); });
  return design.LoadFromFile(SampleMilledDesignFile().c_str(), false);
}

// The tapping line's parameters for a thread of the nominal diameter and pitch (mm), a thread of
// ThreadLengthOf(nominal) (the sample's taps cut no deeper than 0.75 in); the caller links the
// tapping machine's classes.
inline double ThreadLengthOf(double nominal) { return 1.5 * nominal; }
using TTapParamsMaker = std::function<CMachineParams*(double nominal, double pitch)>;

namespace detail {
constexpr std::uint8_t kMillLine = 0;
constexpr std::uint8_t kTapLine = 10;  // the tapping machine's lines

inline CMillParams* GiveMillParams(CDrawingPrim* item) {
  CMillParams* first = nullptr;
  const int count = item->GetItemsCount();
  for (int i = 0; i < count; ++i) {
    CDrawingPrim* member = item->GetItem(i);
    if (member == nullptr) continue;
    member->MachineType = kMillLine;
    auto* params = new CMillParams();
    member->ReplaceMachineParams(params, true);
    if (first == nullptr) first = params;
  }
  if (count == 0) {
    item->MachineType = kMillLine;
    first = new CMillParams();
    item->ReplaceMachineParams(first, true);
  }
  item->MachineType = kMillLine;
  return first;
}

// A closed mill region with corners rounded by r (counter-clockwise from the bottom edge).
inline CGroup* RoundedRect(CMachineDrawingContainer& view, double x0, double y0, double x1, double y1, double r,
                           double height) {
  std::vector<CGraphic*> lines = {
      view.AddStraight(true, {x0 + r, y0}, {x1 - r, y0}),
      view.AddArcForMachine(kMillLine, true, x1 - r, y0 + r, r, 3 * kPi / 2, kPi / 2),
      view.AddStraight(true, {x1, y0 + r}, {x1, y1 - r}),
      view.AddArcForMachine(kMillLine, true, x1 - r, y1 - r, r, 0, kPi / 2),
      view.AddStraight(true, {x1 - r, y1}, {x0 + r, y1}),
      view.AddArcForMachine(kMillLine, true, x0 + r, y1 - r, r, kPi / 2, kPi / 2),
      view.AddStraight(true, {x0, y1 - r}, {x0, y0 + r}),
      view.AddArcForMachine(kMillLine, true, x0 + r, y0 + r, r, kPi, kPi / 2)};
  CGroup* g = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
  g->SetLineMachineTool(kMillLine);
  GiveMillParams(g);
  g->SetHeight(1, height);
  return g;
}

inline CGroup* Rect(CMachineDrawingContainer& view, double x0, double y0, double x1, double y1, double height) {
  CGroup* g = view.AddRectangle(true, false, T2DPoint{x0, y0}, T2DPoint{x1, y1});
  g->SetLineMachineTool(kMillLine);
  GiveMillParams(g);
  g->SetHeight(1, height);
  return g;
}

inline CCircle* Circle(CMachineDrawingContainer& view, double cx, double cy, double r, double height) {
  CCircle* c = view.AddCircleForMachine(kMillLine, true, cx, cy, r);
  GiveMillParams(c);
  c->SetHeight(1, height);
  return c;
}
}  // namespace detail

namespace detail {
// The features of one 220 x 260 mm tile of the plate, moved by (dx, dy).
inline void DrawFeatures(CMachineDrawingContainer& top, double dx, double dy, const TTapParamsMaker& tapParams) {
  // Pocket A with a low island and a round one up to the top.
  RoundedRect(top, dx + 10, dy + 10, dx + 100, dy + 90, 8, 18);
  RoundedRect(top, dx + 25, dy + 25, dx + 50, dy + 50, 4, 24);
  Circle(top, dx + 75, dy + 65, 8, kPlateHeight);

  // Pocket B round the grooved, chamfered boss.
  RoundedRect(top, dx + 115, dy + 10, dx + 210, dy + 105, 10, 12);
  CCircle* boss = Circle(top, dx + 162.5, dy + 57.5, 18, 26);
  CMillParams* bossEdge = dynamic_cast<CMillParams*>(boss->GetMachineParams());
  bossEdge->FNearSide.NearEdgeShape = kNearEdgeChamfer;
  bossEdge->FNearSide.NearEdgeSize = 1.0;
  TGrooveParameters groove;
  groove.Values[0] = 5;    // below the boss's top
  groove.Values[1] = 4;    // wide
  groove.Values[2] = 1.5;  // into the wall
  bossEdge->FNearSide.Grooves = {groove};

  // Two rows of drilled holes: through and blind (a drill's point at the bottom) in turn.
  const double diameters[3] = {5.0, 6.8, 12.7};
  for (int row = 0; row < 2; ++row)
    for (int k = 0; k < 12; ++k) {
      const double d = diameters[(k + row) % 3];
      const bool through = k % 2 == 0;
      CCircle* hole = Circle(top, dx + 22.5 + 16 * k, dy + 120 + 16 * row, d / 2, through ? 0.0 : 15.0);
      dynamic_cast<CMillParams*>(hole->GetMachineParams())->FNearSide.WallFlag = kHoleBottomDrillShape;
    }

  // Tapped holes through the plate (the tapper taps through holes): M6 x 1 and M8 x 1.25.
  for (int k = 0; k < kTappedHoles; ++k) {
    const bool m6 = k < 4;
    const double x = dx + (m6 ? 20 + 25 * k : 30 + 50 * (k % 4)), y = dy + (m6 ? 102 : 160);
    CCircle* hole = Circle(top, x, y, (m6 ? 5.0 : 6.8) / 2, 0.0);
    dynamic_cast<CMillParams*>(hole->GetMachineParams())->FNearSide.WallFlag = kHoleBottomDrillShape;
    CCircle* tap = top.AddCircleForMachine(kTapLine, true, x, y, (m6 ? 6.0 : 8.0) / 2);
    tap->ReplaceMachineParams(tapParams(m6 ? 6.0 : 8.0, m6 ? 1.0 : 1.25), true);
  }

  // Small pockets, each round an island up to the top.
  for (int k = 0; k < kSmallPockets; ++k) {
    const double x = dx + 10 + 35 * (k % 6), y = dy + 175 + 28 * (k / 6);
    RoundedRect(top, x, y, x + 30, y + 22, 5, 24);
    Circle(top, x + 15, y + 11, 3, kPlateHeight);
  }
}
}  // namespace detail

// The size of one tile of features.
inline constexpr double kTileWidth = 220.0, kTileLength = 260.0;

// Draws the sample into the Top view of a design of six views. With copies above 1 the plate
// grows to a grid of that many tiles (as square as it goes), each with the sample's features:
// the larger designs of the planner's benchmark.
inline void DrawSampleMilledDesign(CCollectionDrawingContainer& design, const TTapParamsMaker& tapParams,
                                   int copies = 1) {
  using namespace detail;
  auto& top = *dynamic_cast<CMachineDrawingContainer*>(design.GetContainer(0));
  int columns = 1;
  while (columns * columns < copies) ++columns;
  const int rows = (copies + columns - 1) / columns;
  Rect(top, 0, 0, kTileWidth * columns, kTileLength * rows, kPlateHeight);
  for (int k = 0; k < copies; ++k) DrawFeatures(top, kTileWidth * (k % columns), kTileLength * (k / columns), tapParams);
}

}  // namespace sample_design
