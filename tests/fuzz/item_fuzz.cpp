// Item records from outside: the first byte chooses the reader.
//  even: one item record through the class registry (a component stream naming the class, then
//        the class's record), as the design file and undo snapshots hold each item;
//  odd:  a list of streamed items and groups inserted into a view, as Paste and Duplicate read
//        them.
// A refused record leaves the view as it was; an accepted item answers the usual questions and
// writes a record that reads back to the same bytes.
#include "drawing_fuzz_support.h"

namespace {

// A view with a few items of its own, in a design, as the editor's views are.
struct Scene {
  CMachineCollectionDrawingContainer design;
  CDrawingContainer* view = nullptr;
  Scene() {
    view = design.AddContainer();
    CStraight* a = view->AddStraight(true, T2DPoint{0, 0}, T2DPoint{10, 0});
    CStraight* b = view->AddStraight(true, T2DPoint{10, 0}, T2DPoint{0, 8});
    CStraight* c = view->AddStraight(true, T2DPoint{0, 8}, T2DPoint{0, 0});
    CGraphic* sides[3] = {a, b, c};
    view->NewGroupFromItems(sides, 3);
    view->AddCircle(true, T2DPoint{20, 20}, 3.0);
  }
};

fuzz::Bytes Record(CGraphic& item) {
  TMemoryStream out;
  WriteComponent(out, item);
  item.SaveToStream(&out);
  return out.Bytes();
}

void OneRecord(const fuzz::Bytes& bytes) {
  Scene scene;
  CDrawingContainer& view = *scene.view;
  const fuzz::Bytes before = fuzz::SaveView(view);
  TMemoryStream in(bytes);
  std::unique_ptr<CGraphic> item;
  const bool read = fuzz::ReadsOrRefuses(
      [&] {
        std::unique_ptr<CGraphic> read = ReadComponentAs<CGraphic>(in);
        read->SetParent(&view);
        read->LoadFromStream(&in);
        item = std::move(read);
      },
      "item record");
  if (!read) {
    FUZZ_CHECK(fuzz::SaveView(view) == before, "a refused item record changed the view");
    return;
  }
  fuzz::ExerciseItem(*item);
  const fuzz::Bytes record = Record(*item);
  TMemoryStream back(record);
  std::unique_ptr<CGraphic> copy;
  fuzz::MustWork(
      [&] {
        copy = ReadComponentAs<CGraphic>(back);
        copy->SetParent(&view);
        copy->LoadFromStream(&back);
      },
      "record read back");
  FUZZ_CHECK(Record(*copy) == record, "an item record reads back different");
  // Joined to the view, the item is saved and read with it.
  item->SetIdent(view.NextObjIdent++);
  item->UndoTracked = true;
  view.GraphObjList->Add(item.release());
  fuzz::ExerciseView(view);
  const fuzz::Bytes saved = fuzz::SaveView(view);
  CMachineCollectionDrawingContainer other;
  CDrawingContainer* again = other.AddContainer();
  TMemoryStream viewBack(saved);
  fuzz::MustWork([&] { again->LoadViewFromStream(&viewBack, &other); }, "view read back");
}

void Insert(const fuzz::Bytes& bytes) {
  Scene scene;
  CDrawingContainer& view = *scene.view;
  const fuzz::Bytes before = fuzz::SaveView(view);
  TMemoryStream in(bytes);
  CDrawingPrim* inserted = nullptr;
  const bool read = fuzz::ReadsOrRefuses([&] { inserted = view.InsertObjectsFromStream(&in, true, false); },
                                         "insert items");
  if (!read) {
    FUZZ_CHECK(fuzz::SaveView(view) == before, "a refused insertion changed the view");
    return;
  }
  FUZZ_CHECK(inserted == nullptr || view.Contains(inserted), "the inserted item is not in the view");
  fuzz::ExerciseView(view);
  // Reading a view drops lines of no length and empty groups (a record without primitives
  // still gives its empty wrapper group): the comparison starts from what a read keeps.
  view.DeleteInvalidLines();
  const fuzz::Bytes saved = fuzz::SaveView(view);
  CMachineCollectionDrawingContainer other;
  CDrawingContainer* again = other.AddContainer();
  TMemoryStream viewBack(saved);
  fuzz::MustWork([&] { again->LoadViewFromStream(&viewBack, &other); }, "view read back");
  FUZZ_CHECK(fuzz::SaveView(*again) == saved, "a saved view reads back different");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::SetupDrawing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fuzz::Bytes bytes(data + 1, data + size);
  if ((data[0] & 1) == 0) OneRecord(bytes);
  else Insert(bytes);
  return 0;
}
