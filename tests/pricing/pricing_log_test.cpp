#include "pricing/pricing_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "foundation/display_settings_guard.h"
#include "foundation/system_helpers.h"

namespace {

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// A private folder for the log files that must not touch the program's folder.
class LogFolder {
public:
  LogFolder() {
    char name[] = "/tmp/tess-pricing-log-XXXXXX";
    if (::mkdtemp(name)) path_ = name;
  }
  ~LogFolder() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

// The global logger switched on for one test and put back afterwards.
class PricingLogOn : public ::testing::Test {
protected:
  void SetUp() override {
    logger_ = GetPricingLogger();
    ASSERT_NE(logger_, nullptr);
    ASSERT_FALSE(logger_->IsEnabled());
    logger_->SetEnabled(true);
  }
  void TearDown() override {
    for (const char* name : {"Pricing1.log", "Pricing5.log"}) DeleteFileIfExists(logger_->GetFullPath(name));
    logger_->SetEnabled(false);
    logger_->SetFolder("");
    logger_->SetFileName("Pricing.log");
  }
  CPricingLogger* logger_ = nullptr;
};

TEST(PricingLog, SwitchedOffNothingIsCreatedWrittenOrDeleted) {
  LogFolder folder;
  CPricingLogger logger;
  EXPECT_FALSE(logger.IsEnabled());
  EXPECT_EQ(logger.GetFileName(), "Pricing.log");
  EXPECT_EQ(logger.GetFullPath("Pricing.log"), GetExecutableFolder() + "Pricing.log");
  logger.SetFolder(folder.Path());
  logger.Write("Tax:          $1.00");
  EXPECT_FALSE(Exists(folder.File("Pricing.log")));

  std::ofstream(folder.File("Pricing.log")) << "kept";
  logger.DeleteLogFile();
  logger.Write("more");
  EXPECT_EQ(ReadWhole(folder.File("Pricing.log")), "kept");

  // The program's logger is built switched off too.
  EXPECT_FALSE(GetPricingLogger()->IsEnabled());
}

TEST_F(PricingLogOn, EachCalculationStartsAFreshFileNamedAfterItsQuantity) {
  const std::string five = GetExecutableFolder() + "Pricing5.log";
  const std::string one = GetExecutableFolder() + "Pricing1.log";
  StartPricingLog(5);
  LogPricing("Design: bracket.zov");
  LogPricing("Number of part: 5");
  StartPricingLog(5);
  LogPricing("Design: bracket.zov");
  LogPricing("");
  LogPricing("Tax:          " + PricingLogMoney(3.5));
  EXPECT_EQ(ReadWhole(five), "Design: bracket.zov\t\n\t\nTax:          $3.50\t\n");

  // Another quantity leaves the file of 5 alone; later blocks go to the file last started.
  StartPricingLog(1);
  LogPricing("Total:       " + PricingLogMoney(45.0));
  EXPECT_EQ(ReadWhole(five), "Design: bracket.zov\t\n\t\nTax:          $3.50\t\n");
  EXPECT_EQ(ReadWhole(one), "Total:       $45.00\t\n");
  EXPECT_EQ(logger_->GetFileName(), "Pricing1.log");
}

TEST_F(PricingLogOn, AFolderThatCannotBeWrittenIsSkippedSilently) {
  LogFolder folder;
  // A plain file where the folder should be: nothing below it can be created, not even by root.
  std::ofstream(folder.File("blocked")) << "x";
  logger_->SetFolder(folder.File("blocked"));
  StartPricingLog(5);
  LogPricing("Total:       $1.00");
  EXPECT_FALSE(Exists(folder.File("blocked/Pricing5.log")));

  if (::geteuid() != 0) {
    const std::string readOnly = folder.File("read-only");
    std::filesystem::create_directory(readOnly);
    ::chmod(readOnly.c_str(), 0500);
    logger_->SetFolder(readOnly);
    LogPricing("Total:       $1.00");
    EXPECT_FALSE(Exists(readOnly + "/Pricing5.log"));
    ::chmod(readOnly.c_str(), 0700);
  }
}

// Every amount in the log reads with "." in any locale, as everything the program writes to files.
class PricingLogMoneyInLocale : public ::testing::TestWithParam<const char*> {
  ScopedProcessLocale locale_{GetParam()};
};

TEST_P(PricingLogMoneyInLocale, TwoDecimalsWithAPoint) {
  EXPECT_EQ(PricingLogMoney(45.0), "$45.00");
  EXPECT_EQ(PricingLogMoney(1234.5), "$1234.50");
  EXPECT_EQ(PricingLogMoney(2.345), "$2.35");
  EXPECT_EQ(PricingLogMoney(0.0), "$0.00");
}

INSTANTIATE_TEST_SUITE_P(Locales, PricingLogMoneyInLocale, ::testing::ValuesIn(kTestLocales),
                         [](const auto& info) { return std::string(info.param)[0] == 'C' ? "C" : "German"; });

// Shut-down frees the logger; a log call after that (a worker finishing late) neither reaches
// the freed logger nor makes a new one. Run in a child so that this process keeps its logger.
TEST(PricingLogDeathTest, NoLoggerAfterShutDown) {
  LogFolder folder;
  EXPECT_EXIT(
      {
        CPricingLogger* logger = GetPricingLogger();
        logger->SetFolder(folder.Path());
        logger->SetEnabled(true);
        FreePricingLogger();
        bool ok = GetPricingLogger() == nullptr;
        LogPricing("late");
        StartPricingLog(5);
        LogPricing("late");
        ok = ok && GetPricingLogger() == nullptr && std::filesystem::is_empty(folder.Path());
        FreePricingLogger();  // a second call is harmless
        std::exit(ok ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
