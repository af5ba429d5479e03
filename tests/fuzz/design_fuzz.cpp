// The drawing section of a design file, as File Open reads it into the open design. A refused
// file must leave the open design byte for byte as it was; an accepted one must be a sound
// design: a consistent group tree, items that answer the usual questions, and a saved form
// that reads back to the same bytes.
#include "drawing_fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupDrawing();
  fuzz::OpenDesignBytes();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CMachineCollectionDrawingContainer design;
  fuzz::LoadOpenDesign(design);
  const fuzz::Bytes before = fuzz::SaveDesign(design);
  TMemoryStream in(fuzz::Bytes(data, data + size));
  std::uint8_t result = 0;
  const bool read = fuzz::ReadsOrRefuses([&] { result = design.LoadDesignFromStream(&in); }, "design load");
  if (!read || result != 0) {
    FUZZ_CHECK(fuzz::SaveDesign(design) == before, "a refused design file changed the open design");
    return 0;
  }
  for (CDrawingContainer* view : design.Views) fuzz::ExerciseView(*view);
  fuzz::Bytes saved;
  fuzz::MustWork([&] { saved = fuzz::SaveDesign(design); }, "save");
  CMachineCollectionDrawingContainer again;
  TMemoryStream back(saved);
  fuzz::MustWork([&] { FUZZ_CHECK(again.LoadDesignFromStream(&back) == 0, "saved design not read"); }, "reload");
  FUZZ_CHECK(fuzz::SaveDesign(again) == saved, "a saved design reads back different");
  return 0;
}
