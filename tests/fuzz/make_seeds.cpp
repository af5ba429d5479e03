// Writes the seed inputs of the harnesses into tests/fuzz/corpus/<harness>/: one valid input of
// every kind each harness reads, made by the writers of the program. Run it again after a
// format changes: fuzz_make_seeds <corpus folder>.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include "drawing/clipboard.h"
#include "drawing_fuzz_support.h"
#include "foundation/data_table_grid.h"
#include "foundation/registry.h"

namespace {

// Set by main before the first seed is made, since both Write functions build their paths from it.
std::filesystem::path gRoot;

// Stores one seed as <root>/<harness>/seed-<name>, making the folder when needed. Truncation means
// a second run replaces the seeds, and also that two seeds given the same name in one run leave
// only the later one.
void Write(const std::string& harness, const std::string& name, const fuzz::Bytes& bytes) {
  const std::filesystem::path folder = gRoot / harness;
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / ("seed-" + name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Binary output in the other Write keeps the text byte for byte, so CR LF pairs in a seed stay as
// typed.
void Write(const std::string& harness, const std::string& name, const std::string& text) {
  Write(harness, name, fuzz::Bytes(text.begin(), text.end()));
}

// Puts the chooser byte in front of the payload. The item and clipboard harnesses test only its
// lowest bit: 0 picks the record or private data branch, 1 the insertion or plain text branch. An
// empty payload still gives one byte.
fuzz::Bytes Prefixed(std::uint8_t first, const fuzz::Bytes& rest) {
  fuzz::Bytes out(rest.size() + 1);
  out[0] = first;
  std::copy(rest.begin(), rest.end(), out.begin() + 1);
  return out;
}

void DesignSeeds() {
  CMachineCollectionDrawingContainer machine;
  fuzz::FillDesign(machine);
  Write("design", "machine-views", fuzz::SaveDesign(machine));
  CCollectionDrawingContainer plain;
  fuzz::FillDesign(plain);
  const fuzz::Bytes bytes = fuzz::SaveDesign(plain);
  Write("design", "plain-views", bytes);
  // The oldest layouts take other branches of the item and group records.
  fuzz::Bytes old = bytes;
  // Only these two bytes differ from the plain-views seed. The direct indexing relies on a saved
  // design being at least seven bytes long.
  old[5] = '2';
  old[6] = '3';
  Write("design", "version-23", old);
}

void ItemSeeds() {
  CMachineCollectionDrawingContainer design;
  fuzz::FillDesign(design);
  CDrawingContainer* view = design.GetContainer(0);
  for (CGraphic* item : *view->GraphObjList) {
    TMemoryStream out;
    // The order matters: the item harness first creates the object from the component stream, then
    // lets that object load its own record.
    WriteComponent(out, *item);
    item->SaveToStream(&out);
    // The file is named after the class, so of several items of one class, such as the two lines
    // FillDesign adds, the last one written stays.
    Write("item", std::string("record-") + item->ClassName(), Prefixed(0, out.Bytes()));
    // The text_record seeds hold the bare record without the component stream, so the chooser byte
    // has to tell stroke text (0) from outline text (1).
    if (auto* stroke = dynamic_cast<CText*>(item)) {
      TMemoryStream record;
      stroke->SaveToStream(&record);
      Write("text_record", "stroke", Prefixed(0, record.Bytes()));
    }
    if (auto* ttf = dynamic_cast<COutLineTTFText*>(item)) {
      TMemoryStream record;
      ttf->SaveToStream(&record);
      Write("text_record", "truetype", Prefixed(1, record.Bytes()));
    }
  }
  // What Copy and Duplicate write: the outermost group with its members.
  CGroup* outer = view->GetGroupObj(view->GetGroupObjCount() - 1);
  TMemoryStream group;
  // FillDesign adds the outer group after the two it nests, so the last group index reaches the
  // whole tree.
  outer->WriteItems(&group, false);
  Write("item", "insert-group", Prefixed(1, group.Bytes()));
  TMemoryStream single;
  view->GetGraphObj(0)->WriteItems(&single, false);
  Write("item", "insert-one", Prefixed(1, single.Bytes()));
}

// What Copy puts on the clipboard: the private data (after the chooser byte 0) and plain text
// (after 1).
void ClipboardSeeds() {
  // Keeps what the copy hands over and offers nothing to paste, so both forms of one copy can be
  // written as separate seeds.
  struct Recorder : CClipboardService {
    bool SetContents(const std::vector<std::uint8_t>& data, const AnsiString& text) override {
      Data = data;
      Text = text;
      return true;
    }
    bool GetPrivateData(std::vector<std::uint8_t>&) override { return false; }
    bool GetText(AnsiString&) override { return false; }
    bool HasPrivateData() override { return false; }
    std::vector<std::uint8_t> Data;
    AnsiString Text;
  } clipboard;
  SetClipboardService(&clipboard);
  CMachineCollectionDrawingContainer design;
  fuzz::FillDesign(design);
  CDrawingContainer* view = design.GetContainer(2);
  view->SelectAllObjects();
  view->CopyToClipboard(view->ftmpGroup.get(), false);
  // The recorder is a local object, so the service must be unset before this function returns.
  SetClipboardService(nullptr);
  Write("clipboard", "copied-view", Prefixed(0, clipboard.Data));
  Write("clipboard", "copied-texts", Prefixed(1, fuzz::Bytes(clipboard.Text.begin(), clipboard.Text.end())));
  // Mixes CR LF with bare LF and has an empty line between b and c.
  Write("clipboard", "lines", Prefixed(1, fuzz::Bytes{'a', '\r', '\n', 'b', '\n', '\n', 'c'}));
}

void PolygonSeeds() {
  fuzz::Bytes out;
  // Appends the bytes as they lie in memory, so numbers take the byte order of the machine that
  // runs this.
  const auto put = [&](const void* p, std::size_t k) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    out.insert(out.end(), b, b + k);
  };
  const std::int32_t n = 12;
  put(&n, 4);
  for (int i = 0; i < n; ++i) {
    // Even corners lie at radius 12 and odd ones at 5, giving six tips: i = 0 is (12, 0), i = 1
    // about (4.33, 2.5).
    const double a = 2 * M_PI * i / n, r = (i % 2) != 0 ? 5.0 : 12.0;
    const float x = static_cast<float>(r * std::cos(a)), y = static_cast<float>(r * std::sin(a));
    put(&x, 4);
    put(&y, 4);
  }
  out.push_back(0);
  const double placement[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, -3, 2, 1};
  put(placement, sizeof placement);
  // The record is 229 bytes: 4 for the count, 12 * 8 for the points, 1 for the single byte and 16
  // * 8 for the matrix.
  Write("polygon", "star", out);
}

void TextSeeds(const std::string& sampleIni) {
  std::ifstream in(sampleIni, std::ios::binary);
  // A sample that cannot be opened reads as no characters and gives an empty seed.
  Write("price_text", "sample", std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  // The counts agree with the rows: TCount=2 leaves out the deleted row 2, MaxIdent=3 is the
  // highest row number and MaxCode=9 the highest first field. Row 3 stands before row 2 on purpose
  // of variety in order.
  Write("price_text", "small",
        "[T]\r\nStructure=TCount;Names;Price\r\nTCount=2\r\nMaxIdent=3\r\nMaxCode=9\r\n1=4;One;2.5\r\n"
        "3=9;Three;-1\r\n2=Deleted\r\n\r\n[General]\r\nVersion=5\r\n");

  RegistryTree tree;
  auto& values = tree["Software\\Quenby Works\\Tessaline\\App Settings"];
  values["Autosave interval"] = TRegValue::FromInteger(10);
  values["Grid Step"] = TRegValue::FromReal(5.08);
  // The length is passed because the last byte is zero, where a C string would end after three.
  values["Paper Color"] = TRegValue::FromBinary("\xff\xff\xff\x00", 4);
  values["SMTP login"] = TRegValue::FromString("some \"one\" [x] 100%");
  tree["Software\\Quenby Works\\Tessaline\\Grid Settings\\MainForm"]["Grid_WidthCol0"] = TRegValue::FromInteger(80);
  // Indexing alone creates the entry, so the parents of the two filled keys are in the tree too,
  // without values.
  for (const char* key : {"", "Software", "Software\\Quenby Works", "Software\\Quenby Works\\Tessaline",
                          "Software\\Quenby Works\\Tessaline\\Grid Settings"})
    tree[key];
  Write("settings", "sample", FormatRegistryText(tree));

  TDTGridColumns columns;
  // The first two columns match those the grid harness fills in before reading; Qty is one its
  // grid lacks.
  columns.Add("Cost", "Cost", "Cost index - must see help", dtftFloat, 0);
  columns.Add("It's", "Line\r\nbreak", "", dtftSBool, -4)->Visible = false;
  columns.Add("Qty", "Quantity", "How many", dtftInt, 7);
  Write("grid_columns", "three", columns.WriteText());

  // Numbers the seeds by position, 0 to 10, so inserting a text in the middle renames those after
  // it.
  int i = 0;
  for (const char* typed : {"25mm", "1/2\"", "2 1/2\"", "10mm+1\"", "2*3", "-0,5", "45deg", "1.5rad+10deg",
                            "sin(1)", "3 microns", "120 microinches"})
    Write("typed_values", std::to_string(i++), typed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return 0; }
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <corpus folder> <sample price ini>\n", argv[0]);
    return 2;
  }
  gRoot = argv[1];
  // Must come before the seed functions: it registers the drawing classes and sets up the outline
  // fonts that FillDesign's items use.
  fuzz::SetupDrawing();
  DesignSeeds();
  ItemSeeds();
  ClipboardSeeds();
  PolygonSeeds();
  TextSeeds(argv[2]);
  return 0;
}
