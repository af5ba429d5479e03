// The stored column set of a data-table grid ("DTColumnsView"), as a form restores it. A
// refused text leaves the grid's columns as they were; an accepted one writes out as a text
// that reads back the same.
#include <string>

#include "foundation/data_table_grid.h"
#include "fuzz_support.h"

namespace {

void FillColumns(TDTGridColumns& columns) {
  columns.Add("Cost", "Cost", "Cost index - must see help", dtftFloat, 0);
  columns.Add("It's", "Line\r\nbreak", "", dtftSBool, -4)->Visible = false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Setup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const AnsiString text(reinterpret_cast<const char*>(data), size);
  TDTGridColumns columns;
  FillColumns(columns);
  const AnsiString before = columns.WriteText();
  if (!fuzz::ReadsOrRefuses([&] { columns.ReadText(text); }, "column set")) {
    FUZZ_CHECK(columns.WriteText() == before, "a refused column set changed the columns");
    return 0;
  }
  const AnsiString written = columns.WriteText();
  TDTGridColumns again;
  fuzz::MustWork([&] { again.ReadText(written); }, "column set read back");
  FUZZ_CHECK(again.WriteText() == written, "a column set reads back different");
  return 0;
}
