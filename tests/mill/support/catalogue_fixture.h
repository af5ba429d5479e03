// A cutting-tool catalogue over a price file made from ini text: table sections written from
// rows of named values, tool rows with plain defaults, and the messages the catalogue shows.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/recording_dialogs.h"
#include "foundation/crypt_ini.h"
#include "foundation/message_dialog.h"
#include "foundation/price_file_fixture.h"
#include "mill/cut_tool_library.h"

namespace mill_test {

// A table section: the Structure line (the code column, "Names", then the columns) and one
// record per row, numbered from 1; a row is its code, its name and the column values in order.
inline std::string Section(const std::string& name, const std::vector<std::string>& columns,
                           const std::vector<std::vector<std::string>>& rows) {
  std::string text = "[" + name + "]\nStructure=" + name + "Count;Names";
  for (const std::string& column : columns) text += ";" + column;
  text += "\n" + name + "Count=" + std::to_string(rows.size()) + "\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    text += std::to_string(i + 1) + "=";
    for (std::size_t j = 0; j < rows[i].size(); ++j) text += (j > 0 ? ";" : "") + rows[i][j];
    text += "\n";
  }
  return text;
}

// One row of "CUTTING_TOOLS_TABLE" as the price file writes it (inches, hours, dollars); empty
// values read as 0.
struct ToolRow {
  int Code = 1;
  std::string Name = "Tool";
  std::string ShortName, Abbreviation;
  std::string CutsZ = "1", CutsXY = "1";
  std::string Length = "0.5", OverallLength = "2", Diameter = "0.25", Upper, Shank, Angle = "90";
  std::string AddDimension, MountType = "S", Surcharge = "0", Flute = "3", Type = "0", Edges = "4";
  std::string SubType, Life = "1", Price = "10", AddDimension2, TechField1;
};

inline std::string ToolsSection(const std::vector<ToolRow>& tools) {
  std::vector<std::vector<std::string>> rows;
  for (const ToolRow& t : tools)
    rows.push_back({std::to_string(t.Code), t.Name, t.ShortName, t.Abbreviation, t.CutsZ, t.CutsXY, t.Length,
                    t.OverallLength, t.Diameter, t.Upper, t.Shank, t.Angle, t.AddDimension, t.MountType,
                    t.Surcharge, t.Flute, t.Type, t.Edges, t.SubType, t.Life, t.Price, t.AddDimension2,
                    t.TechField1});
  return Section("CUTTING_TOOLS_TABLE",
                 {"ShortName", "SystemAbbreviation", "CutsZ", "CutsXY", "Length", "OverallLength", "Diameter",
                  "UpperToolDiameter", "ShankDiameter", "Angle", "AddDimension", "MountType", "OrderSurcharge",
                  "FluteMaterialCode", "ToolType", "QuantityOfEdges", "ToolSubType", "LifeDuration", "Price",
                  "AddDimension2", "TechField1"},
                 rows);
}

// A tap row: nominal diameter and drill diameter in inches, the pitch as the table keeps it
// (inches for a metric tap, threads per inch otherwise).
inline ToolRow TapRow(int code, const std::string& shortName, const std::string& letter, const std::string& diameter,
                      const std::string& pitch, const std::string& drill) {
  ToolRow row;
  row.Code = code;
  row.Name = "Tap " + shortName;
  row.ShortName = shortName;
  row.Type = "7";
  row.SubType = letter;
  row.Diameter = diameter;
  row.AddDimension = pitch;
  row.AddDimension2 = drill;
  return row;
}

// The catalogue over a price file of the given text; the messages it shows are recorded.
class CatalogueTest : public ::testing::Test {
protected:
  CatalogueTest() { SetMessageDialogService(&Dialogs); }
  ~CatalogueTest() override {
    Library.reset();
    store.DiscardChanges();
    SetMessageDialogService(nullptr);
  }

  CCutToolLibrary& Load(const std::string& text) {
    Library.reset();
    store.SetText(text);
    Library = std::make_unique<CCutToolLibrary>(store);
    return *Library;
  }

  price_test::TempFolder dir;
  TCryptIniFile store{dir.File("zov.dat"), false, price_test::SampleKeys()};
  RecordingDialogs Dialogs;
  std::unique_ptr<CCutToolLibrary> Library;
};

// The catalogue over the sample price file.
inline std::unique_ptr<CCutToolLibrary> SampleCatalogue(TCryptIniFile& store) {
  store.FReadOnly = true;
  return std::make_unique<CCutToolLibrary>(store);
}

}  // namespace mill_test
