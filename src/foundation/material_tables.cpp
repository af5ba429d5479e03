/*
 * Owns the price file's material and handling tables through global pointers, which are null
 * outside the span between CreateMaterialTables and FreeMaterialTables. Some tables get defined
 * fields whose text comes from the lookup functions below, so showing a raw material reads the
 * group and supplier tables through their globals. The lookups share each table's single cursor
 * with all its other users and therefore restore it.
 */
#include "foundation/material_tables.h"

#include <algorithm>

#include "foundation/app_info.h"

TDataTable* MaterialGroupsTable = nullptr;
TDataTable* MaterialSuppliersTable = nullptr;
TDataTable* RawMaterialsTable = nullptr;
TDataTable* ShapedMaterialsTable = nullptr;
TDataTable* HouseMaterialsTable = nullptr;
TDataTable* ShapeThicknessesTable = nullptr;
TDataTable* MaterialTolerancesTable = nullptr;
TDataTable* RejectionPercentsTable = nullptr;
TDataTable* MovingPartTimeOnWeightTable = nullptr;
TDataTable* MovingPartTimeOnSizesTable = nullptr;
TDataTable* LiaisonsTable = nullptr;

namespace {

TDataTable* makeTable(TCryptIniFile& store, const char* name) {
  return new TDataTable(&store, name);
}

void freeTable(TDataTable*& table) {
  delete table;
  table = nullptr;  // nothing may reach a deleted table through its global
}

// The field of the record with the code; the cursor returns to where it was.
AnsiString fieldByCode(TDataTable* table, std::int32_t code, const AnsiString& field) {
  // A lookup made before the tables exist, or after its table was freed, gives an empty text.
  if (!table) return AnsiString();
  std::int32_t remembered = table->GetCurrentRecord();
  AnsiString text;
  // An unknown code leaves the text empty, but the position is still compared and restored below,
  // in case the search moved it.
  if (table->SetCurrentCode(code)) text = table->GetField(field);
  // Back by position: it is right even when codes repeat or the record had none.
  if (table->GetCurrentRecord() != remembered) table->GotoRecord(remembered);
  return text;
}

}  // namespace

// Overwrites the globals without deleting what they held, so a second call needs
// FreeMaterialTables before it. The group and supplier tables are opened first because the raw
// material table's defined fields look names up in them.
void CreateMaterialTables(TCryptIniFile& priceFile) {
  MaterialGroupsTable = makeTable(priceFile, "MATERIAL_GROUPS_TABLE");
  MaterialGroupsTable->Open();
  MaterialSuppliersTable = makeTable(priceFile, "MATERIAL_SUPPLIERS_TABLE");
  MaterialSuppliersTable->Open();

  RawMaterialsTable = makeTable(priceFile, "RAW_MATERIALS_TABLE");
  RawMaterialsTable->FNameFieldName = "MatName";
  // Ties the defined field to the stored "GroupCode" through a lookup function; as in the other
  // tables with such fields, this comes before Open.
  RawMaterialsTable->AddDefField("GroupName", "Group", "", "GroupCode",
                                 TDTIntFunc(MaterialGroupNameByCode));
  RawMaterialsTable->AddDefField("Supplier Name", "Supplier Name", "Business name of the supplier",
                                 "SupplierID", TDTIntFunc(SupplierNameByCode));
  RawMaterialsTable->Open();

  ShapedMaterialsTable = makeTable(priceFile, "SHAPED_MATERIALS_TABLE");
  ShapedMaterialsTable->AddDefField("RawMaterialName", "Mat Name", "", "RawMaterialCode",
                                    TDTIntFunc(RawMaterialNameByCode));
  ShapedMaterialsTable->Open();

  HouseMaterialsTable = makeTable(priceFile, "HOUSEMATERIALS");
  HouseMaterialsTable->Open();
  ShapeThicknessesTable = makeTable(priceFile, "SHAPE_THICKNESSES");
  ShapeThicknessesTable->Open();
  MaterialTolerancesTable = makeTable(priceFile, "MATERIAL_TOLERANCES");
  MaterialTolerancesTable->Open();

  RejectionPercentsTable = makeTable(priceFile, "RejectionPercentsTable");
  RejectionPercentsTable->AddDefField("MachineTypeNameDef", "Machine", "", "MachineType",
                                      TDTIntFunc([](std::int32_t n) {
                                        // The callback type passes a signed number while the name
                                        // function is given an unsigned one, so a stored -1
                                        // arrives there as 4294967295.
                                        return MachineTypeName(static_cast<std::uint32_t>(n));
                                      }));
  RejectionPercentsTable->Open();

  MovingPartTimeOnWeightTable = makeTable(priceFile, "MovingPartTimeOnWeightTable");
  MovingPartTimeOnWeightTable->Open();
  MovingPartTimeOnSizesTable = makeTable(priceFile, "MovingPartTimeOnSizesTable");
  MovingPartTimeOnSizesTable->Open();
  LiaisonsTable = makeTable(priceFile, "Liaisons_Table");
  LiaisonsTable->Open();
}

// May be called when some or all tables were never created, since deleting null does nothing. Once
// a table is gone, the lookups on it see null and return empty texts.
void FreeMaterialTables() {
  freeTable(MaterialGroupsTable);
  freeTable(RawMaterialsTable);
  freeTable(ShapedMaterialsTable);
  freeTable(MaterialSuppliersTable);
  freeTable(HouseMaterialsTable);
  freeTable(ShapeThicknessesTable);
  freeTable(RejectionPercentsTable);
  freeTable(MaterialTolerancesTable);
  freeTable(MovingPartTimeOnWeightTable);
  freeTable(MovingPartTimeOnSizesTable);
  freeTable(LiaisonsTable);
}

AnsiString MaterialGroupNameByCode(std::int32_t code) {
  return fieldByCode(MaterialGroupsTable, code, "Names");
}

AnsiString SupplierNameByCode(std::int32_t code) {
  // The null test is needed here as well as in fieldByCode, because the table's own name field is
  // read before that function is entered.
  return MaterialSuppliersTable
             ? fieldByCode(MaterialSuppliersTable, code, MaterialSuppliersTable->FNameFieldName)
             : AnsiString();
}

AnsiString RawMaterialNameByCode(std::int32_t code) {
  return fieldByCode(RawMaterialsTable, code, "MatName");
}

double MaxMaterialTolerance() {
  // Starting at 0 sets the floor: tolerances -0.2, 0.05 and 0.1 give 0.1, while a missing or empty
  // table, or one with only negative values, gives 0.
  double largest = 0.0;
  if (!MaterialTolerancesTable) return largest;
  TDataTable& t = *MaterialTolerancesTable;
  // Walks the shared cursor from the first record and, unlike the name lookups, does not put it
  // back.
  t.First();
  for (std::int32_t i = 0; i < t.GetRecordCount(); ++i) {
    largest = std::max(largest, t.GetFloatField("Tolerance"));
    t.Next();
  }
  return largest;
}
