// What a data-table grid needs apart from its widget: the column set (which fields it shows, in
// which order, with which captions and explanations) and its stored text "DTColumnsView", the
// texts of fields in cells, the reading of typed cell texts, the semicolon-separated export and
// the sort of a table's records by a grid column.
#pragma once

#include <cstdint>

#include "foundation/data_table.h"
#include "foundation/grid_sort.h"
#include "foundation/lists.h"
#include "foundation/types.h"

class TDataTableGrid;
class TDTGridColumns;

// The field name that shows the record's code.
inline constexpr const char* kDTCodeFieldName = "_CODE_";
// The version the column set is written with, and the oldest that names its fields.
inline constexpr std::int32_t kDTColumnsVersion = 1005;
// A stored column set longer than this is damaged.
inline constexpr std::int32_t kDTColumnsMaxCount = 10000;
inline constexpr const char* kDTInvalidFloatText = "\"%s\" is not a valid floating point value.";
inline constexpr const char* kDTInvalidIntegerText = "\"%s\" is not a valid integer value.";
inline constexpr const char* kDTDeleteRecordText = "Delete Record ?";

class TDTGridColumn {
public:
  // Sets FieldName and UpperFieldName, and makes the kind text again.
  void SetFieldName(const AnsiString& name);

  AnsiString UpperFieldName;
  AnsiString FieldName;
  std::uint8_t FieldType = dtftString;
  TDTGridColumns* Columns = nullptr;
  bool Visible = true;
  std::int32_t Tag = 0;
  AnsiString Caption;
  AnsiString ToolTip;
};

class TDTGridColumns {
public:
  explicit TDTGridColumns(TDataTableGrid* grid = nullptr) : Grid(grid) {}
  TDTGridColumns(const TDTGridColumns&) = delete;
  TDTGridColumns& operator=(const TDTGridColumns&) = delete;

  TDTGridColumn* Add(const AnsiString& fieldName, const AnsiString& caption,
                     const AnsiString& toolTip, std::uint8_t kind, std::int32_t tag);
  // An index outside the list throws the plain text "TVoidList - index overflow".
  void Delete(std::int32_t index);
  void Clear();
  void Exchange(std::int32_t a, std::int32_t b);
  std::int32_t GetCount() const { return FList.GetCount(); }
  TDTGridColumn* GetItem(std::int32_t index) const { return FList[index]; }
  std::int32_t GetVisibleCount() const;
  // The k-th visible definition, null when there are fewer.
  TDTGridColumn* GetVisibleColumn(std::int32_t k) const;
  // Replaces the definitions by copies of the other set's.
  void Assign(const TDTGridColumns& other);

  // The stored form of the set, "DTColumnsView": a list in the class library's text encoding
  // of component streams, "(1005 1 'Cost' 'Cost' 'Cost index - must see help' 1 0 True)".
  AnsiString WriteText() const;
  // Replaces the set by the stored one; a damaged text throws EReadError and leaves the set
  // as it was.
  void ReadText(const AnsiString& text);

  TDataTableGrid* Grid = nullptr;

private:
  TListT<TDTGridColumn> FList{true, true};
};

// The text a cell shows for the definition's field of the table's current record.
AnsiString DTGridFieldText(TDataTable& table, const TDTGridColumn& column);

// A real for the user's eyes: up to 15 significant digits, the locale's decimal separator.
AnsiString DTGridFloatText(double value);
// A real typed in the locale's format; false for anything else.
bool DTGridTextToFloat(const AnsiString& text, double& value);

// A typed cell text read for the kind of its column.
struct TDTGridEditValue {
  bool Valid = true;      // false: refuse the text; ErrorText says why
  std::int32_t Int = 0;   // kind 0 and 3 ("Yes"/"No" from Text)
  double Float = 0.0;     // kind 1, in the table's unit (inches for lengths typed in mm)
  AnsiString Text;        // every other kind
  AnsiString ErrorText;
};
TDTGridEditValue ReadDTGridEdit(std::uint8_t kind, const AnsiString& text);

// Writes the read value into the table's current record by the definition's kind.
void WriteDTGridEdit(TDataTable& table, const TDTGridColumn& column, const TDTGridEditValue& value);

// Whether the table may not take new or deleted records: its own read-only switch or a
// price-file store that has been made read-only.
bool DTTableRefusesChanges(const TDataTable& table);

// Every row, fixed rows included: each cell followed by ";", a cell that is exactly "ID" quoted;
// each row ends with a line feed.
AnsiString DTGridExportText(const IStringGrid& grid);
// Writes the export text into a new file of that name; throws EFOpenError or EWriteError.
void ExportStringGridToCSVFile(const IStringGrid& grid, const AnsiString& fileName);

// Sorts the table's records by the keys of a grid column (the grid shows every record in table
// order from its first non-fixed row on). newRow takes the grid row the current row's record
// moved to, or -1. Any failure leaves table and grid as they were and returns false.
bool SortDataTableRecordsByGridColumn(TDataTable& table, const IStringGrid& grid,
                                      std::int32_t column, std::uint8_t kind, int currentRow,
                                      int& newRow);
