#include "drawing/machine_drawing_container.h"

#include <atomic>

#include "drawing/collection.h"
#include "drawing/item_painter.h"
#include "drawing/machine_group.h"
#include "drawing/text_objects.h"

namespace {
std::uint64_t NextInstanceNumber() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace

CMachineDrawingContainer::CMachineDrawingContainer(TComponent* owner)
    : CDrawingContainer(owner), instanceNumber_(NextInstanceNumber()) {
  // The base constructor made a plain selection group; the machine view selects through a
  // machine group.
  CMachineDrawingContainer::Init(FParent);
  ResetViewSettings();
}

void CMachineDrawingContainer::Init(CCollectionDrawingContainer* collection) {
  StoredHeights = false;
  ViewKind = 255;
  CDrawingContainer::Init(collection);
}

CGroup* CMachineDrawingContainer::NewGroup(bool takeIdent) {
  const std::int32_t ident = takeIdent ? NextGroupIdent++ : -1;
  return new CMachineGroup(ident, this);
}

void CMachineDrawingContainer::SaveViewToStream(TStream* stream, bool renumber) {
  CDrawingContainer::SaveViewToStream(stream, renumber);
  stream->WriteValue<std::int32_t>(kMachineViewMarker);
  stream->WriteValue<std::uint8_t>(StoredHeights ? 1 : 0);
}

void CMachineDrawingContainer::LoadViewFromStream(TStream* stream, CCollectionDrawingContainer* collection) {
  const bool storedHeights = StoredHeights;
  CDrawingContainer::LoadViewFromStream(stream, collection);
  StoredHeights = storedHeights;
  if (stream->Remaining() < 4) return;
  const auto marker = stream->ReadValue<std::int32_t>();
  if (marker == kMachineViewMarker) {
    StoredHeights = stream->ReadValue<std::uint8_t>() != 0;
  } else {
    // An older view record: whatever follows starts where the block would have.
    stream->Seek(-4, soFromCurrent);
  }
}

CDrawingContainer* CMachineDrawingContainer::CreateCopy() {
  try {
    TMemoryStream stream;
    SaveViewToStream(&stream, false);
    stream.SetPosition(0);
    auto copy = std::make_unique<CMachineDrawingContainer>(Owner);
    copy->LoadViewFromStream(&stream, FParent);
    // A copy stands outside the design's list: it keeps the kind its source has by position.
    copy->ViewKind = GetViewKind();
    return copy.release();
  } catch (const std::exception&) {
    return nullptr;
  }
}

void CMachineDrawingContainer::RecordDisplayList(CItemPainter& painter) {
  const std::uint8_t machine = GetViewMachineTool();
  CDrawingPrim* outline = GetOutermostRegion(machine);
  if (outline != nullptr && (!outline->IsClosedWP() || GetViewKind() != 0)) outline = nullptr;
  TItemDrawState& state = painter.State();
  const double pixelSize = state.PixelSize;
  const bool wide = state.WideLinesAsPolygons;
  struct Restore {
    TItemDrawState& state;
    double pixelSize;
    bool wide;
    ~Restore() {
      state.PixelSize = pixelSize;
      state.WideLinesAsPolygons = wide;
    }
  } restore{state, pixelSize, wide};
  // The list serves every zoom: it is made at a resolution finer than any screen shows.
  state.PixelSize = 0.0025;
  state.WideLinesAsPolygons = false;
  for (int i = 0; i < GraphObjList->GetCount(); ++i) {
    CGraphic* item = (*GraphObjList)[i];
    item->DrawingTest = true;
    const bool through = item->CanCutThrough();
    item->DrawingTest = false;
    if (through || item->Auxiliary || item->GetLineMachineTool() != machine) continue;
    CDrawingPrim* group = item->GetGroup();
    if (group != nullptr && group->Auxiliary) continue;
    if (outline != nullptr && (item == outline || item->GetOutermostGroup() == outline)) continue;
    item->Draw(painter, kRenderMode);
  }
}

CDrawingPrim* CMachineDrawingContainer::ConvertTTFTextToLines(bool recordUndo, COutLineTTFText* text,
                                                              bool outerOnly, bool groupAll,
                                                              bool noCharGroups, bool groupContours) {
  if (text != nullptr) {
    // Settings record 1 feeds the traced lines: the text's own settings, at the height of the
    // region that encloses the text, or the text's own height when nothing does.
    CDrawingPrim* outer = GetOuterRegionOfAny(text);
    text->SaveMachineSettings(true, outer != nullptr ? outer->GetLineHeight() : UndefinedHeight);
  }
  return CDrawingContainer::ConvertTTFTextToLines(recordUndo, text, outerOnly, groupAll, noCharGroups,
                                                  groupContours);
}
