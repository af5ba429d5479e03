// The batch verbs of the order-processing program and the pricing regression test, on the
// program's works object (its hidden main window's): the purchase order of a design for a
// fabricator, the design cleaned of the customer's own comment lines (with a DXF copy for a
// fabricator that does not read designs), the pricing history of a folder of designs and the
// report of what a new build or price file changed against it.
//
// Every verb runs the job's validation on the calling thread. Messages go through the message
// dialogs, which a run without a display sends to standard error.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/run_manager.h"
#include "foundation/types.h"

class CCollectionDrawingContainer;
class CInfoRE;
class CVellworks;

inline constexpr const char* kPricingInfoFileName = "Pricing info.ini";
inline constexpr const char* kRegressionErrorsFileName = "Errors.log";
inline constexpr const char* kDesignNotLoadedFormat = "The design %s could not be read.";
inline constexpr const char* kNoPlanForFabricatorFormat = "No manufacturing plan of fabricator %d makes the design.";
inline constexpr const char* kNoPlanText = "The design could not be priced.";
inline constexpr const char* kNothingToMakeText = "Nothing is ordered: the quantity is 0 and no tool is ordered.";
inline constexpr const char* kDxfNotWrittenFormat = "The DXF copy %s could not be written.";
inline constexpr const char* kDesignNotSavedFormat = "The design %s could not be saved.";
inline constexpr const char* kNotADesignOfTheFolderText = "not a design file of the folder";

// ---------------------------------------------------------------- designs

// Takes the customer's own comment lines out of the six views; the comments to the machinist
// stay. The number of lines removed.
std::int32_t RemoveUserCommentLines(CCollectionDrawingContainer& design);

// "<folder>/<name>.dxf" beside the design file.
AnsiString DxfFileBeside(const AnsiString& designFile);

// The open design of the works object as "<name>.dxf" beside its file: the top view with its
// bend and tap lines, the comments to the machinist and the bend and tap notes (made for the
// copy only: the design keeps none). Throws Exception when the file cannot be written.
void ExportDesignToDXFBesideFile(CVellworks& works, const AnsiString& designFile);

// The purchase order of the open design for the fabricator (its first plan that has him as the
// main fabricator; 0 takes the plan the chooser would preselect) with the order type, written
// into the view. Prices on the calling thread. Throws Exception when nothing can be composed.
void ComposeFabInfo(CVellworks& works, const AnsiString& designFile, std::int32_t fabricatorId,
                    std::uint8_t orderType, CInfoRE& view);

// ---------------------------------------------------------------- the regression test

// What a price run gave for one design.
struct TDesignPrice {
  double Total = 0.0;
  std::int32_t Days = 0;
  AnsiString Machines;
  std::int32_t PriceFileVersion = 0;
};

// One section of "Pricing info.ini" per design, by file name, in file-name order; values with
// "." whatever the locale.
struct TPricingHistoryEntry {
  AnsiString Design;
  TDesignPrice Price;
};
AnsiString FormatPricingHistory(const std::vector<TPricingHistoryEntry>& entries);
// Sections without a readable Total or Days are kept with 0 (the report calls such a design
// changed, not missing).
std::vector<TPricingHistoryEntry> ParsePricingHistory(const AnsiString& text);

// The outcome of one design in the report.
enum class TRegressionOutcome : std::uint8_t { Same, Changed, Failed, Missing };
struct TRegressionLine {
  AnsiString Design;
  TDesignPrice Old;
  TDesignPrice New;
  TRegressionOutcome Outcome = TRegressionOutcome::Same;
  AnsiString Reason;  // why it failed
};
// Same within half a cent of the total and with equal days.
TRegressionOutcome CompareDesignPrices(const TDesignPrice& old, const TDesignPrice& current);
// A line per design, then "Designs: n, changed: c, failed: f, missing: m".
AnsiString FormatRegressionReport(const std::vector<TRegressionLine>& lines);

// Prices one design file: loads it, prices it automatically at its quantity and can write its
// purchase order and DXF copy. The program's works object in the running program; the
// benchmark's own elsewhere.
class IDesignPricer {
public:
  virtual ~IDesignPricer() = default;
  // Throws Exception with the reason when the design cannot be read or priced.
  virtual TDesignPrice PriceDesign(const AnsiString& designFile) = 0;
  // The purchase order (no shipping part) of the design priced last.
  virtual AnsiString PurchaseOrderText() = 0;
  // The DXF copy of the design priced last.
  virtual void ExportDxf(const AnsiString& designFile) = 0;
};

class CRegressiveTestingManager {
public:
  explicit CRegressiveTestingManager(IDesignPricer& pricer) : FPricer(pricer) {}

  // Every ".zov" of the folder (any case), by name: a section in "Pricing info.ini", its
  // purchase order "<name>.txt" and its DXF. A failing design adds "<file>: <reason>" to
  // "Errors.log" and the run goes on. False when a design failed.
  bool GeneratePricingHistory(const AnsiString& folder);
  // Prices every design of the folder's history again and writes the report. Throws Exception
  // when the folder has no history or the report cannot be written.
  void SaveRegressionReport(const AnsiString& folder, const AnsiString& reportFile);
  // The report's lines without writing them.
  std::vector<TRegressionLine> CompareWithHistory(const AnsiString& folder);

  // Called before each design with its position and the count (the progress).
  std::function<void(std::int32_t index, std::int32_t count, const AnsiString& design)> OnDesign;

private:
  IDesignPricer& FPricer;
};

// The designs of the folder: its ".zov" files (any case) by name.
std::vector<AnsiString> DesignFilesOfFolder(const AnsiString& folder);

// ---------------------------------------------------------------- the program's verbs

// The pricer on the program's works object (the price file's own version recorded).
class CWorksDesignPricer : public IDesignPricer {
public:
  explicit CWorksDesignPricer(CVellworks& works) : FWorks(works) {}
  TDesignPrice PriceDesign(const AnsiString& designFile) override;
  AnsiString PurchaseOrderText() override;
  void ExportDxf(const AnsiString& designFile) override;

private:
  CVellworks& FWorks;
  AnsiString FDesign;
};

// The verbs on the works object the getter gives (the program's, once its hidden main window
// stands). The purchase order goes to the parent program, or to standard output when there is
// none.
class CPzovoBatchRoutines : public IPzovoBatchRoutines {
public:
  explicit CPzovoBatchRoutines(std::function<CVellworks*()> works) : FWorks(std::move(works)) {}
  void GenerateFabInfo(const AnsiString& design, std::int32_t fabricatorId, std::uint8_t orderType) override;
  void RemoveUserCommentLinesFromDrawing(const AnsiString& design, std::int32_t fabricatorId,
                                         std::uint8_t orderType) override;
  bool GeneratePricingHistory(const AnsiString& folder) override;
  void SaveRegressionReport(const AnsiString& history, const AnsiString& reportFile) override;

  // Where the purchase order goes without a parent (standard output unless set).
  std::function<void(const AnsiString& text)> WriteOutput;

private:
  CVellworks& Works();
  std::function<CVellworks*()> FWorks;
};

// Loads the design into the works object; throws Exception when it cannot be read.
void LoadBatchDesign(CVellworks& works, const AnsiString& designFile);
