// The shipping tables of small test price files: method records with every column named, and
// pricing models written column by column.
#pragma once

#include <map>
#include <string>

namespace shipping_test {

// Builds the text of the tables line by line: semicolon-separated column names, and records whose
// fields follow the same order. The two record builders walk the column lists below and take each
// value from a caller's map, or else a default, so a test names just the columns it cares about. A
// record and its heading line up because both come from one list; a column added, moved or renamed
// here changes both together. The leading code of a method, and the code and name of a model,
// stand before the listed columns and are not in the lists.
inline const char* const kMethodColumns[] = {"Names",
                                             "Enabled",
                                             "DeliveryDays",
                                             "ShippingCompany",
                                             "International",
                                             "WorksInUSA",
                                             "FuelSurcharge",
                                             "MaxWeight",
                                             "MinWeight",
                                             "AdditionalFee",
                                             "ExtendedAreaSurcharge",
                                             "ExtendedAreaSurchargePerPound",
                                             "PickUpPerShippment",
                                             "PickUpPerPound",
                                             "MaxWeightOfSmallPackage",
                                             "Type",
                                             "MinCost",
                                             "DimensionalDensity",
                                             "SourceOfRateData",
                                             "TerminalHandlingChargesPerKg",
                                             "TerminalHandlingChargesPerShipment",
                                             "MinCustomsBond",
                                             "CustomsBondAsPercentOfShipCost",
                                             "DeliveryToDoorPer100Kg",
                                             "DeliveryToDoorPerShipment",
                                             "RoundWeightTo",
                                             "RoundVolumeTo",
                                             "AdditionalFeesAsPercentOfGoodsCost",
                                             "PaidBy",
                                             "MinHarborMaintenanceFee",
                                             "HarborMaintenanceFeeAsPercentOfShipCost",
                                             "MinMerchandisingFee",
                                             "MerchandisingFeeAsPercentOfShipCost",
                                             "MinWarehouseFee",
                                             "WarehouseFeePerPound",
                                             "CustomsBondAsPercentOfGoodsCost"};

// Joins the names with a semicolon before each one but the first, so the result has none at either
// end.
inline std::string MethodColumns() {
  std::string columns;
  for (const char* c : kMethodColumns) columns += std::string(columns.empty() ? "" : ";") + c;
  return columns;
}

// A method record: every column 0 (RoundWeightTo 1, enabled) but those given.
inline std::string Method(int code, const std::map<std::string, std::string>& values) {
  // The code has no name in kMethodColumns, so a record holds one field more than MethodColumns()
  // names.
  std::string record = std::to_string(code);
  for (const char* c : kMethodColumns) {
    // The lookup goes from column to map, so a key that matches no column is dropped silently and
    // the default stands.
    auto it = values.find(c);
    // A given value wins over every default, even an empty one. Method(3, {{"MaxWeight", "70"}})
    // starts "3;Method 3;1;0;0;0;0;0;70;0".
    std::string v = it != values.end()                  ? it->second
                    : std::string(c) == "Enabled"       ? "1"
                    : std::string(c) == "RoundWeightTo" ? "1"
                    : std::string(c) == "Names"         ? "Method " + std::to_string(code)
                                                        : "0";
    record += ";" + v;
  }
  return record;
}

// The literals join into one string, so each line but the last must end with its own semicolon.
inline const std::string kModelColumns =
    "ShippingMethodID;MinDistance;SourceCountry;DestCountry;Discount;DiscountIsConsideredInPrice;"
    "DutySurcharge;Weight1;Cost1;Weight2;Cost2;Weight3;Cost3;Weight4;Cost4;Weight5;Cost5;"
    "Weight6;Cost6;CostPerCubFeet";

// A pricing model record (after its code and name) for any route of the method: every column
// 0 (source and destination -1) but those given.
inline std::string PricingModel(int code, int method,
                                const std::map<std::string, std::string>& values) {
  std::string record = std::to_string(code) + ";Model " + std::to_string(code);
  // The added semicolon closes the last name; without it the loop would stop before CostPerCubFeet
  // and the record would be one field short.
  std::string columns = kModelColumns + ";";
  // Each turn cuts the name between start and the next semicolon, then steps over that semicolon;
  // the search fails after the last one and ends the loop.
  for (std::size_t start = 0, end; (end = columns.find(';', start)) != std::string::npos;
       start = end + 1) {
    const std::string c = columns.substr(start, end - start);
    auto it = values.find(c);
    // A ShippingMethodID in the map overrides the method argument, since the map is asked first.
    std::string v = it != values.end()             ? it->second
                    : c == "ShippingMethodID"      ? std::to_string(method)
                    : c == "SourceCountry"         ? "-1"
                    : c == "DestCountry"           ? "-1"
                                                   : "0";
    record += ";" + v;
  }
  return record;
}

}  // namespace shipping_test
