/*
 * Keeps, copies and streams the wall shape of a mill line together with its two operation sets.
 * The sets are made on first use by a maker installed from outside, with plain operation
 * parameters as the fallback. Reading starts from a version number that decides which fields
 * follow, so the write and read routines must keep the same field order. A linked copy borrows its
 * source line's operations as its far side, which is why copying and saving go through the getters
 * before they touch a set.
 */
#include "mill/mill_params.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <numbers>

#include "drawing/machine_drawing_prim.h"
#include "drawing/view_callbacks.h"
#include "foundation/exceptions.h"

namespace {

// The function-local static is built on the first call, so a maker can be installed during static
// initialisation whatever the order of the source files.
std::mutex& MakerLock() {
  static std::mutex lock;
  return lock;
}
TMillOperationParamsMaker& Maker() {
  static TMillOperationParamsMaker maker;
  return maker;
}

// A stored side angle this close to 0 is a record that never had one: the wall is vertical.
constexpr double kNoSideAngle = 0.0001;
// The smallest space one groove takes in the stream, 24 bytes with 8-byte doubles; ReadEdgeParams
// checks the groove count against it.
constexpr std::int64_t kGrooveBytes = 3 * sizeof(double);

}  // namespace

// Handing back the replaced maker lets a caller install one for a while and then restore the old
// one.
TMillOperationParamsMaker SetMillOperationParamsMaker(TMillOperationParamsMaker maker) {
  const std::lock_guard<std::mutex> hold(MakerLock());
  TMillOperationParamsMaker previous = std::move(Maker());
  Maker() = std::move(maker);
  return previous;
}

namespace {

std::mutex& PanelMakerLock() {
  static std::mutex lock;
  return lock;
}

TMillParametersPanelMaker& PanelMaker() {
  static TMillParametersPanelMaker maker;
  return maker;
}

}  // namespace

TMillParametersPanelMaker SetMillParametersPanelMaker(TMillParametersPanelMaker maker) {
  const std::lock_guard<std::mutex> hold(PanelMakerLock());
  TMillParametersPanelMaker previous = std::move(PanelMaker());
  PanelMaker() = std::move(maker);
  return previous;
}

// The maker is copied under the lock and called after its release. The mutex is not recursive, so
// a maker that itself called the setter would otherwise deadlock.
void* CMillParams::GetPropertiesPanel() {
  TMillParametersPanelMaker maker;
  {
    const std::lock_guard<std::mutex> hold(PanelMakerLock());
    maker = PanelMaker();
  }
  return maker ? maker(*this) : nullptr;
}

CMillParams::CMillParams(TComponent* owner) : CMachineParams(owner) {}

// The far-side field may still be null, or null again after the line became a linked copy; delete
// accepts that.
CMillParams::~CMillParams() { delete FFarSideOperationParams; }

// Never returns null: an absent maker, or one that answers null, leads to a plain set.
// GetOperationParams relies on this when it dereferences the result at once. The caller owns what
// it gets.
CMachineOperationParams* CMillParams::MakeOperationParams() {
  TMillOperationParamsMaker maker;
  {
    const std::lock_guard<std::mutex> hold(MakerLock());
    maker = Maker();
  }
  CMachineOperationParams* made = maker ? maker(*this) : nullptr;
  if (made == nullptr) made = new CMachineOperationParams(this);
  return made;
}

// Assign and ReadData call this after filling the edge records, so that both point at this object
// and not at another line's parameters.
void CMillParams::LinkEdgeOwners() {
  FNearSide.Owner = this;
  FFarSide.Owner = this;
}

// Without an owner line the height argument is left untouched, so callers must test the result
// first.
bool CMillParams::GetLineHeight(double& height) const {
  if (OwnerLine == nullptr) return false;
  height = OwnerLine->GetDepthBelowOuter();
  return true;
}

// ---------------------------------------------------------------- copies

void CMillParams::Assign(TComponent* source) {
  auto* other = dynamic_cast<CMillParams*>(source);
  if (other == nullptr || other == this) return;
  FEdgeFlags = other->FEdgeFlags;
  FTurned = other->FTurned;
  FNearSide.Set(other->FNearSide);
  FFarSide.Set(other->FFarSide);
  LinkEdgeOwners();
  GetOperationParams()->Assign(other->GetOperationParams());
  // For a linked copy the getter answers the source line's set, or null when that is gone. Two
  // copies of one source get the very same set, and the comparison keeps it from being assigned to
  // itself.
  CMachineOperationParams* mine = GetFarSideOperationParams();
  CMachineOperationParams* theirs = other->GetFarSideOperationParams();
  if (mine != nullptr && theirs != nullptr && mine != theirs) mine->Assign(theirs);
  LinkEdgeOwners();
}

// Only the edge records trade places; the operation sets, the turned flag and the edge flags stay.
void CMillParams::SwapSides() {
  TMillEdgeParams held;
  held.Set(FNearSide);
  FNearSide.Set(FFarSide);
  FFarSide.Set(held);
}

// BuildEdgeProfilePolygon uses this to leave enough material behind the wall. The search starts at
// 0, so a negative depth counts as none: depths 2, 5 and -1 give 5.
double CMillParams::GetMaxGrooveHorizDepth() const {
  double deepest = 0.0;
  for (const TGrooveParameters& groove : FNearSide.Grooves) deepest = std::max(deepest, groove.Values[2]);
  return deepest;
}

void CMillParams::Reset() {
  FNearSide.Reset();
  FFarSide.Reset();
  GetOperationParams()->SetDefaults();
  if (CMachineOperationParams* far = GetFarSideOperationParams()) far->SetDefaults();
  FTurned = false;
}

// ---------------------------------------------------------------- operation sets

CMachineOperationParams* CMillParams::GetOperationParams() {
  if (OperationParams == nullptr) OperationParams = MakeOperationParams();
  // Set on every call, so the set points back here however it came into the field.
  OperationParams->OwnerParams = this;
  return OperationParams;
}

CMachineOperationParams* CMillParams::GetFarSideOperationParams() {
  if (OwnerLine != nullptr && OwnerLine->CopySourceIdent != -1) {
    // A set of its own came with the line it was copied from; as a linked copy it cannot be
    // used, and it must not be written as the copy's.
    delete FFarSideOperationParams;
    FFarSideOperationParams = nullptr;
    CMachineViewCallbacks* view = OwnerLine->GetMachineView();
    // The ident belongs to the opposite view, so it is looked up there. The set returned below
    // stays the source line's property and must not be deleted by the caller.
    CMachineDrawingPrim* source = view != nullptr ? view->FindItemInOppositeView(OwnerLine->CopySourceIdent) : nullptr;
    CMachineParams* params = source != nullptr ? source->GetMachineParams() : nullptr;
    return params != nullptr ? params->GetOperationParams() : nullptr;
  }
  if (FFarSideOperationParams == nullptr) FFarSideOperationParams = MakeOperationParams();
  FFarSideOperationParams->OwnerParams = this;
  return FFarSideOperationParams;
}

void CMillParams::SaveOperationParams(TStream* stream) {
  CMachineParams::SaveOperationParams(stream);
  stream->WriteValue<std::int32_t>(kMillFarSideOperationsMarker);
  // Called for its effect on the field: an ordinary line has a set afterwards, a linked copy has
  // null. The test below therefore looks at the field, since the returned pointer could be the
  // source's set.
  GetFarSideOperationParams();
  // A linked copy shares its source's far side and has none of its own; it writes an empty set
  // so that the copy reads back as a complete record.
  if (FFarSideOperationParams != nullptr) {
    WriteComponent(*stream, *FFarSideOperationParams);
  } else {
    std::unique_ptr<CMachineOperationParams> empty(MakeOperationParams());
    empty->OwnerParams = this;
    WriteComponent(*stream, *empty);
  }
}

void CMillParams::LoadOperationParams(TStream* stream) {
  CMachineParams::LoadOperationParams(stream);
  // Too few bytes for a marker means that the stream ends after the line's own set; the far side
  // stays as it was.
  if (stream->Remaining() < static_cast<std::int64_t>(sizeof(std::int32_t))) return;
  const auto marker = stream->ReadValue<std::int32_t>();
  if (marker != kMillFarSideOperationsMarker) {
    // The word belongs to whatever follows, so the position goes back by its four bytes.
    stream->Seek(-static_cast<std::int64_t>(sizeof(std::int32_t)), soFromCurrent);
    return;
  }
  ReadFarSideOperationParams(*stream);
}

void CMillParams::ReadFarSideOperationParams(TStream& stream) {
  // Read completely before the old set is deleted, so a read that throws leaves the old one in
  // place.
  std::unique_ptr<CMachineOperationParams> loaded = ReadComponentAs<CMachineOperationParams>(stream);
  delete FFarSideOperationParams;
  FFarSideOperationParams = loaded.release();
  FFarSideOperationParams->OwnerParams = this;
}

// ---------------------------------------------------------------- the stream record

void CMillParams::WriteEdgeParams(const TMillEdgeParams& edge) {
  WriteValue<std::uint8_t>(edge.NearEdgeShape);
  WriteValue<double>(edge.NearEdgeSize);
  WriteValue<std::uint8_t>(edge.FarEdgeShape);
  WriteValue<double>(edge.FarEdgeRadius);
  WriteValue<double>(edge.SideWallAngle);
  WriteValue<std::int32_t>(static_cast<std::int32_t>(edge.Grooves.size()));
  for (const TGrooveParameters& groove : edge.Grooves)
    for (double value : groove.Values) WriteValue<double>(value);
  WriteValue<std::uint8_t>(edge.WallFlag);
  WriteValue<double>(edge.ChamferAngle);
}

void CMillParams::WriteData() {
  // Only the line's own record carries its operation sets (see the header).
  const bool withOperations = FilerMode == 1;
  // The version tells ReadData whether operation sets follow: 1010 with them, 1009 without.
  WriteValue<std::int32_t>(withOperations ? kMillParamsVersion : kMillParamsShapeVersion);
  WriteEdgeParams(FNearSide);
  WriteEdgeParams(FFarSide);
  WriteValue<std::int32_t>(FEdgeFlags);
  WriteValue<std::uint8_t>(FTurned ? 1 : 0);
  if (withOperations) SaveOperationParams(&CurrentStream());
}

// The version picks the fields after the grooves. For example, 1003 has the wall flag and the
// thread block, 1007 adds the chamfer angle and the height link, and 1009 has only the wall flag
// and the chamfer angle. Fields that are not read keep their values.
void CMillParams::ReadEdgeParams(TMillEdgeParams& edge, std::int32_t version) {
  edge.NearEdgeShape = ReadValue<std::uint8_t>();
  edge.NearEdgeSize = ReadValue<double>();
  edge.FarEdgeShape = ReadValue<std::uint8_t>();
  edge.FarEdgeRadius = ReadValue<double>();
  edge.SideWallAngle = ReadValue<double>();
  if (std::fabs(edge.SideWallAngle) <= kNoSideAngle) edge.SideWallAngle = std::numbers::pi / 2;
  // The count comes from the file: it must fit in what is left of the stream before anything
  // is made for it.
  const auto count = ReadValue<std::int32_t>();
  // The product is 64-bit, so a huge count cannot wrap round and pass. With 100 bytes left, a
  // count of 5 needs 120 and is refused.
  if (count < 0 || count * kGrooveBytes > CurrentStream().Remaining())
    throw EReadError("Damaged mill line record: " + std::to_string(count) + " grooves");
  edge.Grooves.clear();
  edge.Grooves.reserve(static_cast<std::size_t>(count));
  for (std::int32_t i = 0; i < count; ++i) {
    TGrooveParameters groove;
    for (double& value : groove.Values) value = ReadValue<double>();
    edge.Grooves.push_back(groove);
  }
  if (version == 1001 || version == 1002) return;
  edge.WallFlag = ReadValue<std::uint8_t>();
  if (version <= 1008) {
    edge.Threaded = ReadValue<std::uint8_t>() != 0;
    edge.Thread.ThreadType = ReadValue<std::uint8_t>();
    edge.Thread.LastFlag = ReadValue<std::uint8_t>();
    edge.Thread.NominalDiameter = ReadValue<double>();
    edge.Height = ReadValue<double>();
    edge.Thread.Pitch = ReadValue<double>();
  }
  if (version >= 1004) edge.ChamferAngle = ReadValue<double>();
  if (version == 1007 || version == 1008) edge.HeightLinked = ReadValue<std::uint8_t>() != 0;
}

void CMillParams::ReadData() {
  std::int32_t version = ReadValue<std::int32_t>();
  // A first word outside 1001 to 1010 is edge data, so the position steps back over it and the
  // record is read as 1003, with the near edge alone.
  if (version < kMillParamsFirstVersion || version > kMillParamsVersion) {
    // No version word: the record starts with the near edge's first byte.
    SetPosition(GetPosition() - static_cast<std::int64_t>(sizeof(std::int32_t)));
    version = kMillParamsUnversioned;
  }
  ReadEdgeParams(FNearSide, version);
  if (version >= 1005) ReadEdgeParams(FFarSide, version);
  if (version >= 1006) FEdgeFlags = ReadValue<std::int32_t>();
  if (version >= 1008) FTurned = ReadValue<std::uint8_t>() != 0;
  LinkEdgeOwners();
  if (version >= 1010) {
    // Both sets, with the marker between them: a record that ends before them or lacks the
    // marker is damaged.
    TStream& stream = CurrentStream();
    // The base version is named on purpose: the override in this class would take the marker as
    // optional and consume it, while here it is required.
    CMachineParams::LoadOperationParams(&stream);
    if (ReadValue<std::int32_t>() != kMillFarSideOperationsMarker)
      throw EReadError("Damaged mill line record: no far-side operations");
    ReadFarSideOperationParams(stream);
  }
}

void RegisterMillParamsClass() {
  // The name given here is the same as the one ClassName returns.
  RegisterComponentClass("CMillParams", "CMachineParams", [](TComponent* owner) { return new CMillParams(owner); });
}
