/*
 * Loads the price file's cities and countries tables into memory and measures great-circle
 * distances between places. Both country lookups first run LoadCountries, which joins the city
 * rows to their countries by numeric id and publishes the finished list once. GetDistance calls
 * FindCoordinates for each place, which finds the country by name and then chooses one of its
 * cities. GetCountriesList reads the countries table directly instead, under the same mutex as the
 * load, because both move that table's cursor.
 */
#include "shipping/geo_distance.h"

#include <algorithm>
#include <cmath>

#include "foundation/cursor_stack.h"
#include "foundation/damaged_row.h"
#include "foundation/data_table.h"
#include "foundation/exceptions.h"
#include "foundation/progress.h"
#include "foundation/system_helpers.h"

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;

// The text with ASCII letters and the Latin-1 capitals of UTF-8 (U+00C0..U+00DE except the
// multiplication sign) in lower case.
AnsiString FoldGeoName(const AnsiString& text) {
  AnsiString s = text;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 'A' && c <= 'Z') {
      s[i] = static_cast<char>(c + 32);
    } else if (c == 0xC3 && i + 1 < s.size()) {
      const unsigned char n = static_cast<unsigned char>(s[i + 1]);
      // The second byte after 0xC3 maps to its small letter by adding 0x20: "É" is C3 89 and
      // becomes C3 A9. 0x97 is the multiplication sign, and 0x9F, the sharp s, lies outside the
      // range because it is already a small letter.
      if (n >= 0x80 && n <= 0x9E && n != 0x97) s[i + 1] = static_cast<char>(n + 0x20);
      ++i;
    }
  }
  return s;
}

// Switches a table's record-change notification off for the life of the object.
class RecordChangeMute {
 public:
  explicit RecordChangeMute(TDataTable& table)
      : FTable(table), FSaved(std::move(table.OnRecordChange)) {
    FTable.OnRecordChange = nullptr;
  }
  // Handing the handler back in the destructor restores it even when a damaged row throws out of
  // the loop. The table is held by reference, so it must outlive this object.
  ~RecordChangeMute() { FTable.OnRecordChange = std::move(FSaved); }
  RecordChangeMute(const RecordChangeMute&) = delete;
  RecordChangeMute& operator=(const RecordChangeMute&) = delete;

 private:
  TDataTable& FTable;
  TDTNotifyEvent FSaved;
};

}  // namespace

EUnknownCountry::EUnknownCountry(const AnsiString& country)
    : Exception("Country \"" + country + "\" is not in the price file's list of countries.") {}

EUnknownCountry::EUnknownCountry(std::int32_t countryId)
    : Exception("Country ID " + std::to_string(countryId) +
                " is not in the price file's list of countries.") {}

bool SameGeoName(const AnsiString& a, const AnsiString& b) {
  // Folding replaces bytes one for one and never changes the length, so texts of different sizes
  // cannot match and are rejected before two folded copies are made.
  return a.size() == b.size() && FoldGeoName(a) == FoldGeoName(b);
}

bool CGeoCoorEq::operator()(const CGeoCoordinates& city) const {
  switch (FMode) {
    case 1:
      return SameGeoName(city.State, FLocation.State) && SameGeoName(city.City, FLocation.City);
    case 0:
      return SameGeoName(city.State, FLocation.State);
    default:
      return false;
  }
}

CGeoDistanceCalculator::CGeoDistanceCalculator(TCryptIniFile& priceFile, TProgressSource progress)
    : FCitiesTable(std::make_unique<TDataTable>(&priceFile, kCitiesTableName)),
      FCountriesTable(std::make_unique<TDataTable>(&priceFile, kCountriesTableName)),
      FProgress(std::move(progress)) {
  FCitiesTable->Open();
  FCountriesTable->Open();
}

CGeoDistanceCalculator::~CGeoDistanceCalculator() = default;

namespace {

// A value of a row that is no number: the damaged-price-file error naming the table and row.
template <typename Step>
void ReadingGeoRow(TDataTable& table, Step step) {
  // Only conversion errors are translated; other exceptions pass through unchanged. The handler
  // reads FCurrentCode from the table, so the step must not move the cursor, or the error would
  // name the wrong row.
  try {
    step();
  } catch (const EConvertError& e) {
    RaiseDamagedTableRow(table.TableName, std::to_string(table.FCurrentCode), e.Message());
  }
}

}  // namespace

void CGeoDistanceCalculator::AddProgressSteps(CProgressManager& progress) { progress.AddToMax(20); }

void CGeoDistanceCalculator::LoadCities(
    std::unordered_map<std::int32_t, CGeoCoordinatesVector>& byCountry) {
  TDataTable& t = *FCitiesTable;
  t.First();
  for (std::int32_t i = 0; i < t.GetRecordCount(); ++i) {
    // The country text is set when the city is copied to its country.
    ReadingGeoRow(t, [&] {
      CGeoCoordinates city(kDefaultCountry, t.GetField("State"), t.GetField("City"),
                           t.GetFloatField("Longitude_deg"), t.GetFloatField("Latitude_deg"));
      // The table order is kept within each country, and it matters: FindCoordinates takes the
      // first match, and falls back on the first city of the list.
      byCountry[t.GetIntField("Country")].push_back(std::move(city));
    });
    t.Next();
  }
}

void CGeoDistanceCalculator::LoadCountries() {
  if (FLoaded.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(FLoadMutex);
  // A second thread may have finished the load while this one waited for the mutex, so the flag is
  // checked again. Relaxed order is enough here because the mutex already orders the two threads.
  if (FLoaded.load(std::memory_order_relaxed)) return;

  THourglassScope hourglass;
  std::unordered_map<std::int32_t, CGeoCoordinatesVector> byCountry;
  LoadCities(byCountry);

  std::vector<std::unique_ptr<TCountryInfo>> countries;
  std::vector<AnsiString> trimmedNames;
  {
    TDataTable& t = *FCountriesTable;
    RecordChangeMute mute(t);
    CProgressManager* progress = FProgress ? FProgress() : nullptr;
    t.First();
    for (std::int32_t i = 0; i < t.GetRecordCount(); ++i) {
      auto country = std::make_unique<TCountryInfo>();
      ReadingGeoRow(t, [&] {
        country->Name = t.GetField("Country");
        country->ID = t.FCurrentCode;
        country->Region = t.GetIntField("Region");
        country->USPSZone = t.GetIntField("USPSZone");
        country->FedExZone = t.GetIntField("FedExZone");
      });
      auto cities = byCountry.find(country->ID);
      if (cities != byCountry.end()) {
        // The cities are copied, so two country records with the same ID would both receive them.
        // Cities whose id belongs to no country record stay in the map and are dropped with it.
        country->Cities = cities->second;
        for (CGeoCoordinates& city : country->Cities) city.Country = country->Name;
      }
      trimmedNames.push_back(TrimBlanks(country->Name));
      countries.push_back(std::move(country));
      // One step for each started hundred of records: 250 countries advance the display 3 times,
      // at 0, 100 and 200.
      if (i % 100 == 0 && progress && progress->IsVisible()) progress->StepBy(1);
      t.Next();
    }
  }
  // Published only whole: a failure above leaves the calculator unloaded.
  FCountries = std::move(countries);
  FTrimmedNames = std::move(trimmedNames);
  // This store must stay last. It pairs with the acquire load at the top, so a thread that sees
  // true also sees both filled vectors and may read them without the lock.
  FLoaded.store(true, std::memory_order_release);
}

// The names are compared byte for byte, unlike states and cities, whose case is folded. The
// returned pointer belongs to the calculator and stays valid as long as it lives, since the list
// is not changed after the load.
TCountryInfo* CGeoDistanceCalculator::FindCountryByName(const AnsiString& name) {
  LoadCountries();
  const AnsiString wanted = TrimBlanks(name);
  for (std::size_t i = 0; i < FCountries.size(); ++i)
    if (FTrimmedNames[i] == wanted) return FCountries[i].get();
  return nullptr;
}

TCountryInfo* CGeoDistanceCalculator::FindCountryByID(std::int32_t id) {
  LoadCountries();
  for (const auto& country : FCountries)
    if (country->ID == id) return country.get();
  return nullptr;
}

void CGeoDistanceCalculator::FindCoordinates(const CGeoLocation& location, double& longitude,
                                             double& latitude) {
  // Both results are set before the lookup, so they are 0 when an unknown country throws and when
  // the country has no cities.
  longitude = 0.0;
  latitude = 0.0;
  const TCountryInfo* country = FindCountryByName(location.Country);
  if (!country) throw EUnknownCountry(TrimBlanks(location.Country));
  const CGeoCoordinatesVector& cities = country->Cities;
  if (!cities.empty()) {
    auto found = std::find_if(cities.begin(), cities.end(), CGeoCoorEq(location, 1));
    if (found == cities.end())
      found = std::find_if(cities.begin(), cities.end(), CGeoCoorEq(location, 0));
    if (found == cities.end()) found = cities.begin();
    longitude = found->Longitude;
    latitude = found->Latitude;
  }
  longitude *= kDegreesToRadians;
  latitude *= kDegreesToRadians;
}

// Uses the spherical law of cosines, with lambda as longitude and phi as latitude, in radians. Two
// points on the equator a quarter turn apart give a cosine of about 0, an angle of 1.5708 and so
// about 10018.5 km.
double CGeoDistanceCalculator::GetDistance(const CGeoLocation& location1,
                                           const CGeoLocation& location2) {
  double lambda1, phi1, lambda2, phi2;
  FindCoordinates(location1, lambda1, phi1);
  FindCoordinates(location2, lambda2, phi2);
  // The cosine is summed in extended precision and then rounded, so that a place and itself
  // give exactly 1 and not a hair less.
  const long double sum =
      std::cos(static_cast<long double>(lambda2) - lambda1) *
          std::cos(static_cast<long double>(phi1)) * std::cos(static_cast<long double>(phi2)) +
      std::sin(static_cast<long double>(phi1)) * std::sin(static_cast<long double>(phi2));
  double c = static_cast<double>(sum);
  // Rounding can push the cosine slightly outside -1..1, where acos gives NaN. The negated
  // comparison also catches a NaN cosine, which becomes -1.
  if (c > 1.0)
    c = 1.0;
  else if (!(c >= -1.0))
    c = -1.0;
  double d = std::acos(c) * kEarthRadiusKm;
  if (!(std::fabs(d) > 1e-10)) d = kSamePlaceDistanceKm;
  return d;
}

void CGeoDistanceCalculator::GetCountriesList(std::vector<AnsiString>& strings) {
  std::vector<AnsiString> names;
  {
    std::lock_guard<std::mutex> lock(FLoadMutex);
    TDataTable& t = *FCountriesTable;
    t.First();
    for (std::int32_t i = 0; i < t.GetRecordCount(); ++i) {
      names.push_back(t.GetField("Country"));
      t.Next();
    }
  }
  std::sort(names.begin(), names.end());
  auto usa = std::find(names.begin(), names.end(), AnsiString(kDefaultCountry));
  // The swap leaves the rest not fully sorted: Albania, Brazil, U.S.A. becomes U.S.A., Brazil,
  // Albania.
  if (usa != names.end()) std::iter_swap(names.begin(), usa);
  strings.insert(strings.end(), names.begin(), names.end());
}
