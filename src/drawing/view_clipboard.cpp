// Copying a view's selection to the clipboard and pasting drawing items or plain text into a
// view, also across running copies of the program.
#include <algorithm>
#include <cstring>
#include <memory>

#include "drawing/clipboard.h"
#include "drawing/collection.h"
#include "drawing/drawing_container.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/stroke_font.h"
#include "drawing/text_objects.h"
#include "drawing/view_editor.h"
#include "foundation/message_dialog.h"

namespace {

CClipboardService* gClipboard = nullptr;

// Whether a text pasted from one view into the other reads mirrored: the Bottom view is seen
// from the other side of the part.
bool MirrorsTexts(std::int32_t source, int target) {
  auto other = [](std::int64_t v) { return v == 0 || (v >= 2 && v <= 5); };
  if (target == -1) return false;
  return (source == 1 && other(target)) || (target == 1 && other(source));
}

}  // namespace

CClipboardService* GetClipboardService() { return gClipboard; }
void SetClipboardService(CClipboardService* service) { gClipboard = service; }

// ---------------------------------------------------------------- the template stream

std::int32_t TTemplateMemoryStream::Read(void* buffer, std::int32_t count) {
  if (count <= 0 || pos_ >= size_) return 0;
  const std::int64_t n = std::min<std::int64_t>(count, size_ - pos_);
  std::memcpy(buffer, data_ + pos_, static_cast<std::size_t>(n));
  pos_ += n;
  return static_cast<std::int32_t>(n);
}

std::int64_t TTemplateMemoryStream::Seek(std::int64_t offset, std::uint16_t origin) {
  std::int64_t target = offset;
  if (origin == soFromCurrent) target = pos_ + offset;
  else if (origin == soFromEnd) target = size_ + offset;
  pos_ = std::clamp<std::int64_t>(target, 0, size_);
  return pos_;
}

// ---------------------------------------------------------------- plain text

std::vector<AnsiString> SplitPastedText(const AnsiString& text) {
  std::size_t length = std::min(text.size(), kMaxPastedTextLength);
  // Never half a character: the cut backs off to the start of a UTF-8 sequence.
  if (length < text.size())
    while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  std::vector<AnsiString> lines;
  AnsiString line;
  bool open = false;
  for (std::size_t i = 0; i < length; ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
      if (c == '\r' && i + 1 < length && text[i + 1] == '\n') ++i;
    } else {
      line += c;
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
}

// ---------------------------------------------------------------- copy

bool CDrawingContainer::CopyToClipboard(CGroup* selection, bool includeAuxiliary) {
  if (selection == nullptr || selection->GetItemsCount() == 0) return false;
  TMemoryStream stream;
  const std::int32_t position = FParent != nullptr ? FParent->IndexOfContainer(this) : -1;
  stream.WriteValue<std::int32_t>(position);
  selection->WriteItems(&stream, includeAuxiliary);
  // Auxiliary items left out may leave nothing to copy.
  std::int32_t written = 0;
  std::memcpy(&written, stream.Memory() + 4, sizeof(written));
  if (written == 0) return false;
  AnsiString text;
  const int n = selection->GetItemsCount();
  for (int i = 0; i < n; ++i) {
    auto* item = dynamic_cast<CAbstractText*>(selection->GetItem(i));
    if (item == nullptr || (!includeAuxiliary && item->Auxiliary)) continue;
    text += item->GetText();
    text += "\r\n";
  }
  if (!text.empty()) text.resize(text.size() - 2);
  // A clipboard that refuses the data makes the copy fail: a cut must then keep its items.
  CClipboardService* clipboard = GetClipboardService();
  return clipboard != nullptr && clipboard->SetContents(stream.Bytes(), text);
}

bool CDrawingContainer::ClipboardHasObjects() {
  CClipboardService* clipboard = GetClipboardService();
  if (clipboard == nullptr) return false;
  try {
    return clipboard->HasPrivateData();
  } catch (const std::exception&) {
    return false;  // a clipboard that cannot be asked holds nothing pastable
  }
}

// ---------------------------------------------------------------- paste

bool CDrawingContainer::PasteFromClipboard(CGroupsList* groups, TListT<CGraphic>* primitives) {
  if (groups != nullptr) groups->SetCount(0);
  if (primitives != nullptr) primitives->SetCount(0);
  CClipboardService* clipboard = GetClipboardService();
  std::vector<std::uint8_t> data;
  AnsiString text;
  bool pasted = false;
  if (clipboard != nullptr && clipboard->GetPrivateData(data)) {
    pasted = PastePrivateData(data, groups, primitives);
  } else if (clipboard != nullptr && clipboard->GetText(text)) {
    const std::vector<AnsiString> lines = SplitPastedText(text);
    if (!lines.empty()) StartUndoTransaction();
    bool mirrorH = false, mirrorV = false;
    if (Editor != nullptr) Editor->GetTextMirroring(mirrorH, mirrorV);
    for (std::size_t n = 0; n < lines.size(); ++n) {
      CText* added = AddText(mirrorH, mirrorV, T2DPoint{10.0, Ymax - 10.0 * static_cast<double>(n)}, 8.0, lines[n],
                             &RomanStrokeFont, true);
      UndoRecordObjAdded(added, false);
    }
    pasted = true;
  } else {
    ShowError(kPasteFailedText);
  }
  if (Editor != nullptr) Editor->Invalidate();
  return pasted;
}

bool CDrawingContainer::PastePrivateData(const std::vector<std::uint8_t>& data, CGroupsList* groups,
                                         TListT<CGraphic>* primitives) {
  // The data may come from any program. It is read once into a scratch view: only data that
  // reads whole there (known classes, counts and lengths within the bytes, no group holding
  // itself) is read into this view, so bad data pastes nothing and records no undo step.
  try {
    std::unique_ptr<CDrawingContainer> scratch(dynamic_cast<CMachineDrawingContainer*>(this) != nullptr
                                                   ? new CMachineDrawingContainer(nullptr)
                                                   : new CDrawingContainer(nullptr));
    TTemplateMemoryStream trial(data.data(), static_cast<std::int64_t>(data.size()));
    trial.ReadValue<std::int32_t>();
    scratch->ReadObjects(&trial, nullptr, true, nullptr);
  } catch (const std::exception&) {
    return false;  // damaged or foreign data: nothing to paste, and no message
  }
  try {
    TTemplateMemoryStream stream(data.data(), static_cast<std::int64_t>(data.size()));
    const auto source = stream.ReadValue<std::int32_t>();
    TListT<CGraphic> read(false, true);
    ReadObjects(&stream, groups, true, &read);
    if (primitives != nullptr)
      for (CGraphic* item : read) primitives->Add(item);
    const int target = FParent != nullptr ? FParent->IndexOfContainer(this) : -1;
    if (MirrorsTexts(source, target)) {
      for (CGraphic* item : read) {
        auto* pastedText = dynamic_cast<CAbstractText*>(item);
        if (pastedText == nullptr) continue;
        pastedText->MirroredHorizontally = !pastedText->MirroredHorizontally;
        pastedText->MarkChanged();
        pastedText->UpdateCentre();
      }
    }
  } catch (const std::exception&) {
    return false;  // the scratch read passed: this cannot fail short of memory
  }
  return true;
}
