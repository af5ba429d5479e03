// The pricing regression test's files: the history a folder's designs leave and the report of
// what a new build or price file changed against it, with a pricer that stands for the program.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "foundation/exceptions.h"
#include "wizards/batch_modes.h"

namespace {

// Reads in binary so the tests compare the exact bytes written, line ends included. A file that
// cannot be opened gives an empty string.
std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Prices by file name; a name it does not know fails with its reason.
class TablePricer : public IDesignPricer {
public:
  // The lookup is by bare file name, case included, and ignores the folder, so a path into another
  // directory gets a price too. Last changes only on success, so after a failure it still names
  // the design priced before.
  TDesignPrice PriceDesign(const AnsiString& designFile) override {
    const std::string name = std::filesystem::path(designFile).filename().string();
    const auto found = Prices.find(name);
    // The line break in the message is deliberate: the error log and the report must each keep a
    // failure on one line, and the tests expect a space in its place.
    if (found == Prices.end()) throw Exception("cannot price\nthis one");
    Last = name;
    return found->second;
  }
  // It takes no design, so the text is right only when asked for straight after that design's
  // PriceDesign.
  AnsiString PurchaseOrderText() override { return "order of " + Last + "\n"; }
  void ExportDxf(const AnsiString& designFile) override { std::ofstream(DxfFileBeside(designFile)) << "0\nEOF\n"; }
  std::map<std::string, TDesignPrice> Prices;
  std::string Last;
};

class RegressionFolder : public ::testing::Test {
protected:
  void SetUp() override {
    // The process id keeps test runs going on at the same time apart. Tests within one process
    // share the name, so the folder is emptied before each.
    folder = std::filesystem::temp_directory_path() / ("tess-regression-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }
  // Any subfolder in the name must already exist, or nothing is created.
  void Touch(const std::string& name) { std::ofstream(folder / name) << "design"; }
  std::filesystem::path folder;
};

}  // namespace

TEST(RegressionReport, SameWithinHalfACentAndEqualDaysElseChanged) {
  struct {
    double OldTotal, NewTotal;
    int OldDays, NewDays;
    TRegressionOutcome Outcome;
  } cases[] = {
      {100.0, 100.0, 5, 5, TRegressionOutcome::Same},
      {100.0, 100.0049, 5, 5, TRegressionOutcome::Same},
      {100.0, 99.9951, 5, 5, TRegressionOutcome::Same},
      {100.0, 100.0051, 5, 5, TRegressionOutcome::Changed},
      {100.0, 100.0, 5, 6, TRegressionOutcome::Changed},
      {0.0, 0.0, 0, 0, TRegressionOutcome::Same},
  };
  // Machines and price file version are equal in both prices, so only total and days decide:
  // 100.0049 is 0.0049 away and the same, 100.0051 is 0.0051 away and changed.
  for (const auto& c : cases) {
    TDesignPrice old{c.OldTotal, c.OldDays, "", 0}, current{c.NewTotal, c.NewDays, "", 0};
    EXPECT_EQ(CompareDesignPrices(old, current), c.Outcome) << c.OldTotal << " " << c.NewTotal;
  }
}

TEST(RegressionReport, TheHistoryFileReadsBackWithPointsAndKeepsDamagedSections) {
  const std::vector<TPricingHistoryEntry> entries = {{"a.zov", {1234.5, 7, "12;91", 3}}, {"B.ZOV", {0.004, 0, "", 0}}};
  const AnsiString text = FormatPricingHistory(entries);
  EXPECT_NE(text.find("[a.zov]\nTotal=1234.50\nDays=7\nMachines=12;91\nPriceFileVersion=3\n"), std::string::npos)
      << text;
  const std::vector<TPricingHistoryEntry> back = ParsePricingHistory(text);
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].Design, "a.zov");
  EXPECT_DOUBLE_EQ(back[0].Price.Total, 1234.5);
  EXPECT_EQ(back[0].Price.Days, 7);
  EXPECT_EQ(back[0].Price.Machines, "12;91");
  EXPECT_EQ(back[1].Design, "B.ZOV");
  // A total with a comma, blanks and CR LF, a comment, a key before any section.
  const auto damaged = ParsePricingHistory("Total=3\r\n; note\r\n[x.zov]\r\n Total = 12,5 \r\nDays=x\r\n");
  // The Total=3 ahead of the first section belongs to no design and makes no entry.
  ASSERT_EQ(damaged.size(), 1u);
  // An unreadable value becomes 0 as a whole: 12,5 is not cut down to 12, and the section stays in
  // the history.
  EXPECT_EQ(damaged[0].Price.Total, 0.0);
  EXPECT_EQ(damaged[0].Price.Days, 0);
}

TEST_F(RegressionFolder, TheHistoryPricesEveryDesignByNameAndAFailureNeverStopsTheRun) {
  Touch("b.zov");
  Touch("a.ZOV");
  Touch("c.zov");
  Touch("notes.txt");
  TablePricer pricer;
  pricer.Prices["a.ZOV"] = {10.0, 3, "12", 4};
  pricer.Prices["c.zov"] = {20.25, 5, "91", 4};
  CRegressiveTestingManager manager(pricer);
  std::vector<std::string> order;
  manager.OnDesign = [&order](std::int32_t, std::int32_t count, const AnsiString& name) {
    order.push_back(name + "/" + std::to_string(count));
  };
  // One failed design is enough for false, though c.zov after it is still priced.
  EXPECT_FALSE(manager.GeneratePricingHistory(folder.string()));
  // The count is 3 from the first call on: a.ZOV counts despite its capitals, notes.txt does not,
  // and b.zov is announced although it fails.
  EXPECT_EQ(order, (std::vector<std::string>{"a.ZOV/3", "b.zov/3", "c.zov/3"}));
  EXPECT_EQ(ReadFile(folder / "Errors.log"), "b.zov: cannot price this one\n");
  const auto history = ParsePricingHistory(ReadFile(folder / "Pricing info.ini"));
  ASSERT_EQ(history.size(), 2u);
  EXPECT_EQ(history[1].Design, "c.zov");
  EXPECT_EQ(ReadFile(folder / "c.txt"), "order of c.zov\n");
  EXPECT_TRUE(std::filesystem::exists(folder / "a.dxf"));
  EXPECT_FALSE(std::filesystem::exists(folder / "b.txt"));

  // The report: one same (its new total a hair below the history's cents), one edited total,
  // one failing now, one gone.
  pricer.Prices.erase("c.zov");
  // 9.9999 is 0.0001 below 10.00, so it counts as the same, and the difference must print as 0.00
  // without a minus sign.
  pricer.Prices["a.ZOV"] = {9.9999, 3, "12", 4};
  // The temporary stream closes at the end of the statement, so the manager reads a complete file.
  // The sections are out of name order because the report follows the history's order.
  std::ofstream(folder / "Pricing info.ini") << "[a.ZOV]\nTotal=10.00\nDays=3\n[c.zov]\nTotal=20.25\nDays=5\n"
                                                "[b.zov]\nTotal=1.00\nDays=5\n[gone.zov]\nTotal=2.00\nDays=1\n";
  pricer.Prices["b.zov"] = {1.5, 5, "", 4};
  manager.SaveRegressionReport(folder.string(), (folder / "report.txt").string());
  // c.zov is still in the folder but has no price, so it failed; gone.zov has no file, so it is
  // missing.
  EXPECT_EQ(ReadFile(folder / "report.txt"),
            "a.ZOV: old 10.00 in 3 days, new 10.00 in 3 days, difference 0.00 and 0 days, same\n"
            "c.zov: old 20.25 in 5 days, FAILED: cannot price this one\n"
            "b.zov: old 1.00 in 5 days, new 1.50 in 5 days, difference 0.50 and 0 days, CHANGED\n"
            "gone.zov: old 2.00 in 1 days, MISSING\n"
            "Designs: 4, changed: 1, failed: 1, missing: 1\n");
  // A history naming files elsewhere reaches none of them: each such design fails, the others
  // are compared.
  std::filesystem::create_directories(folder / "inner");
  // This file exists and the pricer would price it at 1.50 by its bare name, so only the manager's
  // own check of the name can make it fail.
  Touch("inner/b.zov");
  std::ofstream(folder / "Pricing info.ini", std::ios::trunc)
      << "[../b.zov]\nTotal=1.00\nDays=5\n[" << (folder / "b.zov").string() << "]\nTotal=1.50\nDays=5\n"
      << "[inner/b.zov]\nTotal=1.50\nDays=5\n[..]\n[b.zov]\nTotal=1.50\nDays=5\n";
  manager.SaveRegressionReport(folder.string(), (folder / "report.txt").string());
  const std::string outside = ReadFile(folder / "report.txt");
  EXPECT_NE(outside.find("../b.zov: old 1.00 in 5 days, FAILED: not a design file of the folder\n"), std::string::npos)
      << outside;
  EXPECT_NE(outside.find("inner/b.zov: old 1.50 in 5 days, FAILED"), std::string::npos) << outside;
  // The leading line break ties the match to the start of a line; without it the end of an
  // inner/b.zov line could match.
  EXPECT_NE(outside.find("\nb.zov: old 1.50 in 5 days, new 1.50 in 5 days, difference 0.00 and 0 days, same\n"),
            std::string::npos)
      << outside;
  // The four failures are the parent path, the full path, the subfolder path and the bare "..".
  // They count as failed, not missing, even where no such file exists.
  EXPECT_NE(outside.find("Designs: 5, changed: 0, failed: 4, missing: 0\n"), std::string::npos) << outside;
  // Without a history there is nothing to compare.
  std::filesystem::remove(folder / "Pricing info.ini");
  EXPECT_THROW(manager.SaveRegressionReport(folder.string(), (folder / "report.txt").string()), Exception);
}
