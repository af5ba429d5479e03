// The treatment zones in the running program: start-up installs the mill lines' operation sets
// with their zone factory and the toolpath builders the zones draw with. A block's operation set
// with a zone of every kind streams through the program's classes into a new line's parameters
// and back to the same bytes; a zone draws its toolpath in the view and measures it without
// editing the design; the design carrying the zones is saved and opened with every zone as it
// was, the opened design saves to the same bytes each time it is opened, and what it saves
// opens with the zones again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/collection.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "machines/machine_types.h"
#include "mill/mill_params.h"
#include "foundation/streams.h"
#include "millops/mill_operation_params.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"
#include "program/support/shop_mill.h"
#include "toolpaths/face_toolpath.h"

using namespace program_test;

namespace {

std::vector<char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void SameViewSettings(C2DEditor& editor) {
  editor.SetZoom(2.0);
  editor.SetDeltaX(-10.0);
  editor.SetDeltaY(-20.0);
}

CMillOperationParams* OperationsOf(CDrawingPrim* line) {
  auto* params = line != nullptr ? dynamic_cast<CMillParams*>(line->GetMachineParams()) : nullptr;
  return params != nullptr ? dynamic_cast<CMillOperationParams*>(params->GetOperationParams()) : nullptr;
}

// The zones the test gives the block: one of every kind, in the order of the kinds.
void ExpectEveryKindAsGiven(CMillOperationParams* ops) {
  ASSERT_NE(ops, nullptr);
  ASSERT_EQ(ops->GetZoneCount(), kNoZoneKind);
  for (int i = 0; i < kNoZoneKind; ++i) {
    EXPECT_EQ(ops->GetZoneAt(i)->GetOperationKind(), i);
    EXPECT_EQ(ops->GetZoneAt(i)->Tool.Code, 10 + i);
  }
  EXPECT_EQ(dynamic_cast<CDrillZone*>(ops->GetZoneAt(mzDrill))->Diameter, 6.8);
  EXPECT_EQ(dynamic_cast<CGrooveZone*>(ops->GetZoneAt(mzGroove))->Depth, 1.25);
  EXPECT_EQ(dynamic_cast<CEdgeEffectZone*>(ops->GetZoneAt(mzEdgeEffect))->Edge, kTopEdgeEffect);
  auto* outer = dynamic_cast<CVerticalZone*>(ops->GetZoneAt(mzOuterContour));
  EXPECT_EQ(outer->FullWidth, 1);
  EXPECT_EQ(outer->RadialWidth, 0.5);
  EXPECT_EQ(outer->ZonePerimeter, 400);
  EXPECT_EQ(ops->GetZoneAt(mzOuterContour)->GetName(), "Outer contour");
  EXPECT_EQ(ops->GetZoneAt(mzPlainSurface)->GetPropertyValue(11), "TRUE");
}

// The operations of the opened design's block: the Top view's line that carries zones.
CMillOperationParams* OpenedBlockOperations() {
  CMachineDrawingContainer* top = TopView();
  for (int i = 0; top != nullptr && i < top->GetGroupObjCount(); ++i) {
    CMillOperationParams* ops = OperationsOf(top->GetGroupObj(i));
    if (ops != nullptr && ops->GetZoneCount() > 0) return ops;
  }
  return nullptr;
}

}  // namespace

TEST(MillZonesInTheProgram, EveryZoneKindStreamsDrawsAndTheDesignSavesBackTheSame) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  PlainStart();
  const std::string folder = ScratchFolder("mill-zones", "block");
  const std::string drawn = folder + "/drawn.zov", first = folder + "/first.zov", second = folder + "/second.zov";

  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    CGroup* block = MachineRectangle(*top, {0, 0}, {120, 80}, mtMill);
    block->SetHeight(1, 10);
    GiveJobCustomerAndMaterial(*Vellworks->GetJob(), 10, 1);
    ASSERT_TRUE(MainForm->Works()->UpdateUsedMachines());
    CMillOperationParams* ops = OperationsOf(block);
    ASSERT_NE(ops, nullptr) << "start-up gives mill lines their operation sets";
    for (std::uint8_t kind = 0; kind < kNoZoneKind; ++kind) {
      CBaseTreatmentZone* zone = ops->CreateZone(kind);
      ASSERT_NE(zone, nullptr) << int(kind);
      ops->InsertZone(zone, -1);
      zone->Tool.Code = 10 + kind;
      zone->ZoneHeight = 4;
      zone->ZonePerimeter = 400;
      zone->MaxToolDiameter = 12;
    }
    dynamic_cast<CDrillZone*>(ops->GetZoneAt(mzDrill))->Diameter = 6.8;
    dynamic_cast<CGrooveZone*>(ops->GetZoneAt(mzGroove))->Depth = 1.25;
    dynamic_cast<CEdgeEffectZone*>(ops->GetZoneAt(mzEdgeEffect))->Edge = kTopEdgeEffect;
    auto* outer = dynamic_cast<CVerticalZone*>(ops->GetZoneAt(mzOuterContour));
    outer->FullWidth = 1;
    outer->RadialWidth = 0.5;

    // The line's operation sets through the program's classes into a new line's parameters.
    auto* params = dynamic_cast<CMillParams*>(block->GetMachineParams());
    ASSERT_NE(params, nullptr);
    TMemoryStream out;
    params->SaveOperationParams(&out);
    const std::vector<std::uint8_t> bytes = out.TakeBytes();
    CMillParams copy;
    TMemoryStream in(bytes);
    copy.LoadOperationParams(&in);
    auto* read = dynamic_cast<CMillOperationParams*>(copy.GetOperationParams());
    ExpectEveryKindAsGiven(read);
    TMemoryStream again;
    copy.SaveOperationParams(&again);
    EXPECT_EQ(again.TakeBytes(), bytes);

    // The face zone draws its zig-zag over the blank the block is cut from with the program's
    // builders and takes it away again, leaving the design unedited.
    ASSERT_TRUE(MainForm->SaveDesignTo(false, drawn));
    ASSERT_FALSE(MainForm->Works()->IsModified());
    CBaseTreatmentZone* face = ops->GetZoneAt(mzPlainSurface);
    face->Tool.Diameter = 10;
    face->TopZ = 10;
    const int groups = top->GetGroupObjCount();
    const TMillBlank blank = ShopMill()->GetPartBlank();
    ASSERT_NE(face->BuildToolpath(top), nullptr);
    EXPECT_EQ(top->GetGroupObjCount(), groups + 1);
    EXPECT_NEAR(face->StartPoint[1], (80 - blank.Y) / 2 + 5, 1e-9) << "the first pass half a tool above the blank's edge";
    EXPECT_NEAR(face->StartPoint[0], (120 - blank.X) / 2 - 5 - kFaceLeadClearance, 1e-9) << "the tool clear of it";
    face->DeleteToolpath();
    EXPECT_EQ(top->GetGroupObjCount(), groups);
    EXPECT_GT(face->GetToolpathLength(), 120.0);
    EXPECT_EQ(top->GetGroupObjCount(), groups) << "built only to measure";
    EXPECT_FALSE(MainForm->Works()->IsModified()) << "a toolpath is no edit of the design";
  });

  // Opened, the design has the block's zones as they were, and opened twice it saves to the
  // same bytes (each opening links the opposite views afresh, so both start from the saved
  // design); the design saved back still carries them.
  for (const std::string& saved : {first, second})
    RunProgram(
        [&] {
          SCOPED_TRACE("opened to be saved as " + saved);
          ExpectEveryKindAsGiven(OpenedBlockOperations());
          SameViewSettings(MainForm->Editor());
          ASSERT_TRUE(MainForm->SaveDesignTo(false, saved));
        },
        {drawn});
  RunProgram(
      [&] {
        SCOPED_TRACE("the design saved back, opened");
        ExpectEveryKindAsGiven(OpenedBlockOperations());
      },
      {first});

  const std::vector<char> a = FileBytes(first), b = FileBytes(second);
  EXPECT_FALSE(a.empty());
  EXPECT_TRUE(a == b) << "opening and saving the design changed it";
  if (a == b) std::filesystem::remove_all(folder);
}
