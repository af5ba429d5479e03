// The seeded designs customers draw (tests/part3d/support/customer_designs.h: laser plates with
// holes at and over the edge, keyholes, perforations, cuts meeting closely, milled blocks with
// crossing, stepped and nested pockets and rows of holes, bent sheets), each priced by Job | Price
// (F9) at 1 and 10 parts in a program of its own and its first plan explained by &Coor | Info...;
// tests/program/price_reference.py recomputes every figure it knows of the breakdown, and the
// plan's price, from the plain sample price file and the design's facts, to the cent.
//
// A design the planner refuses (a corner the mill cannot reach, lines that cross) is counted with
// the planner's reason, as a customer would be told it; the summary lists the reasons and the
// seeds that disagreed. A larger run by hand: TESS_CUSTOMER_DESIGNS=A-B (seeds A to B), n<count>
// or a single seed, with the hang watchdog's limit raised, e.g.
//   TESS_TEST_HANG_SECONDS=3000 TESS_CUSTOMER_DESIGNS=1000-1299 ctest --timeout 3100 -R price_reference_designs
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "program/support/customer_design_run.h"
#include "program/support/price_reference_run.h"
#include "toolpaths/support/whole_part_designs.h"

namespace {

using customer_designs::TDesign;
using customer_designs::TKind;
using namespace program_test;
using namespace price_reference;

// The sample's aluminium bars a milled part as high as this may be cut from, thinnest first.
std::vector<double> MillStocks(double height) {
  std::vector<double> bars;
  for (double bar : {25.4, 31.75})
    if (height <= bar) bars.push_back(bar);
  return bars;
}

// The stock the design is priced on, of the sample's aluminium 6061: its 1.5 mm sheet for a bent
// sheet and for a plate drawn up to 3 mm, its 6.35 mm plate for a thicker one (a sheet part's
// figures follow its drawing and the stock), and for a milled block the sample's bars that hold
// its highest face.
std::vector<double> StockFor(const TDesign& d) {
  if (d.Kind == TKind::Milled) {
    double top = d.Thickness;
    for (const auto& o : d.Outlines) top = std::max(top, o.Height);
    return MillStocks(top);
  }
  return {d.Kind == TKind::Bent || d.Thickness <= 3.0 ? 1.5 : 6.35};
}

struct TOutcome {
  int Priced = 0;
  std::map<std::string, std::vector<std::uint64_t>> Refused;  // by the planner's reason
  std::vector<std::string> Disagreed;
};

// What a design is to the reference: drawn into the program's Top view (and Bottom view), the
// stock it is priced on, the facts the reference reads, its name and description.
struct TPricedDesign {
  std::uint64_t Seed = 0;
  std::string Name;
  std::function<std::string(CMachineDrawingContainer& top, CMachineDrawingContainer* bottom)> Draw;  // its description
  std::function<std::vector<double>()> Stocks;  // those that may hold it, thinnest first
  bool Milled = false, Bent = false;
};

// Draws the design into a fresh program, prices it at 1 and 10 parts and runs the reference on
// each; a refusal ends the design.
void PriceDesign(const TPricedDesign& d, TOutcome& outcome) {
  PlainStart();
  RunProgram([&] {
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    CCollectionDrawingContainer* design = MainForm->Editor().GetDesign();
    const std::string description = d.Draw(*top, dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(1)));
    const std::vector<double> stocks = d.Stocks();
    if (stocks.empty()) {
      outcome.Refused["no stock of the sample holds it"].push_back(d.Seed);
      return;
    }
    CJob& job = *Vellworks->GetJob();
    // The stock the customer would choose: the thinnest the mill takes for the design's height.
    const auto chooseStock = [&](double stock) {
      GiveJobCustomerAndMaterial(job, stock, 1);
      // The machines change with the first stock only: the answer tells whether they changed.
      MainForm->Works()->UpdateUsedMachines();
      if (d.Milled) {
        ASSERT_EQ(TakeMillTolerances(), "");
      }
    };
    std::size_t chosen = 0;
    chooseStock(stocks[chosen]);
    const auto facts = [&](std::ostream& out) {
      if (d.Milled) {
        WriteMillFacts(job, out);
        return;
      }
      WriteSheetFacts(job, mtLaserCutter, out);
      if (d.Bent) WriteBendFacts(job, out);
    };
    for (std::int32_t quantity : {1, 10}) {
      SCOPED_TRACE(quantity);
      TReferencePrice priced = PriceForReference(job, quantity, 240000, facts, "", true);
      while (!priced.Refused.empty() && priced.Refused.find("Part material thickness") != std::string::npos &&
             chosen + 1 < stocks.size()) {
        chooseStock(stocks[++chosen]);
        priced = PriceForReference(job, quantity, 240000, facts, "", true);
      }
      if (!priced.Refused.empty()) {
        outcome.Refused[priced.Refused.substr(0, priced.Refused.find('\n'))].push_back(d.Seed);
        return;
      }
      ASSERT_TRUE(priced.Shown);
      std::string report;
      const std::string name = d.Name + "-q" + std::to_string(quantity);
      if (!RunPriceReference(name, priced.Dump, report)) {
        outcome.Disagreed.push_back(name);
        ADD_FAILURE() << description << "\n" << report;
      }
    }
    ++outcome.Priced;
  });
}

// Prices each seed's design; prints how many were checked, the refusals by reason and the seeds
// that disagreed.
void PriceDesigns(const char* what, const std::vector<std::uint64_t>& seeds,
                  const std::function<TPricedDesign(std::uint64_t seed)>& make) {
  TOutcome outcome;
  for (std::uint64_t seed : seeds) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    PriceDesign(make(seed), outcome);
  }
  std::printf("%s (%zu seeds from %llu): %d priced and checked, %d disagreed\n", what, seeds.size(),
              static_cast<unsigned long long>(seeds.empty() ? 0 : seeds.front()), outcome.Priced,
              static_cast<int>(outcome.Disagreed.size()));
  for (const auto& [reason, refused] : outcome.Refused)
    std::printf("  refused %zu x (e.g. seed %llu): %s\n", refused.size(), static_cast<unsigned long long>(refused.front()),
                reason.c_str());
  for (const std::string& name : outcome.Disagreed) std::printf("  disagreed: %s\n", name.c_str());
}

std::vector<std::uint64_t> Range(const customer_check::TSeeds& seeds) {
  std::vector<std::uint64_t> all;
  for (std::uint64_t seed = seeds.First; seed <= seeds.Last; ++seed) all.push_back(seed);
  return all;
}

TPricedDesign CustomerDesign(std::uint64_t seed) {
  auto d = std::make_shared<TDesign>(customer_designs::Generate(seed));
  TPricedDesign priced;
  priced.Seed = seed;
  priced.Milled = d->Kind == TKind::Milled;
  priced.Bent = d->Kind == TKind::Bent;
  priced.Name = std::string(priced.Milled ? "milled-block" : priced.Bent ? "bent-plate" : "laser-plate") + "-seed" +
                std::to_string(seed);
  priced.Draw = [d](CMachineDrawingContainer& top, CMachineDrawingContainer* bottom) {
    customer_designs::DrawDesign(*d, top, bottom);
    return customer_designs::Describe(*d);
  };
  priced.Stocks = [d] { return StockFor(*d); };
  return priced;
}

// A whole milled part (tests/toolpaths/support/whole_part_designs.h): cut from the sample's
// thinner aluminium bar that holds it, else the thicker one.
TPricedDesign WholeMilledPart(std::uint64_t seed) {
  auto height = std::make_shared<double>(0.0);
  TPricedDesign priced;
  priced.Seed = seed;
  priced.Milled = true;
  priced.Name = "milled-block-whole" + std::to_string(seed);
  priced.Draw = [seed, height](CMachineDrawingContainer& top, CMachineDrawingContainer*) {
    stock_check_test::TDraw draw{top};
    whole_part::CWholePartGenerator generator(draw, static_cast<std::uint32_t>(seed));
    std::string told = "whole milled part " + std::to_string(seed);
    for (const std::string& line : generator.Draw()) told += "\n  | " + line;
    *height = generator.Height;
    return told;
  };
  priced.Stocks = [height] { return MillStocks(*height); };
  return priced;
}

}  // namespace

TEST(PriceReferenceOfCustomerDesigns, Seeds0To29) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PriceDesigns("customer designs", Range(customer_check::SeedsToRun(0, 30)), CustomerDesign);
}

TEST(PriceReferenceOfCustomerDesigns, WholeMilledParts0To11) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PriceDesigns("whole milled parts", Range(customer_check::SeedsToRun(0, 12, "TESS_WHOLE_PARTS")), WholeMilledPart);
}

// Whole milled parts whose margins above the design ask a hair more than the 31.75 mm bar (139)
// or the 25.4 mm bar (153) holds, which the mill's stock chooser takes within its tolerance: the
// blank is the bar, charged and recycled as such, not the margins' hair thicker block. A part
// whose total lies a twentieth of a cent from the half cent (52), and one whose material's
// rejection allowance, grown by the mill's multiplier, tips its price by a cent (914). And a
// customer's block whose faces are set up twice a part (2260).
TEST(PriceReferenceOfCustomerDesigns, DesignsWhosePricesOnceDisagreed) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  ToBuildFolder();
  PriceDesigns("whole milled parts whose prices once disagreed", {52, 139, 153, 914}, WholeMilledPart);
  PriceDesigns("customer designs whose prices once disagreed", {2260}, CustomerDesign);
}
