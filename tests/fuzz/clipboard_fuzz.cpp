// The clipboard, filled by any program: the first byte chooses the drawing items' private
// format (even: the rest is the private data) or plain text (odd: the rest is the text), and
// Paste reads it into a view. Data that cannot be pasted pastes nothing and leaves the view as
// it was; what is pasted is a sound part of the view that saves and reads back the same.
#include "drawing/clipboard.h"
#include "drawing_fuzz_support.h"

namespace {

class FuzzClipboard : public CClipboardService {
public:
  bool SetContents(const std::vector<std::uint8_t>& data, const AnsiString& text) override {
    Data = data;
    Text = text;
    Private = true;
    return true;
  }
  bool GetPrivateData(std::vector<std::uint8_t>& data) override {
    if (!Private) return false;
    data = Data;
    return true;
  }
  bool GetText(AnsiString& text) override {
    if (Text.empty()) return false;
    text = Text;
    return true;
  }
  bool HasPrivateData() override { return Private; }

  bool Private = false;
  std::vector<std::uint8_t> Data;
  AnsiString Text;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupDrawing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  FuzzClipboard clipboard;
  clipboard.Private = (data[0] & 1) == 0;
  if (clipboard.Private) clipboard.Data.assign(data + 1, data + size);
  else clipboard.Text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  SetClipboardService(&clipboard);

  CMachineCollectionDrawingContainer design;
  CDrawingContainer& view = *design.AddContainer();
  design.AddContainer();  // a second view: data copied from another view mirrors its texts
  CStraight* a = view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0});
  CStraight* b = view.AddStraight(true, T2DPoint{10, 0}, T2DPoint{0, 8});
  CGraphic* sides[2] = {a, b};
  view.NewGroupFromItems(sides, 2);
  const fuzz::Bytes before = fuzz::SaveView(view);
  bool pasted = false;
  fuzz::MustWork([&] { pasted = view.PasteFromClipboard(nullptr, nullptr); }, "paste");
  SetClipboardService(nullptr);
  if (!pasted) {
    FUZZ_CHECK(fuzz::SaveView(view) == before, "a refused paste changed the view");
    return 0;
  }
  fuzz::ExerciseView(view);
  // Reading a view drops lines of no length and empty groups: the comparison starts from what a
  // read keeps.
  view.DeleteInvalidLines();
  const fuzz::Bytes saved = fuzz::SaveView(view);
  CMachineCollectionDrawingContainer other;
  CDrawingContainer* again = other.AddContainer();
  TMemoryStream back(saved);
  fuzz::MustWork([&] { again->LoadViewFromStream(&back, &other); }, "view read back");
  FUZZ_CHECK(fuzz::SaveView(*again) == saved, "a saved view reads back different");
  return 0;
}
