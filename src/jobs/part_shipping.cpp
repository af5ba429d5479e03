/*
 * Answers the shipping price calculation's questions about a job by asking the job, its part and
 * the shop's machines afresh on each call. The part's side starts from the pieces of the 3D model,
 * a tool machine's side from the elementary parts held by its price calculator.
 * CJobShippedObjects::GetShippedObjects joins the two, choosing by the kind of machine. The
 * adapters hold plain references, so the job, part, view and bender behind them must outlive them.
 */
#include "jobs/part_shipping.h"

#include "drawing/bend_tap_services.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_drawing_prim.h"
#include "experts/part_data.h"
#include "jobs/job.h"
#include "jobs/job_expert.h"
#include "jobs/machine_facts.h"
#include "jobs/part.h"
#include "jobs/plan_hints.h"
#include "jobs/vellworks.h"
#include "machines/material_records.h"
#include "machines/tool_machine.h"
#include "pricing/info_collection.h"
#include "pricing/price_calculator.h"
#include "shipping/bend_packing_efficiency.h"

bool TJobShippingFacts::HasItemsToShip() const { return FJob.HasSomethingToShip(); }

std::uint8_t TJobShippingFacts::GetPackingType() const { return FJob.GetPackingType(); }

std::int32_t CPartShipping::GetQuantity() const { return FPart.GetJob().GetQuantity(); }

double CPartShipping::GetDensity() const {
  TRawMaterial* material = FPart.GetRawMaterial();
  // Zero also stands for a part with no raw material, so a caller can't tell the two cases apart.
  return material != nullptr ? material->Density : 0.0;
}

bool CPartShipping::UsesProcess(std::int32_t machineToolType) const {
  // The cast keeps the low eight bits, so the type must lie in 0 to 255: 256 would be asked as 0.
  return FPart.UsesMachineType(static_cast<std::uint8_t>(machineToolType));
}

bool CPartShipping::UsesSheetMachine() const { return FPart.UsesSheetMachine(); }

namespace {

// One piece of the part as the packing of bent parts reads it: the bend lines of its Top view
// as the bender lists them, with their signed angles, the part's sheet thickness and the
// piece's extent.
class CPieceBendPacking : public IBendPackingPart {
public:
  CPieceBendPacking(CMachineDrawingContainer& view, IBendLineSource& source, double thickness, double x, double y)
      : FView(view), FSource(source), FThickness(thickness), FX(x), FY(y) {}
  // The bender picks the lines and the callback supplies each one's angle. A line counts as angle
  // 0 when no bend services are installed or it isn't a CMachineDrawingPrim.
  void CollectBendLines(std::vector<TBendLinesOf1Part>& parts) const override {
    std::vector<CDrawingPrim*> lines;
    FSource.GetBendLines(lines, &FView);
    CollectViewBendLines(FView, lines, [](CDrawingPrim* line) {
      IBendTapServices* services = GetBendTapServices();
      auto* bend = dynamic_cast<CMachineDrawingPrim*>(line);
      return services != nullptr && bend != nullptr ? services->GetBendAngle(bend) : 0.0;
    }, parts);
  }
  double GetSheetThickness() const override { return FThickness; }
  double GetExtentX() const override { return FX; }
  double GetExtentY() const override { return FY; }

private:
  CMachineDrawingContainer& FView;
  IBendLineSource& FSource;
  double FThickness, FX, FY;
};

}  // namespace

double CPartShipping::GetNestingEfficiency(std::int32_t piece) const {
  // Without a press brake in the shop bent pieces pack as flat ones.
  auto* source = dynamic_cast<IBendLineSource*>(FPart.GetJob().GetShop().MachineToolByMTT(mtBending));
  const TPartDataList& model = FPart.Get3DModel(false);
  // The range test must come before the indexing, and the negative test before the cast to size_t,
  // which would turn -1 into a huge index. With three pieces, 0 to 2 go on, while -1 and 3 give 1.
  if (source == nullptr || piece < 0 || piece >= static_cast<std::int32_t>(model.size())) return 1.0;
  const TPartData& data = *model[static_cast<std::size_t>(piece)];
  auto* view = dynamic_cast<CMachineDrawingContainer*>(data.GetFirstView());
  // The cast gives null for a missing view as well as for one of another type; either way there
  // are no bend lines to read.
  if (view == nullptr) return 1.0;
  // The bent piece's measured size: its model's, or its stock's while none is built.
  const float* extent = data.MeasuredExtent();
  CPieceBendPacking part(*view, *source, FPart.GetThickness(), extent[0], extent[1]);
  CBendPackingEfficiencyCalculator calculator(part);
  return calculator.Calculate();
}

// Gives one entry per model entry in model order, so an index here is the piece number the other
// methods take. A piece without a machine drawing view is still listed, with Bent and RegionCount
// left at their defaults.
std::vector<TShippingPiece> CPartShipping::GetPieces() const {
  std::vector<TShippingPiece> pieces;
  CFabricationMachine* main = FPart.GetMainFabricationMachine();
  for (const auto& data : FPart.Get3DModel(false)) {
    TShippingPiece piece;
    piece.Properties = static_cast<const TPartProperties&>(*data);
    if (auto* view = dynamic_cast<CMachineDrawingContainer*>(data->GetFirstView())) {
      piece.Bent = view->HasBendLines();
      // Regions are counted for the main machine's type, so without a main machine the count keeps
      // its default.
      if (main != nullptr) piece.RegionCount = view->GetRegionCount(main->GetMTT());
    }
    pieces.push_back(piece);
  }
  return pieces;
}

// An out-of-range piece is not refused: like a piece without its own design, it falls back to the
// part's design. With two pieces, piece 2 is judged by FPart.GetDesign().
bool CPartShipping::IsFlatView(std::int32_t piece, std::int32_t view) const {
  const TPartDataList& model = FPart.Get3DModel(false);
  CCollectionDrawingContainer* design = nullptr;
  if (piece >= 0 && piece < static_cast<std::int32_t>(model.size())) design = model[static_cast<std::size_t>(piece)]->GetDesign();
  if (design == nullptr) design = FPart.GetDesign();
  return CJobExpert::IsFlatView(view, 0, design);
}

TShippedObjects GetPartShippedObjects(CJob& job) {
  TShippedObjects objects;
  // A job without a part ships an empty set.
  if (CPart* part = job.GetPart()) CShippingPriceCalculator::AddPartShippedObjects(CPartShipping(*part), objects);
  return objects;
}

// Adds to the pair without clearing it, so tools can join part objects already there. Without a
// price calculator both pair and breakdown stay untouched.
void AddToolObjects(CToolFabricationMachine& tool, TShippedWeight& pair, CInfoCollection* breakdown) {
  auto* calculator = dynamic_cast<CPriceCalculator*>(tool.GetPriceCalculator());
  if (calculator == nullptr) return;
  CShippingPriceCalculator::AddToolShippedObjects(calculator->GetElementaryParts(), tool.FToolQuantity,
                                                  tool.GetName(), pair, breakdown);
}

void WriteToolShippingRow(CToolFabricationMachine& tool, CInfoCollection& breakdown) {
  // A row reserved and never filled would take the figures of the next writer's row.
  if (dynamic_cast<CPriceCalculator*>(tool.GetPriceCalculator()) == nullptr) return;
  // The row must be reserved first, because AddToolObjects fills the newest reserved one.
  breakdown.ReserveGridElem("Shipped " + tool.GetName(), "lb");
  // This pair only satisfies the call and is dropped; the row is the result wanted.
  TShippedWeight pair;
  AddToolObjects(tool, pair, &breakdown);
}

namespace {

// The job's breakdown while the job collects one.
CInfoCollection* JobBreakdown(CJob& job) { return job.InfoMode ? job.GetInfoCollection() : nullptr; }

}  // namespace

// An unknown machine gives an empty pair, and a tool machine returns its tools without the part's
// pieces. Other machines give the pieces, plus tools only when their composite's tool half has
// origin toReuse. The breakdown is passed only in InfoMode.
TShippedWeight CJobShippedObjects::GetShippedObjects(std::uint8_t machineTypeID) {
  TShippedWeight pair;
  CMachineTool* machine = FJob.GetShop().MachineToolByMTI(machineTypeID);
  if (machine == nullptr) return pair;
  if (auto* tool = dynamic_cast<CToolFabricationMachine*>(machine)) {
    AddToolObjects(*tool, pair, JobBreakdown(FJob));
    return pair;
  }
  pair.PartObjects = GetPartShippedObjects(FJob);
  // Tools made on an earlier job travel with the parts.
  if (auto* composite = dynamic_cast<CRunAndToolFabricationMachine*>(machine->GetCompositeMachine()))
    if (auto* tool = dynamic_cast<CToolFabricationMachine*>(composite->ToolMachine());
        tool != nullptr && tool->GetToolOrigin() == toReuse)
      AddToolObjects(*tool, pair, JobBreakdown(FJob));
  return pair;
}

void InstallPlanHintSources() {
  // Starts from the current set and changes one member, so the other hint sources survive the
  // write back.
  TPlanHintSources sources = GetPlanHintSources();
  sources.PartShippedObjects = GetPartShippedObjects;
  SetPlanHintSources(std::move(sources));
}

void RemovePlanHintSources() {
  TPlanHintSources sources = GetPlanHintSources();
  // Clears only the source installed above.
  sources.PartShippedObjects = nullptr;
  SetPlanHintSources(std::move(sources));
}
