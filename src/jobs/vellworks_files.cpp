// The works object's design files: the drawing section followed by the job's blocks, written
// whole through a temporary file, and read whole into a scratch works object before they
// replace the open design.
#include <unistd.h>

#include <filesystem>

#include "drawing/collection.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/message_dialog.h"
#include "foundation/streams.h"
#include "jobs/job.h"
#include "jobs/vellworks.h"
#include "jobs/works_editor.h"

namespace {

TOldDesignConverter& OldDesignConverter() {
  static TOldDesignConverter converter;
  return converter;
}

// The folder part of a file name, without a final separator (the root keeps its own).
AnsiString FolderOf(const AnsiString& fileName) {
  AnsiString folder = std::filesystem::path(fileName).parent_path().string();
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder.empty() ? AnsiString(".") : folder;
}

AnsiString WithFolder(const char* format, const AnsiString& folder) {
  AnsiString text = format;
  const std::size_t at = text.find("%s");
  if (at != AnsiString::npos) text.replace(at, 2, folder);
  return text;
}

// The editor of a scratch works object: a design of its own that no window shows.
class CScratchEditor : public IWorksEditor {
public:
  explicit CScratchEditor(CCollectionDrawingContainer* design) : FDesign(design) {}
  CCollectionDrawingContainer* GetDesign() override { return FDesign.get(); }
  void ClearDesign() override {
    FDesign->Clear();
    FDesign->ClearViews();
  }
  void BeginUpdate() override {}
  void EndUpdate() override {}
  void BindView(CDrawingContainer*) override {}
  void StoreViewSettings() override {}
  void DesignLoaded() override {}
  void SetOutlineTextTool(bool) override {}
  C2DEditor* GetControl() override { return nullptr; }

private:
  std::unique_ptr<CCollectionDrawingContainer> FDesign;
};

}  // namespace

TOldDesignConverter SetOldDesignConverter(TOldDesignConverter converter) {
  std::swap(OldDesignConverter(), converter);
  return converter;
}

void CVellworks::WriteDesign(TStream& stream) {
  CCollectionDrawingContainer* design = GetDesign();
  ZASSERT_TEXT(design != nullptr, "Design != NULL");
  design->SaveToStream(&stream, true);
  FJob->WriteToStream(stream);
}

std::uint8_t CVellworks::ReadDesign(TStream& stream) {
  CCollectionDrawingContainer* design = GetDesign();
  ZASSERT_TEXT(design != nullptr, "Design != NULL");
  const std::uint8_t result = design->LoadDesignFromStream(&stream);
  if (result != 0) return result;
  return FJob->ReadFromStream(stream);
}

bool CVellworks::SaveDesign(const AnsiString& fileName) {
  if (fileName.empty()) return false;
  try {
    TMemoryStream content;
    WriteDesign(content);
    // The old file stays until the new one is complete: a failed save keeps the last good one.
    content.SaveToFile(fileName);
    // After the write, so that the file holds the view settings as they stood before.
    if (FEditor != nullptr) FEditor->StoreViewSettings();
    SetModified(false);
    return true;
  } catch (const std::exception& e) {
    const AnsiString folder = FolderOf(fileName);
    if (access(folder.c_str(), W_OK) != 0)
      ShowError(WithFolder(kReadOnlyFolderFormat, folder));
    else if (!IsSilentException(e))
      ShowError(AnsiString(kSaveErrorText) + "\n\n" + e.what());
    return false;
  }
}

bool CVellworks::LoadDesign(const AnsiString& fileName) {
  std::error_code ec;
  if (fileName.empty() || !std::filesystem::is_regular_file(fileName, ec)) return false;
  CCollectionDrawingContainer* design = GetDesign();
  ZASSERT_TEXT(design != nullptr, "Design != NULL");

  // The whole file is read first into a works object of its own. Nothing of this one, its job,
  // its machines or the design the editor shows changes before every block has been read.
  TMemoryStream content;
  std::int64_t blocksAt = 0;
  std::uint8_t result = 1;
  AnsiString error;
  try {
    content.LoadFromFile(fileName);
    CScratchEditor scratchEditor(design->NewCollection());
    CCollectionDrawingContainer& scratchDesign = *scratchEditor.GetDesign();
    // A section without a lock byte keeps the lock of the open design.
    scratchDesign.Locked = design->Locked;
    CVellworks scratch(&scratchEditor, FPriceFile, FFabricators, this);
    result = scratchDesign.LoadDesignFromStream(&content);
    if (result == 0) {
      blocksAt = content.GetPosition();
      result = scratch.FJob->ReadFromStream(content);
    }
    if (result == 0) {
      // The scratch's views become the design's; the job is read again from the same bytes,
      // which it now reads as the scratch job did.
      if (FEditor != nullptr) FEditor->BeginUpdate();
      try {
        FJob->Reset();
        design->TakeDesignFrom(scratchDesign);
        content.SetPosition(blocksAt);
        result = FJob->ReadFromStream(content);
        ZASSERT_TEXT(result == 0, "the job reads the blocks its scratch read");
      } catch (...) {
        if (FEditor != nullptr) FEditor->EndUpdate();
        throw;
      }
    } else if (result == 3) {
      error = AnsiString(kNewerDesignText) + kMakerWebDomain + ".";
    } else {
      error = kLoadErrorText;
    }
  } catch (const EAssertionFailed&) {
    throw;
  } catch (const std::exception& e) {
    result = 1;
    if (!IsSilentException(e)) error = AnsiString(kLoadErrorText) + "\n\n" + e.what();
  }
  if (result != 0) {
    if (!error.empty()) ShowError(error);
    return false;
  }
  // The editor shows the Top view of the design read.
  if (design->GetCount() == 0) design->AddContainer();
  if (FEditor != nullptr) FEditor->BindView(design->GetContainer(0));
  if (OldDesignConverter()) OldDesignConverter()(*design);
  if (FEditor != nullptr) {
    FEditor->EndUpdate();
    FEditor->DesignLoaded();
  }
  return true;
}
