// Where a shipment goes: a place (country, state, city) and the customer's ship-to address,
// which persists in the settings store between runs and goes into the order file.
#pragma once

#include <array>

#include "foundation/types.h"

class TCryptIniFile;

inline constexpr const char* kDefaultCountry = "U.S.A.";

// A place as the shipping code passes it around. The country is spelled as in the price file's
// country table; state and city as in its cities table.
class CGeoLocation {
 public:
  CGeoLocation() = default;
  CGeoLocation(const AnsiString& country, const AnsiString& state, const AnsiString& city)
      : Country(country), State(state), City(city) {}

  AnsiString Country = kDefaultCountry;
  AnsiString State;
  AnsiString City;
};

// The settings key the address page loads the default address from and saves it to.
inline constexpr const char* kWizardDataKey = "\\Software\\Quenby Works\\Tessaline\\Wizard Data";
// The section of the order file that holds the address.
inline constexpr const char* kCustomerInfoSection = "CustomerInfo";

// The customer's ship-to address. Its texts stay exactly as entered: the ordering checks judge
// them before an order goes out.
class TShippingAddress : public CGeoLocation {
 public:
  // All eleven texts empty, the country included.
  TShippingAddress();

  AnsiString FirstName;
  AnsiString LastName;
  AnsiString BusinessName;
  AnsiString Email;
  AnsiString Phone;
  AnsiString Address1;
  AnsiString Address2;
  AnsiString ZipCode;

  // One of the eleven texts with its names in the settings store and in the order file.
  struct TField {
    AnsiString TShippingAddress::*Text;
    const char* SettingName;
    const char* OrderFileKey;
  };
  static constexpr std::size_t kFieldCount = 11;
  // In the order of the address: country, state, city, first and last name, business name,
  // e-mail, phone, the two address lines, ZIP code.
  static const std::array<TField, kFieldCount>& Fields();

  void Clear();
  // Replaces the texts with those stored under the wizard data key; a missing value reads as
  // empty. Without the key the address stays as it is; a store error empties every text.
  void LoadFromRegistry();
  // Stores all eleven texts under the wizard data key; a store error is shown to the user.
  void SaveToRegistry() const;
  // Writes the section "CustomerInfo". Line breaks become blanks, so that no text can end its
  // line and start a key of its own.
  void WriteToOrderFile(TCryptIniFile& orderFile) const;

  // Address line 1, city, state and country joined by ", ", empty parts included.
  AnsiString GetAddressLine() const;
  // Country, state and city without leading and trailing blanks and control characters.
  CGeoLocation GetLocation() const;
};
