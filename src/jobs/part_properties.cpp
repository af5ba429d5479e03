// The part's physical facts: weight, volume, area, contour, stock and extents of the whole part
// and of each separate piece, the design-complexity points and the quantity, stock and size
// texts of the fabricator information. Results are kept under their drawing-state slots until
// the design changes.
#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include "drawing/collection.h"
#include "drawing/cuts_over_edges.h"
#include "drawing/group.h"
#include "drawing/kernel/polygon_from_items.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/sheet_line_params.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "foundation/streams.h"
#include "foundation/units.h"
#include "geometry/flat_region.h"
#include "geometry/model_random.h"
#include "geometry/polygon.h"
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/part_solids.h"

namespace {

std::atomic<IPartSolidBuilder*> solidBuilder{nullptr};

CMachineDrawingContainer* MachineView(CCollectionDrawingContainer* drawing, int index) {
  if (drawing == nullptr || index >= drawing->GetCount()) return nullptr;
  return dynamic_cast<CMachineDrawingContainer*>(drawing->GetContainer(index));
}

// Shows the part's progress window for the life of the object when asked.
class ProgressScope {
public:
  ProgressScope(CProgressManager& progress, bool show) : progress_(show ? &progress : nullptr) {
    if (progress_ != nullptr) progress_->Show("Computing properties ...");
  }
  ~ProgressScope() {
    if (progress_ != nullptr) progress_->Hide();
  }
  ProgressScope(const ProgressScope&) = delete;
  ProgressScope& operator=(const ProgressScope&) = delete;

private:
  CProgressManager* progress_;
};

// A laser line that only engraves the sheet leaves no hole.
bool IsPartialCut(CDrawingPrim* region, std::uint8_t code) {
  if (code != mtLaserCutter) return false;
  ISheetLineParams* params = SheetParamsOf(region->GetMachineParams());
  return params != nullptr && params->GetCutKind() == kPartialDepthCut;
}

// ---------------------------------------------------------------- the flat part's sums

struct TFlatRegion {
  CDrawingPrim* Region;
  bool Outer;  // an outline of the part (else a hole through it)
};

struct TFlatSums {
  double Volume = 0.0, SurfaceArea = 0.0;
  double Area = 0.0, X = 0.0, Y = 0.0;  // the signed area and its moments
};

// An outline's or a hole's share: its area and perimeter, and its polygon's area and centroid
// for the centre of mass.
void AddShare(TFlatSums& sums, double t, double a, double p, CPolygon* polygon, bool outer) {
  if (outer) {
    sums.Volume += t * a;
    sums.SurfaceArea += 2.0 * a + t * p;
  } else {
    sums.Volume -= t * a;
    sums.SurfaceArea += t * p - 2.0 * a;
  }
  if (polygon == nullptr) return;
  const T2DCoordDef centroid = polygon->GetCentroid();
  if (centroid.x == FLT_MAX) return;
  const double sign = outer ? 1.0 : -1.0;
  sums.Area += sign * polygon->Area;
  sums.X += sign * polygon->Area * centroid.x;
  sums.Y += sign * polygon->Area * centroid.y;
}

// The region's outline closer than its drawing polygon: about 512 straights round a circle,
// so that a notch or an overlap takes out what the drawing says to a few millionths.
std::unique_ptr<CPolygon> FineOutline(CDrawingPrim* region) {
  auto outline = std::make_unique<CPolygon>(std::max(region->GetMaxExtent() * 3.14159 / 512.0, 1e-3));
  outline->LimitSegments = false;
  if (BuildFromGroup(*outline, region, true) != 0 || outline->PointCount < 3) return nullptr;
  outline->UpdateProperties();
  return outline;
}

// The outlines and holes of a flat part into the sums, cut as the flat solid cuts them
// (CutFlatOutlines over the regions' polygons): cuts that cross are taken out once (their
// union), a cut over an outline's edge takes out only what lies inside it (a notch), a cut in
// an opening or outside every outline nothing. A region the cutting leaves as it is counts with
// its exact area and length; the rings it makes are worked out on outlines closer to the
// drawing than the regions' polygons.
void AddFlatRegions(const std::vector<TFlatRegion>& regions, double t, TFlatSums& sums) {
  const std::size_t n = regions.size();
  std::vector<TFlatShape> shapes(n);
  std::vector<CPolygon*> polygons(n, nullptr);
  for (std::size_t k = 0; k < n; ++k) {
    CPolygon* polygon = regions[k].Region->GetPolygon();
    if (polygon != nullptr && polygon->PointCount >= 3) {
      if (polygon->Area == kPolygonPropertyUnset) polygon->UpdateProperties();
      polygons[k] = polygon;
      shapes[k] = TFlatShape{polygon, !regions[k].Outer};
    } else {
      // Without an outline it counts alone, by its figures.
      AddShare(sums, t, std::fabs(regions[k].Region->GetArea()), regions[k].Region->GetLength(), nullptr,
               regions[k].Outer);
    }
  }
  std::vector<std::unique_ptr<CPolygon>> fine(n);
  std::vector<char> fineMade(n, 0);
  TFlatCuttingOptions options;
  options.Finer = [&](std::int32_t k) -> const CPolygon* {
    const auto i = static_cast<std::size_t>(k);
    if (!fineMade[i]) {
      fineMade[i] = 1;
      fine[i] = FineOutline(regions[i].Region);
    }
    return fine[i].get();
  };
  const TFlatCutting cut = CutFlatOutlines(shapes, options);
  auto add = [&](const TFlatRing& ring, bool outer) {
    if (ring.Given >= 0) {
      CDrawingPrim* region = regions[static_cast<std::size_t>(ring.Given)].Region;
      AddShare(sums, t, std::fabs(region->GetArea()), region->GetLength(), polygons[static_cast<std::size_t>(ring.Given)],
               outer);
      return;
    }
    CPolygon& made = *ring.Made;
    AddShare(sums, t, made.Area, made.Perimeter, &made, outer);
  };
  for (const TFlatPiece& piece : cut.Pieces) {
    add(piece.Outline, true);
    for (const TFlatRing& hole : piece.Holes) add(hole, false);
  }
}

// The outline's width and height as a box.
void ItemSize(CDrawingPrim* item, double& width, double& height) {
  double x0, y0, x1, y1;
  item->GetBounds(x0, y0, x1, y1);
  width = x1 - x0;
  height = y1 - y0;
}

// The machine whose stock stands for the part: a composite's run half.
CFabricationMachine* StockMachine(CFabricationMachine* machine) {
  if (auto* composite = dynamic_cast<CRunAndToolFabricationMachine*>(machine)) return composite->RunMachine();
  return machine;
}

// The part's pieces' volumes for bulk packing.
class CPartPieceVolumes : public IPartPieces {
public:
  explicit CPartPieceVolumes(CPart& part) : part_(part) {}
  void GetPieceVolumes(std::vector<double>& cubicMm) override {
    cubicMm.clear();
    for (const auto& record : part_.Get3DModel(true)) cubicMm.push_back(record->Volume);
  }

private:
  CPart& part_;
};

}  // namespace

IPartSolidBuilder* SetPartSolidBuilder(IPartSolidBuilder* builder) { return solidBuilder.exchange(builder); }
IPartSolidBuilder* GetPartSolidBuilder() { return solidBuilder.load(); }

std::unique_ptr<IPartPieces> MakePartPieces(CPart& part) { return std::make_unique<CPartPieceVolumes>(part); }

// ---------------------------------------------------------------- the whole part

TPartProperties CPart::ComputeFlatProperties(CCollectionDrawingContainer* drawing) {
  TPartProperties result;
  CFabricationMachine* machine = GetMainFabricationMachine();
  CMachineDrawingContainer* top = MachineView(drawing, 0);
  if (machine == nullptr || top == nullptr) return result;
  const double t = GetThickness();
  const std::uint8_t code = machine->GetMTT();
  std::vector<TFlatRegion> regions;
  std::vector<CDrawingPrim*> enclosing;
  std::vector<CDrawingPrim*> unenclosed;
  std::vector<std::size_t> unenclosedAt;
  {
    // Where each region lies is asked of maps compared with the view once for all the regions.
    const CMachineDrawingContainer::TQueryBatch batch(*top);
    const int count = top->GetRegionCount(code);
    for (int i = 0; i < count; ++i) {
      CDrawingPrim* region = top->GetRegion(code, i);
      if (region == nullptr) continue;
      CDrawingPrim* around = top->GetOuterRegionOfMachine(code, region);
      if (around == nullptr) unenclosed.push_back(region), unenclosedAt.push_back(regions.size());
      regions.push_back({region, around == nullptr});
      enclosing.push_back(around);
    }
  }
  // A region over the edge of a larger outline is a cut of it (a notch), as the sheet machines
  // take it, not an outline that adds material.
  const std::vector<bool> overEdge = CutsOverAnEdge(unenclosed);
  for (std::size_t k = 0; k < unenclosedAt.size(); ++k)
    if (overEdge[k]) regions[unenclosedAt[k]].Outer = false;
  // A cut inside a cut takes out nothing more.
  std::unordered_set<const CDrawingPrim*> cuts;
  for (const TFlatRegion& r : regions)
    if (!r.Outer) cuts.insert(r.Region);
  std::vector<TFlatRegion> kept;
  for (std::size_t k = 0; k < regions.size(); ++k) {
    const TFlatRegion& r = regions[k];
    if (!r.Outer && (IsPartialCut(r.Region, code) || cuts.count(enclosing[k]) != 0)) continue;
    kept.push_back(r);
  }
  TFlatSums sums;
  AddFlatRegions(kept, t, sums);
  result.Volume = sums.Volume;
  result.SurfaceArea = sums.SurfaceArea;
  if (std::fabs(sums.Area) > 0.0001) {
    result.CenterOfMass[0] = static_cast<float>(sums.X / sums.Area);
    result.CenterOfMass[1] = static_cast<float>(sums.Y / sums.Area);
    result.CenterOfMass[2] = static_cast<float>(t / 2.0);
  }
  return result;
}

CPart::TFactsInputs CPart::CurrentFactsInputs() {
  TFactsInputs inputs;
  inputs.Machines.reserve(static_cast<std::size_t>(GetMachinesCount()));
  for (int i = 0; i < GetMachinesCount(); ++i) inputs.Machines.push_back(GetMachine(i));
  inputs.Main = GetMainFabricationMachine();
  inputs.Material = GetRawMaterial();
  inputs.Density = inputs.Material != nullptr ? inputs.Material->Density : 0.0;
  inputs.Thickness = FThickness;
  inputs.Tolerance = FTolerance;
  inputs.RawMaterialCode = FRawMaterialCode;
  inputs.MachineMaterialCode = FMachineMaterialCode;
  inputs.GrainVertical = FGrainVertical;
  return inputs;
}

namespace {
// The working copies whose measures a part keeps: its own copy and the manufacturing copy (one
// measure when they write alike), and the pieces' copies of the last measure.
constexpr std::size_t kKeptMeasures = 6;
}  // namespace

void CPart::ComputeProperties(CCollectionDrawingContainer* drawing, TPartProperties& out, bool sizesFromOutline,
                              bool showProgress) {
  const TFactsInputs inputs = CurrentFactsInputs();
  if (drawing != nullptr) {
    // A drawing the caller keeps (the part's manufacturing copy, which every price calculator
    // passes) is read only through a copy made from what it writes.
    out = FinishProperties(MeasureDrawing(*drawing, inputs), sizesFromOutline);
    return;
  }
  // The stock sizes come from the machine or from the outline, as the caller asks: each kind
  // is kept apart, or a caller would be given the other's sizes.
  const std::size_t slot = sizesFromOutline ? 1 : 0;
  if (IsStateChanged(psProperties)) FPropertiesKept[0] = FPropertiesKept[1] = false;
  if (FPropertiesKept[slot] && FPropertiesInputs[slot] == inputs) {
    out = FProperties[slot];
    return;
  }
  ProgressScope progress(*FProgress, showProgress);
  std::unique_ptr<CCollectionDrawingContainer> copy;
  if (FDesign != nullptr) {
    // What the conversion draws (the circles' start angles) comes from a generator of its own:
    // the same design always gives the same copy.
    const TModelRandomScope random;
    copy.reset(FDesign->CreateManufacturingCopy(0, true));
    if (copy != nullptr) {
      copy->ClearMachineFromViews(mttComment);
      copy->ClearMachineFromViews(mttExport);
    }
  }
  const TPartProperties r =
      FinishProperties(copy != nullptr ? MeasureDrawing(*copy, inputs) : MeasureWorkingCopy(nullptr), sizesFromOutline);
  FProperties[slot] = r;
  FPropertiesInputs[slot] = inputs;
  FPropertiesKept[slot] = true;
  MarkState(psProperties, false);
  out = r;
}

CPart::TCopyMeasure CPart::MeasureDrawing(CCollectionDrawingContainer& drawing, const TFactsInputs& inputs) {
  // The working copy is read from these bytes, and all the rest the computation reads is the
  // design (its lines, the heights its machines take from it) and the part: the same bytes, the
  // same design and the same part give the same measure. The ident counters are written at
  // their least, so that a drawing that made and dropped items on its way (the manufacturing
  // copy after the plan runs) writes as the part's own fresh copy does.
  std::vector<std::uint8_t> written;
  try {
    written = drawing.WriteWithLeastCounters();
  } catch (const std::exception&) {
    // A drawing that cannot be written gives no working copy: the part is measured by its stock.
    written.clear();
  }
  // Kept only beside a design whose states tell its edits.
  const bool keep = !written.empty() && FDrawingStates != nullptr;
  if (keep) {
    std::lock_guard<std::mutex> guard(FMeasuresLock);
    for (auto it = FMeasures.begin(); it != FMeasures.end(); ++it) {
      if (!(it->Inputs == inputs) || it->Drawing != written || !FDrawingStates->Stands(it->Design)) continue;
      const TCopyMeasure measure = it->Measure;
      std::rotate(it, it + 1, FMeasures.end());
      return measure;
    }
  }
  const CDrawingState design = keep ? FDrawingStates->Current() : CDrawingState();
  TCopyMeasure measure;
  {
    // What the working copy and its processing draw (the circles' start angles) comes from a
    // generator of this computation.
    const TModelRandomScope random;
    // The machines' processing changes the drawing it works on (heights, roles, regions added
    // and taken away): a drawing the caller keeps, such as the part's manufacturing copy, is
    // processed as a copy of its own, so that the next computation does not process it again.
    std::unique_ptr<CCollectionDrawingContainer> copy(written.empty() ? nullptr : drawing.CopyFromWriting(written));
    measure = MeasureWorkingCopy(copy.get());
  }
  if (keep) {
    std::lock_guard<std::mutex> guard(FMeasuresLock);
    // Those of another state of the design will not be asked for again.
    std::erase_if(FMeasures, [&](const TKeptMeasure& kept) { return !FDrawingStates->Stands(kept.Design); });
    if (FMeasures.size() >= kKeptMeasures) FMeasures.erase(FMeasures.begin());
    FMeasures.push_back(TKeptMeasure{std::move(written), inputs, design, measure});
  }
  return measure;
}

CPart::TCopyMeasure CPart::MeasureWorkingCopy(CCollectionDrawingContainer* working) {
  CFabricationMachine* machine = GetMainFabricationMachine();
  const bool bent = UsesBender();
  const bool flat = !HasMachineWithFlagCleared();
  const bool molded = UsesVacMold();
  std::vector<CDrawingPrim*> bendLines;
  // Only a bent part asks for its bend lines: without a bender nobody could give them.
  if (working != nullptr) ProcessRegionsForMachines(working, bent ? &bendLines : nullptr);

  TCopyMeasure m;
  m.IsFlat = flat;
  m.Molded = molded;
  TPartProperties& r = m.Model;
  TPartProperties& f = m.Flat;
  if (flat) f = ComputeFlatProperties(working);
  IPartSolidBuilder* builder = GetPartSolidBuilder();
  if (builder != nullptr && working != nullptr) {
    std::unique_ptr<IPartSolid> solid = bent                ? builder->BuildBentPart(*this, *working, bendLines)
                                        : flat && !molded ? builder->BuildFlatPart(*this, *working)
                                                          : builder->BuildMachinedPart(*this, *working);
    if (solid != nullptr) {
      m.ModelBuilt = true;
      if (bent) solid->ApplyPendingTransformations();
      double minimum[3], maximum[3], center[3];
      solid->GetBounds(minimum, maximum);
      solid->GetCenterOfMass(center);
      r.ModelExtent[0] = static_cast<float>(maximum[0] - minimum[0]);
      r.ModelExtent[1] = static_cast<float>(maximum[1] - minimum[1]);
      r.ModelExtent[2] = static_cast<float>(maximum[2] - minimum[2]);
      r.BoundingBoxVolume = static_cast<double>(r.ModelExtent[0]) * r.ModelExtent[1] * r.ModelExtent[2];
      if (bent) {
        r.CenterOfMass[0] = static_cast<float>(center[0]);
        r.CenterOfMass[1] = static_cast<float>(center[1]);
        r.CenterOfMass[2] = static_cast<float>(center[2]);
        r.Volume = flat ? f.Volume : solid->GetVolume();
        r.SurfaceArea = flat ? f.SurfaceArea : solid->GetSurfaceArea();
      } else {
        if (molded) {
          r.Volume = solid->GetFacingFacesArea() * GetThickness();
          r.MoldedVolume = solid->GetVolume();
        } else if (!flat) {
          r.Volume = solid->GetVolume();
        }
        if (!flat) {
          r.SurfaceArea = solid->GetSurfaceArea();
        } else {
          r.SurfaceArea = f.SurfaceArea;
          if (!molded) r.Volume = f.Volume;
        }
        r.CenterOfMass[0] = static_cast<float>(flat ? f.CenterOfMass[0] : center[0]);
        r.CenterOfMass[1] = static_cast<float>(flat ? f.CenterOfMass[1] : center[1]);
        r.CenterOfMass[2] = static_cast<float>(flat ? f.CenterOfMass[2] : center[2]);
      }
    }
  }
  // The outline's sizes are read last, as they always were: the build reads the copy first.
  if (machine != nullptr)
    if (CMachineDrawingContainer* top = MachineView(working, 0))
      top->GetMachineSize(machine->GetMTT(), m.OutlineSize[0], m.OutlineSize[1]);
  if (machine != nullptr && FDesign != nullptr) {
    for (int i = 0; i < FDesign->GetCount(); ++i)
      if (CMachineDrawingContainer* view = MachineView(FDesign, i)) m.ContourLength += view->GetTotalLengthOfMachine(machine->GetMTT());
  }
  return m;
}

TPartProperties CPart::FinishProperties(const TCopyMeasure& m, bool sizesFromOutline) {
  CFabricationMachine* machine = GetMainFabricationMachine();
  TPartProperties r = m.Model;
  if (machine != nullptr) {
    double x = 0.0, y = 0.0, z = 0.0;
    if (sizesFromOutline) {
      x = m.OutlineSize[0];
      y = m.OutlineSize[1];
      z = GetThickness();
    } else {
      machine->GetExtents(x, y, z);
    }
    r.StockSize[0] = static_cast<float>(x);
    r.StockSize[1] = static_cast<float>(y);
    r.StockSize[2] = static_cast<float>(z);
    if (!m.ModelBuilt) {
      r.Volume = x * y * z;
      r.SurfaceArea = 2.0 * x * y + 2.0 * x * z + 2.0 * y * z;
    }
  }
  if (!m.ModelBuilt && m.IsFlat && m.Flat.Volume > 0.0) {
    // Without a model the outlines still place the part: its centre is theirs, not the origin.
    // A molded sheet is then the sheet over its outlines, as the draped faces of a mold of one
    // height are, not a solid block of the mold's height.
    for (int i = 0; i < 3; ++i) r.CenterOfMass[i] = m.Flat.CenterOfMass[i];
    if (m.Molded) {
      r.Volume = m.Flat.Volume;
      r.SurfaceArea = m.Flat.SurfaceArea;
    }
  }
  TRawMaterial* material = GetRawMaterial();
  r.Weight = material != nullptr ? CubicMmToCubicInch(r.Volume) * material->Density : 0.0;
  r.ContourLength = m.ContourLength;
  return r;
}

double CPart::GetWeight() {
  TPartProperties p;
  ComputeProperties(nullptr, p, false, true);
  return p.Weight;
}

double CPart::GetVolume() {
  TPartProperties p;
  ComputeProperties(nullptr, p, false, true);
  return p.Volume;
}

double CPart::GetSurfaceArea() {
  TPartProperties p;
  ComputeProperties(nullptr, p, false, true);
  return p.SurfaceArea;
}

double CPart::GetContourLength() {
  TPartProperties p;
  ComputeProperties(nullptr, p, false, true);
  return p.ContourLength;
}

bool CPart::IsMainMachineVacMold() {
  CFabricationMachine* machine = GetMainFabricationMachine();
  return machine != nullptr && machine->GetMTT() == mtVacMold;
}

// ---------------------------------------------------------------- pieces

std::int32_t CPart::GetPiecesCount() {
  auto* top = dynamic_cast<CMachineDrawingContainer*>(GetFirstDesignView());
  if (top == nullptr) return 0;
  TListT<CDrawingPrim> outer(false, true);
  return top->GetOuterRegions(&outer, false);
}

bool CPart::HasSeveralPieces(std::int32_t& count) {
  count = GetPiecesCount();
  return count > 1;
}

bool CPart::IsSetOfParts() {
  std::int32_t count = 0;
  return HasSeveralPieces(count);
}

TPartDataList& CPart::Get3DModel(bool showProgress) {
  if (!IsStateChanged(psPieces)) return FPartDataList;
  FPartDataList.clear();
  if (FDesign == nullptr) return FPartDataList;
  // The part whole, as one piece.
  const auto measureWhole = [&] {
    auto record = std::make_unique<TPartData>(FDesign);
    ComputeProperties(nullptr, *record, false, showProgress);
    FPartDataList.push_back(std::move(record));
  };
  // A part that is not flat is one piece however many outlines its Top view holds: no copy is
  // made and processed to count them.
  if (HasMachineWithFlagCleared()) {
    measureWhole();
    MarkState(psPieces, false);
    return FPartDataList;
  }
  std::unique_ptr<CCollectionDrawingContainer> converted(FDesign->CreateManufacturingCopy(0, true));
  // Only made lines form pieces, whichever converter made the copy.
  if (converted != nullptr) {
    converted->ClearMachineFromViews(mttComment);
    converted->ClearMachineFromViews(mttExport);
  }
  CMachineDrawingContainer* convertedTop = MachineView(converted.get(), 0);
  std::vector<CDrawingPrim*> bendLines;
  if (converted != nullptr) ProcessRegionsForMachines(converted.get(), UsesBender() ? &bendLines : nullptr);
  std::unique_ptr<TListT<TListT<CDrawingPrim>>> families(
      convertedTop != nullptr ? convertedTop->GetClosedRegionsList() : nullptr);

  if (families == nullptr || families->GetCount() < 2) {
    measureWhole();
  } else {
    ProgressScope progress(*FProgress, showProgress);
    CDrawingContainer* designTop = GetFirstDesignView();
    for (int i = 0; i < families->GetCount(); ++i) {
      TListT<CDrawingPrim>* family = (*families)[i];
      if (family == nullptr || family->GetCount() == 0) continue;
      // The piece's items travel into a design of their own through a stream, as a paste would.
      std::unique_ptr<CCollectionDrawingContainer> pieceDesign(converted->NewCollection());
      for (int v = 0; v < 6; ++v) pieceDesign->AddContainer();
      convertedTop->ClearSelection();
      for (int k = 0; k < family->GetCount(); ++k) convertedTop->SelectItem((*family)[k]);
      TMemoryStream stream;
      convertedTop->ftmpGroup->WriteItems(&stream, false);
      convertedTop->ClearSelection();
      stream.Seek(0, soFromBeginning);
      CDrawingContainer* pieceTop = pieceDesign->GetContainer(0);
      pieceTop->ClearAll();
      if (dynamic_cast<CGroup*>(pieceTop->InsertObjectsFromStream(&stream)) != nullptr) {
        pieceTop->SelectAllObjects();
        pieceTop->UnGroupPersistentGroup(false);
        pieceTop->ClearSelection();
      }

      auto record = std::make_unique<TPartData>(FDesign);
      {
        std::unique_ptr<CCollectionDrawingContainer> pieceCopy(pieceDesign->CreateManufacturingCopy(0, true));
        ComputeProperties(pieceCopy.get(), *record, true, showProgress);
      }
      record->SetDesign(std::move(pieceDesign));

      // The item of the design that stands for the piece: the same item by ident, else the
      // first top-level item inside its box.
      CDrawingPrim* first = (*family)[0];
      CDrawingPrim* own = nullptr;
      if (designTop != nullptr) {
        if (dynamic_cast<CGroup*>(first) != nullptr)
          own = designTop->FindGroupByIdent(first->GetIdent());
        else
          own = designTop->FindObjByIdent(first->GetIdent());
        auto* machineTop = dynamic_cast<CMachineDrawingContainer*>(designTop);
        if (own == nullptr && machineTop != nullptr) {
          double fx0, fy0, fx1, fy1;
          first->GetBounds(fx0, fy0, fx1, fy1);
          std::unique_ptr<TListT<CDrawingPrim>> items(machineTop->GetTopLevelItems(true));
          for (int k = 0; items != nullptr && k < items->GetCount() && own == nullptr; ++k) {
            double x0, y0, x1, y1;
            (*items)[k]->GetBounds(x0, y0, x1, y1);
            const double e = 1e-9;
            if (x0 >= fx0 - e && y0 >= fy0 - e && x1 <= fx1 + e && y1 <= fy1 + e) own = (*items)[k];
          }
        }
      }
      record->PiecePrimitive = own;
      FPartDataList.push_back(std::move(record));
    }
  }
  MarkState(psPieces, false);
  return FPartDataList;
}

double CPart::GetLargestPieceExtent() {
  double largest = 0.0;
  for (const auto& record : Get3DModel(true)) {
    for (float extent : record->ModelExtent) largest = std::max(largest, static_cast<double>(extent));
  }
  return largest;
}

// ---------------------------------------------------------------- complexity

std::array<std::int32_t, 4> CPart::CountProgrammingItems(CDrawingContainer* view, std::uint8_t code) {
  auto* machineView = dynamic_cast<CMachineDrawingContainer*>(view);
  if (machineView == nullptr) return {0, 0, 0, 0};
  if (code == mttAllMachines)
    return {machineView->CountDistinctShapes(false), machineView->CountVisibleObjects(),
            machineView->CountDistinctItems(false), machineView->GetTopLevelItemCount(false)};
  return {machineView->CountUniqueLinesOfMachine(code, false), machineView->CountLinesOfMachine(code, false),
          machineView->CountUniqueRegionsOfMachine(code, false), machineView->CountRegionsOfMachine(code, false)};
}

double CPart::GetProgrammingPoints(CCollectionDrawingContainer* design, std::uint8_t code) {
  const double uniquePrim = RealConstant("PointsPerProgrammingUniquePrim");
  const double regularPrim = RealConstant("PointsPerProgrammingRegularPrim");
  const double uniqueRegion = RealConstant("PointsPerProgrammingUniqueRegion");
  const double regularRegion = RealConstant("PointsPerProgrammingRegularRegion");
  std::array<std::int64_t, 4> sums{};
  for (int i = 0; design != nullptr && i < std::min(design->GetCount(), 6); ++i) {
    const auto counts = CountProgrammingItems(design->GetContainer(i), code);
    for (std::size_t k = 0; k < 4; ++k) sums[k] += counts[k];
  }
  return static_cast<double>(sums[0]) * uniquePrim + static_cast<double>(sums[1]) * regularPrim +
         static_cast<double>(sums[2]) * uniqueRegion + static_cast<double>(sums[3]) * regularRegion;
}

// ---------------------------------------------------------------- texts

AnsiString CPart::GetQuantityText() {
  const std::int32_t q = FJob.GetQuantity();
  const std::int32_t n = GetPiecesCount();
  if (n < 2) return std::to_string(q) + " part" + (q == 1 ? "" : "s");
  if (q == 1) return "Set of " + std::to_string(n) + " parts";
  return std::to_string(q) + " sets of " + std::to_string(n) + " parts";
}

AnsiString CPart::GetStockText() {
  ScopedLengthUnit millimetres(0);
  TPartDataList& pieces = Get3DModel(true);
  CFabricationMachine* machine = StockMachine(GetMainFabricationMachine());
  ZASSERT_TEXT(machine != nullptr, "FMT != NULL");
  if (pieces.size() < 2) {
    TShapedMaterial* stock = GetShapedMaterial();
    return (stock != nullptr ? stock->GetSizeText(1) : AnsiString()) + " mm";
  }
  const double t = GetThickness();
  double area = 0.0;
  for (const auto& record : pieces) {
    double width = record->StockSize[0], height = record->StockSize[1];
    if (record->PiecePrimitive != nullptr) ItemSize(record->PiecePrimitive, width, height);
    CMaterialShape shape;
    machine->AdjustStockShape(shape, CMaterialShape(0, width, height, t, 1));
    area += shape.X * shape.Y * 645.16;
  }
  return FormatNumber(area, 0, -1) + " mm^2 x " + FormatNumber(t, 0, -1) + " mm";
}

AnsiString CPart::GetSizeText() {
  ScopedLengthUnit millimetres(0);
  TPartDataList& pieces = Get3DModel(true);
  CFabricationMachine* machine = StockMachine(GetMainFabricationMachine());
  ZASSERT_TEXT(machine != nullptr, "FMT != NULL");
  if (pieces.size() < 2) {
    double a, b, c;
    machine->GetExtents(a, b, c);
    return FormatNumber(std::max(a, b), 0, -1) + " x " + FormatNumber(std::min(a, b), 0, -1) + " x " +
           FormatNumber(c, 0, -1) + " mm";
  }
  double area = 0.0;
  for (const auto& record : pieces) {
    double width = record->StockSize[0], height = record->StockSize[1];
    if (record->PiecePrimitive != nullptr) ItemSize(record->PiecePrimitive, width, height);
    area += width * height;
  }
  return FormatNumber(area, 0, -1) + " mm^2 x " + FormatNumber(GetThickness(), 0, -1) + " mm";
}
