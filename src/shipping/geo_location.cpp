/*
 * Moves the customer's address between memory, the settings store and the order file. Fields()
 * ties each text to its key in both places, and clearing, loading, saving and order writing all
 * loop over that one table. Two index arrays decide the order in which the settings and the order
 * file are processed.
 */
#include "shipping/geo_location.h"

#include "foundation/crypt_ini.h"
#include "foundation/message_dialog.h"
#include "foundation/registry.h"
#include "foundation/system_helpers.h"

namespace {

// The settings are read and written in this order: names first, then the place, ZIP last.
constexpr std::array<std::size_t, TShippingAddress::kFieldCount> kSettingsOrder = {3, 4, 5, 6, 7, 8,
                                                                                   9, 2, 1, 0, 10};
// The order file lists the ZIP code before the country.
constexpr std::array<std::size_t, TShippingAddress::kFieldCount> kOrderFileOrder = {
    3, 4, 5, 6, 7, 8, 9, 2, 1, 10, 0};

}  // namespace

// The base class starts with the default country, so the texts are cleared explicitly to make the
// country empty too.
TShippingAddress::TShippingAddress() { Clear(); }

const std::array<TShippingAddress::TField, TShippingAddress::kFieldCount>&
TShippingAddress::Fields() {
  // The order arrays refer to these entries by position, for example 10 for the ZIP code, so
  // moving or adding an entry means changing both arrays as well. The setting names must keep
  // their spelling, "Adress1" included, or addresses already stored under them are no longer
  // found.
  static const std::array<TField, kFieldCount> fields = {{
      {&TShippingAddress::Country, "Country", "Country"},
      {&TShippingAddress::State, "State", "State"},
      {&TShippingAddress::City, "City", "City"},
      {&TShippingAddress::FirstName, "FirstName", "FirstName"},
      {&TShippingAddress::LastName, "LastName", "LastName"},
      {&TShippingAddress::BusinessName, "BusinessName", "BusinessName"},
      {&TShippingAddress::Email, "Email", "EmailAddress"},
      {&TShippingAddress::Phone, "Phone", "PhoneNumber"},
      {&TShippingAddress::Address1, "Adress1", "AddressLine1"},
      {&TShippingAddress::Address2, "Adress2", "AddressLine2"},
      {&TShippingAddress::ZipCode, "ZipOrPostalCode", "ZipCode"},
  }};
  return fields;
}

void TShippingAddress::Clear() {
  for (const TField& f : Fields()) (this->*f.Text).clear();
}

void TShippingAddress::LoadFromRegistry() {
  try {
    TRegistry registry;
    if (!registry.OpenKeyReadOnly(kWizardDataKey)) return;
    for (std::size_t i : kSettingsOrder) {
      const TField& f = Fields()[i];
      this->*f.Text = registry.ReadString(f.SettingName);
    }
    registry.CloseKey();
  } catch (const ERegistryException&) {
    // A damaged value (another type) makes the stored address useless as a whole; the user
    // types it again.
    Clear();
  }
}

void TShippingAddress::SaveToRegistry() const {
  try {
    TRegistry registry;
    SettingsBatch batch(registry.Store());
    registry.OpenKey(kWizardDataKey, true);
    for (std::size_t i : kSettingsOrder) {
      const TField& f = Fields()[i];
      registry.WriteString(f.SettingName, this->*f.Text);
    }
    registry.CloseKey();
    // Reached only when every write succeeded; a store error jumps past it to the handler.
    batch.Commit();
  } catch (const ERegistryException& e) {
    ShowError(e.Message());
  }
}

void TShippingAddress::WriteToOrderFile(TCryptIniFile& orderFile) const {
  for (std::size_t i : kOrderFileOrder) {
    const TField& f = Fields()[i];
    orderFile.WriteStr(kCustomerInfoSection, f.OrderFileKey,
                       ReplaceLineBreaksWithBlanks(this->*f.Text));
  }
}

AnsiString TShippingAddress::GetAddressLine() const {
  return Address1 + ", " + City + ", " + State + ", " + Country;
}

// The city lookup compares whole texts, so a stray blank around a state or city would prevent a
// match. The stored texts themselves stay untouched.
CGeoLocation TShippingAddress::GetLocation() const {
  return CGeoLocation(TrimBlanks(Country), TrimBlanks(State), TrimBlanks(City));
}
