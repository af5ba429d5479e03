/*
 * Checks how countries and cities of the price file become places on a sphere and then distances
 * in kilometres. A lookup first loads both tables into country records with their cities; a place
 * is then resolved to coordinates, falling back from city to state to country, and two sets of
 * coordinates give the distance. Most tests share one small set of tables, with a new calculator
 * for each test because the load happens only on demand. Tests of damaged tables, progress and
 * extreme points bring tables of their own, and the last one compares the sample cities with an
 * external solver.
 */
#include "shipping/geo_distance.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <thread>

#include "foundation/cursor_stack.h"
#include "foundation/data_table.h"
#include "foundation/progress.h"
#include "support/shipping_fixture.h"

using namespace shipping_test;

namespace {

// Countries of several spellings and a country without cities; cities of two states with a
// shared state, one city of an unknown country and a UTF-8 name.
const std::string kWorld = CountriesTable({
                               "1;U.S.A.;0;500;600",
                               "44;  Switzerland ;4;504;604",
                               "7;Brazil;5;507;607",
                               "9;india;2;506;606",
                               "12;Zambia;5;508;608",
                               "13;Canada;1;501;601",
                               "14;Canada;9;0;0",
                           }) +
                           CitiesTable({
                               "1;CA;San Jose;-121.8863;37.3382",
                               "1;TX;Houston;-95.3698;29.7604",
                               "1;CA;Los Angeles;-118.2437;34.0522",
                               "1;TX;Dallas;-96.797;32.7767",
                               "44;ZH;Zürich;8.5417;47.3769",
                               "44;BE;Bern;7.4474;46.948",
                               "77;XX;Nowhere;10;10",
                               "9;MH;Pune;73.8567;18.5204",
                               "13;ON;Toronto;-79.3832;43.6532",
                               "13;ON;Near Toronto;-79.38320000001;43.65320000001",
                           });

// A radian value back in the degrees of the table.
double Degrees(double radians) { return radians * 180.0 / M_PI; }

// The calculator reads the store only at the first lookup, so price must outlive geo and is
// declared before it. Each test gets a new pair and starts with nothing loaded.
struct GeoDistance : ::testing::Test {
  StoreWith price{kWorld};
  CGeoDistanceCalculator geo{price.store};
};

TEST_F(GeoDistance, CountriesLoadOnFirstLookupWithTheirCitiesInTableOrder) {
  // Construction alone reads no countries; the lookup by ID in the next line triggers the load for
  // all of them.
  EXPECT_FALSE(geo.IsLoaded());
  const TCountryInfo* usa = geo.FindCountryByID(1);
  EXPECT_TRUE(geo.IsLoaded());
  ASSERT_NE(usa, nullptr);
  EXPECT_EQ(usa->Name, "U.S.A.");
  EXPECT_EQ(usa->Region, 0);
  EXPECT_EQ(usa->USPSZone, 500);
  EXPECT_EQ(usa->FedExZone, 600);
  ASSERT_EQ(usa->Cities.size(), 4u);
  // This order carries meaning: the first city of a state or country stands in for places that the
  // table lacks. Sorting the cities would change distances.
  const char* order[] = {"San Jose", "Houston", "Los Angeles", "Dallas"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(usa->Cities[i].City, order[i]);
    EXPECT_EQ(usa->Cities[i].Country, "U.S.A.");
  }
  const TCountryInfo* swiss = geo.FindCountryByID(44);
  ASSERT_NE(swiss, nullptr);
  ASSERT_EQ(swiss->Cities.size(), 2u);
  EXPECT_EQ(swiss->Cities[0].Country, "  Switzerland ");  // the record's name as stored
  EXPECT_EQ(geo.FindCountryByID(7)->Cities.size(), 0u);
  // The city of country 77 belongs to no country record.
  EXPECT_EQ(geo.FindCountryByID(77), nullptr);
}

TEST_F(GeoDistance, CountryNamesAreTrimmedButCaseSensitiveAndTheFirstRecordWins) {
  // Blanks around the name are ignored both in the argument and in the record, so "Switzerland"
  // finds the stored "  Switzerland ". Blanks inside the name still count. Canada appears under 13
  // and 14, and the earlier row answers.
  struct Case {
    const char* name;
    std::int32_t id;  // -1: none
  } cases[] = {
      {"U.S.A.", 1}, {" U.S.A.\t", 1}, {"Switzerland", 44}, {"\nSwitzerland  ", 44}, {"u.s.a.", -1},
      {"India", -1}, {"india", 9},     {"Canada", 13},      {"Swit zerland", -1},    {"", -1},
  };
  for (const Case& c : cases) {
    const TCountryInfo* found = geo.FindCountryByName(c.name);
    if (c.id < 0)
      EXPECT_EQ(found, nullptr) << c.name;
    else
      EXPECT_TRUE(found && found->ID == c.id) << c.name;
  }
}

TEST_F(GeoDistance, PlacesResolveToTheirCityElseTheStateElseTheCountry) {
  // State and city ignore letter case, unlike the country. Dallas is found by its own row, Austin
  // falls back to Houston as the first city of TX, and Santa Fe falls back to San Jose because no
  // row has the state NM. "CA " with its blank matches no state either, so even Los Angeles ends
  // up at San Jose.
  struct Case {
    CGeoLocation place;
    double longitude, latitude;  // degrees
  } cases[] = {
      {{"U.S.A.", "TX", "Dallas"}, -96.797, 32.7767},
      {{"U.S.A.", "tx", "DALLAS"}, -96.797, 32.7767},      // any letter case
      {{"U.S.A.", "TX", "Austin"}, -95.3698, 29.7604},     // first city of the state
      {{"U.S.A.", "ca", "Fresno"}, -121.8863, 37.3382},    // first city of the state
      {{"U.S.A.", "NM", "Santa Fe"}, -121.8863, 37.3382},  // first city of the country
      {{"U.S.A.", "", ""}, -121.8863, 37.3382},
      {{"U.S.A.", "CA ", "Los Angeles"}, -121.8863, 37.3382},  // state and city are not trimmed
      {{" Switzerland", "zh", "ZÜRICH"}, 8.5417, 47.3769},     // Latin-1 letters of UTF-8
      {{"Switzerland", "BE", "bern"}, 7.4474, 46.948},
      {{"Brazil", "SP", "Campinas"}, 0.0, 0.0},  // a country without cities
  };
  for (const Case& c : cases) {
    // Neither start value is an expected result, so a call that leaves them alone is noticed, also
    // for Brazil, where 0 has to be written.
    double lon = -1, lat = -1;
    geo.FindCoordinates(c.place, lon, lat);
    // FindCoordinates returns radians while the cases are in degrees; the tolerance covers the
    // rounding of the conversion there and back.
    EXPECT_NEAR(Degrees(lon), c.longitude, 1e-12) << c.place.State << "/" << c.place.City;
    EXPECT_NEAR(Degrees(lat), c.latitude, 1e-12) << c.place.State << "/" << c.place.City;
  }
}

TEST_F(GeoDistance, AnUnknownCountryIsAPricingErrorThatNamesIt) {
  double lon = 5, lat = 5;
  try {
    // The blanks around the name are gone from the message, which shows the text that was actually
    // searched for.
    geo.FindCoordinates({"  Brasil ", "SP", "Campinas"}, lon, lat);
    FAIL() << "no exception";
  } catch (const EUnknownCountry& e) {
    EXPECT_STREQ(e.what(), "Country \"Brasil\" is not in the price file's list of countries.");
  }
  // The start is a known place, but the destination fails on its letter case: one unknown end is
  // enough to refuse the distance.
  EXPECT_THROW(geo.GetDistance({"U.S.A.", "TX", "Dallas"}, {"u.s.a.", "TX", "Dallas"}),
               EUnknownCountry);
  EXPECT_STREQ(EUnknownCountry(57).what(),
               "Country ID 57 is not in the price file's list of countries.");
}

TEST_F(GeoDistance, APlaceThatResolvesToTheSamePointIsOneTenthOfAKilometreAway) {
  // What counts is the resolved point, not the typed names: Fresno and Modesto both fall back to
  // San Jose, and both Brazilian places to 0, 0. Such pairs get the fixed distance instead of 0,
  // so the comparison can be exact.
  const CGeoLocation samePlaces[][2] = {
      {{"U.S.A.", "TX", "Dallas"}, {"U.S.A.", "TX", "Dallas"}},
      {{"U.S.A.", "CA", "Fresno"}, {"U.S.A.", "CA", "Modesto"}},  // both the first city of CA
      {{"Brazil", "", ""}, {"Brazil", "RJ", "Rio"}},              // both at 0, 0
      {{"india", "MH", "Pune"}, {"india", "", ""}},
      // Points 1e-11 degrees apart: the cosine rounds to 1 (or above), never a NaN.
      {{"Canada", "ON", "Toronto"}, {"Canada", "ON", "Near Toronto"}},
  };
  for (const auto& pair : samePlaces)
    EXPECT_EQ(geo.GetDistance(pair[0], pair[1]), kSamePlaceDistanceKm)
        << pair[0].City << " / " << pair[1].City;
}

TEST(GeoDistanceSphere, OppositePointsAreHalfTheCircumferenceApart) {
  // On the equator, longitudes -180 and 0 are half a turn apart, so the cosine of the angle is -1,
  // the lower end of the arccosine's range, where a slight overshoot would give a NaN. The
  // distance is pi times the radius, and from the pole to the equator it is half of that.
  StoreWith antipodes(CountriesTable({"1;North;0;0;0", "2;South;0;0;0"}) +
                      CitiesTable({"1;A;A;-180;0", "2;B;B;0;0", "1;P;Pole;0;90"}));
  CGeoDistanceCalculator g(antipodes.store);
  EXPECT_NEAR(g.GetDistance({"North", "A", "A"}, {"South", "B", "B"}), M_PI * kEarthRadiusKm, 1e-9);
  EXPECT_NEAR(g.GetDistance({"North", "P", "Pole"}, {"South", "B", "B"}), M_PI / 2 * kEarthRadiusKm,
              1e-9);
}

TEST_F(GeoDistance, CountryListIsByteSortedWithTheUSAFirstAndLoadsNothing) {
  // The entry already present shows that the call appends and sorts only what it adds. A blank
  // sorts before "(", so sorting the whole list would move "(keep)" from the front.
  std::vector<AnsiString> list = {"(keep)"};
  geo.GetCountriesList(list);
  // Sorted: "  Switzerland ", "Brazil", "Canada", "Canada", "U.S.A.", "Zambia", "india"; the
  // first entry then takes the place of "U.S.A.".
  const std::vector<AnsiString> expected = {"(keep)", "U.S.A.",         "Brazil", "Canada",
                                            "Canada", "  Switzerland ", "Zambia", "india"};
  // The USA comes forward by an exchange, not an insertion, which is why "  Switzerland " lands
  // between Canada and Zambia.
  EXPECT_EQ(list, expected);
  EXPECT_FALSE(geo.IsLoaded());

  // "U.S.A. " with its trailing blank is not taken for the USA and stays in its sorted place.
  // Bytes decide the order, so capitals come before "beta".
  StoreWith noUsa(CountriesTable({"2;beta;0;0;0", "3;Alpha;0;0;0", "4;U.S.A. ;0;0;0"}) +
                  CitiesTable({}));
  CGeoDistanceCalculator other(noUsa.store);
  std::vector<AnsiString> plain;
  other.GetCountriesList(plain);
  EXPECT_EQ(plain, (std::vector<AnsiString>{"Alpha", "U.S.A. ", "beta"}));
}

TEST_F(GeoDistance, ConcurrentFirstLookupsShareOneLoad) {
  // The vector has its full size before the threads start, and each thread writes only its own
  // element, so the results need no lock.
  std::vector<const TCountryInfo*> found(8, nullptr);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < found.size(); ++i)
    threads.emplace_back([&, i] {
      // The index is captured by value, because the loop changes i while the threads run.
      found[i] = geo.FindCountryByName("india");
      double lon, lat;
      geo.FindCoordinates({"U.S.A.", "TX", "Houston"}, lon, lat);
    });
  for (std::thread& t : threads) t.join();
  // Equal pointers mean that all threads were given the same record; a second load could have
  // replaced the records behind a pointer already handed out.
  for (const TCountryInfo* c : found) EXPECT_EQ(c, found[0]);
  ASSERT_NE(found[0], nullptr);
  EXPECT_EQ(found[0]->ID, 9);
}

TEST(GeoDistanceLoad, ADamagedTableLoadsNothingAndFailsAgainAtTheNextLookup) {
  // A countries table without its "Region" column.
  StoreWith damaged(Table(kCountriesTableName, "Country;USPSZone;FedExZone", {"1;U.S.A.;0;0"}) +
                    CitiesTable({"1;IL;Chicago;-87.6298;41.8781"}));
  CGeoDistanceCalculator geo(damaged.store);
  // The load puts up an hourglass cursor. Taking the depth beforehand shows that a load ended by
  // an exception still takes it down.
  const std::int32_t depth = CursorsManager().Depth();
  EXPECT_THROW(geo.FindCountryByID(1), EDataInvalid);
  EXPECT_FALSE(geo.IsLoaded());
  // A failed load must not count as done. Otherwise this second lookup would quietly report an
  // unknown country instead of the damaged table.
  EXPECT_THROW(geo.FindCountryByName("U.S.A."), EDataInvalid);
  EXPECT_EQ(CursorsManager().Depth(), depth);  // the hourglass went back each time
}

TEST(GeoDistanceLoad, AWordForANumberNamesItsTableAndRow) {
  // The row in the message is the record's code, not its position: India is the second row but is
  // reported as row 83. One bad number in either table stops the whole load, even though the
  // lookup asks for country 1.
  struct Case {
    std::vector<std::string> countries, cities;
    std::string expected;
  } cases[] = {
      {{"1;U.S.A.;0;500;600", "83;India;two;506;606"}, {"1;IL;Chicago;-87.6298;41.8781"},
       "table \"CountriesTable\", row 83: 'two' is not a valid"},
      {{"1;U.S.A.;0;500;600"}, {"1;IL;Chicago;west;41.8781"}, "table \"CitiesGeoCoordinatesTable\", row 1: 'west'"},
  };
  for (const Case& c : cases) {
    StoreWith damaged(CountriesTable(c.countries) + CitiesTable(c.cities));
    CGeoDistanceCalculator geo(damaged.store);
    try {
      geo.FindCountryByID(1);
      ADD_FAILURE() << c.expected << ": loaded";
    } catch (const EDataInvalid& e) {
      EXPECT_THAT(e.Message(), ::testing::HasSubstr(c.expected));
    }
    EXPECT_FALSE(geo.IsLoaded());
  }
}

TEST(GeoDistanceLoad, TheLoadAdvancesAVisibleProgressOnceEveryHundredCountries) {
  std::vector<std::string> countries;
  for (int i = 1; i <= 250; ++i)
    countries.push_back(std::to_string(i) + ";C" + std::to_string(i) + ";0;0;0");
  StoreWith many(CountriesTable(countries) + CitiesTable({}));
  CProgressManager progress;
  CGeoDistanceCalculator::AddProgressSteps(progress);
  // The load reserves 20 steps in the total, however many countries there are; the 250 here use 3
  // of them.
  EXPECT_EQ(progress.GetTotal(), 20);
  progress.Show("Computing properties ...");
  // The progress is handed over as a function that returns it, not as the object itself.
  CGeoDistanceCalculator geo(many.store, [&] { return &progress; });
  // The position is taken after Show, so that only steps made by the load are counted.
  const std::int32_t start = progress.GetPosition();
  geo.FindCountryByID(250);
  EXPECT_EQ(progress.GetPosition() - start, 3);  // countries 0, 100 and 200

  progress.Hide();
  CGeoDistanceCalculator hidden(many.store, [&] { return &progress; });
  // A hidden progress is left alone, although this calculator is new and goes through a full load
  // of its own.
  hidden.FindCountryByID(1);
  EXPECT_EQ(progress.GetPosition() - start, 3);
}

// Every pair of the sample price file's cities against GeographicLib's geodesic solver on a
// sphere of the same radius.
TEST(GeoDistanceSample, AgreesWithGeodSolveWithinOneMetreForEveryPairOfCities) {
  StoreWith sample(SampleIniText());
  CGeoDistanceCalculator geo(sample.store);
  std::vector<CGeoCoordinates> cities;
  TDataTable countries(&sample.store, kCountriesTableName);
  countries.Open();
  // Next moves the table along with i, so FCurrentCode is the code of record i and serves as the
  // country ID.
  for (std::int32_t i = 0; i < countries.GetRecordCount(); ++i, countries.Next()) {
    const TCountryInfo* c = geo.FindCountryByID(countries.FCurrentCode);
    ASSERT_NE(c, nullptr);
    cities.insert(cities.end(), c->Cities.begin(), c->Cities.end());
  }
  ASSERT_EQ(cities.size(), 30u);

  std::ostringstream input;
  // Seventeen significant digits bring a double back unchanged from text, so both sides work on
  // the same coordinates.
  input.precision(17);
  std::vector<double> ours;
  // Each pair is taken once: 30 cities give 30 * 29 / 2 = 435 lines. The results in ours follow
  // the order of the input lines, which the comparison by index relies on.
  for (std::size_t i = 0; i < cities.size(); ++i)
    for (std::size_t j = i + 1; j < cities.size(); ++j) {
      // The solver wants latitude before longitude, in degrees. City records hold degrees, unlike
      // the results of FindCoordinates.
      input << cities[i].Latitude << ' ' << cities[i].Longitude << ' ' << cities[j].Latitude << ' '
            << cities[j].Longitude << '\n';
      ours.push_back(geo.GetDistance(cities[i], cities[j]));
    }
  price_test::TempFolder dir;
  price_test::WriteFile(dir.File("pairs.txt"), input.str());
  // -i asks for the distance between two points, and -e sets the radius in metres with flattening
  // 0, which makes the ellipsoid a sphere.
  const std::string command =
      "GeodSolve -i -e 6378000 0 -p 6 < " + dir.File("pairs.txt") + " > " + dir.File("solved.txt");
  ASSERT_EQ(std::system(command.c_str()), 0) << "GeodSolve (geographiclib-tools) is needed";
  std::istringstream solved(price_test::ReadFile(dir.File("solved.txt")));
  for (std::size_t k = 0; k < ours.size(); ++k) {
    double azi1, azi2, metres;
    // Each output line holds two azimuths and then the distance; the azimuths are read only to
    // reach it.
    ASSERT_TRUE(solved >> azi1 >> azi2 >> metres) << k;
    EXPECT_NEAR(ours[k] * 1000.0, metres, 1.0) << k;
  }
}

}  // namespace
