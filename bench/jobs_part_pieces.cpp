// The part's pieces: the records of a flat design of many separate pieces (each with its own
// design copy and facts), built anew after a change of the design, and answered from the part's
// cache while the design stays as it was.
#include <benchmark/benchmark.h>

#include <array>
#include <memory>

#include "drawing/collection.h"
#include "drawing/drawing_classes.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/app_info.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "jobs/works_editor.h"
#include "machines/machine_constants.h"
#include "machines/machine_types.h"
#include "pricing/machine_constants_manager.h"
#include "pricing/named_constants.h"

namespace {

// Stands in for the drawing editor that the works object is given: it owns the design and hands it
// out, while the view and update callbacks do nothing, so no window is needed.
class BenchEditor : public IWorksEditor {
public:
  BenchEditor() {
    // The containers must exist before the set-up draws, because it fetches container 0 and adds
    // the plates there.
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

class BenchLaser : public CRunFabricationMachine {
public:
  BenchLaser(IMachineOwner& owner, std::int32_t mti) : CRunFabricationMachine(owner, mti) { FMTT = mtLaserCutter; }
};

// A works object whose part is a laser plate cut into `pieces` plates of 40 x 30 mm, each with
// two holes.
class PiecesSetup {
public:
  // The order matters: the laser kind, the general constants and both sources are in place before
  // the works object is made and asked for its laser.
  explicit PiecesSetup(int pieces) {
    RegisterDrawingClasses();
    RegisterMachineKind(mtLaserCutter, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      return NewMachine<BenchLaser>(owner, mti);
    });
    CreateGeneralConstants(nullptr);
    // Each setter hands back what was installed before, kept so that the destructor can restore
    // it.
    previousSource_ = SetRealConstantSource(GeneralRealConst);
    previousConstants_ = SetMachineConstantsFactory(MakeMachineConstants);
    works_ = std::make_unique<CVellworks>(&editor_, nullptr, nullptr);
    Part().AddMachine(works_->MachineToolByMTT(mtLaserCutter), -1, false);
    Part().SetThickness(2.0);
    auto* top = dynamic_cast<CMachineDrawingContainer*>(editor_.Design.GetContainer(0));
    for (int i = 0; i < pieces; ++i) {
      // Ten plates to a row at a pitch of 50 x 40 mm, which leaves 10 mm between neighbours so
      // that they stay separate pieces. Piece 12 lands at x = 100, y = 40, since 12 / 10 is an
      // integer division.
      const double x = (i % 10) * 50.0, y = (i / 10) * 40.0;
      // The first box is the plate, the other two its holes of 10 x 10 and 10 x 20 mm, both wholly
      // inside it.
      for (const auto& box : {std::array<double, 4>{x, y, x + 40, y + 30}, std::array<double, 4>{x + 5, y + 5, x + 15, y + 15},
                              std::array<double, 4>{x + 25, y + 5, x + 35, y + 25}})
        top->AddRectangle(true, false, T2DPoint{box[0], box[1]}, T2DPoint{box[2], box[3]})->SetLineMachineTool(mtLaserCutter);
    }
  }
  ~PiecesSetup() {
    // The works object goes first, while the constants are still there; the sources are then put
    // back before the general constants are freed.
    works_.reset();
    SetMachineConstantsFactory(std::move(previousConstants_));
    SetRealConstantSource(std::move(previousSource_));
    FreeGeneralConstants();
    UnregisterMachineKind(mtLaserCutter);
  }
  CPart& Part() { return *works_->GetJob()->GetPart(); }

private:
  // Declared before the works object, which holds a pointer to it, and so destroyed after it.
  BenchEditor editor_;
  std::unique_ptr<CVellworks> works_;
  TRealConstantSource previousSource_;
  TMachineConstantsFactory previousConstants_;
};

void BM_PiecesBuiltAfterAChange(benchmark::State& state) {
  PiecesSetup setup(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // Marking the part outdated in each round makes the next call build the pieces again instead
    // of answering from the cache.
    setup.Part().SetAllOutdated(true);
    benchmark::DoNotOptimize(setup.Part().Get3DModel(false).size());
  }
}
BENCHMARK(BM_PiecesBuiltAfterAChange)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

void BM_PiecesRemembered(benchmark::State& state) {
  PiecesSetup setup(static_cast<int>(state.range(0)));
  // This untimed call fills the cache, so the loop measures only remembered answers.
  setup.Part().Get3DModel(false);
  for (auto _ : state) benchmark::DoNotOptimize(setup.Part().Get3DModel(false).size());
}
BENCHMARK(BM_PiecesRemembered)->Arg(50);

}  // namespace
