// The sample milled design of the mill tests (tests/data/sample_milled_plate.zov) is what its
// generator draws: every line of the file has the drawn line's kind, machine, height, box and mill
// edge record. With TESS_WRITE_SAMPLE_DESIGNS=1 in the environment the test writes the file again
// from the generator first (the tapping lines' class lives in the forming machines, which this
// test program links).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <typeinfo>

#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/machine_params.h"
#include "forming/tap.h"
#include "mill/cut_tool.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "millops/support/sample_milled_design.h"

namespace {

CMachineParams* TapParams(double nominal, double pitch) {
  auto* params = new CTapParams();
  params->Thread.ThreadType = kThreadMetric;
  params->Thread.NominalDiameter = nominal;
  params->Thread.Pitch = pitch;
  params->Thread.LastFlag = 1;
  params->FullThread = 0;
  params->ThreadLength = sample_design::ThreadLengthOf(nominal);
  return params;
}

// One line a row: kind, machine, height, box, and the mill edge record or the thread.
std::string Summary(CCollectionDrawingContainer& design) {
  std::ostringstream out;
  out.setf(std::ios::fixed);
  out.precision(6);
  for (int v = 0; v < design.GetCount(); ++v) {
    CDrawingContainer* view = design.GetContainer(v);
    for (int i = 0; i < view->GetGraphObjCount(); ++i) {
      CGraphic* item = view->GetGraphObj(i);
      auto* line = dynamic_cast<CMachineDrawingPrim*>(item);
      if (line == nullptr) continue;
      double x0, y0, x1, y1;
      item->GetBounds(x0, y0, x1, y1);
      out << v << ' ' << typeid(*line).name() << ' ' << int(line->GetLineMachineTool()) << ' ' << line->GetLineHeight()
          << ' ' << x0 << ' ' << y0 << ' ' << x1 << ' ' << y1;
      if (auto* mill = dynamic_cast<CMillParams*>(line->GetMachineParams())) {
        out << (dynamic_cast<CMillOperationParams*>(mill->GetOperationParams()) != nullptr ? " planned" : " unplanned");
        const TMillEdgeParams& e = mill->FNearSide;
        out << " edge " << int(e.NearEdgeShape) << ' ' << e.NearEdgeSize << ' ' << int(e.WallFlag);
        for (const TGrooveParameters& g : e.Grooves) out << " groove " << g.Values[0] << ' ' << g.Values[1] << ' ' << g.Values[2];
      }
      if (auto* tap = dynamic_cast<CTapParams*>(line->GetMachineParams()))
        out << " thread " << tap->Thread.NominalDiameter << ' ' << tap->Thread.Pitch << ' ' << int(tap->FullThread) << ' '
            << tap->ThreadLength;
      out << '\n';
    }
  }
  return out.str();
}

class SampleMilledDesign : public ::testing::Test {
protected:
  SampleMilledDesign() {
    RegisterDrawingClasses();
    RegisterMachineParamClasses();
    RegisterMillParamsClass();
    RegisterTapParamsClass();
    // The lines' operation sets stream as the mill's, so that the planner finds them.
    InstallMillOperationParams();
    for (int i = 0; i < 6; ++i) drawn.AddContainer();
  }
  ~SampleMilledDesign() override {
    drawn.Clear();
    read.Clear();
    RemoveMillOperationParams();
  }
  CMachineCollectionDrawingContainer drawn;
  CMachineCollectionDrawingContainer read;
};

TEST_F(SampleMilledDesign, TheFileIsTheGeneratorsDrawing) {
  sample_design::DrawSampleMilledDesign(drawn, TapParams);
  const char* write = std::getenv("TESS_WRITE_SAMPLE_DESIGNS");
  if (write != nullptr && std::string(write) == "1") {
    ASSERT_TRUE(drawn.SaveToFile(sample_design::SampleMilledDesignFile().c_str()));
  }
  ASSERT_TRUE(sample_design::ReadSampleMilledDesign(read))
      << "write it with TESS_WRITE_SAMPLE_DESIGNS=1 ./tests/test_part3d --tess_test_file=" << __FILE__;
  const std::string summary = Summary(drawn);
  EXPECT_EQ(Summary(read), summary) << "the generator changed: write the file again (TESS_WRITE_SAMPLE_DESIGNS=1)";

  // A few hundred lines: the plate, 2 + 18 pockets with 3 + 18 islands and the boss, 24 drilled
  // and 8 tapped holes with their 8 tapping circles.
  auto* top = dynamic_cast<CMachineDrawingContainer*>(read.GetContainer(0));
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->GetGraphObjCount(), 4 + 8 * 2 + 8 + 1 + 1 + 24 + 8 + 8 + 18 * 9);
  EXPECT_EQ(top->GetRegionCount(0), 1 + 3 + 1 + 1 + 24 + 8 + 18 * 2);
}

}  // namespace
