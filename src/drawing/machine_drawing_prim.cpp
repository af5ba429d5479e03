/*
 * Gives a drawing item its manufacturing data and answers questions about its height relative to
 * the regions around it and to the opposite view. Height mode 1 is absolute and mode 2 counts from
 * the surrounding solid region, so a height may be worked out through the parent view from region
 * to region. UndefinedHeight stands for no height and has to be tested for before calculating.
 * Changing the machine type also replaces the parameter object, which fixes the order of steps
 * when settings are applied or read. The stream record follows the base class's, and file version
 * and marker decide which fields a reader expects.
 */
#include "drawing/machine_drawing_prim.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "drawing/component_stream.h"
#include "drawing/drawing_prim.h"
#include "drawing/drawing_text.h"
#include "foundation/assertion.h"
#include "foundation/common.h"

namespace {

// Not owned: SetMachineWorks only swaps the pointer. It may be null, and the code here tests for
// that before each use.
CMachineWorks* gWorks = nullptr;

// The marker value is compared with a tolerance, so that a height that went through a calculation
// or a file still counts as undefined. With 1e-9, -999999.999999 is undefined while 0 and -5 are
// heights.
bool IsDefinedHeight(double h, double tolerance) { return std::fabs(h - UndefinedHeight) > tolerance; }

template <typename T>
T Read(TStream* stream) {
  return stream->ReadValue<T>();
}

bool ReadBool(TStream* stream) { return stream->ReadValue<std::uint8_t>() != 0; }

}  // namespace

CMachineWorks* GetMachineWorks() { return gWorks; }
void SetMachineWorks(CMachineWorks* works) { gWorks = works; }

CMachineDrawingPrim::CMachineDrawingPrim(CDrawingViewCallbacks* parent)
    : CAbstractDrawingPrim(parent) {
  // Made before the type is set, so the line has parameters even without a machine list or when
  // the machine offers no defaults.
  MachineParams = new CMachineParams(nullptr);
  MachineParams->OwnerLine = this;
  // The members start as ResetMachineStateCore leaves them, but for the type of new lines.
  if (CMachineWorks* works = GetMachineWorks())
    CMachineDrawingPrim::SetLineMachineTool(works->GetCurrentMachineType());
}

CMachineDrawingPrim::~CMachineDrawingPrim() { delete MachineParams; }

// One null test in the callers covers both an item without a parent and a parent that answers with
// no machine view.
CMachineViewCallbacks* CMachineDrawingPrim::GetMachineView() const {
  return fParent != nullptr ? fParent->AsMachineView() : nullptr;
}

void CMachineDrawingPrim::ResetMachineState() { ResetMachineStateCore(true); }

// The stored heights, GroupKind and, without a machine list, the parameter object are left as they
// are.
void CMachineDrawingPrim::ResetMachineStateCore(bool classKnown) {
  ProfileMode = 0;
  HeightGuard = false;
  HeightMode = 1;
  HeightValue = 0.0;
  HeightLimit = DBL_MAX;
  FillAttributes.FillMode = 0;
  CopySourceIdent = -1;
  LinkIdent = -1;
  LinkView = 0;
  // Cleared first so that the call below sees a change of type: SetLineMachineTool returns early
  // on an equal type, and a line already of the current type would keep its old parameters.
  MachineType = mttUndefined;
  if (GetMachineWorks() != nullptr) {
    // Not virtual here: the constructor runs it before any subclass exists.
    CMachineDrawingPrim::SetLineMachineTool(GetMachineWorks()->GetCurrentMachineType());
    if (classKnown && std::strcmp(ClassName(), "CText") == 0) SetLineMachineTool(mttComment);
  }
  // Reached with or without a machine list, so these three are reset in either case.
  DirectionReversed = false;
  Boundary = false;
  RegionRole = 0;
}

// The line takes ownership of params; null is accepted and leaves it without any. An old object
// that is returned belongs to the caller, and its OwnerLine is cleared so that it no longer points
// to a line it isn't part of. A null result can mean that the old object was deleted, that there
// was none, or that params was already installed.
CMachineParams* CMachineDrawingPrim::ReplaceMachineParams(CMachineParams* params, bool deleteOld) {
  CMachineParams* old = MachineParams;
  // Handing the line its own object again must neither free it nor give it away.
  if (params == old) return nullptr;
  MachineParams = params;
  if (MachineParams != nullptr) MachineParams->OwnerLine = this;
  if (deleteOld) {
    delete old;
    return nullptr;
  }
  if (old != nullptr) old->OwnerLine = nullptr;
  return old;
}

void CMachineDrawingPrim::SetLineMachineTool(std::uint8_t type) {
  // A filter or argument code (all machines, keep the default) is no line's type: a file
  // holding it could not be read again.
  if (type == MachineType || !IsLineMachineType(type)) return;
  // Parameters are replaced before the type is stored and the parent is told last, so the parent
  // finds both already changed. If the machine is unknown or has no defaults, the type changes and
  // the old parameters stay.
  CMachineWorks* works = GetMachineWorks();
  if (works != nullptr && works->GetMachineCount() > 0) {
    CLineMachine* machine = works->MachineToolByMTT(type);
    CMachineParams* params = machine != nullptr ? machine->CreateDefaultLineParams() : nullptr;
    if (params != nullptr) ReplaceMachineParams(params, true);
  }
  MachineType = type;
  if (fParent != nullptr) fParent->MachineTypeChanged(this);
}

// ---------------------------------------------------------------- heights

double CMachineDrawingPrim::GetLineHeight() {
  // A mode 2 line of value -5 inside a region at 20 gives 15; the region may be relative itself
  // and then asks its own region. Modes other than 1 and 2, or a missing region, give
  // UndefinedHeight.
  double result = UndefinedHeight;
  if (HeightMode == 1) {
    result = HeightValue;
  } else if (HeightMode == 2 && !HeightGuard) {
    // If the chain of regions leads back to this line, the second call finds the guard set and
    // answers UndefinedHeight, which ends the recursion.
    HeightGuard = true;
    try {
      CMachineViewCallbacks* view = GetMachineView();
      CMachineDrawingPrim* region =
          view != nullptr ? view->GetSolidOuterRegionOf(GetLineMachineTool(), this) : nullptr;
      if (region != nullptr) {
        // Such a view uses the reference kept by StoreReferenceHeight instead of asking the
        // region, but a region still has to exist.
        if (view->UsesStoredHeights()) {
          if (IsDefinedHeight(StoredReferenceHeight, 1e-9)) result = HeightValue + StoredReferenceHeight;
        } else {
          const double h = region->GetLineHeight();
          if (IsDefinedHeight(h, 1e-9)) result = HeightValue + h;
        }
      }
    } catch (...) {
      // A guard left set would make this line answer UndefinedHeight to every later question while
      // in mode 2.
      HeightGuard = false;
      throw;
    }
    HeightGuard = false;
  }
  return result;
}

std::uint8_t CMachineDrawingPrim::GetHeightMode() {
  std::uint8_t mode = 0;
  double value = 0.0;
  // Asked through the virtual GetHeight, so that a subclass overriding it, such as a group, gives
  // matching mode and value here and in GetHeightValue.
  GetHeight(mode, value);
  return mode;
}

double CMachineDrawingPrim::GetHeightValue() {
  std::uint8_t mode = 0;
  double value = 0.0;
  GetHeight(mode, value);
  return value;
}

void CMachineDrawingPrim::SetHeight(std::uint8_t mode, double value) {
  HeightMode = mode;
  HeightValue = value;
}

void CMachineDrawingPrim::GetHeight(std::uint8_t& mode, double& value) {
  mode = HeightMode;
  value = HeightValue;
}

// The limit is only kept beside the height, which is not clamped to it, and the height becomes
// absolute.
void CMachineDrawingPrim::SetHeightAndLimit(double limit, double height) {
  HeightLimit = limit;
  SetHeight(1, height);
}

// Own height minus that of the solid region around: 15 inside 20 gives -5. The result is 0.0 when
// there is no region or one of the heights is undefined, so zero does not prove that the line is
// level with a region.
double CMachineDrawingPrim::GetRelativeHeight() {
  CMachineViewCallbacks* view = GetMachineView();
  if (view != nullptr && view->UsesStoredHeights()) return StoredRelativeHeight;
  CMachineDrawingPrim* region =
      view != nullptr ? view->GetSolidOuterRegionOf(GetLineMachineTool(), this) : nullptr;
  if (region == nullptr) return 0.0;
  const double own = GetLineHeight();
  const double outer = region->GetLineHeight();
  if (IsDefinedHeight(own, 1e-9) && IsDefinedHeight(outer, 1e-9)) return own - outer;
  return 0.0;
}

// Counts the other way from GetRelativeHeight, 20 - 15 = 5, and takes the outer region without
// regard to the machine. A missing region or height gives UndefinedHeight instead of zero. The
// item must have a parent.
double CMachineDrawingPrim::GetDepthBelowOuter() {
  ZASSERT(fParent != nullptr);
  CMachineViewCallbacks* view = GetMachineView();
  CMachineDrawingPrim* region = view != nullptr ? view->GetOuterRegionOf(this) : nullptr;
  if (region == nullptr) return UndefinedHeight;
  const double outer = region->GetLineHeight();
  const double own = GetLineHeight();
  if (IsDefinedHeight(outer, 1e-9) && IsDefinedHeight(own, 1e-9)) return outer - own;
  return UndefinedHeight;
}

bool CMachineDrawingPrim::IsRaised() {
  const double relative = GetRelativeHeight();
  if (IsDefinedHeight(relative, 1e-9) && relative > 1e-10) return true;
  // The outermost region of a machine counts as raised even where its relative height is zero.
  CMachineViewCallbacks* view = GetMachineView();
  return view != nullptr && view->GetOutermostRegion(GetLineMachineTool()) == this;
}

bool CMachineDrawingPrim::IsRecess() {
  const double relative = GetRelativeHeight();
  return IsDefinedHeight(relative, 1e-9) && relative < -1e-10;
}

// False also covers a line that is no copy, the first region of its machine and a source that
// can't be found; only true says something about the source.
bool CMachineDrawingPrim::IsSourceNotThrough() {
  if (CopySourceIdent == -1) return false;
  CMachineViewCallbacks* view = GetMachineView();
  if (view == nullptr || view->FindFirstRegion(GetLineMachineTool()) == this) return false;
  CMachineDrawingPrim* source = view->FindItemInOppositeView(CopySourceIdent);
  return source != nullptr && !source->CanCutThrough();
}

bool CMachineDrawingPrim::CanCutThrough() {
  double height = 0.0;
  return GetThroughHeight(height);
}

bool CMachineDrawingPrim::IsOppositeThrough() {
  CMachineViewCallbacks* view = GetMachineView();
  return view != nullptr && view->IsOppositeThrough(this);
}

// Without a machine view the answer is false and height keeps the caller's value.
bool CMachineDrawingPrim::GetThroughHeight(double& height) {
  CMachineViewCallbacks* view = GetMachineView();
  return view != nullptr && view->GetThroughHeight(this, height);
}

bool CMachineDrawingPrim::IsCutThrough() {
  // The absolute height, whichever way it was typed: a relative one's own value is a depth
  // below the region around it, by which every pocket would be a cut through the part.
  const double height = GetLineHeight();
  // A floor at or below zero is through without asking the opposite view. UndefinedHeight, a plain
  // cutout, ends here too.
  if (height == UndefinedHeight || height <= 1e-10) return true;
  double through = 0.0;
  // The margin absorbs small differences between the two views: with a through height of 3, a
  // floor at 3.00005 is through and one at 3.001 is not.
  return GetThroughHeight(through) && height <= through + 0.0001;
}

// In a view that uses stored heights GetRelativeHeight returns this same field, so a new value can
// only be captured while the view still works heights out.
void CMachineDrawingPrim::StoreRelativeHeight() { StoredRelativeHeight = GetRelativeHeight(); }

void CMachineDrawingPrim::StoreReferenceHeight() {
  CMachineViewCallbacks* view = GetMachineView();
  CMachineDrawingPrim* region =
      view != nullptr ? view->GetSolidOuterRegionOf(GetLineMachineTool(), this) : nullptr;
  // No region is stored as a reference of zero. A region without a height stores UndefinedHeight,
  // which GetLineHeight tests for before adding.
  StoredReferenceHeight = region != nullptr ? region->GetLineHeight() : 0.0;
}

double CMachineDrawingPrim::GetReferenceHeight() {
  CMachineViewCallbacks* view = GetMachineView();
  CMachineDrawingPrim* region = view != nullptr ? view->GetOuterRegionOfMachine(this) : nullptr;
  // The region's present height wins, even when it is undefined; the stored one serves only when
  // no region is found.
  return region != nullptr ? region->GetLineHeight() : StoredReferenceHeight;
}

// The result still belongs to the linked item and must not be deleted or installed in this line.
CMachineParams* CMachineDrawingPrim::GetLinkedMachineParams() {
  if (LinkIdent == -1) return nullptr;
  CMachineViewCallbacks* view = GetMachineView();
  CMachineDrawingPrim* linked = view != nullptr ? view->FindItemInView(LinkView, LinkIdent) : nullptr;
  return linked != nullptr ? linked->GetMachineParams() : nullptr;
}

double CMachineDrawingPrim::GetLinkedExtent() {
  // Only for items linked by LinkToOpposite; copies of a source are left out by their
  // CopySourceIdent. Zero stands for every case without an extent.
  if (CopySourceIdent != -1 || !Linked || !Auxiliary) return 0.0;
  CMachineViewCallbacks* view = GetMachineView();
  if (view == nullptr) return 0.0;
  auto* linked = dynamic_cast<CDrawingPrim*>(view->FindItemInView(LinkView, LinkIdent));
  if (linked == nullptr) return 0.0;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
  linked->GetBounds(minX, minY, maxX, maxY);
  // For linked bounds of 100 by 40, a bottom, front or back view gets the Y size, 40, and a left
  // or right view the X size, 100.
  switch (view->GetViewKind()) {
    case vBottom:
    case vFront:
    case vBack:  // the Back view sees the part as the Front view does, mirrored
      return maxY - minY;
    case vLeft:
    case vRight:
      return maxX - minX;
    default:
      return 0.0;
  }
}

// ---------------------------------------------------------------- links and settings

void CMachineDrawingPrim::LinkToCopySource(CMachineDrawingPrim* source) {
  // The source is remembered by ident and looked up when needed, so no pointer to it is kept.
  // These three fields are set outside the try block, so the link holds even if colouring or
  // placing fails.
  CopySourceIdent = source->GetIdent();
  Auxiliary = true;
  Linked = true;
  try {
    CMachineWorks* works = GetMachineWorks();
    CLineMachine* machine = works != nullptr ? works->MachineToolByMTT(GetLineMachineTool()) : nullptr;
    if (machine != nullptr) DrawAttributes.Colour = ShadeColor(machine->GetColor(), 176);
    // The copy gets the worked-out height as an absolute one: a source of -5 inside a region at 20
    // gives a copy at 15, whatever surrounds the copy in its own view.
    SetHeight(1, source->GetLineHeight());
    SetRegionRole(1);
  } catch (...) {
    // A copy that cannot be coloured or placed stays a plain linked copy.
  }
}

void CMachineDrawingPrim::LinkToOppositeItem(CMachineDrawingPrim* item, std::uint8_t role) {
  // Only ident and view kind are passed on; an item without a machine view gives kind 0.
  CMachineViewCallbacks* itemView = item->GetMachineView();
  LinkToOpposite(item->GetIdent(), itemView != nullptr ? itemView->GetViewKind() : 0, role);
}

void CMachineDrawingPrim::LinkToOpposite(std::int32_t ident, std::uint8_t viewKind, std::uint8_t role) {
  // Kept apart from CopySourceIdent, which marks a copy of a source. Unlike that link, this one
  // leaves the height alone.
  LinkIdent = ident;
  LinkView = viewKind;
  Auxiliary = true;
  Linked = true;
  CMachineWorks* works = GetMachineWorks();
  CLineMachine* machine = works != nullptr ? works->MachineToolByMTT(GetLineMachineTool()) : nullptr;
  if (machine != nullptr) DrawAttributes.Colour = ShadeColor(machine->GetColor(), 176);
  SetRegionRole(role);
}

// Fills the view's own record, which the caller may read but does not own. UndefinedHeight as
// height means that the line's own mode and value are captured; any other value is recorded as
// absolute.
TMachineSettingsRecord* CMachineDrawingPrim::SaveMachineSettings(bool second, double height) {
  CMachineViewCallbacks* view = GetMachineView();
  if (view == nullptr) return nullptr;
  TMachineSettingsRecord* record = view->GetLineSettingsRecord(second);
  if (record == nullptr) return nullptr;
  if (height != UndefinedHeight) {
    record->HeightMode = 1;
    record->Height = height;
  } else {
    GetHeight(record->HeightMode, record->Height);
  }
  // A line without parameters of its own leaves none: the record must not hand on those of
  // the line captured before it.
  record->Params.Clear();
  if (MachineParams != nullptr) {
    MachineParams->SaveToStream(&record->Params);
    // Mostly the class the record names already (a cut line after line): not written again.
    const char* paramsClass = MachineParams->ClassName();
    if (record->ParamsClass != paramsClass) record->ParamsClass = paramsClass;
  } else {
    record->ParamsClass.clear();
  }
  record->MachineType = MachineType;
  record->DrawAttributes = DrawAttributes;
  return record;
}

void CMachineDrawingPrim::RestoreMachineSettings(bool second) {
  ApplyMachineSettings(GetMachineView(), second);
}

void CMachineDrawingPrim::ApplyMachineSettings(CMachineViewCallbacks* view, bool second) {
  // The record may come from another view than the line's own, but the line must be in a machine
  // view itself.
  if (GetMachineView() == nullptr || view == nullptr) return;
  TMachineSettingsRecord* record = view->GetLineSettingsRecord(second);
  if (record != nullptr) ApplySettingsRecord(*record);
}

void CMachineDrawingPrim::ApplySettingsRecord(TMachineSettingsRecord& record) {
  SetHeight(record.HeightMode, record.Height);
  // Has to come before the parameters: a change of type installs defaults, which would wipe out
  // captured values loaded earlier.
  SetLineMachineTool(record.MachineType);
  // Without captured parameters the line keeps the ones it was made with. The parameters are
  // read into an object of their own class: a line made while another machine was the one of
  // new lines has that machine's kind of parameters, whose record differs (reading it from
  // these bytes ran past their end).
  if (record.Params.GetSize() > 0) {
    if (MachineParams == nullptr || record.ParamsClass != MachineParams->ClassName()) {
      std::unique_ptr<TComponent> made = CreateComponentByName(record.ParamsClass, nullptr);
      // The line takes the object only after the cast has succeeded; one of another kind is freed
      // with made.
      if (auto* params = dynamic_cast<CMachineParams*>(made.get())) {
        made.release();
        ReplaceMachineParams(params, true);
      }
    }
    if (MachineParams != nullptr) {
      // The same record serves many lines, and each read leaves the position at the end of what it
      // read.
      record.Params.SetPosition(0);
      MachineParams->LoadFromStream(&record.Params);
    }
  }
  DrawAttributes = record.DrawAttributes;
}

// ---------------------------------------------------------------- texts

AnsiString CMachineDrawingPrim::GetPropertyText(int index, const AnsiString&) {
  // Indexes 8, 100 and 101 are answered by the line itself; for others the parameters' text
  // stands.
  AnsiString text = MachineParams != nullptr ? MachineParams->GetPropertyText(index) : AnsiString();
  if (index == 8) return IsClosedWP() ? FormatItemArea(GetArea()) : AnsiString("Undefined");
  if (index == 100) {
    const double height = GetLineHeight();
    CMachineWorks* works = GetMachineWorks();
    // Without this test the marker value would be multiplied into a huge negative volume. An area
    // of 200 at height 5 passes 1000 to VolumeToText.
    if (!IsDefinedHeight(height, 1e-9) || works == nullptr) return "Undefined";
    return works->VolumeToText(GetArea() * height);
  }
  if (index == 101) {
    // A group answers with its members' machine, whatever its own field holds.
    const std::uint8_t type = GetLineMachineTool();
    if (type == mttUndefined) return "Undefined";
    CMachineWorks* works = GetMachineWorks();
    CLineMachine* machine = works != nullptr ? works->MachineToolByMTT(type) : nullptr;
    if (machine == nullptr) return "Undefined";
    text = machine->GetDisplayName();
    if (machine->IsFabricationMachine()) text += " " + machine->GetLineDescription(this);
  }
  return text;
}

// ---------------------------------------------------------------- stream record

void CMachineDrawingPrim::SkipOldList(TStream* stream) {
  // Entries are 20 bytes, so a count of 3 skips 60. The product is formed in 64 bits, since a
  // damaged count such as 200000000 would overflow 32, and it is checked before the position
  // moves.
  const auto count = stream->ReadValue<std::int32_t>();
  if (count < 0 || static_cast<std::int64_t>(count) * 20 > stream->Remaining())
    throw EReadError("Damaged line record");
  stream->Seek(static_cast<std::int64_t>(count) * 20, soFromCurrent);
}

// A fixed part of 26 bytes, a count of 4 bytes and then entries of 24 bytes: with two entries the
// block takes 78.
void CMachineDrawingPrim::SkipOldBlock(TStream* stream) {
  stream->ReadValue<std::uint8_t>();
  stream->ReadValue<double>();
  stream->ReadValue<std::uint8_t>();
  stream->ReadValue<double>();
  stream->ReadValue<double>();
  const auto count = stream->ReadValue<std::int32_t>();
  if (count < 0 || static_cast<std::int64_t>(count) * 24 > stream->Remaining())
    throw EReadError("Damaged line record");
  stream->Seek(static_cast<std::int64_t>(count) * 24, soFromCurrent);
}

// LoadFromStream reads these fields in exactly this order, so a change here needs a matching one
// there, told apart by the marker. LinkIdent, LinkView and StoredRelativeHeight are not written.
void CMachineDrawingPrim::SaveToStream(TStream* stream) {
  CAbstractDrawingPrim::SaveToStream(stream);
  stream->WriteValue<std::int32_t>(kMachineRecordMarker);
  stream->WriteValue<double>(HeightValue);
  stream->WriteValue<std::uint8_t>(HeightMode);
  stream->WriteValue<double>(HeightLimit);
  if (MachineParams != nullptr) {
    WriteComponent(*stream, *MachineParams);
  } else {
    // The reader expects a component at this place, so a line without parameters writes a plain
    // one to keep the following fields aligned.
    CMachineParams plain(nullptr);
    WriteComponent(*stream, plain);
  }
  stream->WriteValue<std::uint8_t>(MachineType);
  stream->WriteValue<std::int32_t>(CopySourceIdent);
  stream->WriteValue<std::uint8_t>(DirectionReversed ? 1 : 0);
  stream->WriteValue<std::uint8_t>(ProfileMode);
  stream->WriteValue<std::uint8_t>(Boundary ? 1 : 0);
  stream->WriteValue<double>(StoredReferenceHeight);
  stream->WriteValue<std::uint8_t>(RegionRole);
}

int CMachineDrawingPrim::LoadFromStream(TStream* stream) {
  const int result = CAbstractDrawingPrim::LoadFromStream(stream);
  // Gives fields that an older layout lacks, such as HeightLimit, Boundary and RegionRole, their
  // defaults before reading starts.
  ResetMachineState();
  int version = fParent != nullptr ? fParent->GetFileVersion() : kCurrentFileVersion;
  if (version < 10) version = 10;  // older streams are read as the oldest layout we know

  std::int32_t marker = Read<std::int32_t>(stream);
  if (marker < kMachineRecordFirstMarker || marker > kMachineRecordMarker) {
    // A record without a marker begins directly with the height, so the four bytes are given back.
    // Marker 0 then fails every marker test below.
    stream->Seek(-4, soFromCurrent);
    marker = 0;
  }

  if (version == 10) {
    // This layout has no mode byte; its heights are absolute.
    HeightValue = ReadFiniteValue(*stream);
    HeightMode = 1;
  } else {
    HeightValue = ReadFiniteValue(*stream);
    HeightMode = Read<std::uint8_t>(stream);
    if (marker >= 1005) HeightLimit = ReadFiniteValue(*stream);
  }
  // Only the upper end is capped; negative heights, UndefinedHeight among them, pass unchanged.
  if (HeightValue > MaxLineHeight) HeightValue = MaxLineHeight;

  if (version == 10 || version == 11) {
    // Twenty bytes of these two layouts that are read only to reach the next field.
    Read<double>(stream);
    Read<double>(stream);
    Read<std::int32_t>(stream);
  }
  if (version >= 12 && version <= 18) SkipOldList(stream);
  // Version 17 holds both, the list first.
  if (version == 17) SkipOldBlock(stream);

  if (version <= 14) {
    // These files hold no parameters, so the line gets the defaults of the current machine, or a
    // plain object if there are none.
    CMachineWorks* works = GetMachineWorks();
    CLineMachine* machine = works != nullptr ? works->MachineToolByMTT(works->GetCurrentMachineType()) : nullptr;
    CMachineParams* params = machine != nullptr ? machine->CreateDefaultLineParams() : nullptr;
    ReplaceMachineParams(params != nullptr ? params : new CMachineParams(nullptr), true);
  } else {
    std::unique_ptr<CMachineParams> params = ReadComponentAs<CMachineParams>(*stream);
    ReplaceMachineParams(params.release(), true);
    // Records with these two markers carry operation parameters right after the component.
    if (marker == 1001 || marker == 1002) MachineParams->LoadOperationParams(stream);
  }

  // Earlier versions store no type, and the line keeps the one the reset gave it.
  if (version >= 17) {
    std::uint8_t type = 0;
    if (InheritsFromClassName(MachineParams, "CTapParams")) {
      // Tapping lines of some old files carry stray bytes before their type: read up to the
      // tapper's code (ReadValue stops at the end of the stream with a read error).
      do {
        type = Read<std::uint8_t>(stream);
      } while (type != mttTapper);
    } else {
      type = Read<std::uint8_t>(stream);
    }
    if (!IsLineMachineType(type)) throw EReadError("Damaged line record: machine type " + std::to_string(type));
    // Written to the field directly: SetLineMachineTool would replace the parameters just read
    // with defaults.
    MachineType = type;
  }

  if (version <= 19) {
    CopySourceIdent = -1;
  } else {
    CopySourceIdent = Read<std::int32_t>(stream);
    // Old idents from 10001 to 999998 are moved up, so 10500 becomes 1000500; -1 and idents up to
    // 10000 stay.
    if (version < 24 && CopySourceIdent > 10000 && CopySourceIdent < 999999) CopySourceIdent += 990000;
  }
  DirectionReversed = version <= 20 ? false : ReadBool(stream);
  ProfileMode = version <= 21 ? 0 : Read<std::uint8_t>(stream);
  if (marker >= 1002) Boundary = ReadBool(stream);
  if (marker >= 1006) StoredReferenceHeight = ReadFiniteValue(*stream);
  if (marker >= 1008) RegionRole = Read<std::uint8_t>(stream);

  // The stored parameters of these comment lines are dropped for defaults, but only after the
  // whole record has been read, so the stream position is right.
  if (marker == 1003 && MachineType == mttComment) {
    CMachineWorks* works = GetMachineWorks();
    CLineMachine* machine = works != nullptr ? works->MachineToolByMTT(mttComment) : nullptr;
    CMachineParams* params = machine != nullptr ? machine->CreateDefaultLineParams() : nullptr;
    if (params != nullptr) ReplaceMachineParams(params, true);
  }
  return result;
}
