/*
 * Writes a design's views and settings as one versioned section, reads such a section back, and
 * passes requests for the whole design on to its views. SaveToStream and ReadSection mirror each
 * other field by field, so a field added to one needs its counterpart in the other, guarded by the
 * version number. Reading fills a scratch design whose views are handed over only after a complete
 * read, and copying is a write to memory followed by such a read. The virtual NewCollection and
 * NewContainer decide which kind of design and view is made.
 */
#include "drawing/collection.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "drawing/machine_drawing_container.h"
#include "drawing/machine_group.h"
#include "foundation/message_dialog.h"

namespace {

// A view's component stream takes at least "TPF0", a length byte and the list ends.
constexpr std::int64_t kMinViewBytes = 8;

}  // namespace

// The group makers ignore the owner they are given and start without one, while the view makers
// pass it on to the new view.
void RegisterGroupAndViewClasses() {
  RegisterComponentClass("CGroup", "CDrawingPrim", [](TComponent*) { return new CGroup(0, false, nullptr); });
  RegisterComponentClass("CMachineGroup", "CGroup", [](TComponent*) { return new CMachineGroup(0, nullptr); });
  RegisterComponentClass("CDrawingContainer", "", [](TComponent* owner) { return new CDrawingContainer(owner); });
  RegisterComponentClass("CMachineDrawingContainer", "CDrawingContainer",
                         [](TComponent* owner) { return new CMachineDrawingContainer(owner); });
}

CCollectionDrawingContainer::CCollectionDrawingContainer(TComponent* owner) : TComponent(owner) {}

// An exception leaving a destructor would end the program, so one thrown while the views are
// emptied stops here.
CCollectionDrawingContainer::~CCollectionDrawingContainer() {
  try {
    Clear();
  } catch (...) {
    // The views go with the list either way.
  }
}

// The new view belongs to this design, and its class is chosen by NewContainer. It takes over the
// undo setting last given to SetUndoEnabled.
CDrawingContainer* CCollectionDrawingContainer::AddContainer() {
  CDrawingContainer* view = NewContainer(this);
  view->UndoEnabled = UndoEnabledAll;
  Views.Add(view);
  return view;
}

// Scratch designs and copies are made through this call, so the override in the machine design
// keeps them of the same kind as their source.
CCollectionDrawingContainer* CCollectionDrawingContainer::NewCollection() { return new CCollectionDrawingContainer(); }

CDrawingContainer* CCollectionDrawingContainer::NewContainer(TComponent* owner) { return new CDrawingContainer(owner); }

CCollectionDrawingContainer* CMachineCollectionDrawingContainer::NewCollection() {
  return new CMachineCollectionDrawingContainer();
}

CDrawingContainer* CMachineCollectionDrawingContainer::NewContainer(TComponent* owner) {
  return new CMachineDrawingContainer(owner);
}

// An index outside the list gives null, so callers may ask for a view the design does not have.
CDrawingContainer* CCollectionDrawingContainer::GetContainer(int index) {
  if (index < 0 || index >= Views.GetCount()) return nullptr;
  return Views[index];
}

int CCollectionDrawingContainer::IndexOfContainer(CDrawingContainer* view) { return Views.IndexOf(view); }

// Empties the views but keeps them in the list; ClearViews is what removes them. The preview
// returns to the values a new design starts with, while the lock and the editor mode stay as they
// are.
void CCollectionDrawingContainer::Clear() {
  for (CDrawingContainer* view : Views) view->ClearAll();
  PreviewRotation[0] = PreviewRotation[1] = PreviewRotation[2] = 0.0f;
  PreviewRotation[3] = 1.0f;
  PreviewScale = FLT_MAX;
}

void CCollectionDrawingContainer::ClearViews() {
  // Going from the end keeps the remaining indexes valid, and each view leaves the list before it
  // is freed, so the list holds no dead pointer.
  for (int i = Views.GetCount() - 1; i >= 0; --i) {
    CDrawingContainer* view = Views[i];
    Views.Delete(i);
    delete view;
  }
}

// ---------------------------------------------------------------- writing

void CCollectionDrawingContainer::RenumberViews() {
  for (int i = 0; i < Views.GetCount(); ++i) {
    CDrawingContainer* view = Views[i];
    // Views with counters up to the threshold keep their idents, so most saves need not touch any
    // links.
    if (view->NextObjIdent <= kRenumberThreshold) continue;
    // The map is applied to the links of every view, the renumbered one included. The last
    // argument is true just for the opposite view: i ^ 1 pairs 0 with 1, 2 with 3 and 4 with 5.
    const auto map = view->RenumberIdents();
    // Links into the renumbered view follow it; copy sources live in the opposite view.
    for (int j = 0; j < Views.GetCount(); ++j)
      Views[j]->RemapLinksToView(static_cast<std::uint8_t>(i), map, j == (i ^ 1));
  }
}

void CCollectionDrawingContainer::SaveToStream(TStream* stream, bool renumber) {
  // Both fields are refreshed from the editor at each write, copies in memory included; without an
  // editor they fall back to 0 and false.
  EditorMode = EditorState != nullptr ? EditorState->GetEditorMode() : 0;
  NodeEditing = EditorState != nullptr && EditorState->GetNodeEditing();
  if (renumber) RenumberViews();
  // The number takes exactly two characters and the closing 0 ends it for the reader. A version of
  // three digits would lose its last one here.
  char head[8] = {'Q', 'W', 'D', 'R', 'W', '?', '?', 0};
  const std::string digits = std::to_string(kCurrentFileVersion);
  head[5] = digits[0];
  head[6] = digits[1];
  stream->WriteBuffer(head, 8);
  stream->WriteValue<std::uint8_t>(Locked ? 1 : 0);
  WriteStringToStream(kProgramVersionText, *stream);
  stream->WriteValue<std::int32_t>(Views.GetCount());
  for (CDrawingContainer* view : Views) {
    // A view is written in two parts, first its component stream and then its contents;
    // ReadSection reads them back in the same order.
    WriteComponent(*stream, *view);
    view->SaveViewToStream(stream, renumber);
  }
  for (float f : PreviewRotation) stream->WriteValue<float>(f);
  stream->WriteValue<float>(PreviewScale);
  stream->WriteValue<std::uint8_t>(EditorMode);
  stream->WriteValue<std::uint8_t>(NodeEditing ? 1 : 0);
}

bool CCollectionDrawingContainer::SaveToFile(const AnsiString& fileName) {
  const AnsiString temporary = fileName + ".tmp~";
  try {
    // The section is built in memory first, so a failure while writing the views happens before
    // any file is created. Renumbering is on, so saving can change idents in the open design too.
    TMemoryStream section;
    SaveToStream(&section, true);
    {
      // The inner scope closes the file before the rename, which can fail on a file that is still
      // open.
      TFileStream file(temporary, fmCreate);
      if (section.GetSize() > 0) file.WriteBuffer(section.Memory(), static_cast<std::int32_t>(section.GetSize()));
      file.Flush();
    }
    // The error code form lets a failed rename be reported with the file's name; the exception
    // thrown for it is caught just below, where the temporary file is removed.
    std::error_code ec;
    std::filesystem::rename(temporary, fileName, ec);
    if (ec) throw EWriteError("Cannot replace " + fileName + ": " + ec.message());
  } catch (const std::exception&) {
    std::error_code ec;
    std::filesystem::remove(temporary, ec);
    ShowError("Error saving design.");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- reading

std::uint8_t CCollectionDrawingContainer::ReadSection(TStream* stream) {
  // Version holds the file's number while the views are read, since they are given this design.
  // The guard puts the current number back on every way out, early returns and exceptions
  // included.
  struct VersionReset {
    std::int32_t& v;
    ~VersionReset() { v = kCurrentFileVersion; }
  } reset{Version};
  char head[8] = {};
  stream->ReadBuffer(head, 8);
  // Up to three characters after the magic are parsed, so "29" followed by a 0 byte gives 29. Text
  // that is no number gives 0 and ends in result 1.
  char digits[4] = {head[5], head[6], head[7], 0};
  const long version = std::strtol(digits, nullptr, 0);
  if (version <= 0) return 1;
  if (version >= 30) return 3;
  Version = static_cast<std::int32_t>(version);
  // Files before version 26 carry no lock, so Locked keeps the value LoadFromStream put there:
  // that of the design being replaced.
  if (version >= 26) Locked = stream->ReadValue<std::uint8_t>() != 0;
  LoadedVersion = Version;
  // The magic is compared only after the version and the lock byte, so data without a usable
  // version number returns a code instead of throwing this error.
  if (std::memcmp(head, kDesignMagic, 5) != 0) throw EReadError(kInvalidDesignText);
  if (version >= 29) ProgramVersionText = ReadStringFromStream(*stream);
  const auto count = stream->ReadValue<std::int32_t>();
  // A damaged count is refused before any view is made: 6 views need at least 48 remaining bytes.
  // The product is taken in 64 bits so that a huge count cannot overflow past the check.
  if (count < 0 || static_cast<std::int64_t>(count) * kMinViewBytes > stream->Remaining())
    throw EReadError("Damaged design: view count " + std::to_string(count));
  for (int i = 0; i < count; ++i) {
    std::unique_ptr<CDrawingContainer> view = ReadComponentAs<CDrawingContainer>(*stream);
    CDrawingContainer* raw = view.release();
    // The view joins the list before its contents are read, so if that read throws it goes with
    // the scratch design.
    Views.Add(raw);
    raw->LoadViewFromStream(stream, this);
  }
  if (version >= 23) {
    for (float& f : PreviewRotation) f = stream->ReadValue<float>();
    PreviewScale = stream->ReadValue<float>();
    // Infinities and NaN are refused here. The largest float, which Clear uses as the scale, is
    // finite and passes.
    for (float f : PreviewRotation)
      if (!std::isfinite(f)) throw EReadError("Damaged design: preview rotation");
    if (!std::isfinite(PreviewScale)) throw EReadError("Damaged design: preview scale");
  }
  // Sections before version 27 end without these two fields, so they get fixed values.
  EditorMode = 0;
  NodeEditing = false;
  if (version >= 27) {
    EditorMode = stream->ReadValue<std::uint8_t>();
    NodeEditing = stream->ReadValue<std::uint8_t>() != 0;
  }
  return 0;
}

void CCollectionDrawingContainer::AdoptViews(CCollectionDrawingContainer& from) {
  // Taking the first view each time keeps the view order and leaves the other design empty, so its
  // destructor no longer reaches these views.
  while (from.Views.GetCount() > 0) {
    CDrawingContainer* view = from.Views[0];
    from.Views.Delete(0);
    // The parent must be changed as well, or the view would still point to the scratch design
    // after that is freed.
    view->FParent = this;
    view->UndoEnabled = UndoEnabledAll;
    Views.Add(view);
  }
}

std::uint8_t CCollectionDrawingContainer::LoadFromStream(TStream* stream) {
  // The section is read whole into a scratch design; only a complete read replaces this one,
  // so a damaged or truncated file leaves the open design as it was.
  std::unique_ptr<CCollectionDrawingContainer> scratch(NewCollection());
  scratch->DryRunFirst = false;
  scratch->Locked = Locked;
  std::uint8_t result = 0;
  try {
    result = scratch->ReadSection(stream);
  } catch (const EReadError& e) {
    // The message for a file that is no design passes unchanged; other read errors are wrapped as
    // damage.
    if (e.Message() == kInvalidDesignText) throw;
    throw EReadError(AnsiString("The design file is damaged or incomplete: ") + e.what());
  } catch (const EStreamError& e) {
    throw EReadError(AnsiString("The design file is damaged or incomplete: ") + e.what());
  }
  Version = kCurrentFileVersion;
  // For an unsupported version the open design has not been touched yet.
  if (result != 0) return result;
  TakeDesignFrom(*scratch);
  return 0;
}

// The other design must not be this one, since its own views are dropped before any are taken
// over. EditorState and UndoEnabledAll are not part of the section and stay as they are.
void CCollectionDrawingContainer::TakeDesignFrom(CCollectionDrawingContainer& other) {
  Clear();
  ClearViews();
  AdoptViews(other);
  Locked = other.Locked;
  LoadedVersion = other.LoadedVersion;
  ProgramVersionText = other.ProgramVersionText;
  std::memcpy(PreviewRotation, other.PreviewRotation, sizeof(PreviewRotation));
  PreviewScale = other.PreviewScale;
  EditorMode = other.EditorMode;
  NodeEditing = other.NodeEditing;
}

std::uint8_t CCollectionDrawingContainer::LoadDesignFromStream(TStream* stream) {
  const std::uint8_t result = LoadFromStream(stream);
  // The class of the first view decides for the whole design.
  if (result != 0 || Views.GetCount() == 0 || std::strcmp(Views[0]->ClassName(), "CDrawingContainer") != 0)
    return result;
  // Views of files from before the machine layer become machine views with machine groups.
  std::vector<std::unique_ptr<TMemoryStream>> records;
  // The old views are written to memory and read back into machine views. LoadFromStream has
  // already set Version to the current number, which is the format these records are written in.
  for (CDrawingContainer* view : Views) {
    auto record = std::make_unique<TMemoryStream>();
    view->SaveViewToStream(record.get(), true);
    record->SetPosition(0);
    records.push_back(std::move(record));
  }
  ClearViews();
  for (auto& record : records) {
    CDrawingContainer* view = new CMachineDrawingContainer(this);
    Views.Add(view);
    view->LoadViewFromStream(record.get(), this);
    view->UndoEnabled = UndoEnabledAll;
  }
  for (CDrawingContainer* view : Views) {
    std::vector<std::unique_ptr<TMemoryStream>> groups;
    // Each group is kept as its ident followed by its own stream, so that it can be made again
    // under the same ident.
    for (CGroup* g : *view->GroupObjList) {
      auto s = std::make_unique<TMemoryStream>();
      s->WriteValue<std::int32_t>(g->GetIdent());
      g->SaveToStream(s.get());
      s->SetPosition(0);
      groups.push_back(std::move(s));
    }
    // The loop takes the first group anew each time and ends because a deleted group leaves the
    // view's list.
    while (view->GroupObjList->GetCount() > 0) {
      CGroup* g = (*view->GroupObjList)[0];
      g->UndoTracked = false;
      delete g;
    }
    // The new groups are made in a first pass and filled in a second, so the view holds all their
    // idents before any contents are read.
    std::vector<CGroup*> made;
    for (auto& s : groups) {
      auto* g = new CMachineGroup(s->ReadValue<std::int32_t>(), view);
      g->UndoTracked = true;
      view->GroupObjList->Add(g);
      made.push_back(g);
    }
    // The ident was already consumed when the group was made, so reading continues at the
    // contents. The qualified call uses the base class's reader even if the machine group
    // overrides it.
    for (std::size_t i = 0; i < made.size(); ++i) made[i]->CGroup::LoadFromStream(groups[i].get());
    // The conversion is not a change by the user, so the design does not count as modified after
    // loading.
    view->SetUnmodified();
  }
  return result;
}

// Goes through LoadFromStream, so plain views stay plain here. An unsupported version gives false
// without a message, since only exceptions are shown.
bool CCollectionDrawingContainer::LoadFromFile(const AnsiString& fileName, bool showErrors) {
  try {
    TFileStream file(fileName, fmOpenRead);
    return LoadFromStream(&file) == 0;
  } catch (const std::exception& e) {
    if (showErrors && !IsSilentException(e)) ShowError(AnsiString("Error loading design.\n\n") + e.what());
    return false;
  }
}

// The caller owns the copy. With renumber set, the idents of this design may change as well,
// because they are renumbered while it is written.
CCollectionDrawingContainer* CCollectionDrawingContainer::CreateCopy(bool renumber) {
  std::vector<std::uint8_t> written;
  try {
    TMemoryStream stream;
    SaveToStream(&stream, renumber);
    written = stream.TakeBytes();
  } catch (const std::exception&) {
    return nullptr;
  }
  return CopyFromWriting(written);
}

std::vector<std::uint8_t> CCollectionDrawingContainer::WriteWithLeastCounters() {
  struct TCounters {
    CDrawingContainer* View;
    std::int32_t Items, Groups;
  };
  // Declared before the guard that refers to it, so it is destroyed after the guard has put the
  // counters back.
  std::vector<TCounters> kept;
  // The views get their own counters back however the writing ends.
  struct TRestore {
    std::vector<TCounters>& Kept;
    ~TRestore() {
      for (const TCounters& c : Kept) {
        c.View->NextObjIdent = c.Items;
        c.View->NextGroupIdent = c.Groups;
      }
    }
  } restore{kept};
  kept.reserve(static_cast<std::size_t>(Views.GetCount()));
  for (CDrawingContainer* view : Views) {
    // The old counters are kept before the view's are changed. Items with idents 3 and 7 give a
    // counter of 8, and a view without items gives 1; auxiliary items and groups do not count.
    kept.push_back({view, view->NextObjIdent, view->NextGroupIdent});
    std::int32_t items = 1, groups = kFirstGroupIdent;
    for (CGraphic* p : *view->GraphObjList)
      if (!p->Auxiliary) items = std::max(items, p->GetIdent() + 1);
    for (CGroup* g : *view->GroupObjList)
      if (!g->Auxiliary) groups = std::max(groups, g->GetIdent() + 1);
    view->NextObjIdent = items;
    view->NextGroupIdent = groups;
  }
  TMemoryStream stream;
  // Written without renumbering, which would change the idents in the drawing itself.
  SaveToStream(&stream, false);
  return stream.TakeBytes();
}

CCollectionDrawingContainer* CCollectionDrawingContainer::CopyFromWriting(const std::vector<std::uint8_t>& written) {
  std::unique_ptr<CCollectionDrawingContainer> copy(NewCollection());
  try {
    // The copy's undo setting starts as off, so the views it takes over do not record undo until
    // SetUndoEnabled is called on it.
    TMemoryStream stream(written);
    copy->DryRunFirst = false;
    copy->LoadFromStream(&stream);
  } catch (const std::exception&) {
    return nullptr;
  }
  return copy.release();
}

// ---------------------------------------------------------------- across views

bool CCollectionDrawingContainer::IsModified() {
  for (CDrawingContainer* view : Views)
    if (view->IsModified()) return true;
  return false;
}

void CCollectionDrawingContainer::SetUnmodified() {
  for (CDrawingContainer* view : Views) view->SetUnmodified();
}

void CCollectionDrawingContainer::SetUndoEnabled(bool enabled) {
  // The setting is remembered so that views added or loaded later get it too.
  UndoEnabledAll = enabled;
  for (CDrawingContainer* view : Views) view->UndoEnabled = enabled;
}

void CCollectionDrawingContainer::DeleteInvalidLines() {
  for (CDrawingContainer* view : Views) view->DeleteInvalidLines();
}

void CCollectionDrawingContainer::DeleteInvalidItems() {
  for (CDrawingContainer* view : Views) view->DeleteInvalidItems();
}

void CCollectionDrawingContainer::DissolveSingleItemGroups() {
  for (CDrawingContainer* view : Views) view->DissolveSingleItemGroups();
}

void CCollectionDrawingContainer::MergeContinuedLines(bool recordUndo) {
  for (CDrawingContainer* view : Views) view->MergeContinuedLines(recordUndo);
}
