// Countries and cities of the price file, the position of a place on the globe and the
// great-circle distance between two places.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/types.h"
#include "shipping/geo_location.h"

class CProgressManager;
class TCryptIniFile;
class TDataTable;

inline constexpr const char* kCitiesTableName = "CitiesGeoCoordinatesTable";
inline constexpr const char* kCountriesTableName = "CountriesTable";

// The radius of the sphere the distances are measured on, km.
inline constexpr double kEarthRadiusKm = 6378.0;
// The distance between two places that resolve to one point, km: a distance is never 0.
inline constexpr double kSamePlaceDistanceKm = 0.1;

// A place whose country the price file's country table does not have. The price run reports
// it to the user like any other pricing failure.
class EUnknownCountry : public Exception {
 public:
  explicit EUnknownCountry(const AnsiString& country);
  // A country id (of a fabricator) that no country record has.
  explicit EUnknownCountry(std::int32_t countryId);
};

// A city with its position in degrees, as the cities table stores it.
class CGeoCoordinates : public CGeoLocation {
 public:
  CGeoCoordinates() = default;
  CGeoCoordinates(const AnsiString& country, const AnsiString& state, const AnsiString& city,
                  double longitude, double latitude)
      : CGeoLocation(country, state, city), Longitude(longitude), Latitude(latitude) {}

  double Longitude = 0.0;
  double Latitude = 0.0;
};
using CGeoCoordinatesVector = std::vector<CGeoCoordinates>;

// One country record.
struct TCountryInfo {
  AnsiString Name;
  std::int32_t ID = -1;
  // In the order of the cities table, each with this country's name.
  CGeoCoordinatesVector Cities;
  std::int32_t Region = 0;
  std::int32_t USPSZone = 0;
  std::int32_t FedExZone = 0;
};

// Matches a city to a place: mode 1 by state and city, mode 0 by state alone, any other mode
// nothing. Letter case is ignored (ASCII and the Latin-1 letters of UTF-8 texts).
class CGeoCoorEq {
 public:
  CGeoCoorEq(const CGeoLocation& location, std::uint8_t mode) : FLocation(location), FMode(mode) {}
  bool operator()(const CGeoCoordinates& city) const;

 private:
  CGeoLocation FLocation;
  std::uint8_t FMode;
};

// Equal texts when letter case is ignored: ASCII letters and the Latin-1 letters written in
// UTF-8 ("Zürich" and "ZÜRICH"), whatever the user's locale.
bool SameGeoName(const AnsiString& a, const AnsiString& b);

// Turns places into positions and distances. The tables are opened at construction; their
// records become country records at the first country lookup, once, under a lock, so that the
// main thread and the price run may both ask first. A load that fails (a damaged price file)
// keeps nothing and fails again at the next lookup.
class CGeoDistanceCalculator {
 public:
  // The progress source gives the progress display of the job's part that the load advances;
  // it may be empty or give null.
  using TProgressSource = std::function<CProgressManager*()>;
  explicit CGeoDistanceCalculator(TCryptIniFile& priceFile, TProgressSource progress = {});
  ~CGeoDistanceCalculator();
  CGeoDistanceCalculator(const CGeoDistanceCalculator&) = delete;
  CGeoDistanceCalculator& operator=(const CGeoDistanceCalculator&) = delete;

  // Reserves the steps of the load in a progress bar.
  static void AddProgressSteps(CProgressManager& progress);

  // The first country of that name (both trimmed, letter case kept), or null.
  TCountryInfo* FindCountryByName(const AnsiString& name);
  TCountryInfo* FindCountryByID(std::int32_t id);

  // The position of a place in radians: its city, else the first city of its state, else the
  // first city of its country, else (0, 0) for a country without cities. A country the table
  // does not have throws EUnknownCountry.
  void FindCoordinates(const CGeoLocation& location, double& longitude, double& latitude);
  // The great-circle distance in km, never below kSamePlaceDistanceKm.
  double GetDistance(const CGeoLocation& location1, const CGeoLocation& location2);

  // Appends the country names for the address page: byte-wise sorted, "U.S.A." first (it
  // swaps places with the entry that was first). Does not load the country records.
  void GetCountriesList(std::vector<AnsiString>& strings);

  bool IsLoaded() const { return FLoaded.load(std::memory_order_acquire); }

 private:
  void LoadCountries();
  // The cities of each country id, in table order.
  void LoadCities(std::unordered_map<std::int32_t, CGeoCoordinatesVector>& byCountry);

  std::unique_ptr<TDataTable> FCitiesTable;
  std::unique_ptr<TDataTable> FCountriesTable;
  TProgressSource FProgress;
  // Guards the tables' cursors and the load; the country list never changes once published.
  std::mutex FLoadMutex;
  std::atomic<bool> FLoaded{false};
  std::vector<std::unique_ptr<TCountryInfo>> FCountries;
  // The country names trimmed, by the index of FCountries.
  std::vector<AnsiString> FTrimmedNames;
};
