// The 3D preview's model, built from a request as the worker builds it: the machined model and
// its normalised size, the flattening of deep milled parts, the camera, the status notes, and
// the sheet model of a flat and of a bent plate.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <numbers>

#include "drawing/collection.h"
#include "forming/bender.h"
#include "machines/comment_machine.h"
#include "machines/machine_types.h"
#include "mill/mill_params.h"
#include "model3d/design_copy.h"
#include "part3d/part_solid_builder.h"
#include "part3d/preview_model.h"
#include "support/bent_design.h"
#include "support/machined_design.h"

using bent_design::BentDesign;
using machined_design::Design;

namespace {

// The copies are made through the design's stream: every line class must be known.
void RegisterLineClasses() {
  RegisterMillParamsClass();
  RegisterBenderParamsClass();
  RegisterCommentParamsClass();
}

std::unique_ptr<TPreviewModelRequest> MachinedRequest(CCollectionDrawingContainer& design) {
  RegisterLineClasses();
  auto request = MakePreviewModelRequest(design, nullptr, kPreviewSheetModel);
  EXPECT_NE(request, nullptr);
  return request;
}

// The sheet request of a part as the part would give it: the copy and the bend lines in it.
std::unique_ptr<TPreviewModelRequest> SheetRequest(CCollectionDrawingContainer& design) {
  RegisterLineClasses();
  auto request = std::make_unique<TPreviewModelRequest>();
  request->Kind = kPreviewSheetModel;
  request->HasPart = true;
  request->Copy.reset(CContainersConverter().Convert(&design, true));
  CDrawingContainer* top = request->Copy->GetContainer(0);
  for (int i = 0; i < top->GetGraphObjCount(); ++i)
    if (top->GetGraphObj(i)->MachineType == mtBending) request->BendLines.push_back(top->GetGraphObj(i));
  return request;
}

double Extent(const TPreviewModelResult& r, int axis) {
  switch (axis) {
    case 0: return r.Bounds[2] - r.Bounds[0];
    case 1: return r.Bounds[3] - r.Bounds[1];
    default: return r.Bounds[5] - r.Bounds[4];
  }
}

}  // namespace

TEST(PreviewModel, ADesignIsBuiltAtAboutThreeHundredUnits) {
  struct TCase {
    double Width, Scale;
  };
  // 300 / 260 lies within 20 %: not scaled.
  const TCase cases[] = {{260, 1.0}, {250, 1.2}, {375, 0.8}, {200, 1.5}};
  for (const TCase& c : cases) {
    Design d;
    d.Rect(machined_design::Top, 0, 0, c.Width, 100, 10);
    auto request = MachinedRequest(d.collection);
    const TPreviewModelResult result = BuildPreviewModel(*request);
    EXPECT_NEAR(result.Scale, c.Scale, 1e-9) << c.Width;
    ASSERT_NE(result.Model, nullptr);
    ASSERT_EQ(result.Model->GetCount(), 1);
    EXPECT_NEAR(Extent(result, 0), c.Width * c.Scale, 0.01) << c.Width;
    EXPECT_EQ(result.PartColour, kPreviewGreyColour) << "no part: grey";
    EXPECT_EQ(request->Copy, nullptr) << "the copy is used up";
  }
}

TEST(PreviewModel, ADeepMilledPartHasItsHeightsHalved) {
  Design d;
  d.Rect(machined_design::Top, 0, 0, 300, 100, 9900);
  auto request = MachinedRequest(d.collection);
  request->HasPart = true;
  request->FlattenDeep = true;
  request->MainMachineType = mtMill;
  const TPreviewModelResult result = BuildPreviewModel(*request);
  ASSERT_NE(result.Model, nullptr);
  EXPECT_NEAR(result.Scale, 1.0, 1e-9);
  EXPECT_NEAR(Extent(result, 2), 4950, 0.5);
  // Only milled and extruded parts are flattened.
  Design other;
  other.Rect(machined_design::Top, 0, 0, 300, 100, 9900);
  auto plain = MachinedRequest(other.collection);
  const TPreviewModelResult kept = BuildPreviewModel(*plain);
  EXPECT_NEAR(Extent(kept, 2), 9900, 0.5);
}

TEST(PreviewModel, TheCameraFramesANewModelAndKeepsTheUsersZoomOtherwise) {
  Design d;
  d.Rect(machined_design::Top, 0, 0, 300, 100, 10);
  auto request = MachinedRequest(d.collection);
  const TPreviewModelResult framed = BuildPreviewModel(*request);
  const double d0 = 300 * 0.5 / std::tan(0.2617993877991494) * 0.5;
  EXPECT_NEAR(framed.CameraDistance, d0, 1e-6);
  EXPECT_TRUE(framed.SetZoomRange);
  EXPECT_EQ(framed.ZoomMinimum, 0);
  EXPECT_EQ(framed.ZoomMaximum, static_cast<int>(3 * d0));
  EXPECT_EQ(framed.ZoomPosition, static_cast<int>(d0));

  Design again;
  again.Rect(machined_design::Top, 0, 0, 300, 100, 10);
  auto saved = MachinedRequest(again.collection);
  saved->SavedZoom = 123.7f;
  EXPECT_EQ(BuildPreviewModel(*saved).ZoomPosition, 123) << "the design's saved zoom";

  Design later;
  later.Rect(machined_design::Top, 0, 0, 300, 100, 10);
  auto kept = MachinedRequest(later.collection);
  kept->ResetCamera = false;
  kept->CameraDistance = 77.0;
  const TPreviewModelResult result = BuildPreviewModel(*kept);
  EXPECT_EQ(result.CameraDistance, 77.0);
  EXPECT_FALSE(result.SetZoomRange);
  EXPECT_FALSE(result.SetZoomPosition);
}

TEST(PreviewModel, StatusNotes) {
  EXPECT_EQ(NotRealisticEdgesNote(0), "");
  EXPECT_EQ(NotRealisticEdgesNote(1), "1 edge is not displayed realistically");
  EXPECT_EQ(NotRealisticEdgesNote(3), "3 edges are not displayed realistically");
  Design d;
  d.Rect(machined_design::Top, 0, 0, 300, 100, 10);
  d.Circle(machined_design::Top, 150, 50, 5, 0);
  auto request = MachinedRequest(d.collection);
  request->HasPart = true;
  request->UsesTapping = true;
  const TPreviewModelResult result = BuildPreviewModel(*request);
  EXPECT_TRUE(result.NoteSet);
  EXPECT_EQ(result.Note, kThreadingNote);
}

TEST(PreviewModel, AFlatLaserPlateIsOneFlatSheet) {
  BentDesign d;
  d.Rect(0, 0, 300, 120);
  auto request = SheetRequest(d.collection);
  EXPECT_TRUE(request->BendLines.empty());
  const TPreviewModelResult result = BuildPreviewModel(*request);
  ASSERT_NE(result.Model, nullptr);
  EXPECT_GE(result.Model->GetCount(), 1);
  EXPECT_TRUE(result.FlatLayout);
  EXPECT_NEAR(Extent(result, 0), 300, 0.01);
  EXPECT_NEAR(Extent(result, 2), 1.5, 0.01);
  EXPECT_TRUE(result.Warning.empty()) << result.Warning;
  EXPECT_EQ(result.ZoomMinimum, static_cast<int>(-result.CameraDistance)) << "the sheet's zoom reaches in front";
  EXPECT_TRUE(result.ClearFirstZoom);
}

// The sheet preview shows the cuts the part's facts measure: a hole over the plate's edge takes
// its notch out of it and two holes drawn over each other are cut as one. What the flat piece
// still cannot build (pockets of two depths crossing) it says instead of showing less silently.
TEST(PreviewModel, ASheetShowsItsCutsAsDrawnAndSaysWhatItLeavesOut) {
  auto addHole = [](BentDesign& d, double x, double y, double r) {
    CCircle* hole = d.Top().AddCircleForMachine(bent_design::kLaser, true, x, y, r);
    hole->MachineType = bent_design::kLaser;
    hole->SetHeight(1, 0.0);
  };
  {
    BentDesign d;
    d.Rect(0, 0, 300, 120);
    addHole(d, 150, 0, 10);
    addHole(d, 100, 60, 8);
    addHole(d, 110, 60, 8);
    auto request = SheetRequest(d.collection);
    const TPreviewModelResult result = BuildPreviewModel(*request);
    ASSERT_NE(result.Model, nullptr);
    EXPECT_TRUE(result.Warning.empty()) << result.Warning;
    double volume = 0.0, centre[3];
    for (C3DPrimitive* solid : *result.Model) volume += SolidVolumeFromFaces(*solid, centre);
    // Half a disc of 10 and two discs of 8 ten apart, less their lens (the circles' polygons
    // lack a few tenths of a percent of that).
    const double lens = 2 * 64 * std::acos(10.0 / 16) - 5 * std::sqrt(256.0 - 100);
    const double drawn = (300 * 120 - 50 * std::numbers::pi - (128 * std::numbers::pi - lens)) * 1.5;
    const double scale = std::pow(result.Scale, 3);
    EXPECT_NEAR(volume / scale, drawn, 0.002 * drawn);
  }
  {
    BentDesign d;
    d.Rect(0, 0, 300, 120);
    d.Rect(50, 30, 80, 60, 0.5);
    d.Rect(70, 40, 100, 70, 1.0);
    auto request = SheetRequest(d.collection);
    const TPreviewModelResult result = BuildPreviewModel(*request);
    ASSERT_NE(result.Model, nullptr);
    EXPECT_EQ(result.Warning, "The model lacks 1 item(s) that could not be built.");
  }
}

TEST(PreviewModel, ABentPlateIsFolded) {
  BentDesign d;
  d.Rect(0, 0, 300, 120);
  d.Bend(100, 0, 100, 120, 90);
  auto request = SheetRequest(d.collection);
  ASSERT_EQ(request->BendLines.size(), 1u);
  const TPreviewModelResult result = BuildPreviewModel(*request);
  ASSERT_NE(result.Model, nullptr);
  EXPECT_FALSE(result.FlatLayout) << result.Warning;
  EXPECT_GT(Extent(result, 2), 50) << "a flange stands up";
}

TEST(PreviewModel, TwoSeparatePlatesAreEachFoldedOnTheirOwn) {
  BentDesign d;
  d.Rect(0, 0, 100, 60);
  d.Bend(30, 0, 30, 60, 90);
  d.Rect(200, 0, 300, 60);
  d.Bend(270, 0, 270, 60, 90);
  auto request = SheetRequest(d.collection);
  ASSERT_EQ(request->BendLines.size(), 2u);
  const TPreviewModelResult result = BuildPreviewModel(*request);
  ASSERT_NE(result.Model, nullptr);
  EXPECT_FALSE(result.FlatLayout) << result.Warning;
  EXPECT_GE(result.Model->GetCount(), 4) << "two pieces and a bend zone each";
  // Each plate's larger piece stays where it was drawn, side by side, and a flange stands up.
  EXPECT_GT(Extent(result, 0), 250);
  EXPECT_GT(Extent(result, 2), 20);
}
