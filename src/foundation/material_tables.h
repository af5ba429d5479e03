// The material and handling tables of the price file, created by the price-file manager once
// the price file is open and deleted when it goes.
#pragma once

#include "foundation/data_table.h"

extern TDataTable* MaterialGroupsTable;          // "MATERIAL_GROUPS_TABLE"
extern TDataTable* MaterialSuppliersTable;       // "MATERIAL_SUPPLIERS_TABLE"
extern TDataTable* RawMaterialsTable;            // "RAW_MATERIALS_TABLE", name field "MatName"
extern TDataTable* ShapedMaterialsTable;         // "SHAPED_MATERIALS_TABLE"
extern TDataTable* HouseMaterialsTable;          // "HOUSEMATERIALS"
extern TDataTable* ShapeThicknessesTable;        // "SHAPE_THICKNESSES"
extern TDataTable* MaterialTolerancesTable;      // "MATERIAL_TOLERANCES"
extern TDataTable* RejectionPercentsTable;       // "RejectionPercentsTable"
extern TDataTable* MovingPartTimeOnWeightTable;  // "MovingPartTimeOnWeightTable"
extern TDataTable* MovingPartTimeOnSizesTable;   // "MovingPartTimeOnSizesTable"
extern TDataTable* LiaisonsTable;                // "Liaisons_Table"

// Creates and opens the tables over the price file's store, in the order above.
void CreateMaterialTables(TCryptIniFile& priceFile);
// Deletes every table that exists and clears its pointer.
void FreeMaterialTables();

// Names by code; an empty text when no record has the code. The table's cursor is put back.
AnsiString MaterialGroupNameByCode(std::int32_t code);
AnsiString SupplierNameByCode(std::int32_t code);
AnsiString RawMaterialNameByCode(std::int32_t code);
// The largest "Tolerance" of the tolerance table, at least 0.
double MaxMaterialTolerance();
