/*
 * Provides the operations of TDataTable that walk or rearrange a whole table: filtered view,
 * master and detail links, sorts, restructuring, grid filling and export. FTableRecords holds the
 * record lines and PFilteredRecords holds positions in it, so a reorder makes the view's positions
 * stale. The sorts share one path: BeginSort, an order of old positions, ApplyLineOrder, then
 * FinishSort, which rebuilds the view and the cursor. Walks go through First and Next and so move
 * the table's cursor. Those that must see every record switch Filtered off and restore it even
 * when something throws.
 */
#include <charconv>
#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numeric>

#include "foundation/data_table.h"
#include "foundation/delimited_strings.h"
#include "foundation/system_helpers.h"

// One pair for the whole program, overwritten by the next sort of whichever table. The sort with a
// compare function sets SortedTable but leaves SortFieldIndex at its earlier value.
std::int32_t SortFieldIndex = 0;
TDataTable* SortedTable = nullptr;

namespace {

// Names match without regard to ASCII case, so a field whose name changes only in case counts as
// the same field in Restructure.
bool containsName(const std::vector<AnsiString>& names, const AnsiString& name) {
  for (const AnsiString& n : names)
    if (SameTextAscii(n, name)) return true;
  return false;
}

// The whole text must be a number: "12 ", "x", an empty text and a value beyond 32 bits all give
// 0.
std::int32_t intValueOrZero(const AnsiString& text) {
  std::int32_t value = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  auto [end, ec] = std::from_chars(first, last, value, 10);
  return (ec == std::errc() && end == last && first != last) ? value : 0;
}

int compareBytes(const AnsiString& a, const AnsiString& b) {
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

// ------------------------------------------------------------------ filtered view

void TDataTable::SetFiltered(bool filtered) {
  CheckActive();
  CheckBrowseMode();
  // Only the step from off to on calls Refresh; setting the filter on again does not.
  bool switchedOn = !Filtered && filtered;
  Filtered = filtered;
  SetAllIndexesOutOfDate();
  if (switchedOn) Refresh();
  // Switching off moves nothing: the cursor's number now counts all records.
}

void TDataTable::FindFilteredRecords() {
  std::int32_t n = FRecordCount;
  // With a master table the records are chosen by comparing DetailField with this text alone, and
  // OnFilterRecord is not asked. The value is read once, before the walk.
  AnsiString masterValue = MasterTable ? MasterTable->GetField(MasterField) : AnsiString();
  PFilteredRecords.clear();
  FFilteredRecordCount = 0;
  bool savedFiltered = Filtered;
  // The walk must see all records, so that i is a position in FTableRecords and not in the old
  // view. A filter handler that reads Filtered during the walk finds it false; savedFiltered
  // carries the real setting. Without a master, no record passes unless the filter was on and a
  // handler is set.
  Filtered = false;
  try {
    First();
    for (std::int32_t i = 0; i < n; ++i) {
      bool passes;
      if (MasterTable)
        passes = GetField(DetailField) == masterValue;
      else
        passes = savedFiltered && OnFilterRecord && OnFilterRecord(this);
      if (passes) {
        // Positions are added in ascending order, so the view keeps the table's order. If records
        // 1 and 4 of five pass, the list is {1, 4} and the count 2.
        PFilteredRecords.push_back(i);
        ++FFilteredRecordCount;
      }
      Next();
    }
  } catch (...) {
    Filtered = savedFiltered;
    throw;
  }
  Filtered = savedFiltered;
  // The walk ended on the last of all records; keep the cursor inside the view it now uses.
  if (FCurrentRecord >= ViewCount()) FCurrentRecord = std::max(0, ViewCount() - 1);
}

// ------------------------------------------------------------------ master and detail

void TDataTable::AddLinkedTable(TDataTable* detail) { FLinkedTables.Add(detail); }

void TDataTable::RemoveLinkedTable(TDataTable* detail) {
  // One call removes one entry, and a table that is not linked is ignored.
  std::int32_t index = FLinkedTables.IndexOf(detail);  // searches from the end
  if (index >= 0) FLinkedTables.Delete(index);
}

void TDataTable::SetStandAloneTable() {
  // The master must drop its link first, while MasterTable still says whom to ask.
  if (MasterTable) MasterTable->RemoveLinkedTable(this);
  MasterTable = nullptr;
  MasterField.clear();
  DetailField.clear();
}

void TDataTable::RecordInMasterTableHasBeenChanged() {
  // The view is rebuilt before the event, so its handler already sees the records of the new
  // master value.
  FindFilteredRecords();
  FireEvent(OnRecordChangeInMasterTable);
}

void TDataTable::Reopen() {
  Close();
  Open();
}

// ------------------------------------------------------------------ sorting

void TDataTable::SetAllIndexesOutOfDate() {
  // Only marks the indexes; nothing is rebuilt here.
  for (TDTIndex* index : FIndexes) index->OutOfDate = true;
}

// order[k] is the old position of the line that becomes line k: {2, 0, 1} turns A, B, C into C, A,
// B. It must name each position exactly once, since a missing one loses a record and a repeated
// one takes a string already moved from.
void TDataTable::ApplyLineOrder(const std::vector<std::int32_t>& order) {
  std::vector<AnsiString> lines;
  lines.reserve(order.size());
  for (std::int32_t i : order) lines.push_back(std::move(FTableRecords[std::size_t(i)]));
  FTableRecords = std::move(lines);
}

bool TDataTable::BeginSort() {
  CheckActive();
  CheckBrowseMode();
  SortedTable = this;
  // Read after CheckBrowseMode, so FinishSort restores the flag as it stands once that call is
  // done.
  return FModified;
}

void TDataTable::FinishSort(bool wasModified) {
  // A new order is not a change of data, so the flag returns to its value from BeginSort.
  FModified = wasModified;
  SetAllIndexesOutOfDate();
  // The view's positions name lines; after a reorder they must be found again, or a later
  // post would land on another record.
  if (Filtered) FindFilteredRecords();
  // Comes last because FindFilteredRecords moves the cursor too; after a sort the table stands on
  // the first record, not on the earlier one.
  First();
}

// Every sort reads all values before it moves a line, so a failing value leaves the order as
// it was.
namespace {
std::vector<AnsiString> columnValues(const TDataTable& table, const std::vector<AnsiString>& lines,
                                     std::int32_t column) {
  std::vector<AnsiString> values;
  values.reserve(lines.size());
  // Copied on purpose: DeleteIniIdentFromDTString works on the line it is given, and the stored
  // record must stay whole.
  for (AnsiString line : lines) {
    TDataTable::DeleteIniIdentFromDTString(line);
    values.push_back(table.DTGetFieldValueFromCSVString(line, column));
  }
  return values;
}

// The positions 0..n-1 in a stable order by less(a, b).
template <typename Less>
std::vector<std::int32_t> stableOrder(std::size_t n, Less less) {
  // The result lists old positions in their new order, as ApplyLineOrder expects. The keys b, a, b
  // give {1, 0, 2}: equal keys keep their order.
  std::vector<std::int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::int32_t a, std::int32_t b) { return less(std::size_t(a), std::size_t(b)); });
  return order;
}
}  // namespace

// Compares the values as bytes, so "10" comes before "9" and "B" before "a". Use IntSort for
// numbers.
void TDataTable::Sort(const AnsiString& fieldName) {
  const bool wasModified = BeginSort();
  SortFieldIndex = DTGetStructureFieldIndex(fieldName);
  std::vector<AnsiString> keys = columnValues(*this, FTableRecords, SortFieldIndex);
  const std::vector<std::int32_t> order = stableOrder(
      keys.size(), [&](std::size_t a, std::size_t b) { return compareBytes(keys[a], keys[b]) < 0; });
  ApplyLineOrder(order);
  FinishSort(wasModified);
}

void TDataTable::IntSort(const AnsiString& fieldName) {
  const bool wasModified = BeginSort();
  SortFieldIndex = DTGetStructureFieldIndex(fieldName);
  std::vector<AnsiString> texts = columnValues(*this, FTableRecords, SortFieldIndex);
  std::vector<std::int32_t> keys;
  // A text that is not an integer sorts as 0: the values 10, x, -3 give the order {2, 1, 0}.
  for (const AnsiString& t : texts) keys.push_back(intValueOrZero(t));
  const std::vector<std::int32_t> order =
      stableOrder(keys.size(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
  ApplyLineOrder(order);
  FinishSort(wasModified);
}

void TDataTable::Sort(const AnsiString& fieldName, const AnsiString& secondFieldName) {
  const bool wasModified = BeginSort();
  std::int32_t firstColumn = DTGetStructureFieldIndex(fieldName);
  std::int32_t secondColumn = DTGetStructureFieldIndex(secondFieldName);
  std::vector<AnsiString> first = columnValues(*this, FTableRecords, firstColumn);
  std::vector<AnsiString> second = columnValues(*this, FTableRecords, secondColumn);
  SortFieldIndex = secondColumn;
  // Runs of equal first values ordered by the second value: over all lines, so that a
  // filtered view loses no record.
  const std::vector<std::int32_t> order = stableOrder(first.size(), [&](std::size_t a, std::size_t b) {
    // The second value decides only on a tie: (b,1), (a,2), (a,1) gives {2, 1, 0}.
    int c = compareBytes(first[a], first[b]);
    if (c != 0) return c < 0;
    return compareBytes(second[a], second[b]) < 0;
  });
  ApplyLineOrder(order);
  FinishSort(wasModified);
}

void TDataTable::Sort(const AnsiString& fieldName, const std::vector<AnsiString>& values) {
  const bool wasModified = BeginSort();
  SortFieldIndex = DTGetStructureFieldIndex(fieldName);
  std::vector<AnsiString> keys = columnValues(*this, FTableRecords, SortFieldIndex);
  std::vector<bool> moved(FTableRecords.size(), false);
  std::vector<std::int32_t> order;
  // Brings one record for each listed value to the front, in the list's order, and leaves the rest
  // behind in their old order. Keys A, B, A, C with the values C, A, A give {3, 0, 1, 2}; a value
  // found nowhere is skipped.
  for (const AnsiString& value : values) {
    // The first record with the value; a repeated value finds it again and adds nothing.
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (keys[i] == value) {
        if (!moved[i]) {
          moved[i] = true;
          order.push_back(std::int32_t(i));
        }
        break;
      }
  }
  for (std::size_t i = 0; i < keys.size(); ++i)
    if (!moved[i]) order.push_back(std::int32_t(i));
  ApplyLineOrder(order);
  FinishSort(wasModified);
}

void TDataTable::Sort(const TDTCompareFunc& compare) {
  const bool wasModified = BeginSort();
  std::vector<std::int32_t> order;
  try {
    // compare gets the raw lines and two positions, and a negative result puts the first one
    // ahead. It must order consistently and leave the lines alone while the sort runs. If it
    // throws, no line has moved yet.
    order = stableOrder(FTableRecords.size(), [&](std::size_t a, std::size_t b) {
      return compare(FTableRecords, std::int32_t(a), std::int32_t(b)) < 0;
    });
  } catch (...) {
    FModified = wasModified;
    throw;
  }
  ApplyLineOrder(order);
  FinishSort(wasModified);
}

// ------------------------------------------------------------------ columns

void TDataTable::CreateStructure() {
  SetConst("Structure", CreateStructureStringFromFields());
  // Loads the structure back from the constant just written, so the order of the two calls
  // matters.
  DTLoadTableStructure();
}

void TDataTable::Restructure() {
  std::vector<AnsiString> newNames;
  for (TDataTableField* field : FieldsList) newNames.push_back(field->Name);
  // The stored constant still describes the old layout and is replaced only after the loop, so the
  // records can be read by it.
  std::vector<AnsiString> oldNames = SplitDelimited(GetConst("Structure"));
  // Every record is converted once, whatever the view: walking a smaller filtered view
  // FRecordCount times would convert its last record again and again.
  bool savedFiltered = Filtered;
  Filtered = false;
  try {
    First();
    for (std::int32_t r = 0; r < FRecordCount; ++r) {
      std::vector<AnsiString> values = SplitDelimited(FCurrentCSVString);
      // Goes from the last column down, because an erase shifts the columns behind it. Old fields
      // ID, A, B, C and new fields ID, B, D turn 1, x, y, z into 1, y and an empty value for D. A
      // record shorter than the structure is covered by the size test.
      for (std::size_t k = oldNames.size(); k-- > 0;)
        if (!containsName(newNames, oldNames[k]) && k < values.size())
          values.erase(values.begin() + std::ptrdiff_t(k));
      for (const AnsiString& name : newNames)
        if (!containsName(oldNames, name)) values.emplace_back();
      FCurrentCSVString = JoinDelimited(values);
      // The loop does not write the line back itself; it relies on the edit state being set before
      // Next leaves the record.
      FState = dsEdit;
      Next();
    }
  } catch (...) {
    Filtered = savedFiltered;
    throw;
  }
  Filtered = savedFiltered;
  SetConst("Structure", CreateStructureStringFromFields());
  if (Filtered) Refresh();
}

// ------------------------------------------------------------------ change log

void TDataTable::LogAllChanges(const TDTLogInfo& info) {
  FLogInfo = info;
  // Logging is switched on whatever Enabled says in the info passed in.
  FLogInfo.Enabled = true;
}

// ------------------------------------------------------------------ grids

void TDataTable::FillStringGridWithFieldCaptions(IStringGrid& grid, bool setWidths) {
  grid.SetColCount(GetVisibleFieldsCount());
  int total = 0;
  int col = 0;
  if (FShowCodeField && FieldsList.GetCount() > 0) {
    AnsiString caption = FieldsList[0]->Caption;
    AnsiString lastCode = FRecordCount > 0 ? std::to_string(GetCode(FRecordCount - 1)) : "";
    // The code column fits the wider of caption (7 a character) and last code (8 a digit): caption
    // "ID" with code 12345 gives max(14, 40) = 40. An empty table uses at least 100.
    int width = std::max(int(7 * caption.size()), FRecordCount > 0 ? int(8 * lastCode.size()) : 100);
    grid.SetCell(col, 0, caption);
    if (setWidths) grid.SetColWidth(col, width);
    total += width;
    ++col;
  }
  // Field 0 is the code column handled above. col advances only for visible fields, so it falls
  // behind i after a hidden one.
  for (std::int32_t i = 1; i < FieldsList.GetCount(); ++i) {
    TDataTableField* field = FieldsList[i];
    if (!field->Visible) continue;
    int width = field->FieldType == dtftString ? 100 : int(7 * field->Caption.size());
    grid.SetCell(col, 0, field->Caption);
    if (setWidths) grid.SetColWidth(col, width);
    total += width;
    ++col;
  }
  // Unused width, less 24, goes to the first column after the code. With a grid of 600, a total of
  // 400 and a column of 100, that column becomes 276.
  if (setWidths && total < grid.GetWidth()) {
    int first = (FShowCodeField && grid.GetColCount() > 1) ? 1 : 0;
    if (first < grid.GetColCount())
      grid.SetColWidth(first, grid.GetColWidth(first) + grid.GetWidth() - total - 24);
  }
}

namespace {
// Must fill the columns in the same order as FillStringGridWithFieldCaptions, the code first and
// then the visible fields, or values end up under the wrong captions.
void fillRow(TDataTable& table, IStringGrid& grid, int row, bool showCode) {
  int col = 0;
  if (showCode) grid.SetCell(col++, row, table.GetFieldByIndex(0));
  for (std::int32_t i = 1; i < table.GetFieldCount(); ++i)
    if (table.GetFieldDef(i)->Visible) grid.SetCell(col++, row, table.GetFieldByIndex(i));
}
}  // namespace

void TDataTable::FillStringGridWithAllTableValues(IStringGrid& grid, bool withCaptions,
                                                  bool setWidths) {
  CheckBrowseMode();
  if (withCaptions) FillStringGridWithFieldCaptions(grid, setWidths);
  std::int32_t count = GetRecordCount();
  // Row 0 is kept for captions even when none are written, so record k goes to row k + 1.
  grid.SetRowCount(count + 1);
  First();
  for (std::int32_t k = 0; k < count; ++k) {
    fillRow(*this, grid, k + 1, FShowCodeField);
    Next();
  }
  // Done after the rows exist, and skipped for an empty table, which has row 0 only.
  if (count > 0) grid.SetFixedRows(1);
}

void TDataTable::FillStringGridRowWithAllFieldsValues(IStringGrid& grid) {
  CheckBrowseMode();
  // Writes the current record into the grid's selected row; neither is moved.
  fillRow(*this, grid, grid.GetRow(), FShowCodeField);
  if (FRecordCount > 0 && grid.GetFixedRows() == 0 && grid.GetRowCount() > 1) grid.SetFixedRows(1);
}

// ------------------------------------------------------------------ export

void TDataTable::ExportToCSVFile(const AnsiString& fileName) {
  std::remove(fileName.c_str());
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) throw EFOpenError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  First();
  // Every record of the view, the last one included.
  for (std::int32_t k = 0; k < GetRecordCount(); ++k) {
    out << FCurrentCSVString << '\n';
    // Stops before Next once the table reports its end, even if the count would allow another
    // turn.
    if (GetEOF()) break;
    Next();
  }
  // Closing first flushes the buffer, so the test below also sees a late write error.
  out.close();
  if (!out) throw EWriteError("Cannot write file \"" + fileName + "\".");
}
