/*
 * Keeps a grid's column definitions, converts values between record fields and cell texts, and
 * exports or sorts what the grid shows. WriteText and ReadText mirror each other, with
 * StreamTextReader taking the items back in the order they were written. A typed cell passes
 * through ReadDTGridEdit first and, once accepted, through WriteDTGridEdit, which picks the setter
 * by column kind. Floats carry the locale's decimal separator in cells and a '.' during
 * conversion. The sort takes its keys from the grid but reorders the table's own record lines; the
 * grid itself is not written to.
 */
#include "foundation/data_table_grid.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <vector>

#include "foundation/crypt_ini.h"
#include "foundation/exceptions.h"
#include "foundation/number_text.h"
#include "foundation/system_helpers.h"
#include "foundation/typed_values.h"
#include "foundation/units.h"

namespace {

// Replaces just the first %s. The inserted text is not scanned again, so a typed "%s" appears in
// the message as it stands.
AnsiString FormatWithText(const char* pattern, const AnsiString& text) {
  AnsiString result = pattern;
  std::size_t at = result.find("%s");
  if (at != AnsiString::npos) result.replace(at, 2, text);
  return result;
}

// Cuts spaces and tabs only; a text of nothing else becomes empty, which the callers test for.
AnsiString TrimSpaces(const AnsiString& text) {
  std::size_t b = text.find_first_not_of(" \t");
  if (b == AnsiString::npos) return AnsiString();
  std::size_t e = text.find_last_not_of(" \t");
  return text.substr(b, e - b + 1);
}

char LocaleDecimalPoint() { return CurrentNumberSeparators().decimal; }

}  // namespace

// ------------------------------------------------------------------ definitions

void TDTGridColumn::SetFieldName(const AnsiString& name) {
  // Renaming resets the kind to string, so a caller that wants another kind must set FieldType
  // after this call, as Add and ReadText do.
  FieldName = name;
  UpperFieldName = UpperCaseAscii(name);
  FieldType = dtftString;
}

TDTGridColumn* TDTGridColumns::Add(const AnsiString& fieldName, const AnsiString& caption,
                                   const AnsiString& toolTip, std::uint8_t kind,
                                   std::int32_t tag) {
  auto* column = new TDTGridColumn;
  column->SetFieldName(fieldName);
  column->Caption = caption;
  column->ToolTip = toolTip;
  column->FieldType = kind;
  column->Tag = tag;
  column->Visible = true;
  column->Columns = this;
  FList.Add(column);
  return column;
}

void TDTGridColumns::Delete(std::int32_t index) {
  TDTGridColumn* column = FList[index];  // an index outside the list throws here
  FList.Delete(index);
  delete column;
}

void TDTGridColumns::Clear() {
  // Runs from the end so that a removal does not shift the indexes still to be visited.
  for (std::int32_t i = FList.GetCount() - 1; i >= 0; --i) Delete(i);
}

void TDTGridColumns::Exchange(std::int32_t a, std::int32_t b) { FList.Exchange(a, b); }

std::int32_t TDTGridColumns::GetVisibleCount() const {
  std::int32_t n = 0;
  for (TDTGridColumn* column : FList)
    if (column->Visible) ++n;
  return n;
}

TDTGridColumn* TDTGridColumns::GetVisibleColumn(std::int32_t k) const {
  if (k < 0) return nullptr;
  // k is counted down on visible columns only, because && skips the decrement for hidden ones.
  // With visible, hidden, visible and k = 1, the first column lowers k to 0, the second leaves it
  // alone and the third is returned.
  for (TDTGridColumn* column : FList)
    if (column->Visible && k-- == 0) return column;
  return nullptr;
}

void TDTGridColumns::Assign(const TDTGridColumns& other) {
  // Without this test, assigning a set to itself would clear the source before it is copied.
  if (&other == this) return;
  Clear();
  for (TDTGridColumn* source : other.FList) {
    auto* column = new TDTGridColumn(*source);
    // The copied definition still points to the source's set, so the back pointer is set again.
    // Grid stays as it was.
    column->Columns = this;
    FList.Add(column);
  }
}

// ------------------------------------------------------------------ stored form

namespace {

// A quoted text of the component stream's text encoding: printable runs in single quotes with
// '' for a quote, every other byte as #<decimal>.
AnsiString QuoteStreamText(const AnsiString& text) {
  // An empty text still needs an item of its own, since the reader's Text fails when it finds
  // neither a quote nor a '#'.
  if (text.empty()) return "''";
  AnsiString out;
  bool inQuotes = false;
  for (unsigned char c : text) {
    // Control bytes and 0x7f close the open run and go out as codes; bytes from 0x80 up stay
    // inside the quotes. It's followed by a line feed becomes 'It''s'#10. A run closes only before
    // a code or at the end, so two runs never touch and a doubled quote can only mean a quote
    // character.
    if (c < 0x20 || c == 0x7f) {
      if (inQuotes) out += '\'';
      inQuotes = false;
      out += '#' + std::to_string(int(c));
      continue;
    }
    if (!inQuotes) out += '\'';
    inQuotes = true;
    if (c == '\'') out += '\'';
    out += char(c);
  }
  if (inQuotes) out += '\'';
  return out;
}

// Reads the list back, checking every item.
class StreamTextReader {
public:
  explicit StreamTextReader(const AnsiString& text) : t_(text) {}

  void Expect(char c) {
    SkipBlanks();
    if (pos_ >= t_.size() || t_[pos_] != c) Fail();
    ++pos_;
  }
  bool AtEnd() {
    SkipBlanks();
    return pos_ >= t_.size();
  }
  std::int32_t Integer() {
    SkipBlanks();
    std::size_t start = pos_;
    if (pos_ < t_.size() && (t_[pos_] == '-' || t_[pos_] == '+')) ++pos_;
    while (pos_ < t_.size() && t_[pos_] >= '0' && t_[pos_] <= '9') ++pos_;
    const char* first = t_.data() + start;
    // from_chars takes a leading minus but no plus, so the plus is stepped over here. A sign
    // without digits fails below, as does a number beyond 32 bits.
    if (*first == '+') ++first;
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(first, t_.data() + pos_, value);
    if (ec != std::errc() || end != t_.data() + pos_ || pos_ == start) Fail();
    return value;
  }
  bool Boolean() {
    SkipBlanks();
    // Takes letters only, in either case, so "True)" stops before the bracket and leaves it for
    // Expect.
    std::size_t start = pos_;
    while (pos_ < t_.size() && std::isalpha(static_cast<unsigned char>(t_[pos_]))) ++pos_;
    AnsiString word = UpperCaseAscii(t_.substr(start, pos_ - start));
    if (word == "TRUE") return true;
    if (word == "FALSE") return false;
    Fail();
  }
  // Joins quoted runs and # codes that follow each other directly into one value. Blanks are
  // skipped only in front, so 'A' 'B' is two values while 'A'#10'B' is one of three characters.
  AnsiString Text() {
    SkipBlanks();
    AnsiString out;
    bool any = false;
    for (;;) {
      if (pos_ < t_.size() && t_[pos_] == '\'') {
        ++pos_;
        for (;;) {
          if (pos_ >= t_.size()) Fail();
          char c = t_[pos_++];
          if (c == '\'') {
            // A quote inside a run ends it unless another quote follows at once; that pair stands
            // for one quote character.
            if (pos_ < t_.size() && t_[pos_] == '\'') {
              out += '\'';
              ++pos_;
              continue;
            }
            break;
          }
          out += c;
        }
      } else if (pos_ < t_.size() && t_[pos_] == '#') {
        ++pos_;
        std::size_t start = pos_;
        while (pos_ < t_.size() && t_[pos_] >= '0' && t_[pos_] <= '9') ++pos_;
        int code = 0;
        auto [end, ec] = std::from_chars(t_.data() + start, t_.data() + pos_, code);
        // A code must fit one byte: #255 is accepted, #256 and a bare # are not.
        if (ec != std::errc() || pos_ == start || code < 0 || code > 255) Fail();
        out += char(code);
      } else {
        break;
      }
      any = true;
    }
    if (!any) Fail();
    return out;
  }

private:
  void SkipBlanks() {
    while (pos_ < t_.size() && (t_[pos_] == ' ' || t_[pos_] == '\t' || t_[pos_] == '\r' ||
                                t_[pos_] == '\n'))
      ++pos_;
  }
  [[noreturn]] void Fail() {
    // The position counts from 1 and names the place where reading stopped, which for a bad number
    // or word lies just behind it.
    throw EReadError("Invalid DTColumnsView value at position " + std::to_string(pos_ + 1) + ".");
  }
  // A reference, not a copy: the text must outlive the reader.
  const AnsiString& t_;
  std::size_t pos_ = 0;
};

}  // namespace

AnsiString TDTGridColumns::WriteText() const {
  AnsiString text = "(" + std::to_string(kDTColumnsVersion) + " " + std::to_string(GetCount());
  for (TDTGridColumn* column : FList) {
    // The order of these items is the stored format. A new item needs a higher kDTColumnsVersion
    // and a matching version test in ReadText, or stored texts of the older layout stop reading.
    text += "\n  " + QuoteStreamText(column->FieldName) + " " + QuoteStreamText(column->Caption) +
            " " + QuoteStreamText(column->ToolTip) + " " + std::to_string(int(column->FieldType)) +
            " " + std::to_string(column->Tag) + " " + (column->Visible ? "True" : "False");
  }
  text += ")";
  return text;
}

void TDTGridColumns::ReadText(const AnsiString& text) {
  StreamTextReader reader(text);
  reader.Expect('(');
  const std::int32_t version = reader.Integer();
  const std::int32_t count = reader.Integer();
  if (count < 0 || count > kDTColumnsMaxCount)
    throw EReadError("Invalid DTColumnsView column count " + std::to_string(count) + ".");
  // Everything is read into a separate set, and Assign runs only after the closing bracket and the
  // end of the text have been checked. A throw on the way therefore leaves this set untouched.
  TDTGridColumns read;
  for (std::int32_t i = 0; i < count; ++i) {
    TDTGridColumn* column = read.Add("", "", "", dtftString, 0);
    // Each version adds items: 1003 has the three texts, 1004 also the kind, 1005 also tag and
    // visibility. What an older text lacks keeps the defaults from Add, so a 1003 column is a
    // visible string column with tag 0. SetFieldName must come before the kind, because it resets
    // it.
    if (version > 1002) {
      column->SetFieldName(reader.Text());
      column->Caption = reader.Text();
      column->ToolTip = reader.Text();
    }
    if (version > 1003) {
      const std::int32_t kind = reader.Integer();
      // The kind is one byte; values outside it are damage, not a kind.
      if (kind < 0 || kind > 255)
        throw EReadError("Invalid DTColumnsView column kind " + std::to_string(kind) + ".");
      column->FieldType = std::uint8_t(kind);
    }
    if (version > 1004) {
      column->Tag = reader.Integer();
      column->Visible = reader.Boolean();
    }
  }
  reader.Expect(')');
  if (!reader.AtEnd()) throw EReadError("Invalid DTColumnsView value: text after the list.");
  Assign(read);
}

// ------------------------------------------------------------------ cell texts

AnsiString DTGridFloatText(double value) {
  AnsiString text = PriceFileFloatToStr(value);
  const char point = LocaleDecimalPoint();
  // The conversion text has a '.', which is exchanged here: 2.5 shows as 2,5 where the separator
  // is a comma.
  if (point != '.') {
    std::size_t dot = text.find('.');
    if (dot != AnsiString::npos) text[dot] = point;
  }
  return text;
}

bool DTGridTextToFloat(const AnsiString& text, double& value) {
  AnsiString s = TrimSpaces(text);
  const char point = LocaleDecimalPoint();
  if (point != '.') {
    // Where the separator is not '.', a typed '.' is refused before the exchange below; afterwards
    // 1.5 and 1,5 would look the same.
    if (s.find('.') != AnsiString::npos) return false;
    for (char& c : s)
      if (c == point) c = '.';
  }
  if (s.empty()) return false;
  const char* first = s.data();
  const char* last = s.data() + s.size();
  if (*first == '+') ++first;
  if (first == last || *first == '+')
    return false;
  double v = 0.0;
  auto [end, ec] = std::from_chars(first, last, v, std::chars_format::general);
  // from_chars stops at the first character it cannot use, so end != last refuses texts such as
  // "1.2.3" or "5 kg". It does accept "inf" and "nan", which isfinite turns away. value is written
  // only on success.
  if (ec != std::errc() || end != last || !std::isfinite(v)) return false;
  value = v;
  return true;
}

AnsiString DTGridFieldText(TDataTable& table, const TDTGridColumn& column) {
  // The code is not looked up as a field, so this test comes before the kind is considered.
  if (column.FieldName == kDTCodeFieldName) return std::to_string(table.FCurrentCode);
  switch (column.FieldType) {
    case dtftInt:
      return std::to_string(table.GetIntField(column.FieldName));
    case dtftFloat:
      return DTGridFloatText(table.GetFloatField(column.FieldName));
    case dtftSBool:
      return table.GetSBoolField(column.FieldName);
    default:
      return table.GetField(column.FieldName);
  }
}

TDTGridEditValue ReadDTGridEdit(std::uint8_t kind, const AnsiString& text) {
  TDTGridEditValue result;
  result.Text = text;
  switch (kind) {
    case dtftInt: {
      const AnsiString s = TrimSpaces(text);
      // An empty cell or a lone minus counts as a valid 0, not as an error.
      if (s.empty() || s == "-") return result;
      const char* first = s.data();
      if (*first == '+') ++first;
      std::int32_t v = 0;
      auto [end, ec] = std::from_chars(first, s.data() + s.size(), v);
      // The whole text must be one 32-bit number: "12a", a lone "+" and 3000000000 are all
      // refused, with the untrimmed text in the message.
      if (first == s.data() + s.size() || ec != std::errc() || end != s.data() + s.size()) {
        result.Valid = false;
        result.ErrorText = FormatWithText(kDTInvalidIntegerText, text);
        return result;
      }
      result.Int = v;
      return result;
    }
    case dtftFloat: {
      const AnsiString s = TrimSpaces(text);
      if (s.empty() || s == "-") return result;
      bool ok = false;
      // A text containing "mm" is read as a length and stored in inches. One with a single 'm',
      // such as "2 m", enters neither branch, so ok stays false and it is refused. Everything else
      // must be a plain number in the locale's format.
      if (text.find("mm") != AnsiString::npos) {
        double mm = 0.0;
        if (ParseLengthText(text, mm, 0) && std::isfinite(mm)) {
          result.Float = MmToInch(mm);
          ok = true;
        }
      } else if (text.find('m') == AnsiString::npos) {
        ok = DTGridTextToFloat(text, result.Float);
      }
      // A text with some other unit, or none that reads, is not a value.
      if (!ok) {
        result.Valid = false;
        result.Float = 0.0;
        result.ErrorText = FormatWithText(kDTInvalidFloatText, text);
      }
      return result;
    }
    default:
      return result;
  }
}

void WriteDTGridEdit(TDataTable& table, const TDTGridColumn& column,
                     const TDTGridEditValue& value) {
  // Valid is not looked at here, so the caller must check it first: a refused number still carries
  // 0. The value must also have been read with this column's kind, or the member used below was
  // never filled.
  switch (column.FieldType) {
    case dtftInt:
      table.SetIntField(column.FieldName, value.Int);
      break;
    case dtftFloat:
      table.SetFloatField(column.FieldName, value.Float);
      break;
    case dtftSBool:
      table.SetSBoolField(column.FieldName, value.Text);
      break;
    default:
      table.SetField(column.FieldName, value.Text);
      break;
  }
}

bool DTTableRefusesChanges(const TDataTable& table) {
  // Either switch is enough; a table without a FIniFile depends on its own alone.
  return table.ReadOnly || (table.FIniFile && table.FIniFile->FReadOnly);
}

// ------------------------------------------------------------------ export

AnsiString DTGridExportText(const IStringGrid& grid) {
  AnsiString text;
  // Starts at row 0, so captions are exported too. The last cell of a row also gets its ';': the
  // cells ID and Cost give "ID";Cost; and a line feed.
  for (int row = 0; row < grid.GetRowCount(); ++row) {
    for (int col = 0; col < grid.GetColCount(); ++col) {
      const AnsiString cell = grid.GetCell(col, row);
      // A file that begins with the letters ID is taken for another format by some readers.
      text += cell == "ID" ? AnsiString("\"ID\"") : cell;
      text += ';';
    }
    text += '\n';
  }
  return text;
}

void ExportStringGridToCSVFile(const IStringGrid& grid, const AnsiString& fileName) {
  // The text is built before the old file is removed, so a grid that throws costs no existing
  // export.
  const AnsiString text = DTGridExportText(grid);
  std::remove(fileName.c_str());
  std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
  if (!out) throw EFOpenError("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  out.write(text.data(), std::streamsize(text.size()));
  // Closing flushes the buffer, so a write error that shows up only then is still caught by the
  // test below.
  out.close();
  if (!out) throw EWriteError("Cannot write file \"" + fileName + "\".");
}

// ------------------------------------------------------------------ sort

bool SortDataTableRecordsByGridColumn(TDataTable& table, const IStringGrid& grid,
                                      std::int32_t column, std::uint8_t kind, int currentRow,
                                      int& newRow) {
  newRow = -1;
  try {
    // In a filtered table the k-th grid row is not the k-th record line, and the pairing of lines
    // with cells below would be wrong.
    if (table.GetFiltered()) return false;
    // An edit still in the record text belongs to the line it was read from.
    table.CheckBrowseMode();
    const std::vector<AnsiString>& lines = table.FTableRecords;
    const long long n = (long long)lines.size();
    // Sets aside 1020 bytes a record plus one spare share, computed in 64 bits because the arena
    // size is a 32-bit number. At most 2105375 records fit; beyond that the sort is declined.
    const long long capacity = n * 1020 + 1020;
    if (capacity > INT32_MAX) return false;
    const int fixed = grid.GetFixedRows();
    CMemBuf arena{std::int32_t(capacity)};
    auto** items =
        static_cast<TSortItem**>(arena.getMem(std::int32_t(sizeof(TSortItem*) * (n + 1))));
    for (std::int32_t k = 0; k < n; ++k) {
      const int row = k + fixed;
      // Record k is shown in grid row k + fixed. A record without a grid row sorts by an empty
      // text.
      const AnsiString cell = row < grid.GetRowCount() ? grid.GetCell(column, row) : AnsiString();
      const char* rowText = arena.allocString(lines[std::size_t(k)].c_str());
      TSortItem* item = NewSortItem(arena);
      MakeSortItem(*item, rowText, cell.c_str(), row, kind, arena);
      items[k] = item;
    }
    TSortContext context;
    SetSortCompare(context, kind, items);
    if (n > 1) QuickSortItems(context, 0, std::int32_t(n - 1));
    std::vector<AnsiString> sorted;
    sorted.reserve(std::size_t(n));
    // The row texts live in the arena, so they are copied into strings of their own before it goes
    // out of scope.
    for (std::int32_t k = 0; k < n; ++k) sorted.emplace_back(items[k]->RowText);
    // SourceRow still holds the grid row from before the sort. With one fixed row, a record from
    // row 3 that lands at k = 0 gives newRow = 1. A current row among the fixed ones leaves -1.
    for (std::int32_t k = 0; k < n; ++k)
      if (currentRow >= fixed && items[k]->SourceRow == currentRow) newRow = k + fixed;
    // Read after CheckBrowseMode, so a table that already counts as modified by then stays
    // modified.
    const bool wasModified = table.IsModified();
    table.FTableRecords.swap(sorted);
    table.SetAllIndexesOutOfDate();
    // The order of the records is not a change of their values.
    if (!wasModified && table.IsModified()) table.SetModified(false);
    if (table.IsActive()) table.First();
    return true;
  } catch (...) {
    // a sort that cannot run leaves the records in their order
    newRow = -1;
    return false;
  }
}
