// The part and job blocks that follow the drawing section of a design file, as File Open reads
// them into a reset job. Whatever the bytes, the read answers 0, 1 or 3 without a crash or a huge
// allocation; an accepted block, written again, must read back and write the same bytes.
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/app_info.h"
#include "foundation/streams.h"
#include "fuzz_support.h"
#include "jobs/design_blocks.h"
#include "jobs/job.h"
#include "jobs/vellworks.h"
#include "jobs/works_editor.h"
#include "machines/machine_constants.h"
#include "machines/pseudo_machines.h"
#include "pricing/machine_constants_manager.h"
#include "pricing/named_constants.h"
#include "mill/mill_kinds.h"
#include "sheet/sheet_kinds.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The design of a run without a window: six empty views.
class BatchEditor : public IWorksEditor {
public:
  BatchEditor() {
    for (int i = 0; i < 6; ++i) Design.AddContainer();
  }
  CCollectionDrawingContainer* GetDesign() override { return &Design; }
  void ClearDesign() override { Design.Clear(); }
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void BindView(CDrawingContainer*) override {}
  void StoreViewSettings() override {}
  void DesignLoaded() override {}
  void SetOutlineTextTool(bool) override {}
  C2DEditor* GetControl() override { return nullptr; }
  CMachineCollectionDrawingContainer Design;
};

struct Shop {
  BatchEditor Editor;
  std::unique_ptr<CVellworks> Works;
};

Shop& TheShop() {
  static Shop shop;
  return shop;
}

Bytes WriteBlocks(CJob& job) {
  TMemoryStream out;
  job.GetBlocks()->Write(out);
  return out.TakeBytes();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  RegisterDrawingClasses();
  RegisterPseudoMachineKinds();
  RegisterSheetMachineKinds();
  RegisterMillMachineKind();
  CreateGeneralConstants(nullptr);
  SetRealConstantSource(GeneralRealConst);
  SetMachineConstantsFactory(MakeMachineConstants);
  InstallDesignFileBlocks();
  TheShop().Works = std::make_unique<CVellworks>(&TheShop().Editor, nullptr, nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CJob& job = *TheShop().Works->GetJob();
  job.Reset();
  TMemoryStream in(Bytes(data, data + size));
  std::uint8_t result = 0;
  fuzz::MustWork([&] { result = job.GetBlocks()->Read(in); }, "blocks read");
  FUZZ_CHECK(result == 0 || result == 1 || result == 2 || result == 3, "an unknown result");
  if (result != 0) return 0;

  Bytes saved;
  fuzz::MustWork([&] { saved = WriteBlocks(job); }, "blocks write");
  job.Reset();
  TMemoryStream back(saved);
  fuzz::MustWork([&] { FUZZ_CHECK(job.GetBlocks()->Read(back) == 0, "written blocks not read"); }, "reread");
  FUZZ_CHECK(WriteBlocks(job) == saved, "written blocks read back different");
  return 0;
}
