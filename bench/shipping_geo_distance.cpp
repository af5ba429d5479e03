// Speed of the geography of the price file: the one-time load of the countries with their
// cities, and a distance between two places, which every shipment leg of every candidate plan
// asks for (transit days, rate table) on the price-calculation thread.
#include <benchmark/benchmark.h>

#include <string>

#include "foundation/crypt_ini.h"
#include "shipping/geo_distance.h"

namespace {

// A price file of the size the real one has: 240 countries, 4800 cities.
constexpr int kCountries = 240;
constexpr int kCitiesPerCountry = 20;

struct World {
  World() {
    std::string text =
        "[CountriesTable]\nStructure=CountriesTableCount;Country;Region;USPSZone;FedExZone\n";
    for (int c = 1; c <= kCountries; ++c)
      text += std::to_string(c) + "=" + std::to_string(c) + ";Country " + std::to_string(c) +
              ";1;0;0\n";
    text +=
        "\n[CitiesGeoCoordinatesTable]\n"
        "Structure=CitiesGeoCoordinatesTableCount;Country;State;City;Longitude_deg;Latitude_deg\n";
    int line = 0;
    for (int c = 1; c <= kCountries; ++c)
      for (int k = 0; k < kCitiesPerCountry; ++k) {
        ++line;
        text += std::to_string(line) + "=" + std::to_string(line) + ";" + std::to_string(c) + ";S" +
                std::to_string(k % 5) + ";City " + std::to_string(k) + ";" +
                std::to_string(-170 + (line * 7) % 340) + ";" +
                std::to_string(-60 + (line * 3) % 120) + "\n";
      }
    store.SetText(text);
    store.DiscardChanges();
  }
  ~World() { store.DiscardChanges(); }
  TCryptIniFile store{"/nonexistent/tessaline-bench/zov.dat", false, TPriceKeyFiles()};
};

World& TheWorld() {
  static World world;
  return world;
}

void FirstCountryLookupLoadsEverything(benchmark::State& state) {
  for (auto _ : state) {
    CGeoDistanceCalculator geo(TheWorld().store);
    benchmark::DoNotOptimize(geo.FindCountryByID(kCountries));
  }
}
BENCHMARK(FirstCountryLookupLoadsEverything)->Unit(benchmark::kMillisecond);

void DistanceBetweenTwoCitiesOfLateCountries(benchmark::State& state) {
  CGeoDistanceCalculator geo(TheWorld().store);
  const CGeoLocation from("Country 230", "S3", "City 18");
  const CGeoLocation to("Country 239", "S4", "City 19");
  for (auto _ : state) benchmark::DoNotOptimize(geo.GetDistance(from, to));
}
BENCHMARK(DistanceBetweenTwoCitiesOfLateCountries);

}  // namespace
