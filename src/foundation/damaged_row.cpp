/*
 * Builds the damaged-table message, naming the row only when one is given, and raises it through
 * RaiseDataInvalid, so an installed handler sees the text before the exception.
 */
#include "foundation/damaged_row.h"

#include "foundation/data_table.h"

AnsiString DamagedTableRowText(const AnsiString& tableName, const AnsiString& row, const AnsiString& what) {
  AnsiString text = "Your pricing file is damaged: table \"" + tableName + "\"";
  if (!row.empty()) text += ", row " + row;
  return text + ": " + what + ". Please choose Order | Update Price File.";
}

void RaiseDamagedTableRow(const AnsiString& tableName, const AnsiString& row, const AnsiString& what) {
  RaiseDataInvalid(DamagedTableRowText(tableName, row, what));
}
