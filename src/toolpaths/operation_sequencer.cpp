#include "toolpaths/operation_sequencer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <queue>

#include "drawing/collection.h"
#include "drawing/drawing_prim.h"
#include "drawing/graphic.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/opposite_views.h"
#include "foundation/assertion.h"
#include "foundation/lists.h"
#include "foundation/progress.h"
#include "geometry/polygon.h"
#include "machines/machine_owner.h"
#include "machines/material_records.h"
#include "mill/mill.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "millops/operation_assigner.h"
#include "millops/part_blank.h"
#include "millops/part_outline.h"
#include "toolpaths/toolpath_lines.h"

namespace {

const char* const kFaceNames[6] = {"Top", "Bottom", "Left", "Right", "Front", "Back"};

CMillOperationParams* OperationsOf(CDrawingPrim* region) { return CMillOperationAssigner::OperationsOf(region); }

// The Top Z of the region's principal zone; 0 without one.
double MainZoneTop(CDrawingPrim* region) {
  auto* params = dynamic_cast<CMillParams*>(region->GetMachineParams());
  ZASSERT_TEXT(params != nullptr, "P1 != NULL && P2 != NULL");
  CMillOperationParams* ops = OperationsOf(region);
  ZASSERT_TEXT(ops != nullptr, "O1 != NULL && O2 != NULL");
  CBaseTreatmentZone* zone = ops->GetPrincipalZone();
  return zone != nullptr ? zone->TopZ : 0.0;
}

T2DPoint Centroid(CDrawingPrim* region) {
  CPolygon* polygon = region->GetPolygon();
  if (polygon == nullptr) return {0.0, 0.0};
  const T2DCoordDef c = polygon->GetCentroid();
  return {c.x, c.y};
}

// The base point of a line: a circle's centre, else its first key point.
T2DPoint BasePoint(CDrawingPrim* region) {
  CDrawingPrim* first = region->GetItemsCount() > 0 ? region->GetItem(0) : region;
  if (first == nullptr) first = region;
  double radius = 0.0;
  T2DPoint centre{0.0, 0.0};
  if (first->GetCircle(radius, centre)) return centre;
  if (auto* line = dynamic_cast<CGraphic*>(first); line != nullptr && line->GetKeyPointCount() > 0) {
    double x = 0.0, y = 0.0;
    if (line->GetKeyPoint(0, x, y)) return {x, y};
  }
  return Centroid(region);
}

double Distance(const T2DPoint& a, const T2DPoint& b) { return std::hypot(a.x - b.x, a.y - b.y); }

bool IsTurnedRegion(CDrawingPrim* region) {
  auto* params = dynamic_cast<CMillParams*>(region->GetMachineParams());
  return params != nullptr && params->IsTurned();
}

}  // namespace

// ---------------------------------------------------------------- the mill as the sequencer reads it

int CMillSequencerMachine::GetMachineIdCount() { return FMill.GetMachineIdCount(); }
std::int32_t CMillSequencerMachine::GetMachineIdAt(int index) { return FMill.GetMachineIdAt(index); }
void CMillSequencerMachine::SelectMachineId(std::int32_t machineID) { FMill.SelectMachineId(machineID); }
int CMillSequencerMachine::GetMachineIndex() { return FMill.GetMachineIndex(); }
std::uint8_t CMillSequencerMachine::GetLastFace() { return FMill.GetLastFace(); }

std::int32_t CMillSequencerMachine::GetRawMaterialGroup() {
  TRawMaterial* material = FMill.GetRawMaterial();
  return material != nullptr ? material->GroupCode : 0;
}

bool CMillSequencerMachine::IsProgressVisible() {
  CProgressManager* progress = FMill.GetOwner().GetPartProgress();
  return progress != nullptr && progress->IsVisible();
}

void CMillSequencerMachine::StepProgress(std::int32_t amount) {
  // Only a window the pricing shows moves on: a step would show a hidden one, which nobody hides
  // again when the sequencer runs outside the pricing (and which refuses to close, so the
  // program could not end).
  CProgressManager* progress = FMill.GetOwner().GetPartProgress();
  if (progress != nullptr && progress->IsVisible()) progress->StepBy(amount);
}

// ---------------------------------------------------------------- the sequencer

CMillOperationSequencer::CMillOperationSequencer(CCollectionDrawingContainer* views, CMill& mill)
    : FOwnMachine(std::make_unique<CMillSequencerMachine>(mill)), FMachine(*FOwnMachine), FViews(views) {
  FLastFace = std::min<std::uint8_t>(FMachine.GetLastFace(), 5);
  FEntries.resize(static_cast<std::size_t>(std::max(1, FMachine.GetMachineIdCount())));
  for (auto& entry : FEntries) entry.resize(FLastFace + 1u);
}

CMillOperationSequencer::CMillOperationSequencer(CCollectionDrawingContainer* views, ISequencerMachine& machine)
    : FMachine(machine), FViews(views) {
  FLastFace = std::min<std::uint8_t>(FMachine.GetLastFace(), 5);
  FEntries.resize(static_cast<std::size_t>(std::max(1, FMachine.GetMachineIdCount())));
  for (auto& entry : FEntries) entry.resize(FLastFace + 1u);
}

CMillOperationSequencer::~CMillOperationSequencer() = default;

int CMillOperationSequencer::CurrentEntry() {
  // A mill without entries keeps its one list.
  if (FMachine.GetMachineIdCount() == 0) return 0;
  return FMachine.GetMachineIndex();
}

COperationSequence* CMillOperationSequencer::GetFaceSequence(int face) {
  if (face < 0 || face > FLastFace) return nullptr;
  const int entry = CurrentEntry();
  if (entry < 0 || entry >= static_cast<int>(FEntries.size())) throw kListIndexOverflow;
  if (face >= static_cast<int>(FEntries[entry].size())) throw kListIndexOverflow;
  return FEntries[entry][face].get();
}

void CMillOperationSequencer::SetFaceSequence(int face, COperationSequence* sequence) {
  if (face < 0 || face > FLastFace) return;
  const int entry = CurrentEntry();
  if (entry < 0 || entry >= static_cast<int>(FEntries.size())) throw kListIndexOverflow;
  if (face >= static_cast<int>(FEntries[entry].size())) throw kListIndexOverflow;
  // The slot owns its sequence; the one there before goes with it.
  FEntries[entry][face].reset(sequence);
}

std::vector<COperationSequence*> CMillOperationSequencer::CurrentFaces() {
  std::vector<COperationSequence*> faces;
  for (int f = 0; f <= FLastFace; ++f) faces.push_back(GetFaceSequence(f));
  return faces;
}

CMachineDrawingContainer* CMillOperationSequencer::GetView(int face) {
  if (FViews == nullptr || face < 0 || face >= FViews->GetCount()) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(FViews->GetContainer(face));
}

bool CMillOperationSequencer::HasOperations(CDrawingPrim* region) {
  CMillOperationParams* ops = OperationsOf(region);
  return ops != nullptr && ops->GetZoneCount() > 0;
}

bool CMillOperationSequencer::RegionBefore(CDrawingPrim* first, CDrawingPrim* second, const T2DPoint& reference) {
  const double a = MainZoneTop(first), b = MainZoneTop(second);
  if (a != b) return a > b;
  return Distance(Centroid(first), reference) < Distance(Centroid(second), reference);
}

void CMillOperationSequencer::SortRegions(std::vector<CDrawingPrim*>& regions, std::size_t from) {
  if (regions.size() < from + 2) return;
  // Each region's key and distance once, not once per comparison.
  struct TKeyed {
    double Top, Distance;
    CDrawingPrim* Region;
  };
  std::vector<TKeyed> keyed;
  keyed.reserve(regions.size() - from);
  for (std::size_t i = from; i < regions.size(); ++i)
    keyed.push_back({MainZoneTop(regions[i]), Distance(Centroid(regions[i]), FReference), regions[i]});
  std::stable_sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) {
    if (a.Top != b.Top) return a.Top > b.Top;
    return a.Distance < b.Distance;
  });
  for (std::size_t i = 0; i < keyed.size(); ++i) regions[from + i] = keyed[i].Region;
}

void CMillOperationSequencer::Build() {
  FLatheRatio = FMachine.GetRealConstant("LatheMachineTimeRatio");
  ZASSERT_TEXT(FViews != nullptr, "FContainerCollection != NULL");
  const int entries = std::max(1, FMachine.GetMachineIdCount());
  for (int i = 0; i < entries; ++i) {
    if (FMachine.GetMachineIdCount() > 0) FMachine.SelectMachineId(FMachine.GetMachineIdAt(i));
    CDrawingPrim* firstOuter = nullptr;
    for (std::uint8_t f = 0; f <= FLastFace; ++f) SetupFace(f, firstOuter);
    for (std::uint8_t f = 0; f <= FLastFace; ++f) {
      // A face's passes are set on its own regions' operations: the opposite face its through
      // questions read stays as it is meanwhile.
      const CSteadyOppositeViews steadyOpposite;
      MakePasses(f);
    }
  }
}

void CMillOperationSequencer::SetupFace(std::uint8_t face, CDrawingPrim*& firstOuter) {
  FFace = face;
  FContainer = GetView(face);
  std::vector<CDrawingPrim*>& regions = FRegions[face];
  regions.clear();
  SetFaceSequence(face, nullptr);
  auto* sequence = new COperationSequence(FMachine, FContainer);
  SetFaceSequence(face, sequence);
  sequence->Sequencer = this;
  sequence->Face = face;
  sequence->LatheMachineTimeRatio = FLatheRatio;
  if (FContainer == nullptr) return;

  const std::vector<std::uint8_t> types = FMachine.GetLineTypes();
  CDrawingPrim* outline = FindPartOuterRegion(FContainer, types);
  if (firstOuter == nullptr && outline != nullptr) firstOuter = outline;
  for (std::uint8_t type : types)
    for (int r = 0; r < FContainer->GetRegionCount(type); ++r) {
      CDrawingPrim* region = FContainer->GetRegion(type, r);
      if (region == nullptr || !HasOperations(region)) continue;
      if (region != outline) regions.push_back(region);
      OperationsOf(region)->ClearZonePasses();
    }

  // A face without an outline (a side view of a part drawn from the top, a 3D part's empty view)
  // has nothing to hold nor to start from: it stays an empty sequence.
  if (outline == nullptr) {
    regions.clear();
    return;
  }
  const std::uint8_t lineType =
      firstOuter != nullptr && dynamic_cast<CMachineDrawingPrim*>(firstOuter) != nullptr
          ? dynamic_cast<CMachineDrawingPrim*>(firstOuter)->GetLineMachineTool()
          : (types.empty() ? 0 : types.front());
  double x = 0.0, y = 0.0, z = 0.0;
  GetToolRestPoint(lineType, FContainer, x, y, z);
  FStartPoint = {x, y, z};
  sequence->Home = FStartPoint;
  FReference = {x, y};
  SortRegions(regions, 0);

  const double height = FContainer->GetMaxLineHeight(lineType, true);
  double minX = 0.0, minY = 0.0, maxX = 0.0, maxY = 0.0;
  outline->GetBounds(minX, minY, maxX, maxY);
  sequence->Origin = {minX, minY, height};
  sequence->PartSize = {std::fabs(maxX - minX), std::fabs(maxY - minY), height};
  // The blank round the part: its top stands above the part's top by what this face faces off,
  // or what the opposite face leaves of the excess.
  sequence->Blank = TFaceBlank{};
  const TBlankInView placed = PlaceBlankAroundOutline(FMachine.GetPartBlank(), FContainer, outline);
  if (placed.IsKnown()) {
    TFaceBlank& blank = sequence->Blank;
    blank.Known = true;
    blank.MinX = placed.MinX;
    blank.MinY = placed.MinY;
    blank.MaxX = placed.MaxX;
    blank.MaxY = placed.MaxY;
    blank.Top = height + BlankTopAboveDesign(placed, FContainer, GetView(GetOppositeView(face)), types);
    blank.Bottom = blank.Top - placed.Depth;
  }
  // The part's outline is machined last, whatever its height.
  if (HasOperations(outline)) regions.push_back(outline);
  sequence->Fixtures.clear();
}

void CMillOperationSequencer::MakePasses(std::uint8_t face) {
  FFace = face;
  FContainer = GetView(face);
  COperationSequence* sequence = GetFaceSequence(face);
  std::vector<CDrawingPrim*>& regions = FRegions[face];
  if (regions.empty()) return;

  // The blank is faced before anything else is cut: every other pass works under the faced top,
  // which the part's lines give (the outline's face zones, whichever region order).
  if (CDrawingPrim* outline = FContainer != nullptr ? FindPartOuterRegion(FContainer, FMachine.GetLineTypes()) : nullptr;
      outline != nullptr && HasOperations(outline)) {
    CMillOperationParams* ops = OperationsOf(outline);
    for (int z = 0; z < ops->GetZoneCount(); ++z) {
      CBaseTreatmentZone* zone = ops->GetZoneAt(z);
      if (zone->GetOperationKind() != mzPlainSurface || zone->IsSequenced() || zone->Tool.Code < 0) continue;
      COperationPass* last = sequence->GetPass(sequence->GetPassCount() - 1);
      if (last == nullptr || last->ToolCode != zone->Tool.Code) {
        auto pass = std::make_unique<COperationPass>(zone->Tool.Code);
        FMachine.GetToolParams(zone->Tool.Code, pass->Tool);
        last = pass.get();
        sequence->AddPass(pass.release());
      }
      last->AddOperation(outline, z);
    }
  }

  bool milled = false;
  const std::int32_t group = FMachine.GetRawMaterialGroup();
  // Finishing and edge-effect zones wait for the second stage, except in the materials whose
  // finish needs no separate stage.
  int stage = group >= 21 && group <= 23 ? 1 : 0;
  // Filling the passes asks the view where each zone's line lies (its readiness) but changes no
  // line: the view's maps are compared with its lines once for all those questions instead of
  // once per question (the fixture choice below draws and removes lines: it stays outside).
  std::optional<CMachineDrawingContainer::TQueryBatch> batch;
  if (FContainer != nullptr) batch.emplace(*FContainer);
  for (; stage < 2; ++stage) {
    for (;;) {
      int added = 0;
      int k = 0;
      const int count = static_cast<int>(regions.size());
      for (; k < count; ++k) {
        if (!IsTurnedRegion(regions[k])) milled = true;
        if (!OperationsOf(regions[k])->AllZonesSequenced()) break;
      }
      // A tool whose filling found nothing finds nothing again until a zone goes into a pass.
      std::vector<std::int32_t> idle;
      for (int l = k; added == 0 && l < count; ++l) {
        CMillOperationParams* ops = OperationsOf(regions[l]);
        const int first = ops->FirstUnsequencedZone();
        if (first < 0) continue;
        const std::int32_t tool = ops->GetZoneAt(first)->Tool.Code;
        if (tool < 0 || std::find(idle.begin(), idle.end(), tool) != idle.end()) continue;
        COperationPass* last = sequence->GetPass(sequence->GetPassCount() - 1);
        if (last != nullptr && last->ToolCode == tool) {
          added = FillPass(last, regions, stage != 0, k);
        } else {
          auto pass = std::make_unique<COperationPass>(tool);
          FMachine.GetToolParams(tool, pass->Tool);
          added = FillPass(pass.get(), regions, stage != 0, k);
          if (added > 0) sequence->AddPass(pass.release());
        }
        if (added == 0) idle.push_back(tool);
      }
      if (added == 0) break;
    }
  }

  batch.reset();
  // A pass that would only centre spots where earlier passes took the metal away already loads
  // its tool for nothing: it goes (a spot of a pass that has other work is left out as the pass
  // is built).
  for (int p = 0; p < sequence->GetPassCount();) {
    COperationPass* pass = sequence->GetPass(p);
    bool idle = pass->GetOperationCount() > 0;
    for (int i = 0; i < pass->GetOperationCount() && idle; ++i) {
      const auto* spot = dynamic_cast<const CCenteringDrillZone*>(pass->GetZone(i));
      idle = spot != nullptr && spot->GetOperationKind() == mzCenteringDrill &&
             sequence->IsMetalGoneAt(*pass, spot->CentreX, spot->CentreY, spot->GetBottomZ() + kSpotLeastCut,
                                     spot->Tool.Diameter / 2);
    }
    if (!idle) {
      ++p;
      continue;
    }
    for (int i = 0; i < pass->GetOperationCount(); ++i)
      if (CBaseTreatmentZone* zone = pass->GetZone(i)) zone->SetPass(nullptr);
    // The list owns its passes: taken out of it, the pass is freed here.
    sequence->Passes->Delete(p);
    delete pass;
  }
  if (milled) {
    COperationSequence* opposite = GetFaceSequence(GetOppositeView(face));
    sequence->ChooseFixtures(opposite != nullptr ? &opposite->Fixtures : nullptr);
  } else {
    sequence->Fixtures.clear();
  }
  FMachine.StepProgress(1);
}

namespace {

// The regions of a key (one main-zone Top Z) in a tree of their centroids, handed out nearest to a
// point first (ties in list order), without the regions taken out: each question costs a
// logarithm per region handed out instead of a sort of the whole list.
class TRegionTree {
public:
  struct TPoint {
    T2DPoint At;
    int Index;  // the region's position in the working list
  };

  explicit TRegionTree(std::vector<TPoint> points) : FPoints(std::move(points)) {
    FLeafOf.assign(FPoints.size(), -1);
    if (!FPoints.empty()) MakeNode(0, static_cast<int>(FPoints.size()), -1);
  }

  bool Empty() const { return FNodes.empty() || FNodes[0].Alive == 0; }

  void Remove(int slot) {
    if (FGone[slot]) return;
    FGone[slot] = true;
    for (int n = FLeafOf[slot]; n >= 0; n = FNodes[n].Parent) --FNodes[n].Alive;
  }

  // Calls take(slot) for the regions left, nearest to the point first, until it answers true.
  template <class TTake>
  void Nearest(const T2DPoint& from, TTake take) const {
    if (Empty()) return;
    struct TEntry {
      double Distance;
      int Node;   // >= 0: a node still to open
      int Index;  // a region's list position (ties), or -1 for a node
      int Slot;
    };
    const auto later = [](const TEntry& a, const TEntry& b) {
      if (a.Distance != b.Distance) return a.Distance > b.Distance;
      // At one distance the nodes open first, so every region at it is known before one is taken.
      if ((a.Node >= 0) != (b.Node >= 0)) return a.Node < 0;
      return a.Index > b.Index;
    };
    std::priority_queue<TEntry, std::vector<TEntry>, decltype(later)> queue(later);
    queue.push({BoxDistance(FNodes[0], from), 0, -1, -1});
    while (!queue.empty()) {
      const TEntry entry = queue.top();
      queue.pop();
      if (entry.Node < 0) {
        if (!FGone[entry.Slot] && take(entry.Slot)) return;
        continue;
      }
      const TNode& node = FNodes[entry.Node];
      if (node.Alive == 0) continue;
      if (node.Left < 0) {
        for (int i = node.Lo; i < node.Hi; ++i)
          if (!FGone[FOrder[i]]) {
            const TPoint& p = FPoints[FOrder[i]];
            queue.push({std::hypot(p.At.x - from.x, p.At.y - from.y), -1, p.Index, FOrder[i]});
          }
        continue;
      }
      for (int child : {node.Left, node.Right})
        if (FNodes[child].Alive > 0) queue.push({BoxDistance(FNodes[child], from), child, -1, -1});
    }
  }

  const TPoint& Point(int slot) const { return FPoints[slot]; }

private:
  struct TNode {
    int Lo, Hi, Parent, Left = -1, Right = -1, Alive;
    double MinX, MinY, MaxX, MaxY;
  };

  static double BoxDistance(const TNode& node, const T2DPoint& p) {
    const double dx = p.x < node.MinX ? node.MinX - p.x : (p.x > node.MaxX ? p.x - node.MaxX : 0.0);
    const double dy = p.y < node.MinY ? node.MinY - p.y : (p.y > node.MaxY ? p.y - node.MaxY : 0.0);
    return std::hypot(dx, dy);
  }

  int MakeNode(int lo, int hi, int parent) {
    if (FOrder.empty()) {
      FOrder.resize(FPoints.size());
      for (std::size_t i = 0; i < FPoints.size(); ++i) FOrder[i] = static_cast<int>(i);
      FGone.assign(FPoints.size(), false);
    }
    TNode node{lo, hi, parent, -1, -1, hi - lo, 0, 0, 0, 0};
    node.MinX = node.MaxX = FPoints[FOrder[lo]].At.x;
    node.MinY = node.MaxY = FPoints[FOrder[lo]].At.y;
    for (int i = lo + 1; i < hi; ++i) {
      const T2DPoint& p = FPoints[FOrder[i]].At;
      node.MinX = std::min(node.MinX, p.x), node.MaxX = std::max(node.MaxX, p.x);
      node.MinY = std::min(node.MinY, p.y), node.MaxY = std::max(node.MaxY, p.y);
    }
    const int at = static_cast<int>(FNodes.size());
    FNodes.push_back(node);
    constexpr int kLeafSize = 8;
    if (hi - lo <= kLeafSize) {
      for (int i = lo; i < hi; ++i) FLeafOf[FOrder[i]] = at;
      return at;
    }
    const bool alongX = node.MaxX - node.MinX >= node.MaxY - node.MinY;
    const int mid = lo + (hi - lo) / 2;
    std::nth_element(FOrder.begin() + lo, FOrder.begin() + mid, FOrder.begin() + hi, [&](int a, int b) {
      return alongX ? FPoints[a].At.x < FPoints[b].At.x : FPoints[a].At.y < FPoints[b].At.y;
    });
    const int left = MakeNode(lo, mid, at);
    const int right = MakeNode(mid, hi, at);
    FNodes[at].Left = left;
    FNodes[at].Right = right;
    return at;
  }

  std::vector<TPoint> FPoints;
  std::vector<int> FOrder;
  std::vector<int> FLeafOf;
  std::vector<bool> FGone;
  std::vector<TNode> FNodes;
};

}  // namespace

// The first zone of the region, from its first one not yet in a pass, that the pass may take now;
// -1 when none. gone tells whether no later call can find one either (the zones of the pass's tool
// are all in passes or wait for the other stage).
static int ZoneForPass(CMillOperationParams* ops, std::int32_t tool, bool allZones, bool& gone) {
  gone = true;
  const int first = ops->FirstUnsequencedZone();
  if (first < 0) return -1;
  for (int z = first; z < ops->GetZoneCount(); ++z) {
    CBaseTreatmentZone* zone = ops->GetZoneAt(z);
    if (zone->IsSequenced()) continue;
    if (!allZones && (zone->IsFinishing() || zone->GetOperationKind() == mzEdgeEffect)) continue;
    if (zone->Tool.Code != tool) continue;
    gone = false;
    if (!zone->IsReadyToMachine()) continue;
    return z;
  }
  return -1;
}

int CMillOperationSequencer::FillPass(COperationPass* pass, std::vector<CDrawingPrim*>& regions, bool allZones,
                                      int k) {
  // The pass goes on from region to region: each time the regions stand in the region order
  // around the point reached (the higher main zone first, then the nearer centroid), the scan
  // takes the first region with a zone the pass may take, and after a run it goes on from the
  // second region of the new order (the first is looked at again once a scan finds nothing
  // further). The order is not sorted again for every run: per key a tree of the centroids hands
  // out the regions nearest first, which keeps a plate of many holes at n log n.
  T2DPoint point = BasePoint(regions.front());
  const std::vector<CDrawingPrim*> work(regions.begin() + k, regions.end());
  if (work.empty()) return 0;
  std::vector<double> keys(work.size());
  std::vector<T2DPoint> centroids(work.size());
  for (std::size_t i = 0; i < work.size(); ++i) {
    keys[i] = MainZoneTop(work[i]);
    centroids[i] = Centroid(work[i]);
  }
  // The regions that may still give the pass a zone, by key, highest first.
  std::map<double, std::vector<TRegionTree::TPoint>, std::greater<double>> byKey;
  std::vector<TRegionTree::TPoint> highest;
  const double top = *std::max_element(keys.begin(), keys.end());
  for (std::size_t i = 0; i < work.size(); ++i) {
    const int index = static_cast<int>(i);
    if (keys[i] == top) highest.push_back({centroids[i], index});
    bool gone = false;
    ZoneForPass(OperationsOf(work[i]), pass->ToolCode, allZones, gone);
    if (!gone) byKey[keys[i]].push_back({centroids[i], index});
  }
  // The region in front of the order: the nearest of the highest key, any region.
  const TRegionTree front(std::move(highest));
  std::vector<TRegionTree> trees;
  for (auto& [key, points] : byKey) trees.emplace_back(std::move(points));

  int total = 0;
  bool fromSecond = false;
  for (;;) {
    FReference = point;
    int skip = -1;
    if (fromSecond) front.Nearest(point, [&](int slot) {
        skip = front.Point(slot).Index;
        return true;
      });
    int found = -1, zone = -1;
    for (TRegionTree& tree : trees) {
      std::vector<int> gone;
      tree.Nearest(point, [&](int slot) {
        const int index = tree.Point(slot).Index;
        bool none = false;
        const int z = ZoneForPass(OperationsOf(work[index]), pass->ToolCode, allZones, none);
        if (none) gone.push_back(slot);
        if (index == skip || z < 0) return false;
        found = index;
        zone = z;
        return true;
      });
      for (int slot : gone) tree.Remove(slot);
      if (found >= 0) break;
    }
    if (found < 0) {
      if (!fromSecond) break;
      // The scan ended; another one looks at the whole order again.
      fromSecond = false;
      continue;
    }
    total += AddZoneRun(pass, work[found], zone);
    point = centroids[found];
    fromSecond = true;
  }
  FReference = point;
  return total;
}

int CMillOperationSequencer::AddZoneRun(COperationPass* pass, CDrawingPrim* region, int zone) {
  CMillOperationParams* ops = OperationsOf(region);
  int added = 0;
  for (int z = zone; z < ops->GetZoneCount(); ++z) {
    if (ops->GetZoneAt(z)->Tool.Code != pass->ToolCode) break;
    pass->AddOperation(region, z);
    ++added;
  }
  return added;
}

TMillSequenceTiming CMillOperationSequencer::CalculateTiming() {
  TMillSequenceTiming timing;
  for (int f = 0; f <= FLastFace; ++f) {
    FFace = static_cast<std::uint8_t>(f);
    FContainer = GetView(f);
    COperationSequence* sequence = GetFaceSequence(f);
    if (sequence == nullptr) continue;
    // The face's passes are built and timed in its own view: the opposite one stays as it is.
    const CSteadyOppositeViews steadyOpposite;
    // Each pass's toolpath is built and taken away again, moving none of the view's lines: the
    // view's maps are compared with them once for the face, not before every question the
    // builders ask (their scratch lines move the common shape stamp). The maps' check holds the
    // view to that.
    std::optional<CMachineDrawingContainer::TSteadyGeometry> steadyView;
    const bool checked = FContainer != nullptr && CMachineDrawingContainer::MapChecksOn();
    const std::uint64_t linesBefore = checked ? FContainer->LinesFingerprint() : 0;
    if (FContainer != nullptr) steadyView.emplace(*FContainer);
    sequence->ResetFixtures();
    double work = 0.0, idle = 0.0, change = 0.0, total = 0.0;
    for (int p = 0; p < sequence->GetPassCount(); ++p) {
      COperationPass* pass = sequence->GetPass(p);
      bool timed = false;
      for (int kind = kPassWorkTime; kind <= kPassTotalTime; ++kind) timed = timed || pass->GetTime(kind) > 1e-9;
      if (!timed && FContainer != nullptr) {
        pass->BuildToolpath(FContainer);
        pass->ClearToolpath();
      }
      timing.Moves += pass->ToolpathLineCount;
      work += pass->GetTime(kPassWorkTime);
      idle += pass->GetTime(kPassIdleTime);
      change += pass->GetTime(kPassToolChangeTime);
      total += pass->GetTime(kPassTotalTime);
      if (FMachine.IsProgressVisible()) FMachine.StepProgress(1);
    }
    timing.Work += work;
    timing.Idle += idle;
    timing.ToolChange += change;
    timing.Total += total;
    sequence->DecideStation(total);
    if (checked && FContainer->LinesFingerprint() != linesBefore) {
      std::fprintf(stderr, "%s\n", FormatAssertionText("a face's lines moved while its passes were timed", __FILE__, __LINE__).c_str());
      std::fflush(stderr);
      std::abort();
    }
  }
  MarkReusedFixtures(CurrentFaces());
  return timing;
}

int CMillOperationSequencer::GetPassCount(std::uint8_t face) {
  COperationSequence* sequence = GetFaceSequence(face);
  return sequence != nullptr ? sequence->GetPassCount() : 0;
}

TMillPass CMillOperationSequencer::GetPass(std::uint8_t face, int index) {
  TMillPass result;
  COperationSequence* sequence = GetFaceSequence(face);
  COperationPass* pass = sequence != nullptr ? sequence->GetPass(index) : nullptr;
  if (pass == nullptr) throw kListIndexOverflow;
  result.ToolCode = pass->ToolCode;
  result.CutLength = std::max(0.0, pass->WorkLength);
  result.Timing.Cutting = pass->GetTime(kPassWorkTime);
  result.Timing.Rapid = pass->GetTime(kPassIdleTime);
  result.Timing.ToolChange = pass->GetTime(kPassToolChangeTime);
  result.Timing.Total = pass->GetTime(kPassTotalTime);
  result.Moves = pass->ToolpathLineCount;
  if (pass->GetOperationCount() > 0) {
    const COperationRef* ref = pass->GetOperationRef(0);
    CMillOperationParams* ops = ref != nullptr ? OperationsOf(ref->Region) : nullptr;
    if (ops != nullptr && ref->ZoneIndex >= 0 && ref->ZoneIndex < ops->GetZoneCount())
      result.Zone = ops->GetZone(ref->ZoneIndex);
  }
  return result;
}

void CMillOperationSequencer::GetFixtures(std::uint8_t face, std::vector<TFixtureType>& fixtures) {
  fixtures.clear();
  COperationSequence* sequence = GetFaceSequence(face);
  if (sequence != nullptr) fixtures = sequence->Fixtures;
}

std::unique_ptr<std::vector<AnsiString>> CMillOperationSequencer::GetNCProgram(std::uint8_t face) {
  COperationSequence* sequence = GetFaceSequence(face);
  if (sequence == nullptr || sequence->GetPassCount() == 0) return nullptr;
  // Only the entry timed after the build holds its passes' NC lines; a pass of another entry
  // that was never built would leave its blocks out of the program, so it is built once here.
  CMachineDrawingContainer* view = GetView(face);
  for (int p = 0; view != nullptr && p < sequence->GetPassCount(); ++p) {
    COperationPass* pass = sequence->GetPass(p);
    bool timed = false;
    for (int kind = kPassWorkTime; kind <= kPassTotalTime; ++kind) timed = timed || pass->GetTime(kind) > 1e-9;
    if (timed) continue;
    pass->BuildToolpath(view);
    pass->ClearToolpath();
  }
  return std::make_unique<std::vector<AnsiString>>(sequence->WriteNCProgram());
}

std::int32_t CMillOperationSequencer::GetNCWordCount() {
  std::int32_t words = 0;
  for (COperationSequence* sequence : CurrentFaces())
    if (sequence != nullptr) words += sequence->GetNCWordCount();
  return words;
}

std::int32_t CMillOperationSequencer::GetTotalPassCount() {
  std::int32_t passes = 0;
  for (COperationSequence* sequence : CurrentFaces())
    if (sequence != nullptr) passes += sequence->GetPassCount();
  return passes;
}

std::vector<AnsiString> CMillOperationSequencer::GetFixtureReport() {
  std::vector<AnsiString> lines;
  const std::vector<COperationSequence*> faces = CurrentFaces();
  int jig = 0;
  for (std::size_t i = 0; i < faces.size(); ++i) {
    if (faces[i] == nullptr) continue;
    for (const TFixtureType& fixture : faces[i]->Fixtures) {
      if (fixture.Reused) continue;
      char head[32];
      std::snprintf(head, sizeof head, "Jig %d: ", ++jig);
      AnsiString line = AnsiString(head) + fixture.GetText() + " For " + kFaceNames[i];
      std::size_t lastFace = i;
      for (std::size_t k = 0; k < faces.size(); ++k) {
        if (faces[k] == nullptr) continue;
        for (const TFixtureType& other : faces[k]->Fixtures) {
          if (&other == &fixture) continue;
          if (other.Reused && other.ReusedFace == i && SameFixture(fixture, other) && k != lastFace) {
            line += AnsiString(", ") + kFaceNames[k];
            lastFace = k;
          }
        }
      }
      lines.push_back(line + " view.");
    }
  }
  if (!lines.empty()) lines.insert(lines.begin(), "Recommended workholding fixtures:");
  return lines;
}

std::unique_ptr<IMillOperationSequence> MakeMillOperationSequencer(CCollectionDrawingContainer& design, CMill& mill) {
  return std::make_unique<CMillOperationSequencer>(&design, mill);
}
