// Part handling time: the price file's handling tables by weight and by size, and the program's
// one interpolator over them.
#include "pricing/pickup_time.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/fatal_check.h"
#include "foundation/crypt_ini.h"
#include "foundation/data_table.h"
#include "foundation/material_tables.h"
#include "foundation/price_file_fixture.h"

namespace {

// A handling table: "<argument>;<seconds>" rows under the given argument field.
std::string HandlingTable(const std::string& name, const std::string& argument,
                          const std::vector<std::string>& rows) {
  std::string text = "[" + name + "]\nStructure=" + name + "Count;Names;" + argument + ";Time\n";
  text += name + "Count=" + std::to_string(rows.size()) + "\nMaxIdent=" +
          std::to_string(rows.size()) + "\nMaxCode=99\n";
  for (std::size_t i = 0; i < rows.size(); ++i)
    text += std::to_string(i + 1) + "=" + std::to_string(i + 1) + ";Row;" + rows[i] + "\n";
  return text + "\n";
}

// 2 s a pound from 10 s at 1 lb; 0.1 s a square inch from 4 s at 10 sq in.
const std::vector<std::string> kWeights{"1;10", "11;30"};
const std::vector<std::string> kSizes{"10;4", "60;9", "110;14"};

// The two tables over a store of their own, open.
class HandlingTables {
public:
  HandlingTables(const std::vector<std::string>& weights, const std::vector<std::string>& sizes,
                 const std::string& weightField = "Weight") {
    store.SetText(HandlingTable("MovingPartTimeOnWeightTable", weightField, weights) +
                  HandlingTable("MovingPartTimeOnSizesTable", "Size", sizes));
    store.DiscardChanges();
    Weights = std::make_unique<TDataTable>(&store, "MovingPartTimeOnWeightTable");
    Weights->Open();
    Sizes = std::make_unique<TDataTable>(&store, "MovingPartTimeOnSizesTable");
    Sizes->Open();
  }
  ~HandlingTables() { store.DiscardChanges(); }

  price_test::TempFolder dir;
  TCryptIniFile store{dir.File("zov.dat"), false, price_test::SampleKeys()};
  std::unique_ptr<TDataTable> Weights;
  std::unique_ptr<TDataTable> Sizes;
};

// The program's instance over the tables for the life of the object.
class AppInterpolator {
public:
  AppInterpolator(TDataTable* weights, TDataTable* sizes) {
    CreateAppPickupTimeInterpolator(weights, sizes);
  }
  ~AppInterpolator() {
    if (AppPickupTimeInterpolator) DestroyAppPickupTimeInterpolator();
  }
};

TEST(PartHandlingTime, TheLargerTimeCountsFullyAndTheSmallerHalf) {
  HandlingTables tables(kWeights, kSizes);
  AppInterpolator app(tables.Weights.get(), tables.Sizes.get());
  struct Case {
    double weight, size, seconds;
  } cases[] = {
      {6, 50, 24},          // 20 s and 8 s: (20 + 8 + 20) / 2
      {6, 0, 20},           // weight only: tw
      {6, 170, 30},         // equal times of 20 s: 1.5 tw
      {0, 50, 8},           // size only
      {0, 0, 0},
      {1e-7, 50, 8},        // below 1e-6 a weight adds nothing, though the table gives 8 s there
      {6, 9e-7, 20},        // and so does a size
      {21, 0, 50},          // past the last row along the last two: 30 + 2 x 10
      {0.5, 0, 9},          // before the first row along the first two
      {0, 85, 11.5},        // between inner rows
      {6.0037, 0, 20.01},   // 20.0074 s is rounded to hundredths
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(GetPartHandlingHours(c.weight, c.size), c.seconds / 3600, 1e-15)
        << c.weight << " lb, " << c.size << " sq in";
  }
  EXPECT_NEAR(HalfHandlingHours(6, 50), 12.0 / 3600, 1e-15);
  EXPECT_NEAR(TenthHandlingHours(6, 50), 2.4 / 3600, 1e-15);
}

TEST(PartHandlingTime, ANegativeExtrapolatedTimeCountsAsNone) {
  // Handling gets quicker with weight: past 16 lb the table runs below zero.
  HandlingTables tables({"1;30", "11;10"}, kSizes);
  AppInterpolator app(tables.Weights.get(), tables.Sizes.get());
  EXPECT_EQ(FatalText([] { EXPECT_EQ(GetPartHandlingHours(21, 0), 0.0); }), "");
  EXPECT_NEAR(GetPartHandlingHours(21, 50), 8.0 / 3600, 1e-15);  // the size's time alone
}

TEST(PartHandlingTime, TheTablesAreReadWhenTheInstanceIsMade) {
  auto tables = std::make_unique<HandlingTables>(kWeights, kSizes);
  AppInterpolator app(tables->Weights.get(), tables->Sizes.get());
  ASSERT_TRUE(AppPickupTimeInterpolator->IsLoaded());
  tables.reset();  // the price file's tables go: the data stay with the instance
  EXPECT_NEAR(GetPartHandlingHours(6, 50), 24.0 / 3600, 1e-15);
}

TEST(PartHandlingTime, FirstQuestionsFromSeveralThreadsLoadOnce) {
  HandlingTables tables(kWeights, kSizes);
  CPickupTimeInterpolator interpolator(tables.Weights.get(), tables.Sizes.get());
  ASSERT_FALSE(interpolator.IsLoaded());
  std::vector<double> answers(8, -1);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < answers.size(); ++i)
    threads.emplace_back([&, i] { answers[i] = interpolator.GetHandlingHours(6, 50); });
  for (std::thread& t : threads) t.join();
  for (double a : answers) EXPECT_NEAR(a, 24.0 / 3600, 1e-15);
  EXPECT_NE(FatalText([&] { interpolator.LoadInterpolationData(); })
                .find(FatalPrefix("!FInterpolationDataLoaded", "src/pricing/pickup_time.cpp")),
            std::string::npos);
}

TEST(PartHandlingTime, TheInstanceIsMadeOnceAndFreedOnce) {
  HandlingTables tables(kWeights, kSizes);
  const std::string source = "src/pricing/pickup_time.cpp";
  EXPECT_EQ(AppPickupTimeInterpolator, nullptr);
  EXPECT_EQ(FatalText([] { GetPartHandlingHours(1, 1); })
                .rfind(FatalPrefix("AppPickupTimeInterpolator != NULL", source), 0),
            0u);
  EXPECT_EQ(FatalText([] { DestroyAppPickupTimeInterpolator(); })
                .rfind(FatalPrefix("AppPickupTimeInterpolator != NULL", source), 0),
            0u);
  {
    AppInterpolator app(tables.Weights.get(), tables.Sizes.get());
    CPickupTimeInterpolator* first = AppPickupTimeInterpolator;
    EXPECT_EQ(FatalText([&] { CreateAppPickupTimeInterpolator(); })
                  .rfind(FatalPrefix("AppPickupTimeInterpolator == NULL", source), 0),
              0u);
    EXPECT_EQ(AppPickupTimeInterpolator, first);
  }
  EXPECT_EQ(AppPickupTimeInterpolator, nullptr);
}

TEST(PartHandlingTime, WithoutAPriceFileTheFirstQuestionFails) {
  ASSERT_EQ(MovingPartTimeOnWeightTable, nullptr);
  AppInterpolator app(nullptr, nullptr);  // no tables yet: nothing is read
  ASSERT_NE(AppPickupTimeInterpolator, nullptr);
  EXPECT_FALSE(AppPickupTimeInterpolator->IsLoaded());
  EXPECT_EQ(FatalText([] { GetPartHandlingHours(1, 1); })
                .rfind(FatalPrefix("MovingPartTimeOnWeightTable != NULL",
                                   "src/pricing/pickup_time.cpp"),
                       0),
            0u);
}

TEST(PartHandlingTime, DamagedTablesAreThePriceFilesFaultOrAnInternalError) {
  {
    // A table without its "Weight" field: the price file is out of date, and the instance
    // stays without data, so that a later question reads the tables again.
    HandlingTables tables(kWeights, kSizes, "Mass");
    EXPECT_THROW(CreateAppPickupTimeInterpolator(tables.Weights.get(), tables.Sizes.get()),
                 EDataInvalid);
    ASSERT_NE(AppPickupTimeInterpolator, nullptr);
    EXPECT_FALSE(AppPickupTimeInterpolator->IsLoaded());
    EXPECT_THROW(GetPartHandlingHours(1, 1), EDataInvalid);
    DestroyAppPickupTimeInterpolator();
  }
  {
    // One row is no line to interpolate along.
    HandlingTables tables({"1;10"}, kSizes);
    AppInterpolator app(tables.Weights.get(), tables.Sizes.get());
    EXPECT_NE(FatalText([] { GetPartHandlingHours(1, 1); }).find("InterpolationNodes->Count >= 2"),
              std::string::npos);
    EXPECT_EQ(FatalText([] { GetPartHandlingHours(0, 50); }), "");  // a weight of 0 asks nothing
  }
}

}  // namespace
