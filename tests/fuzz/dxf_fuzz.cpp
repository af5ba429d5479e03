// DXF drawings as File | Import reads them: read whole into a scratch view (units taken as the
// header preselects them, gaps closed), then moved into the open design's view. A refused
// drawing must leave the open design byte for byte as it was; an accepted one must make a
// sound view whose items answer the usual questions and whose design saves and reads back.
#include <string_view>

#include "drawing_fuzz_support.h"
#include "exchange/dxf_import.h"

namespace {

const fuzz::Bytes& OpenDesignBytes() {
  static const fuzz::Bytes bytes = [] {
    CMachineCollectionDrawingContainer design;
    fuzz::FillDesign(design);
    return fuzz::SaveDesign(design);
  }();
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupDrawing();
  OpenDesignBytes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CMachineCollectionDrawingContainer design;
  {
    TMemoryStream open(OpenDesignBytes());
    fuzz::MustWork([&] { design.LoadDesignFromStream(&open); }, "open design");
  }
  const fuzz::Bytes before = fuzz::SaveDesign(design);
  CDrawingContainer& view = *design.GetContainer(0);
  CImportFromDXFManager import("fuzz.dxf");
  CMachineDrawingContainer scratch(nullptr);
  bool read = false;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const bool returned = fuzz::ReadsOrRefuses([&] { read = import.ReadDataInto(bytes, scratch); }, "DXF read");
  FUZZ_CHECK(returned, "the import let an exception out instead of refusing the file");
  if (!read) {
    FUZZ_CHECK(!import.ErrorText().empty(), "a refused drawing without a reason");
    FUZZ_CHECK(scratch.GetGraphObjCount() == 0, "a refused drawing left items in the scratch view");
    FUZZ_CHECK(fuzz::SaveDesign(design) == before, "a refused drawing changed the open design");
    return 0;
  }
  FUZZ_CHECK(scratch.GetGraphObjCount() == import.Summary().Items, "the report counts other items than were made");
  fuzz::MustWork([&] { MoveViewItems(scratch, view); }, "move into the design");
  fuzz::ExerciseView(view);
  fuzz::Bytes saved;
  fuzz::MustWork([&] { saved = fuzz::SaveDesign(design); }, "save");
  CMachineCollectionDrawingContainer again;
  TMemoryStream back(saved);
  fuzz::MustWork([&] { FUZZ_CHECK(again.LoadDesignFromStream(&back) == 0, "saved design not read"); }, "reload");
  return 0;
}
