// Text records from outside: the first byte chooses a stroke text (even) or a TrueType text
// (odd); the rest is the class's record as the design file holds it. An accepted text answers
// the usual questions, is traced into lines as Convert to Lines does, and writes a record that
// reads back to the same bytes.
#include "drawing_fuzz_support.h"

namespace {

template <typename Text>
fuzz::Bytes Record(Text& text) {
  TMemoryStream out;
  text.SaveToStream(&out);
  return out.Bytes();
}

template <typename Text, typename Make, typename Convert>
void Feed(const fuzz::Bytes& bytes, const Make& make, const Convert& convert) {
  CMachineCollectionDrawingContainer design;
  CDrawingContainer& view = *design.AddContainer();
  view.AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0});
  std::unique_ptr<Text> text(make(view));
  TMemoryStream in(bytes);
  if (!fuzz::ReadsOrRefuses([&] { text->LoadFromStream(&in); }, "text record")) return;
  fuzz::ExerciseItem(*text);
  const fuzz::Bytes record = Record(*text);
  std::unique_ptr<Text> copy(make(view));
  TMemoryStream back(record);
  fuzz::MustWork([&] { copy->LoadFromStream(&back); }, "text record read back");
  FUZZ_CHECK(Record(*copy) == record, "a text record reads back different");
  copy.reset();
  text->SetIdent(view.NextObjIdent++);
  Text* joined = text.release();
  view.GraphObjList->Add(joined);
  // Tracing may refuse a text it cannot trace, but it must not break the view.
  fuzz::ReadsOrRefuses([&] { convert(view, joined); }, "text to lines");
  fuzz::ExerciseView(view);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupDrawing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fuzz::Bytes bytes(data + 1, data + size);
  if ((data[0] & 1) == 0) {
    Feed<CText>(
        bytes, [](CDrawingContainer& view) { return new CText(&view, nullptr, -1); },
        [](CDrawingContainer& view, CText* text) { view.ConvertStrokeTextToLines(text); });
  } else {
    Feed<COutLineTTFText>(
        bytes, [](CDrawingContainer& view) { return new COutLineTTFText(&view, "DejaVu Sans", -1); },
        [](CDrawingContainer& view, COutLineTTFText* text) {
          view.ConvertTTFTextToLines(false, text, false, true, false, true);
        });
  }
  return 0;
}
