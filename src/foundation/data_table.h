// Data tables: one section of the price file's ini store seen as a table. Each line of the
// section is a record "<ident>=<code>;<value>;...", the "Structure" line names the columns, and
// records are addressed by their code (the first value).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/crypt_ini.h"
#include "foundation/data_table_view.h"
#include "foundation/exceptions.h"
#include "foundation/lists.h"
#include "foundation/types.h"

// ------------------------------------------------------------------ missing price-file data

inline constexpr const char* kPriceFileOutOfDateText =
    "Internal error 2. Your pricing file is out of date. Please choose Order | Update Price File.";

// Raised when the price file lacks a column the program needs: the file is older than the
// program. The shell installs a handler that offers the price-file update.
class EDataInvalid : public Exception {
public:
  using Exception::Exception;
  // Set by whoever has told the user already (the update offer), so that the application's
  // exception handler lets the exception pass silently.
  bool Reported = false;
};

// The handler receives the message. It may end the process (never with a success exit code),
// restart the program after a new price file was installed, or return; when it returns, the
// EDataInvalid exception is thrown to the caller.
using TDataInvalidHandler = std::function<void(const AnsiString& message)>;
TDataInvalidHandler SetDataInvalidHandler(TDataInvalidHandler handler);
[[noreturn]] void RaiseDataInvalid();
// The same with a message of the caller's own (what exactly the price file lacks, or how it is
// damaged).
[[noreturn]] void RaiseDataInvalid(const AnsiString& message);
// A table whose section holds two records of one number (the number is the record's identity
// in the file; a write-back would keep only one of them).
AnsiString DuplicateRecordText(const AnsiString& tableName, std::int32_t ident);

// ------------------------------------------------------------------ texts of table failures

inline constexpr const char* kTableClosedText = "Can't perform this operation on an closed table";
inline constexpr const char* kTableOpenText = "Can't perform this operation on an open table";
inline constexpr const char* kTableReadOnlyText = "Can't perform this operation on a read-only table.";
inline constexpr const char* kWrongFieldIndexText = "Wrong field index";
// The longest value a record may hold.
inline constexpr std::size_t kMaxFieldValueLength = 512;

// ------------------------------------------------------------------ fields

enum TDataTableFieldTypes : std::uint8_t { dtftInt = 0, dtftFloat = 1, dtftString = 2, dtftSBool = 3 };

using TDTTableFunc = std::function<AnsiString(TDataTable*)>;
using TDTIntFunc = std::function<AnsiString(std::int32_t)>;
using TDTStringFunc = std::function<AnsiString(const AnsiString&)>;

struct TDataTableField {
  AnsiString Name;
  TDataTableFieldTypes FieldType = dtftString;
  AnsiString Caption;
  AnsiString ToolTip;
  bool Visible = true;
  bool DefField = false;  // computed
  AnsiString KeyFieldName;
  TDTTableFunc TableFunc;
  TDTIntFunc IntFunc;
  TDTStringFunc StringFunc;
};

// Integer lookup cache of one field.
struct TDTIndex {
  AnsiString FieldName;
  bool OutOfDate = true;
  std::vector<std::int32_t> Keys;
  std::vector<std::int32_t> RecNs;
};

using CDataTableFieldList = TListT<TDataTableField>;
using CDataTableList = TListT<TDataTable>;

using TDTNotifyEvent = std::function<void(TDataTable*)>;
using TDTFilterEvent = std::function<bool(TDataTable*)>;

// ------------------------------------------------------------------ the table

class TDataTable {
public:
  enum TState : std::uint8_t { dsEdit = 0, dsInsert = 1, dsBrowse = 2 };

  TDataTable(TCryptIniFile* iniFile, const AnsiString& tableName);
  TDataTable();
  // Unlinks from its master and from its details; writes nothing back.
  virtual ~TDataTable();
  TDataTable(const TDataTable&) = delete;
  TDataTable& operator=(const TDataTable&) = delete;

  // Opening and writing back.
  void Open();
  void Close();
  void Refresh();
  virtual void ReadInternalCodes();
  virtual void WriteInternalCodes();
  virtual void LoadDataFromIniFile();
  void Pack();
  void ApplyUpdates();
  virtual void EmptyTable();
  void CheckActive() const;
  void CheckInactive() const;
  void CheckBrowseMode();
  void CheckIfTableInRWMode() const;
  void SetModified(bool modified);
  bool IsModified() const { return FModified; }
  bool IsActive() const { return FActive; }
  TState GetState() const { return FState; }

  // Cursor.
  void First();
  void Next();
  void Prior();
  void Last();
  void MoveBy(std::int32_t count);
  bool GotoRecord(std::int32_t position);
  virtual bool SetCurrentRecord(std::int32_t position);
  virtual bool GetEOF() const;
  virtual bool GetBOF() const;
  std::int32_t GetRecordCount() const;
  std::int32_t GetCurrentRecord() const { return FCurrentRecord; }
  bool IsEmpty() const { return FRecordCount == 0; }
  virtual void RecordHasChanged();

  // Values of the current record.
  AnsiString GetField(const AnsiString& name);
  std::int32_t GetIntField(const AnsiString& name);
  virtual double GetFloatField(const AnsiString& name);
  bool GetBoolField(const AnsiString& name);
  AnsiString GetSBoolField(const AnsiString& name);
  virtual AnsiString GetFieldByIndex(std::int32_t index);
  AnsiString GetNameField();
  void GetAllFieldsValues(std::vector<AnsiString>& values);

  void SetField(const AnsiString& name, const AnsiString& value);
  void SetIntField(const AnsiString& name, std::int32_t value);
  virtual void SetFloatField(const AnsiString& name, double value);
  void SetBoolField(const AnsiString& name, bool value);
  void SetSBoolField(const AnsiString& name, const AnsiString& value);
  virtual void SetFieldByIndex(std::int32_t visibleIndex, const AnsiString& value);
  void SetAllFieldsValues(const std::vector<AnsiString>& values);

  // Records.
  void Append(std::int32_t code = -1);
  void Delete();
  void Post();
  virtual std::int32_t GenNewCode();

  // Codes and lookups.
  bool CodeExists(std::int32_t code);
  bool SetCurrentCode(std::int32_t code);
  std::int32_t GetSeqNumber(std::int32_t code);
  std::int32_t GetCode(std::int32_t index);
  AnsiString GetName(std::int32_t code);
  bool FindKey(const AnsiString& fieldName, std::int32_t key);
  bool FindKey(const AnsiString& fieldName, const AnsiString& key);
  std::int32_t FindRecNInIndex(const AnsiString& fieldName, std::int32_t key);
  TDTIndex* GetIndex(const AnsiString& fieldName) const;
  TDTIndex* DTBuildIndex(const AnsiString& fieldName);
  bool DTIndexBuilt(const AnsiString& fieldName) const;

  // Constants of the table's section or of any section.
  virtual AnsiString GetConst(const AnsiString& ident);
  virtual AnsiString GetConst(const AnsiString& section, const AnsiString& ident);
  virtual std::int32_t GetIntConst(const AnsiString& section, const AnsiString& ident);
  virtual void SetConst(const AnsiString& ident, const AnsiString& value);
  virtual void SetConst(const AnsiString& section, const AnsiString& ident, const AnsiString& value);
  virtual void SetConst(const AnsiString& ident, std::int32_t value);
  virtual void SetConst(const AnsiString& section, const AnsiString& ident, std::int32_t value);

  // Fields (only while closed).
  TDataTableField* AddField(const AnsiString& name, TDataTableFieldTypes kind,
                            const AnsiString& caption, const AnsiString& toolTip, bool visible);
  TDataTableField* AddField(const AnsiString& name, TDataTableFieldTypes kind,
                            const AnsiString& caption, bool visible);
  TDataTableField* AddField(const AnsiString& name, TDataTableFieldTypes kind, bool visible);
  TDataTableField* AddDefField(const AnsiString& name, const AnsiString& caption,
                               const AnsiString& toolTip, const AnsiString& keyFieldName,
                               TDTIntFunc func);
  TDataTableField* AddDefField(const AnsiString& name, const AnsiString& caption,
                               const AnsiString& toolTip, const AnsiString& keyFieldName,
                               TDTStringFunc func);
  TDataTableField* AddDefField(const AnsiString& name, const AnsiString& keyFieldName,
                               TDTIntFunc func);
  TDataTableField* AddDefField(const AnsiString& name, const AnsiString& keyFieldName,
                               TDTStringFunc func);
  TDataTableField* AddDefField(const AnsiString& name, TDTTableFunc func);
  void RemoveDefField(const AnsiString& name);
  std::int32_t GetFieldIndex(const AnsiString& name) const;
  bool FieldExist(const AnsiString& name) const;
  std::int32_t GetFieldCount() const { return FieldsList.GetCount(); }
  TDataTableField* GetFieldDef(std::int32_t index) const { return FieldsList[index]; }
  std::int32_t DTGetStructureFieldIndex(const AnsiString& name) const;
  bool DTStructureFieldExist(const AnsiString& name) const;
  std::int32_t GetVisibleFieldsCount() const;
  void AdjustFieldIndexForInvisibleFields(std::int32_t& index) const;
  void SetFieldVisible(std::int32_t index, bool visible);
  void SetFieldCaption(std::int32_t index, const AnsiString& caption);
  void SetShowCodeField(bool show);
  void SetShowNameField(bool show);
  AnsiString GetCaptionForField(std::int32_t visibleIndex) const;
  AnsiString GetToolTipForField(std::int32_t visibleIndex) const;
  AnsiString GetCaptionForField(const AnsiString& name) const;
  AnsiString GetToolTipForField(const AnsiString& name) const;

  // Record texts.
  AnsiString DTGetFieldValueFromCSVString(const AnsiString& text, std::int32_t column) const;
  // The same value copied into a caller's buffer of the given size, zero-terminated. A value
  // that does not fit is an internal error; the buffer then receives as much as fits.
  void DTGetFieldValueFromCSVString(const AnsiString& text, std::int32_t column, char* buffer,
                                    std::size_t size) const;
  static bool DTSetFieldValueToCSVString(AnsiString& text, const AnsiString& value,
                                         std::int32_t column);
  AnsiString DTGetCSVStringFromTableRecords(std::int32_t index) const;
  AnsiString DTGetCSVString(std::int32_t ident);
  void DTSetCSVString(std::int32_t ident, const AnsiString& text);
  std::int32_t DTFindRecordIdentForCurrentRecord();
  static void DeleteIniIdentFromDTString(AnsiString& line);
  AnsiString DTMakeEmptyCSVString() const;
  AnsiString CreateStructureStringFromFields() const;
  void DTLoadTableStructure();
  void DTAddStructureDataTableField(const AnsiString& name);

  // Views, ordering and presentation.
  void SetFiltered(bool filtered);
  bool GetFiltered() const { return Filtered; }
  void FindFilteredRecords();
  void AddLinkedTable(TDataTable* detail);
  void RemoveLinkedTable(TDataTable* detail);
  void SetStandAloneTable();
  void RecordInMasterTableHasBeenChanged();
  std::int32_t GetLinkedTablesCount() const { return FLinkedTables.GetCount(); }
  void Reopen();
  void Sort(const AnsiString& fieldName);
  void IntSort(const AnsiString& fieldName);
  void Sort(const AnsiString& fieldName, const AnsiString& secondFieldName);
  void Sort(const AnsiString& fieldName, const std::vector<AnsiString>& values);
  void Sort(const TDTCompareFunc& compare);
  void SetAllIndexesOutOfDate();
  void CreateStructure();
  void Restructure();
  void LogAllChanges(const TDTLogInfo& info);
  void FillStringGridWithFieldCaptions(IStringGrid& grid, bool setWidths);
  virtual void FillStringGridWithAllTableValues(IStringGrid& grid, bool withCaptions,
                                                bool setWidths);
  void FillStringGridRowWithAllFieldsValues(IStringGrid& grid);
  void ExportToCSVFile(const AnsiString& fileName);

  // Published properties.
  AnsiString TableName;
  bool ReadOnly = false;
  TDataTable* MasterTable = nullptr;
  AnsiString MasterField;
  AnsiString DetailField;

  TDTNotifyEvent OnNewRecord;
  TDTNotifyEvent OnBeforeInsert;
  TDTNotifyEvent OnBeforePost;
  TDTNotifyEvent OnRecordChangeInMasterTable;
  TDTFilterEvent OnFilterRecord;
  TDTNotifyEvent OnRecordChange;
  TDTNotifyEvent OnBeforeDelete;
  TDTNotifyEvent OnAfterDelete;
  TDTNotifyEvent OnModified;

  // Public state that the grid and callers read.
  std::vector<AnsiString> FTableRecords;  // "<ident>=<values>", in section order
  bool FActive = false;
  AnsiString FNameFieldName = "Names";
  std::int32_t FCurrentCode = -1;
  TCryptIniFile* FIniFile = nullptr;

  std::int32_t GetMaxIdent() const { return FMaxIdent; }
  std::int32_t GetMaxCode() const { return FMaxCode; }
  std::int32_t GetCurrentIdent() const { return FCurrentIdent; }
  const AnsiString& GetCurrentCSVString() const { return FCurrentCSVString; }
  const AnsiString& GetCodeFieldName() const { return FCodeFieldName; }
  const std::vector<std::int32_t>& GetFilteredRecords() const { return PFilteredRecords; }

private:
  friend class DataTableSortAccess;

  void InternalInit();
  void InternalCreateTable();
  void LoadTableRecords();
  void SaveTableRecords();
  void DeleteUnneededStringsFromFTableRecords();
  // The position in FTableRecords of a view position.
  std::int32_t LineOfViewPosition(std::int32_t position) const;
  std::int32_t ViewCount() const;
  std::int32_t ColumnOrDataInvalid(const AnsiString& name) const;
  void CheckValueStorable(const AnsiString& fieldName, const AnsiString& value) const;
  void MarkIndexOutOfDate(const AnsiString& fieldName);
  void FireEvent(const TDTNotifyEvent& event);
  // Applies a new order of the record lines (a permutation of their positions).
  void ApplyLineOrder(const std::vector<std::int32_t>& order);
  // Checks that the table may be sorted and makes it the one being sorted; returns the modified
  // flag for FinishSort.
  bool BeginSort();
  void FinishSort(bool wasModified);

  AnsiString FCurrentCSVString;
  std::int32_t FCurrentIdent = 0;
  std::int32_t FMaxIdent = -1;
  std::int32_t FMaxCode = -1;
  std::vector<std::int32_t> PFilteredRecords;
  TListT<TDTIndex> FIndexes{true};
  bool FTableCreated = false;
  CDataTableList FLinkedTables{false, true};
  TState FState = dsBrowse;
  TDTLogInfo FLogInfo;
  CDataTableFieldList FieldsList{true};
  std::vector<AnsiString> FStructureFields;
  bool Filtered = false;
  bool FModified = false;
  AnsiString FCodeFieldName;
  std::int32_t FRecordCount = 0;
  std::int32_t FFilteredRecordCount = 0;
  std::int32_t FCurrentRecord = 0;
  bool FShowCodeField = true;
  bool FShowNameField = true;
  AnsiString FNameFieldToolTip = "Name";
};
