// The price file's error for a row whose value the program cannot use: not a number, or
// negative where only an amount of something makes sense (a weight, a size, a density).
#pragma once

#include "foundation/types.h"

AnsiString DamagedTableRowText(const AnsiString& tableName, const AnsiString& row, const AnsiString& what);
// Raises the data-invalid error (foundation/data_table.h) with that text.
[[noreturn]] void RaiseDamagedTableRow(const AnsiString& tableName, const AnsiString& row,
                                       const AnsiString& what);
