/*
 * Keeps one section of the encrypted ini store as an editable table. A record is a line
 * "ident=code;value;...", held in FTableRecords and copied into FCurrentCSVString when the cursor
 * reaches it. Field setters change only that copy; Post puts it back into its line, and moving to
 * another record posts a pending edit first. Close and Pack hand the lines to the store, and
 * ApplyUpdates flushes the store. Under a filter, cursor positions count the entries of
 * PFilteredRecords, which are line indexes. Lookups by integer key use indexes that are rebuilt
 * once marked out of date.
 */
#include "foundation/data_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <mutex>

#include "foundation/assertion.h"
#include "foundation/delimited_strings.h"
#include "foundation/number_text.h"
#include "foundation/system_helpers.h"

namespace {

std::mutex dataInvalidMutex;
TDataInvalidHandler& dataInvalidHandler() {
  static TDataInvalidHandler handler;
  return handler;
}

// The class library's integer conversion: decimal with an optional sign, nothing else.
bool tryStrToInt(const AnsiString& text, std::int32_t& value) {
  // std::from_chars takes a minus but no plus, so a plus is skipped by hand, and "+-5" is then
  // refused by the next test. Trailing characters ("12 ") and values beyond 32 bits fail too.
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  if (first == last || (*first == '-' && first != text.data())) return false;
  auto [end, ec] = std::from_chars(first, last, value, 10);
  return ec == std::errc() && end == last;
}

std::int32_t strToInt(const AnsiString& text) {
  std::int32_t value = 0;
  if (!tryStrToInt(text, value)) throw EConvertError("'" + text + "' is not a valid integer value");
  return value;
}

std::int32_t strToIntDef(const AnsiString& text, std::int32_t def) {
  std::int32_t value = 0;
  return tryStrToInt(text, value) ? value : def;
}

// A real for the user's eyes: general format with 15 significant digits and the locale's
// decimal separator.
AnsiString displayFloat(double value) {
  // The price-file text has at most one ".", so replacing the first one is enough.
  AnsiString text = PriceFileFloatToStr(value);
  const char point = CurrentNumberSeparators().decimal;
  if (point != '.') {
    std::size_t dot = text.find('.');
    if (dot != AnsiString::npos) text[dot] = point;
  }
  return text;
}

// Line breaks cannot be kept in a record: the ini text would split the line.
AnsiString withoutLineBreaks(const AnsiString& value) {
  AnsiString out;
  out.reserve(value.size());
  for (char c : value)
    if (c != '\r' && c != '\n') out += c;
  return out;
}

// The field is a bare allocation: the caller must put it into FieldsList, or it leaks.
TDataTableField* newField(const AnsiString& name, TDataTableFieldTypes kind,
                          const AnsiString& caption, const AnsiString& toolTip, bool visible) {
  auto* field = new TDataTableField;
  field->Name = name;
  field->FieldType = kind;
  field->Caption = caption;
  field->ToolTip = toolTip;
  field->Visible = visible;
  return field;
}

}  // namespace

// ------------------------------------------------------------------ missing price-file data

TDataInvalidHandler SetDataInvalidHandler(TDataInvalidHandler handler) {
  // Hands back the former handler, so that a caller can install its own for a while and restore
  // the old one.
  std::lock_guard<std::mutex> lock(dataInvalidMutex);
  TDataInvalidHandler previous = std::move(dataInvalidHandler());
  dataInvalidHandler() = std::move(handler);
  return previous;
}

void RaiseDataInvalid() { RaiseDataInvalid(kPriceFileOutOfDateText); }

void RaiseDataInvalid(const AnsiString& message) {
  // The handler is copied under the lock but called outside it: the mutex is not recursive, so a
  // handler that called SetDataInvalidHandler would otherwise deadlock. The throw follows even
  // when a handler has run, and callers such as ColumnOrDataInvalid count on never getting control
  // back.
  TDataInvalidHandler handler;
  {
    std::lock_guard<std::mutex> lock(dataInvalidMutex);
    handler = dataInvalidHandler();
  }
  if (handler) handler(message);
  throw EDataInvalid(message);
}

AnsiString DuplicateRecordText(const AnsiString& tableName, std::int32_t ident) {
  return "Your pricing file is damaged: table \"" + tableName + "\" holds two records numbered " +
         std::to_string(ident) + ". Please choose Order | Update Price File.";
}

// ------------------------------------------------------------------ lifetime

TDataTable::TDataTable(TCryptIniFile* iniFile, const AnsiString& tableName)
    : TableName(tableName), FIniFile(iniFile) {
  InternalInit();
}

TDataTable::TDataTable() { InternalInit(); }

// Nothing is written back here: edits that neither Close nor Pack has handed to the store are lost
// with the table.
TDataTable::~TDataTable() {
  // A detail leaves its master's list and a master lets go of its details, so that no table
  // keeps a pointer to a destroyed one.
  SetStandAloneTable();
  for (TDataTable* detail : FLinkedTables)
    if (detail && detail->MasterTable == this) detail->MasterTable = nullptr;
}

// Returns everything but the table name and the ini file to the state before the first Open. The
// -1 in the code and ident fields means that there is none yet.
void TDataTable::InternalInit() {
  FNameFieldName = "Names";
  FModified = false;
  FieldsList.FreeAll();
  FStructureFields.clear();
  FTableRecords.clear();
  PFilteredRecords.clear();
  FIndexes.FreeAll();
  FActive = false;
  FCurrentRecord = 0;
  FCurrentCode = -1;
  FShowCodeField = FShowNameField = true;
  FNameFieldToolTip = "Name";
  FMaxIdent = FMaxCode = -1;
  FTableCreated = false;
  Filtered = false;
  SetStandAloneTable();
  FLogInfo = TDTLogInfo();
}

void TDataTable::FireEvent(const TDTNotifyEvent& event) {
  if (event) event(this);
}

// ------------------------------------------------------------------ opening and writing back

void TDataTable::Open() {
  // The columns are set up only on the first Open, as FTableCreated outlives Close, while the
  // records are read each time. FActive must be set before First, which refuses a closed table,
  // and the filter must be built before it, because ViewCount depends on it. If reading fails, the
  // table stays closed.
  if (FActive) return;
  if (!FIniFile) throw Exception("The table \"" + TableName + "\" has no price file to open.");
  if (!FTableCreated) InternalCreateTable();
  ReadInternalCodes();
  FActive = true;
  FState = dsBrowse;
  FCurrentRecord = 0;
  if (Filtered) FindFilteredRecords();
  First();
}

void TDataTable::InternalCreateTable() {
  // The code column bears the name of the count line: a table "Glass" has its codes in the column
  // "GlassCount".
  FCodeFieldName = TableName + "Count";
  LoadDataFromIniFile();
  // The code and name fields are added only when they were not declared beforehand, so a
  // declaration with its own caption or type wins. They go to the front of the list, code first.
  if (GetFieldIndex(FCodeFieldName) < 0) {
    auto* field = newField(FCodeFieldName, dtftInt, "ID", "", FShowCodeField);
    FieldsList.Insert(0, field);
  }
  if (GetFieldIndex(FNameFieldName) < 0) {
    auto* field = newField(FNameFieldName, dtftString, "Name", FNameFieldToolTip,
                                      FShowNameField);
    FieldsList.Insert(std::min<std::int32_t>(1, FieldsList.GetCount()), field);
  }
  FTableCreated = true;
}

void TDataTable::LoadDataFromIniFile() { DTLoadTableStructure(); }

void TDataTable::DTLoadTableStructure() {
  // The position of a name in FStructureFields is the column of its value in the records. Empty
  // names are dropped and take no column.
  FStructureFields.clear();
  for (const AnsiString& name : SplitDelimited(GetConst("Structure")))
    if (!name.empty()) DTAddStructureDataTableField(name);
}

void TDataTable::DTAddStructureDataTableField(const AnsiString& name) {
  FStructureFields.push_back(name);
}

void TDataTable::ReadInternalCodes() {
  // These reads must come before LoadTableRecords, which raises both maxima to what the records
  // really hold; read afterwards, they would undo that.
  FRecordCount = GetIntConst(TableName, TableName + "Count");
  FMaxIdent = GetIntConst(TableName, "MaxIdent");
  FMaxCode = GetIntConst(TableName, "MaxCode");
  LoadTableRecords();
}

void TDataTable::LoadTableRecords() {
  FIniFile->ReadSectionLines(TableName, FTableRecords);
  DeleteUnneededStringsFromFTableRecords();
  // The number of lines left replaces the count read from the file, so a wrong count line does no
  // harm to the positions.
  FRecordCount = std::int32_t(FTableRecords.size());
  PFilteredRecords.clear();
  FFilteredRecordCount = 0;
  SetAllIndexesOutOfDate();
}

void TDataTable::DeleteUnneededStringsFromFTableRecords() {
  // The section mixes records with its own bookkeeping lines. What remains in FTableRecords
  // afterwards is records only, one line each, so that a line index is a record index.
  const AnsiString countIdent = UpperCaseAscii(TableName) + "COUNT";
  std::vector<std::int32_t> idents;
  // Walking from the end keeps the indexes of the lines still to be visited unchanged by an erase.
  for (std::size_t i = FTableRecords.size(); i-- > 0;) {
    const AnsiString& line = FTableRecords[i];
    std::size_t eq = line.find('=');
    AnsiString ident = eq == AnsiString::npos ? line : line.substr(0, eq);
    AnsiString upper = UpperCaseAscii(ident);
    if (upper == "STRUCTURE" || upper == "MAXIDENT" || upper == "MAXCODE" || upper == countIdent) {
      FTableRecords.erase(FTableRecords.begin() + std::ptrdiff_t(i));
      continue;
    }
    // A line whose ident is no integer makes the whole load fail here with EConvertError.
    const std::int32_t number = strToInt(ident);
    FMaxIdent = std::max(FMaxIdent, number);
    AnsiString values = eq == AnsiString::npos ? AnsiString() : line.substr(eq + 1);
    if (values == "Deleted") {
      FTableRecords.erase(FTableRecords.begin() + std::ptrdiff_t(i));
      continue;
    }
    // The first value is the record's code. An empty or non-numeric one also fails the load.
    FMaxCode = std::max(FMaxCode, strToInt(values.substr(0, values.find(';'))));
    idents.push_back(number);
  }
  // Both records would show, but a write-back keeps one line per number: the file is refused
  // before anything can be lost.
  std::sort(idents.begin(), idents.end());
  // Sorting brings equal numbers together: 4, 7, 4 becomes 4, 4, 7, and the search stops at the
  // first 4. The records are cleared before raising, since the raise does not return.
  const auto twice = std::adjacent_find(idents.begin(), idents.end());
  if (twice != idents.end()) {
    const std::int32_t ident = *twice;
    FTableRecords.clear();
    FRecordCount = 0;
    RaiseDataInvalid(DuplicateRecordText(TableName, ident));
  }
}

void TDataTable::WriteInternalCodes() { SaveTableRecords(); }

void TDataTable::SaveTableRecords() {
  // Loading took the structure line out of FTableRecords, so it has to be fetched from the store
  // and added again, or replacing the section would lose the column names.
  AnsiString structure = GetConst("Structure");
  // One write of the whole section, the structure and count lines last: a section the store
  // refuses stays as it was instead of losing its records.
  const AnsiString count = std::to_string(FRecordCount);
  // A table name that cannot be an ident would turn the count line into a damaged record.
  TCryptIniFile::CheckStorable(TableName, TableName + "Count", count);
  std::vector<AnsiString> lines = FTableRecords;
  lines.push_back("Structure=" + structure);
  lines.push_back(TableName + "Count=" + count);
  FIniFile->WriteSection(TableName, lines);
}

void TDataTable::Close() {
  // Posting comes first, so that an edit still in FCurrentCSVString is among the lines written.
  // The lines go to the store only; reaching the file takes ApplyUpdates or the store's own
  // write-back.
  CheckBrowseMode();
  if (FModified) WriteInternalCodes();
  FActive = false;
}

void TDataTable::Refresh() {
  CheckBrowseMode();
  if (Filtered) FindFilteredRecords();
  First();
}

void TDataTable::Pack() {
  CheckActive();
  // A pending edit is posted before the lines are gathered, as for Close.
  CheckBrowseMode();
  AnsiString structure = GetConst("Structure");
  // The section is rewritten in one step, so a refused line loses nothing.
  TCryptIniFile::CheckStorable(TableName, TableName + "Count", std::to_string(FRecordCount));
  std::vector<AnsiString> lines = {"Structure=" + structure, "MaxIdent=" + std::to_string(FMaxIdent),
                                   TableName + "Count=" + std::to_string(FRecordCount)};
  // WriteSection takes a line without "=" as the continuation of the line before it, which would
  // merge two records, so such a line gets one.
  for (const AnsiString& line : FTableRecords)
    lines.push_back(line.find('=') == AnsiString::npos ? line + "=" : line);
  FIniFile->WriteSection(TableName, lines);
  SetModified(true);
}

// Flushes what the store holds. Records changed since the last Close or Pack are not in it yet, so
// one of those has to come first.
void TDataTable::ApplyUpdates() { FlushCryptIniFile(*FIniFile); }

void TDataTable::EmptyTable() {
  CheckActive();
  CheckBrowseMode();
  // Only the memory is emptied; the store's section keeps its lines until Close or Pack. With both
  // maxima at -1, the next Append makes ident 0 with code 1.
  FTableRecords.clear();
  PFilteredRecords.clear();
  FFilteredRecordCount = 0;
  FRecordCount = 0;
  FCurrentRecord = 0;
  FMaxIdent = FMaxCode = -1;
  FCurrentIdent = 0;
  FState = dsBrowse;
  SetAllIndexesOutOfDate();
  SetModified(true);
}

void TDataTable::CheckActive() const {
  if (!FActive) throw Exception(kTableClosedText);
}

void TDataTable::CheckInactive() const {
  if (FActive) throw Exception(kTableOpenText);
}

// Unlike its neighbours this check does not throw: it posts a pending edit. It has to run before
// FCurrentRecord changes, because Post finds the line to overwrite through the cursor.
void TDataTable::CheckBrowseMode() {
  if (FState == dsEdit || FState == dsInsert) Post();
}

void TDataTable::CheckIfTableInRWMode() const {
  if (ReadOnly) throw Exception(kTableReadOnlyText);
}

void TDataTable::SetModified(bool modified) {
  // OnModified fires on each call with true, not just on the first change.
  FModified = modified;
  if (modified) FireEvent(OnModified);
}

// ------------------------------------------------------------------ cursor

std::int32_t TDataTable::ViewCount() const { return Filtered ? FFilteredRecordCount : FRecordCount; }

std::int32_t TDataTable::GetRecordCount() const { return ViewCount(); }

std::int32_t TDataTable::LineOfViewPosition(std::int32_t position) const {
  if (!Filtered) return position;
  if (position < 0 || position >= std::int32_t(PFilteredRecords.size())) return -1;
  return PFilteredRecords[std::size_t(position)];
}

void TDataTable::First() {
  CheckActive();
  CheckBrowseMode();
  FCurrentRecord = 0;
  RecordHasChanged();
}

void TDataTable::Next() {
  CheckBrowseMode();
  // On the last row, or in an empty view, nothing moves and no event fires.
  if (FCurrentRecord < ViewCount() - 1) {
    ++FCurrentRecord;
    RecordHasChanged();
  }
}

void TDataTable::Prior() {
  CheckBrowseMode();
  if (FCurrentRecord > 0) {
    --FCurrentRecord;
    RecordHasChanged();
  }
}

void TDataTable::Last() {
  CheckBrowseMode();
  FCurrentRecord = std::max(0, ViewCount() - 1);
  RecordHasChanged();
}

void TDataTable::MoveBy(std::int32_t count) {
  CheckBrowseMode();
  // The cursor stays inside the view.
  std::int64_t target = std::int64_t(FCurrentRecord) + count;
  target = std::clamp<std::int64_t>(target, 0, std::max(0, ViewCount() - 1));
  FCurrentRecord = std::int32_t(target);
  RecordHasChanged();
}

bool TDataTable::GotoRecord(std::int32_t position) {
  // Staying on the same row returns early: a pending edit is not posted and no event fires. For a
  // position outside the view the edit has been posted, but the cursor stays.
  if (position == FCurrentRecord) return true;
  CheckBrowseMode();
  if (position < 0 || position >= ViewCount()) return false;
  FCurrentRecord = position;
  RecordHasChanged();
  return true;
}

bool TDataTable::SetCurrentRecord(std::int32_t position) { return GotoRecord(position); }

// True already on the last record, not past it: with 5 records, at position 4. A loop must
// therefore handle the current record before it asks, as FindKey does.
bool TDataTable::GetEOF() const { return ViewCount() == 0 || FCurrentRecord >= ViewCount() - 1; }

bool TDataTable::GetBOF() const { return ViewCount() == 0 || FCurrentRecord <= 0; }

// Loads the working copy: the line "7=3;Oak" gives ident 7 and text "3;Oak". An empty view returns
// -1 and leaves the former copy in place. Any unposted change to the copy is overwritten, so
// posting has to happen earlier.
std::int32_t TDataTable::DTFindRecordIdentForCurrentRecord() {
  if (ViewCount() == 0) return -1;
  std::int32_t line = LineOfViewPosition(FCurrentRecord);
  ZASSERT_TEXT(line >= 0 && line < std::int32_t(FTableRecords.size()),
               "FCurrentRecord < FTableRecords->Count");
  const AnsiString& text = FTableRecords[std::size_t(line)];
  std::size_t pos = text.find('=');
  ZASSERT_TEXT(pos != AnsiString::npos && pos > 0, "Pos > 0");
  FCurrentIdent = strToInt(text.substr(0, pos));
  FCurrentCSVString = text.substr(pos + 1);
  return FCurrentIdent;
}

void TDataTable::RecordHasChanged() {
  // The order matters: the record is loaded first, then the open detail tables follow it, and
  // OnRecordChange fires last, when the details already match the new master record.
  if (ViewCount() > 0) {
    DTFindRecordIdentForCurrentRecord();
    AnsiString code = FCurrentCSVString.substr(0, FCurrentCSVString.find(';'));
    // A record without a code leaves FCurrentCode at its former value.
    if (!code.empty()) FCurrentCode = strToInt(code);
    for (std::int32_t i = 0; i < FLinkedTables.GetCount(); ++i) {
      TDataTable* detail = FLinkedTables[i];
      // A detail that is not open yet has no view to rebuild.
      if (detail && detail->FActive) detail->RecordInMasterTableHasBeenChanged();
    }
  }
  FireEvent(OnRecordChange);
}

// ------------------------------------------------------------------ reading values

std::int32_t TDataTable::ColumnOrDataInvalid(const AnsiString& name) const {
  std::int32_t column = DTGetStructureFieldIndex(name);
  // A column the program asks for but the file's structure lacks is reported as an out-of-date
  // price file. The raise does not return, so callers get a usable index.
  if (column < 0) RaiseDataInvalid();
  return column;
}

// A computed field calls the first function it has, in the order integer, string, table; without
// any, it is read like a stored one. The string form reads its key through GetField, so the key
// may itself be computed, while the integer form needs a stored key column.
AnsiString TDataTable::GetField(const AnsiString& name) {
  CheckActive();
  std::int32_t index = GetFieldIndex(name);
  if (index >= 0) {
    TDataTableField* field = FieldsList[index];
    if (field->DefField) {
      if (field->IntFunc) return field->IntFunc(GetIntField(field->KeyFieldName));
      if (field->StringFunc) return field->StringFunc(GetField(field->KeyFieldName));
      if (field->TableFunc) return field->TableFunc(this);
    }
  }
  return DTGetFieldValueFromCSVString(FCurrentCSVString, ColumnOrDataInvalid(name));
}

double TDataTable::GetFloatField(const AnsiString& name) {
  CheckActive();
  AnsiString text = DTGetFieldValueFromCSVString(FCurrentCSVString, ColumnOrDataInvalid(name));
  // An empty value counts as 0; other text that is not a number throws. Computed fields are not
  // consulted here, only the stored column.
  if (text.empty()) return 0.0;
  double value = 0.0;
  if (!PriceFileTextToFloat(text, value))
    throw EConvertError("'" + text + "' is not a valid floating point value");
  return value;
}

std::int32_t TDataTable::GetIntField(const AnsiString& name) {
  // The fraction is cut towards zero: "2.9" gives 2 and "-2.9" gives -2. The range is tested while
  // the value is still a double, since converting one that does not fit is undefined behaviour.
  double value = std::trunc(GetFloatField(name));
  if (!(value >= double(std::numeric_limits<std::int32_t>::min()) &&
        value <= double(std::numeric_limits<std::int32_t>::max())))
    throw EConvertError("'" + PriceFileFloatToStr(value) + "' is not a valid integer value");
  return std::int32_t(value);
}

// The truncation applies first, so a stored "0.5" reads as false.
bool TDataTable::GetBoolField(const AnsiString& name) { return GetIntField(name) != 0; }

AnsiString TDataTable::GetSBoolField(const AnsiString& name) {
  return GetBoolField(name) ? "Yes" : "No";
}

AnsiString TDataTable::GetFieldByIndex(std::int32_t index) {
  // The index counts all fields, hidden ones included, whereas SetFieldByIndex takes an index
  // among the visible ones.
  if (index >= FieldsList.GetCount()) throw Exception(kWrongFieldIndexText);
  TDataTableField* field = FieldsList[index];  // a negative index fails in the list
  // Computed fields go first, because the typed readers below look only at stored columns.
  if (field->DefField && (field->IntFunc || field->StringFunc || field->TableFunc))
    return GetField(field->Name);
  // The code comes from FCurrentCode, not from the record text.
  if (field->Name == FCodeFieldName) return std::to_string(FCurrentCode);
  switch (field->FieldType) {
    case dtftInt:
      return std::to_string(GetIntField(field->Name));
    case dtftFloat:
      return displayFloat(GetFloatField(field->Name));
    case dtftSBool:
      return GetSBoolField(field->Name);
    default:
      return GetField(field->Name);
  }
}

AnsiString TDataTable::GetNameField() { return GetField(FNameFieldName); }

void TDataTable::GetAllFieldsValues(std::vector<AnsiString>& values) {
  values = SplitDelimited(FCurrentCSVString);
}

// ------------------------------------------------------------------ writing values

void TDataTable::CheckValueStorable(const AnsiString& fieldName, const AnsiString& value) const {
  // A ";" would silently shift every later value of the record.
  if (value.find(';') != AnsiString::npos)
    throw Exception("The value of the field \"" + fieldName + "\" in table \"" + TableName +
                    "\" cannot contain \";\".");
  // DTGetFieldValueFromCSVString throws on a value over this limit, so a longer one could be
  // written but never read back.
  if (value.size() > kMaxFieldValueLength)
    throw Exception("The value of the field \"" + fieldName + "\" in table \"" + TableName +
                    "\" is longer than " + std::to_string(kMaxFieldValueLength) + " characters.");
}

void TDataTable::MarkIndexOutOfDate(const AnsiString& fieldName) {
  // The index is only marked; FindRecNInIndex rebuilds it at the next lookup, so a run of edits
  // costs one rebuild.
  if (TDTIndex* index = GetIndex(fieldName)) index->OutOfDate = true;
}

void TDataTable::SetField(const AnsiString& name, const AnsiString& value) {
  AnsiString clean = withoutLineBreaks(value);
  CheckValueStorable(name, clean);
  // Logged before the text is changed, because GetField must still return the old value.
  if (FLogInfo.Enabled && FIniFile)
    FIniFile->LogChange(FLogInfo.LogName, FLogInfo.FieldTextFunc ? FLogInfo.FieldTextFunc(name) : name,
                        value, GetField(name),
                        FLogInfo.RecordTextFunc ? FLogInfo.RecordTextFunc(this) : AnsiString());
  std::int32_t column = DTGetStructureFieldIndex(name);
  if (column >= 0) DTSetFieldValueToCSVString(FCurrentCSVString, clean, column);
  // Only dsBrowse turns into dsEdit, so a new record stays in dsInsert. In either state
  // CheckBrowseMode will post the copy.
  if (FState == dsBrowse) FState = dsEdit;
  SetModified(true);
  MarkIndexOutOfDate(name);
}

void TDataTable::SetIntField(const AnsiString& name, std::int32_t value) {
  // Looked up first, so that an unknown column raises before the record, the state or the modified
  // flag is touched.
  std::int32_t column = ColumnOrDataInvalid(name);
  DTSetFieldValueToCSVString(FCurrentCSVString, std::to_string(value), column);
  if (FState == dsBrowse) FState = dsEdit;
  SetModified(true);
  MarkIndexOutOfDate(name);
}

void TDataTable::SetFloatField(const AnsiString& name, double value) {
  if (FLogInfo.Enabled && FIniFile)
    FIniFile->LogChange(FLogInfo.LogName, FLogInfo.FieldTextFunc ? FLogInfo.FieldTextFunc(name) : name,
                        displayFloat(value), GetField(name),
                        FLogInfo.RecordTextFunc ? FLogInfo.RecordTextFunc(this) : AnsiString());
  std::int32_t column = ColumnOrDataInvalid(name);
  DTSetFieldValueToCSVString(FCurrentCSVString, PriceFileFloatToStr(value), column);
  if (FState == dsBrowse) FState = dsEdit;
  SetModified(true);
  MarkIndexOutOfDate(name);
}

void TDataTable::SetBoolField(const AnsiString& name, bool value) { SetIntField(name, value ? 1 : 0); }

void TDataTable::SetSBoolField(const AnsiString& name, const AnsiString& value) {
  // Only the first character counts: "Yes", "x" and "1" store 1; "No", "True" and an empty text
  // store 0.
  char first = value.empty() ? '\0' : UpperCaseAscii(value[0]);
  SetBoolField(name, first == '1' || first == 'X' || first == 'Y');
}

void TDataTable::SetFieldByIndex(std::int32_t visibleIndex, const AnsiString& value) {
  // The caller's index leaves out hidden fields, so it is moved to the matching place in
  // FieldsList before use.
  std::int32_t index = visibleIndex;
  AdjustFieldIndexForInvisibleFields(index);
  TDataTableField* field = FieldsList[index];
  switch (field->FieldType) {
    case dtftInt:
      // Text that is not an integer is stored as 0 instead of being refused; that includes "2.7".
      SetIntField(field->Name, strToIntDef(value, 0));
      break;
    case dtftFloat: {
      double v = 0.0;
      if (!PriceFileTextToFloat(value, v)) v = 0.0;
      SetFloatField(field->Name, v);
      break;
    }
    case dtftSBool:
      SetSBoolField(field->Name, value);
      break;
    default:
      SetField(field->Name, value);
  }
}

void TDataTable::SetAllFieldsValues(const std::vector<AnsiString>& values) {
  // The code is kept and values[0] is ignored: "3;Oak;10" with {"9", "Pine", "12"} becomes
  // "3;Pine;12". The result is assigned only at the end, so a refused value leaves the record as
  // it was. FState is not touched, so the text is posted only when the record is already being
  // edited or inserted.
  AnsiString text = FCurrentCSVString.substr(0, FCurrentCSVString.find(';'));
  for (std::size_t i = 1; i < values.size(); ++i) {
    AnsiString clean = withoutLineBreaks(values[i]);
    CheckValueStorable(i < FStructureFields.size() ? FStructureFields[i] : std::to_string(i), clean);
    text += ";" + clean;
  }
  FCurrentCSVString = text;
}

// ------------------------------------------------------------------ records

void TDataTable::Post() {
  // Fired before the line is built, so fields that a handler sets here are still saved.
  FireEvent(OnBeforePost);
  if (ViewCount() > 0) {
    std::int32_t line = LineOfViewPosition(FCurrentRecord);
    ZASSERT_TEXT(line >= 0 && line < std::int32_t(FTableRecords.size()),
                 "FCurrentRecord < FTableRecords->Count");
    // Ident 7 with the text "3;Oak" is put back as "7=3;Oak". This changes FTableRecords only, not
    // the store.
    FTableRecords[std::size_t(line)] = std::to_string(FCurrentIdent) + "=" + FCurrentCSVString;
  }
  FState = dsBrowse;
}

std::int32_t TDataTable::GenNewCode() {
  // Gaps are not filled: codes 1, 2 and 7 give 8. A table without records starts again at 1.
  if (FRecordCount <= 0) return 1;
  if (FMaxCode == std::numeric_limits<std::int32_t>::max())
    throw Exception("The table \"" + TableName + "\" has no free record number left.");
  return FMaxCode + 1;
}

void TDataTable::Append(std::int32_t code) {
  CheckActive();
  CheckBrowseMode();
  FireEvent(OnBeforeInsert);
  // A damaged price file may claim the highest ident or code there is: nothing is left above.
  constexpr std::int32_t kHighest = std::numeric_limits<std::int32_t>::max();
  // Tested before any counter moves, so a refusal leaves the table unchanged and the increments
  // below cannot overflow.
  if (FMaxIdent == kHighest || FMaxCode == kHighest)
    throw Exception("The table \"" + TableName + "\" has no free record number left.");
  if (code == -1) code = GenNewCode();
  ++FRecordCount;
  FCurrentCode = code;
  SetModified(true);
  ++FMaxIdent;
  // An explicit code above the highest one becomes the highest, so that generated codes never
  // repeat it.
  FMaxCode = std::max(FMaxCode + 1, code);
  // Three columns start as ";;", and code 8 makes that "8;;". Text without a ";" is refused by the
  // setter, hence the fallback.
  FCurrentCSVString = DTMakeEmptyCSVString();
  if (!DTSetFieldValueToCSVString(FCurrentCSVString, std::to_string(code), 0))
    FCurrentCSVString = std::to_string(code);  // a table of one column
  FTableRecords.push_back(std::to_string(FMaxIdent) + "=" + FCurrentCSVString);
  // The new record joins the view whether or not it meets the filter, since the cursor has to
  // stand on it while it is filled in.
  if (Filtered) {
    PFilteredRecords.push_back(std::int32_t(FTableRecords.size()) - 1);
    ++FFilteredRecordCount;
  }
  FCurrentRecord = ViewCount() - 1;
  FCurrentIdent = FMaxIdent;
  // Both maxima go to the store at once, ahead of the record itself, which follows with Close or
  // Pack.
  SetConst("MaxIdent", FMaxIdent);
  SetConst("MaxCode", FMaxCode);
  SetAllIndexesOutOfDate();
  // Set before OnNewRecord, so that default values set by a handler belong to the insert and are
  // posted with it.
  FState = dsInsert;
  FireEvent(OnNewRecord);
  FireEvent(OnRecordChange);
}

void TDataTable::Delete() {
  CheckActive();
  FireEvent(OnBeforeDelete);
  if (FRecordCount > 0 && ViewCount() > 0) {
    FCurrentIdent = 0;
    std::int32_t line = LineOfViewPosition(FCurrentRecord);
    ZASSERT_TEXT(line >= 0 && line < std::int32_t(FTableRecords.size()),
                 "FCurrentRecord < FTableRecords->Count");
    // CheckBrowseMode has not been called, so unposted changes to this record simply go with it.
    FTableRecords.erase(FTableRecords.begin() + line);
    if (Filtered) {
      // Keep the view's positions pointing at the same lines until it is rebuilt.
      PFilteredRecords.erase(PFilteredRecords.begin() + FCurrentRecord);
      for (std::int32_t& p : PFilteredRecords)
        if (p > line) --p;
      --FFilteredRecordCount;
    }
    FCurrentRecord = 0;
    --FRecordCount;
    // Back to browse before Refresh, which would otherwise post the deleted record's copy over the
    // row now under the cursor.
    FState = dsBrowse;
    RecordHasChanged();
    SetModified(true);
    SetAllIndexesOutOfDate();
  }
  // Runs also when there was nothing to delete; it rebuilds the filtered view and goes to the
  // first row.
  Refresh();
  FireEvent(OnAfterDelete);
}

// ------------------------------------------------------------------ codes and lookups

bool TDataTable::CodeExists(std::int32_t code) {
  CheckActive();
  // This is more than a test: FindKey moves the cursor to the record found. SetCurrentCode and
  // GetSeqNumber rely on that, and a filter limits the search to its view.
  return FindKey(FCodeFieldName, code);
}

bool TDataTable::SetCurrentCode(std::int32_t code) { return CodeExists(code); }

std::int32_t TDataTable::GetSeqNumber(std::int32_t code) {
  CheckActive();
  // The result is a position in the view, and the cursor has been left there.
  return CodeExists(code) ? FCurrentRecord : -1;
}

std::int32_t TDataTable::GetCode(std::int32_t index) {
  // The index here is a line of FTableRecords, not a position in the view, and the cursor does not
  // move. A code that is not an integer gives -1.
  ZASSERT_TEXT(index >= 0 && index < FRecordCount, "Index >= 0 && Index < FRecordCount");
  AnsiString values = DTGetCSVStringFromTableRecords(index);
  return strToIntDef(values.substr(0, values.find(';')), -1);
}

AnsiString TDataTable::GetName(std::int32_t code) {
  std::int32_t position = GetSeqNumber(code);
  // A code that no record has names nothing.
  if (position < 0) return AnsiString();
  if (position != FCurrentRecord) SetCurrentRecord(position);
  return GetNameField();
}

TDTIndex* TDataTable::GetIndex(const AnsiString& fieldName) const {
  for (TDTIndex* index : FIndexes)
    if (SameTextAscii(index->FieldName, fieldName)) return index;
  return nullptr;
}

bool TDataTable::DTIndexBuilt(const AnsiString& fieldName) const { return GetIndex(fieldName) != nullptr; }

TDTIndex* TDataTable::DTBuildIndex(const AnsiString& fieldName) {
  TDTIndex* index = GetIndex(fieldName);
  if (!index) {
    index = new TDTIndex;
    index->FieldName = fieldName;
    FIndexes.Add(index);
  }
  index->Keys.assign(std::size_t(std::max(0, FRecordCount)), 0);
  index->RecNs.assign(std::size_t(std::max(0, FRecordCount)), 0);
  // The cursor itself walks the view, firing OnRecordChange as it goes, and is left on the last
  // row visited. Reading through GetField lets computed fields be indexed as well. Values that are
  // not integers get key 0.
  First();
  for (std::int32_t i = 0; i < FRecordCount; ++i) {
    index->Keys[std::size_t(i)] = strToIntDef(GetField(fieldName), 0);
    index->RecNs[std::size_t(i)] = i;
    Next();
  }
  index->OutOfDate = false;
  return index;
}

std::int32_t TDataTable::FindRecNInIndex(const AnsiString& fieldName, std::int32_t key) {
  TDTIndex* index = GetIndex(fieldName);
  if (!index || index->OutOfDate) index = DTBuildIndex(fieldName);
  // Under a filter the arrays still have FRecordCount entries, but Next stops at the end of the
  // view: with 2 of 5 records visible, entries 2 to 4 repeat the key of entry 1. The smaller count
  // leaves them out.
  std::int32_t n = std::min<std::int32_t>(GetRecordCount(), std::int32_t(index->Keys.size()));
  // A plain scan in view order, so the first of several equal keys wins.
  for (std::int32_t i = 0; i < n; ++i)
    if (index->Keys[std::size_t(i)] == key) return index->RecNs[std::size_t(i)];
  return -1;
}

bool TDataTable::FindKey(const AnsiString& fieldName, std::int32_t key) {
  // Posting before the lookup lets a rebuilt index see the pending edit. After a failed search the
  // cursor may have moved, if the index had to be rebuilt.
  CheckBrowseMode();
  std::int32_t position = FindRecNInIndex(fieldName, key);
  if (position < 0) return false;
  GotoRecord(position);
  return true;
}

bool TDataTable::FindKey(const AnsiString& fieldName, const AnsiString& key) {
  CheckBrowseMode();
  First();
  for (std::int32_t i = 0; i < GetRecordCount(); ++i) {
    // The text must match exactly, letter case included. The cursor stays on the first match, or
    // on the last row when there is none.
    if (GetField(fieldName) == key) return true;
    if (GetEOF()) break;
    Next();
  }
  return false;
}

// ------------------------------------------------------------------ constants

AnsiString TDataTable::GetConst(const AnsiString& ident) { return GetConst(TableName, ident); }

AnsiString TDataTable::GetConst(const AnsiString& section, const AnsiString& ident) {
  // Without an ini file constants read as empty, and GetIntConst gives 0.
  return FIniFile ? FIniFile->ReadStr(section, ident, "") : AnsiString();
}

std::int32_t TDataTable::GetIntConst(const AnsiString& section, const AnsiString& ident) {
  return FIniFile ? FIniFile->ReadInt(section, ident, 0) : 0;
}

void TDataTable::SetConst(const AnsiString& ident, const AnsiString& value) {
  SetConst(TableName, ident, value);
}

void TDataTable::SetConst(const AnsiString& section, const AnsiString& ident,
                          const AnsiString& value) {
  // Written straight to the store, without waiting for Post or Close. Unlike the readers, the
  // setters need an ini file.
  FIniFile->WriteStr(section, ident, value);
  SetModified(true);
}

void TDataTable::SetConst(const AnsiString& ident, std::int32_t value) {
  SetConst(TableName, ident, value);
}

void TDataTable::SetConst(const AnsiString& section, const AnsiString& ident, std::int32_t value) {
  FIniFile->WriteInt(section, ident, value);
  SetModified(true);
}

// ------------------------------------------------------------------ fields

TDataTableField* TDataTable::AddField(const AnsiString& name, TDataTableFieldTypes kind,
                                      const AnsiString& caption, const AnsiString& toolTip,
                                      bool visible) {
  // Names must differ by more than letter case, because GetFieldIndex ignores case and returns the
  // first match. Fields can be added only while the table is closed. The returned pointer stays
  // owned by the table.
  if (FieldExist(name)) throw Exception("Field with name \"" + name + "\" already exists");
  CheckInactive();
  auto* field = newField(name, kind, caption, toolTip, visible);
  FieldsList.Add(field);
  return field;
}

TDataTableField* TDataTable::AddField(const AnsiString& name, TDataTableFieldTypes kind,
                                      const AnsiString& caption, bool visible) {
  return AddField(name, kind, caption, "", visible);
}

TDataTableField* TDataTable::AddField(const AnsiString& name, TDataTableFieldTypes kind,
                                      bool visible) {
  return AddField(name, kind, "", "", visible);
}

TDataTableField* TDataTable::AddDefField(const AnsiString& name, const AnsiString& caption,
                                         const AnsiString& toolTip, const AnsiString& keyFieldName,
                                         TDTIntFunc func) {
  // The value is not stored: GetField hands the current record's key field to the function each
  // time it is asked.
  TDataTableField* field = AddField(name, dtftString, caption, toolTip, true);
  field->DefField = true;
  field->KeyFieldName = keyFieldName;
  field->IntFunc = std::move(func);
  return field;
}

TDataTableField* TDataTable::AddDefField(const AnsiString& name, const AnsiString& caption,
                                         const AnsiString& toolTip, const AnsiString& keyFieldName,
                                         TDTStringFunc func) {
  TDataTableField* field = AddField(name, dtftString, caption, toolTip, true);
  field->DefField = true;
  field->KeyFieldName = keyFieldName;
  field->StringFunc = std::move(func);
  return field;
}

TDataTableField* TDataTable::AddDefField(const AnsiString& name, const AnsiString& keyFieldName,
                                         TDTIntFunc func) {
  return AddDefField(name, "", "", keyFieldName, std::move(func));
}

TDataTableField* TDataTable::AddDefField(const AnsiString& name, const AnsiString& keyFieldName,
                                         TDTStringFunc func) {
  return AddDefField(name, "", "", keyFieldName, std::move(func));
}

TDataTableField* TDataTable::AddDefField(const AnsiString& name, TDTTableFunc func) {
  // This form has no key field; its function gets the whole table and picks what it needs from the
  // current record.
  TDataTableField* field = AddField(name, dtftString, "", "", true);
  field->DefField = true;
  field->TableFunc = std::move(func);
  return field;
}

void TDataTable::RemoveDefField(const AnsiString& name) {
  std::int32_t index = GetFieldIndex(name);
  if (index < 0) return;
  CheckInactive();
  // Goes by name alone, without looking at DefField. The field leaves the list before it is freed,
  // so the list never holds a dangling pointer.
  TDataTableField* field = FieldsList[index];
  FieldsList.Delete(index);
  delete field;
}

std::int32_t TDataTable::GetFieldIndex(const AnsiString& name) const {
  for (std::int32_t i = 0; i < FieldsList.GetCount(); ++i)
    if (SameTextAscii(FieldsList[i]->Name, name)) return i;
  return -1;
}

bool TDataTable::FieldExist(const AnsiString& name) const { return GetFieldIndex(name) >= 0; }

// Gives the column in the record text, which is not the same as GetFieldIndex, the place among the
// displayed fields. The two orders can differ, so their results must not be exchanged.
std::int32_t TDataTable::DTGetStructureFieldIndex(const AnsiString& name) const {
  for (std::size_t i = 0; i < FStructureFields.size(); ++i)
    if (SameTextAscii(FStructureFields[i], name)) return std::int32_t(i);
  return -1;
}

bool TDataTable::DTStructureFieldExist(const AnsiString& name) const {
  return DTGetStructureFieldIndex(name) >= 0;
}

std::int32_t TDataTable::GetVisibleFieldsCount() const {
  std::int32_t n = 0;
  for (TDataTableField* field : FieldsList)
    if (field->Visible) ++n;
  return n;
}

void TDataTable::AdjustFieldIndexForInvisibleFields(std::int32_t& index) const {
  // Each hidden field met on the way pushes the target one further. With ID hidden, Name, Price
  // hidden and Weight, visible index 1 grows to 2 at ID and to 3 at Price, which is Weight. An
  // index beyond the visible fields ends up past the list.
  for (std::int32_t i = 0; i <= index && i < FieldsList.GetCount(); ++i)
    if (!FieldsList[i]->Visible) ++index;
}

void TDataTable::SetFieldVisible(std::int32_t index, bool visible) {
  if (index >= 0 && index < FieldsList.GetCount()) FieldsList[index]->Visible = visible;
}

void TDataTable::SetFieldCaption(std::int32_t index, const AnsiString& caption) {
  if (index >= 0 && index < FieldsList.GetCount()) FieldsList[index]->Caption = caption;
}

void TDataTable::SetShowCodeField(bool show) {
  FShowCodeField = show;
  // FCodeFieldName is empty until the first Open, so the name is derived here in the same way.
  // When the field does not exist yet, the flag is kept for InternalCreateTable.
  std::int32_t index = GetFieldIndex(FCodeFieldName.empty() ? TableName + "Count" : FCodeFieldName);
  if (index >= 0) FieldsList[index]->Visible = show;
}

void TDataTable::SetShowNameField(bool show) {
  FShowNameField = show;
  std::int32_t index = GetFieldIndex(FNameFieldName);
  if (index >= 0) FieldsList[index]->Visible = show;
}

AnsiString TDataTable::GetCaptionForField(std::int32_t visibleIndex) const {
  std::int32_t _FieldIndex = visibleIndex;
  // The range is tested before hidden fields are counted in, so callers must pass an index below
  // GetVisibleFieldsCount.
  ZASSERT_TEXT(_FieldIndex >= 0 && _FieldIndex < FieldsList.GetCount(),
               "_FieldIndex >= 0 && _FieldIndex < FieldsList->Count");
  AdjustFieldIndexForInvisibleFields(_FieldIndex);
  return FieldsList[_FieldIndex]->Caption;
}

AnsiString TDataTable::GetToolTipForField(std::int32_t visibleIndex) const {
  std::int32_t _FieldIndex = visibleIndex;
  ZASSERT_TEXT(_FieldIndex >= 0 && _FieldIndex < FieldsList.GetCount(),
               "_FieldIndex >= 0 && _FieldIndex < FieldsList->Count");
  AdjustFieldIndexForInvisibleFields(_FieldIndex);
  return FieldsList[_FieldIndex]->ToolTip;
}

AnsiString TDataTable::GetCaptionForField(const AnsiString& name) const {
  std::int32_t FieldIndex = GetFieldIndex(name);
  ZASSERT(FieldIndex != -1);
  return FieldsList[FieldIndex]->Caption;
}

AnsiString TDataTable::GetToolTipForField(const AnsiString& name) const {
  std::int32_t FieldIndex = GetFieldIndex(name);
  ZASSERT(FieldIndex != -1);
  return FieldsList[FieldIndex]->ToolTip;
}

// ------------------------------------------------------------------ record texts

AnsiString TDataTable::DTGetFieldValueFromCSVString(const AnsiString& text,
                                                    std::int32_t column) const {
  // start moves behind each ";" until enough columns have passed; the next ";" ends the value. In
  // "3;Oak;12.5", column 1 starts at 2 and ends at 5, giving "Oak".
  std::size_t start = 0;
  std::int32_t passed = 0;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    if (text[i] != ';') continue;
    if (passed < column) {
      start = i + 1;
      ++passed;
    } else {
      break;
    }
  }
  if (i - start > kMaxFieldValueLength)
    throw Exception("A value in table \"" + TableName + "\" is longer than " +
                    std::to_string(kMaxFieldValueLength) + " characters.");
  return text.substr(start, i - start);
}

void TDataTable::DTGetFieldValueFromCSVString(const AnsiString& text, std::int32_t column,
                                              char* buffer, std::size_t size) const {
  ZASSERT(buffer != nullptr && size > 0);
  if (!buffer || size == 0) return;
  AnsiString value = DTGetFieldValueFromCSVString(text, column);
  // One byte is needed for the closing zero: a buffer of 4 holds "Oak" but not "Pine".
  ZASSERT(value.size() < size);
  std::size_t n = std::min(value.size(), size - 1);  // never past the caller's buffer
  value.copy(buffer, n);
  buffer[n] = '\0';
}

bool TDataTable::DTSetFieldValueToCSVString(AnsiString& text, const AnsiString& value,
                                            std::int32_t column) {
  if (column < 0) return false;
  std::size_t start = 0;
  if (column == 0) {
    // Returns false with the text unchanged when the column is not there. For column 0 a text
    // without any ";" is refused too, which Append handles itself.
    if (text.find(';') == AnsiString::npos) return false;
  } else {
    std::int32_t found = 0;
    std::size_t pos = AnsiString::npos;
    for (std::size_t i = 0; i < text.size() && found < column; ++i)
      if (text[i] == ';') {
        ++found;
        pos = i;
      }
    if (found < column) return false;
    start = pos + 1;
  }
  std::size_t end = text.find(';', start);
  if (end == AnsiString::npos) end = text.size();
  // For "3;Oak;12" and column 1, start is 2 and end is 5, so "Pine" gives "3;Pine;12". Other
  // columns keep their text whatever the new length.
  text.replace(start, end - start, withoutLineBreaks(value));
  return true;
}

AnsiString TDataTable::DTGetCSVStringFromTableRecords(std::int32_t index) const {
  ZASSERT_TEXT(index >= 0 && index < FRecordCount, "Index >= 0 && Index < FRecordCount");
  AnsiString line = FTableRecords[std::size_t(index)];
  DeleteIniIdentFromDTString(line);
  return line;
}

// Reads the record from the store by its ident, not from FTableRecords, so edits that are merely
// posted do not show here. DTSetCSVString likewise writes to the store directly.
AnsiString TDataTable::DTGetCSVString(std::int32_t ident) { return GetConst(std::to_string(ident)); }

void TDataTable::DTSetCSVString(std::int32_t ident, const AnsiString& text) {
  SetConst(std::to_string(ident), text);
}

void TDataTable::DeleteIniIdentFromDTString(AnsiString& line) {
  // Only the first "=" separates, so a value may contain further ones: "7=3;a=b" becomes "3;a=b".
  std::size_t Pos = line.find('=');
  ZASSERT_TEXT(Pos != AnsiString::npos, "Pos != 0");
  line.erase(0, Pos + 1);
}

AnsiString TDataTable::DTMakeEmptyCSVString() const {
  // Columns need one separator fewer than their number: 4 columns give ";;;". The test for an
  // empty structure keeps the unsigned subtraction from wrapping round.
  return AnsiString(FStructureFields.empty() ? 0 : FStructureFields.size() - 1, ';');
}

AnsiString TDataTable::CreateStructureStringFromFields() const {
  std::vector<AnsiString> names;
  // Takes the displayed fields in list order, hidden and computed ones included, not the columns
  // read from the file.
  for (TDataTableField* field : FieldsList) names.push_back(field->Name);
  return JoinDelimited(names);
}
