/*
 * Prices the designs of a folder into a history file, prices them again to report what changed,
 * writes fabrication texts, strips comment lines and exports DXF. The verbs of CPzovoBatchRoutines
 * at the end share one CVellworks; the regression manager walks the designs and reaches that
 * object through its pricer. The object holds one design and job at a time, so PriceDesign has to
 * come before the order text and the DXF, which are taken from whatever is loaded. Failures are
 * mostly thrown as exceptions, and the folder runs catch those of a single design and go on with
 * the next.
 */
#include "wizards/batch_modes.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "app/info_rich_text.h"
#include "app/price_file_manager.h"
#include "drawing/collection.h"
#include "drawing/collection_operations.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/machine_params.h"
#include "drawing/machine_services.h"
#include "editor/design_dimensions.h"
#include "exchange/dxf_export.h"
#include "foundation/common.h"
#include "foundation/exceptions.h"
#include "foundation/parent_program.h"
#include "foundation/system_helpers.h"
#include "foundation/worker_wait.h"
#include "foundation/progress.h"
#include "jobs/fab_info_composer.h"
#include "jobs/fabricator_properties.h"
#include "jobs/job.h"
#include "jobs/job_slots.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/part.h"
#include "jobs/vellworks.h"
#include "ordering/order_file.h"
#include "pricing/order_cost.h"

namespace {

constexpr int kDesignViewCount = 6;

// The format must hold a single %s. The result is cut at 1023 characters, so a very long path
// shortens the message instead of overrunning the buffer.
AnsiString Format1(const char* format, const AnsiString& value) {
  char text[1024];
  std::snprintf(text, sizeof text, format, value.c_str());
  return text;
}

// The format must take an int: a variadic call does not convert, hence the cast below.
AnsiString Format1(const char* format, std::int32_t value) {
  char text[256];
  std::snprintf(text, sizeof text, format, static_cast<int>(value));
  return text;
}

// The job's validation and pricing on the calling thread while it lives.
class TOnCallingThread {
public:
  // The switch is shared by the program, so the guard has to live as long as the work that must
  // stay on this thread.
  TOnCallingThread() : FWas(WorkerThreadsEnabled()) { SetWorkerThreadsEnabled(false); }
  ~TOnCallingThread() { SetWorkerThreadsEnabled(FWas); }
  // A copy would put the setting back a second time, perhaps while another guard still needs it
  // off.
  TOnCallingThread(const TOnCallingThread&) = delete;
  TOnCallingThread& operator=(const TOnCallingThread&) = delete;

private:
  // The setting as it was found. It is put back rather than just switched on, so guards can be
  // nested.
  bool FWas;
};

// A file that cannot be opened gives an empty text, not an exception. Binary mode leaves carriage
// returns in, which Trimmed takes off line by line later.
AnsiString ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text as the file, through a temporary file beside it.
bool WriteText(const std::filesystem::path& file, const AnsiString& text) {
  std::filesystem::path temporary = file;
  // The suffix is appended, not put in place of the extension: part.txt goes through part.txt.tmp
  // in the same folder, so the rename need not cross to another volume.
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out << text;
    // Flushed before the check, because a write error may show only when the buffered text goes
    // out.
    out.flush();
    if (!out) return false;
  }
  std::error_code error;
  // The stream was closed by the end of the block above. An existing file is replaced only at this
  // point, so a write that breaks off leaves the old text in place.
  std::filesystem::rename(temporary, file, error);
  if (error) std::filesystem::remove(temporary, error);
  return !error;
}

// The file is created when absent and closed after each line, so what has been logged stays there
// if the run ends early.
bool AppendLine(const std::filesystem::path& file, const AnsiString& line) {
  std::ofstream out(file, std::ios::binary | std::ios::app);
  out << line << "\n";
  return static_cast<bool>(out);
}

// A number with "." and the decimals asked, whatever the locale.
AnsiString PointNumber(double value, int decimals) {
  // A value that rounds to nothing is shown without a sign ("0.00", never "-0.00").
  const double scale = std::pow(10.0, decimals);
  // With two decimals, -0.004 gives 0.4 and is shown as 0.00, while -0.006 gives 0.6 and is shown
  // as -0.01.
  if (std::fabs(value) * scale < 0.5) value = 0.0;
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
  return AnsiString(text, result.ptr);
}

// The whole text as a number, or the value left as it was.
template <typename T>
bool ReadWholeNumber(const AnsiString& text, T& value) {
  const char* first = text.data();
  const char* last = first + text.size();
  T read{};
  const auto result = std::from_chars(first, last, read);
  // from_chars is content with a number at the front: for "12x" it stops at the x without an
  // error, so the end is compared too. An empty text, a leading space or a plus sign is refused.
  if (result.ec != std::errc() || result.ptr != last) return false;
  value = read;
  return true;
}

AnsiString Trimmed(const AnsiString& text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  // A blank text has to leave here, since the length below counts on at least one other character.
  if (first == AnsiString::npos) return "";
  // In " a b " the first such character is at 1 and the last at 3, which gives 3 - 1 + 1 = 3
  // characters, "a b".
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// A name of a file in the folder itself: no folder part, not "." or "..".
bool IsPlainFileName(const AnsiString& name) {
  // A NUL would end the path early in a system call, so the file reached would not be the one
  // named.
  return !name.empty() && name != "." && name != ".." && name.find('/') == AnsiString::npos &&
         name.find('\0') == AnsiString::npos;
}

// Turns a missing job into an exception, so that callers can work with a reference.
CJob& JobOf(CVellworks& works) {
  CJob* job = works.GetJob();
  if (job == nullptr) throw Exception(kNoPlanText);
  return *job;
}

// Validates and prices the job, then selects the plan: the fabricator's first (0: the stored
// plan when a priced plan equals it, else the best).
CManufacturingPlan& SelectPlan(CJob& job, std::int32_t fabricatorId) {
  if (!job.HasSomethingToMake()) throw Exception(kNothingToMakeText);
  // The plans are asked for only after the validation has succeeded; a job that fails it ends with
  // the same message as one without plans.
  if (!job.ValidateForPricing(false)) throw Exception(kNoPlanText);
  IJobPlans* plans = job.GetPlans();
  if (plans == nullptr) throw Exception(kNoPlanText);
  // Index of the candidate so far, -1 for none. The first usable plan holds the place while the
  // loop looks for a better match.
  std::int32_t chosen = -1;
  // The fabricators of the usable plans, gathered for the error message alone.
  AnsiString others;
  for (std::int32_t i = 0; i < plans->GetBestPlansCount(); ++i) {
    CManufacturingPlan* plan = plans->GetBestPlan(i);
    // A plan with an expert error is passed over altogether: it is neither chosen nor named in the
    // message.
    if (plan == nullptr || plan->GetExpertError() != nullptr) continue;
    if (fabricatorId != 0) {
      others += (others.empty() ? "" : ", ") + std::to_string(plan->GetPrimaryFabID());
      if (plan->GetPrimaryFabID() != fabricatorId) continue;
      // The order keys need the leg through the hub: such a plan of the fabricator first.
      if (chosen < 0) chosen = i;
      // If plans 1 and 3 are the fabricator's and only 3 has this shipping, 1 is taken first and 3
      // then replaces it. Without any such plan 1 stays chosen.
      if (plan->GetZovShipping() != nullptr) {
        chosen = i;
        break;
      }
      continue;
    }
    // The list's order decides the default. If plan 0 has an expert error, 1 becomes the default,
    // and 2 still replaces it when it matches the stored plan.
    if (chosen < 0) chosen = i;
    // Asked first, so that a stored plan without records is not compared at all and the default
    // stands.
    if (plans->StoredPlanHasRecords() && plans->MatchesStoredPlan(i)) {
      chosen = i;
      break;
    }
  }
  if (chosen < 0) {
    if (fabricatorId != 0)
      throw Exception(Format1(kNoPlanForFabricatorFormat, fabricatorId) +
                      (others.empty() ? AnsiString() : " The plans are of fabricators " + others + "."));
    throw Exception(kNoPlanText);
  }
  job.SelectMfgPlan(chosen);
  // Read back from the job rather than taken from the list, so the caller gets the plan the job
  // itself holds as selected.
  CManufacturingPlan* plan = job.GetSelectedMfgPlan();
  if (plan == nullptr) throw Exception(kNoPlanText);
  return *plan;
}

void WriteToStandardOutput(const AnsiString& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  // Flushed at once, so that a program reading the output need not wait for this one to end.
  std::fflush(stdout);
}

}  // namespace

// ---------------------------------------------------------------- designs

std::int32_t RemoveUserCommentLines(CCollectionDrawingContainer& design) {
  std::int32_t removed = 0;
  // Both limits count: a design with fewer views is walked only as far as it goes.
  for (int i = 0; i < kDesignViewCount && i < design.GetCount(); ++i) {
    CMachineDrawingContainer* view = GetMachineView(design, i);
    if (view == nullptr) continue;
    // Gathered first and deleted afterwards, so that the list is not changed while it is being
    // walked.
    std::vector<CGraphic*> lines;
    for (CGraphic* p : *view->GraphObjList) {
      if (p->GetLineMachineTool() != mttComment) continue;
      auto* item = dynamic_cast<CDrawingPrim*>(p);
      CMachineParams* params = item != nullptr ? item->GetMachineParams() : nullptr;
      // A flagged comment stays. An item without machine parameters cannot carry the flag and is
      // removed with the user's lines.
      if (params == nullptr || !params->IsFlaggedComment()) lines.push_back(p);
    }
    if (lines.empty()) continue;
    for (CGraphic* p : lines) {
      // The line leaves its group before it is deleted, or the group would go on pointing at a
      // deleted item.
      if (auto* group = dynamic_cast<CGroup*>(p->GetGroup())) group->RemoveObj(p);
      view->DeleteItem(p);
    }
    // Groups that held nothing but comment lines are empty by now.
    view->DeleteEmptyGroups();
    removed += static_cast<std::int32_t>(lines.size());
  }
  return removed;
}

// Only the last extension is replaced: bracket.v2.zov gives bracket.v2.dxf in the same folder.
AnsiString DxfFileBeside(const AnsiString& designFile) {
  std::filesystem::path file(designFile);
  file.replace_extension(".dxf");
  return file.string();
}

void ExportDesignToDXFBesideFile(CVellworks& works, const AnsiString& designFile) {
  CCollectionDrawingContainer* design = works.GetDesign();
  CMachineDrawingContainer* top = design != nullptr ? GetMachineView(*design, vTop) : nullptr;
  if (top == nullptr) throw Exception(Format1(kDxfNotWrittenFormat, DxfFileBeside(designFile)));
  const AnsiString file = DxfFileBeside(designFile);
  // Taken before the notes are added and put back once they are gone, so that an export does not
  // make the design count as changed.
  const bool wasModified = works.IsModified();
  bool written = false;
  AnsiString reason;
  {
    // The notes are made for the copy and taken away again with the object.
    CDesignNotes notes(*design);
    notes.Add(works.GetPartEditor(), false, true, true, false);
    // Declared after the notes and so destroyed before them: the writer is given pointers to items
    // that the notes object takes away.
    CExportToDXFManager writer(file);
    writer.SetNoteItems(std::vector<CDrawingPrim*>(notes.Items().begin(), notes.Items().end()));
    writer.SetDesign(design);
    writer.SetExportTapperLines(true);
    writer.SetExportBenderLines(true);
    // The result and the reason are copied out of the block, so that a failure is thrown only
    // after the notes are gone and the modified flag is back.
    written = writer.ExportContainer(*top, true);
    reason = writer.ErrorText();
  }
  works.SetModified(wasModified);
  if (!written)
    throw Exception(Format1(kDxfNotWrittenFormat, file) + (reason.empty() ? AnsiString() : "\n" + reason));
}

void ComposeFabInfo(CVellworks& works, const AnsiString& designFile, std::int32_t fabricatorId,
                    std::uint8_t orderType, CInfoRE& view) {
  (void)designFile;
  TOnCallingThread callingThread;
  CJob& job = JobOf(works);
  CManufacturingPlan& plan = SelectPlan(job, fabricatorId);
  struct THideProgress {
    CJob& Job;
    // A destructor, so that the window is also hidden when composing throws.
    ~THideProgress() { Job.GetPart()->GetProgress().Hide(); }
  } hide{job};
  // The fabricator is read from the plan, because the argument may be 0, which leaves the choice
  // to SelectPlan.
  CFabInfoComposer composer(&job, &view, &plan, plan.GetPrimaryFabID(), orderType);
  composer.Compose();
}

void LoadBatchDesign(CVellworks& works, const AnsiString& designFile) {
  // Tested from left to right: loading is tried only for an existing regular file. An empty name,
  // a missing file and a failed load give the same message.
  if (designFile.empty() || !std::filesystem::is_regular_file(std::filesystem::path(designFile)) ||
      !works.LoadDesign(designFile))
    throw Exception(Format1(kDesignNotLoadedFormat, designFile));
}

// ---------------------------------------------------------------- the history file

AnsiString FormatPricingHistory(const std::vector<TPricingHistoryEntry>& entries) {
  AnsiString text;
  for (const TPricingHistoryEntry& e : entries) {
    // One section for each design, in the form ParsePricingHistory reads back; a key renamed here
    // has to be renamed there too.
    text += "[" + e.Design + "]\n";
    // Rounded to cents: a total of 12.344 is kept as 12.34, which is why CompareDesignPrices
    // allows a small difference.
    text += "Total=" + PointNumber(e.Price.Total, 2) + "\n";
    text += "Days=" + std::to_string(e.Price.Days) + "\n";
    text += "Machines=" + e.Price.Machines + "\n";
    text += "PriceFileVersion=" + std::to_string(e.Price.PriceFileVersion) + "\n\n";
  }
  return text;
}

// Reads leniently: unknown keys, lines without "=" and anything before the first section are
// skipped, and a number that cannot be read leaves its field as it was.
std::vector<TPricingHistoryEntry> ParsePricingHistory(const AnsiString& text) {
  std::vector<TPricingHistoryEntry> entries;
  std::istringstream in(text);
  for (std::string raw; std::getline(in, raw);) {
    const AnsiString line = Trimmed(raw);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    // A line of one character cannot be both brackets, so the length less 2 below does not wrap
    // round.
    if (line.front() == '[' && line.back() == ']') {
      // The price starts from its defaults, which remain for keys the section lacks.
      entries.push_back({line.substr(1, line.size() - 2), {}});
      continue;
    }
    // The first "=" divides the line, so a value may contain more of them.
    const auto equals = line.find('=');
    if (entries.empty() || equals == AnsiString::npos) continue;
    const AnsiString key = Trimmed(line.substr(0, equals));
    const AnsiString value = Trimmed(line.substr(equals + 1));
    // Keys belong to the section opened last. The reference holds for this line only, since the
    // next section may move the entries.
    TDesignPrice& price = entries.back().Price;
    if (key == "Total")
      (void)ReadWholeNumber(value, price.Total);
    else if (key == "Days")
      (void)ReadWholeNumber(value, price.Days);
    else if (key == "Machines")
      price.Machines = value;
    else if (key == "PriceFileVersion")
      (void)ReadWholeNumber(value, price.PriceFileVersion);
  }
  return entries;
}

// ---------------------------------------------------------------- the report

TRegressionOutcome CompareDesignPrices(const TDesignPrice& old, const TDesignPrice& current) {
  // Against an old total of 100.00, 100.004 is the same and 100.01 is changed. The days must match
  // exactly; the machines and the price file's version are not compared.
  return std::fabs(current.Total - old.Total) < 0.005 && current.Days == old.Days ? TRegressionOutcome::Same
                                                                                   : TRegressionOutcome::Changed;
}

AnsiString FormatRegressionReport(const std::vector<TRegressionLine>& lines) {
  AnsiString text;
  std::int32_t changed = 0, failed = 0, missing = 0;
  for (const TRegressionLine& l : lines) {
    text += l.Design + ": old " + PointNumber(l.Old.Total, 2) + " in " + std::to_string(l.Old.Days) + " days";
    switch (l.Outcome) {
      case TRegressionOutcome::Missing:
        ++missing;
        text += ", MISSING\n";
        // Goes on with the next design, not just out of the switch: without a new price there is
        // no difference to print.
        continue;
      case TRegressionOutcome::Failed:
        ++failed;
        text += ", FAILED" + (l.Reason.empty() ? AnsiString() : ": " + l.Reason) + "\n";
        continue;
      default:
        break;
    }
    // Differences are new less old: from 100.00 in 5 days to 110.50 in 4 days reads "difference
    // 10.50 and -1 days".
    text += ", new " + PointNumber(l.New.Total, 2) + " in " + std::to_string(l.New.Days) + " days, difference " +
            PointNumber(l.New.Total - l.Old.Total, 2) + " and " + std::to_string(l.New.Days - l.Old.Days) + " days, ";
    if (l.Outcome == TRegressionOutcome::Changed) {
      ++changed;
      text += "CHANGED\n";
    } else {
      text += "same\n";
    }
  }
  text += "Designs: " + std::to_string(lines.size()) + ", changed: " + std::to_string(changed) +
          ", failed: " + std::to_string(failed) + ", missing: " + std::to_string(missing) + "\n";
  return text;
}

// ---------------------------------------------------------------- the manager

std::vector<AnsiString> DesignFilesOfFolder(const AnsiString& folder) {
  std::vector<AnsiString> names;
  std::error_code error;
  // With the error code, a folder that cannot be opened gives an empty list instead of an
  // exception.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(folder), error)) {
    if (!entry.is_regular_file(error)) continue;
    const AnsiString name = entry.path().filename().string();
    // The name must be longer than the extension: "a.Zov" is taken, a file called just ".zov" is
    // not. The length test also keeps the substr start within the name.
    if (name.size() > 4 && UpperCaseAscii(name.substr(name.size() - 4)) == ".ZOV") names.push_back(name);
  }
  // A directory is listed in no set order; sorting makes the history and the reports come out
  // alike from run to run.
  std::sort(names.begin(), names.end());
  return names;
}

// Prices the designs one by one and writes an order text and a DXF beside each. A design enters
// the history when none of its steps threw; otherwise it is logged and the run goes on. Returns
// false when at least one design was logged.
bool CRegressiveTestingManager::GeneratePricingHistory(const AnsiString& folder) {
  const std::filesystem::path dir(folder);
  if (!std::filesystem::is_directory(dir)) {
    AppendLine(dir / kRegressionErrorsFileName, folder + ": not a folder");
    throw Exception("The folder " + folder + " does not exist.");
  }
  const std::vector<AnsiString> names = DesignFilesOfFolder(folder);
  std::vector<TPricingHistoryEntry> entries;
  bool allPriced = true;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const AnsiString& name = names[i];
    // The callback is optional and is told of the design before its pricing starts, with an index
    // from 0.
    if (OnDesign) OnDesign(static_cast<std::int32_t>(i), static_cast<std::int32_t>(names.size()), name);
    const AnsiString file = (dir / name).string();
    try {
      // Has to come first: the order text and the DXF below are taken from the design this call
      // leaves loaded.
      TDesignPrice price = FPricer.PriceDesign(file);
      std::filesystem::path order = dir / name;
      order.replace_extension(".txt");
      if (!WriteText(order, FPricer.PurchaseOrderText())) throw Exception("The file " + order.string() + " could not be written.");
      FPricer.ExportDxf(file);
      entries.push_back({name, price});
    } catch (const std::exception& e) {
      allPriced = false;
      AnsiString reason = e.what();
      // Some messages span several lines, such as that of a failed DXF export; the log keeps one
      // line for each design.
      std::replace(reason.begin(), reason.end(), '\n', ' ');
      AppendLine(dir / kRegressionErrorsFileName, name + ": " + reason);
    }
  }
  // Written once after the loop, so a run broken off midway leaves the earlier history as it was.
  // Designs that failed are not in the new one, and later comparisons pass them by.
  if (!WriteText(dir / kPricingInfoFileName, FormatPricingHistory(entries)))
    throw Exception("The file " + (dir / kPricingInfoFileName).string() + " could not be written.");
  return allPriced;
}

// The history leads, not the folder: each entry gives one line in the same order, and designs
// added to the folder since are not priced.
std::vector<TRegressionLine> CRegressiveTestingManager::CompareWithHistory(const AnsiString& folder) {
  const std::filesystem::path dir(folder);
  const std::filesystem::path history = dir / kPricingInfoFileName;
  if (!std::filesystem::is_regular_file(history))
    throw Exception("The folder " + folder + " has no pricing history (" + kPricingInfoFileName + ").");
  const std::vector<TPricingHistoryEntry> entries = ParsePricingHistory(ReadText(history));
  std::vector<TRegressionLine> lines;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const TPricingHistoryEntry& entry = entries[i];
    if (OnDesign) OnDesign(static_cast<std::int32_t>(i), static_cast<std::int32_t>(entries.size()), entry.Design);
    TRegressionLine line;
    line.Design = entry.Design;
    line.Old = entry.Price;
    const std::filesystem::path file = dir / entry.Design;
    if (!IsPlainFileName(entry.Design)) {
      // The history names the folder's own designs: a path in a damaged or edited history
      // reaches no file elsewhere.
      line.Outcome = TRegressionOutcome::Failed;
      line.Reason = kNotADesignOfTheFolderText;
    } else if (!std::filesystem::is_regular_file(file)) {
      // The new price keeps its defaults here, and the report does not print it for this outcome.
      line.Outcome = TRegressionOutcome::Missing;
    } else {
      // A design that cannot be priced becomes a line of the report, so the others are still
      // compared.
      try {
        line.New = FPricer.PriceDesign(file.string());
        line.Outcome = CompareDesignPrices(line.Old, line.New);
      } catch (const std::exception& e) {
        line.Outcome = TRegressionOutcome::Failed;
        line.Reason = e.what();
        std::replace(line.Reason.begin(), line.Reason.end(), '\n', ' ');
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

void CRegressiveTestingManager::SaveRegressionReport(const AnsiString& folder, const AnsiString& reportFile) {
  // The whole comparison comes before the file is touched: without a history it throws, and an
  // earlier report stays as it was.
  const AnsiString text = FormatRegressionReport(CompareWithHistory(folder));
  if (!WriteText(std::filesystem::path(reportFile), text))
    throw Exception("The report " + reportFile + " could not be written.");
}

// ---------------------------------------------------------------- the program's pricer

TDesignPrice CWorksDesignPricer::PriceDesign(const AnsiString& designFile) {
  // Emptied first and set again at the very end, so that FDesign names a design only after its
  // pricing has succeeded.
  FDesign.clear();
  LoadBatchDesign(FWorks, designFile);
  TOnCallingThread callingThread;
  CJob& job = JobOf(FWorks);
  // With 0 no fabricator is preferred: the stored plan is taken if it is among the usable ones,
  // else the first usable plan.
  CManufacturingPlan& plan = SelectPlan(job, 0);
  TOrderCost* cost = job.Calculate(true);
  // Hidden before the cost is checked, so that the window is also gone when there is no cost.
  job.GetPart()->GetProgress().Hide();
  if (cost == nullptr) throw Exception(kNoPlanText);
  TDesignPrice price;
  price.Total = cost->GrandTotal;
  price.Days = cost->DeliveryTime;
  price.Machines = plan.GetMachineIDsText();
  // 0 stands for a run without a price file manager. The version is recorded for the reader of the
  // history.
  price.PriceFileVersion = AppPriceFileManager != nullptr ? AppPriceFileManager->GetPriceFileVersion() : 0;
  FDesign = designFile;
  return price;
}

// Works on the job PriceDesign left loaded, so it must be called before another design is loaded.
// An order that cannot be composed gives an empty text, which the history run takes as the order's
// contents.
AnsiString CWorksDesignPricer::PurchaseOrderText() {
  CJob& job = JobOf(FWorks);
  CInfoLineBuffer view;
  if (!ComposeJobFabInfo(job, view, kFabInfoOrdinary)) return "";
  job.GetPart()->GetProgress().Hide();
  return view.GetText();
}

// The name only says where the DXF goes; what is drawn is the design loaded at the moment.
void CWorksDesignPricer::ExportDxf(const AnsiString& designFile) { ExportDesignToDXFBesideFile(FWorks, designFile); }

// ---------------------------------------------------------------- the verbs

CVellworks& CPzovoBatchRoutines::Works() {
  // FWorks may be unset or may return null; both end in the same exception, so the verbs need no
  // check of their own.
  CVellworks* works = FWorks ? FWorks() : nullptr;
  if (works == nullptr) throw Exception(kBatchModesMissingMessage);
  return *works;
}

void CPzovoBatchRoutines::GenerateFabInfo(const AnsiString& design, std::int32_t fabricatorId, std::uint8_t orderType) {
  CVellworks& works = Works();
  LoadBatchDesign(works, design);
  CInfoLineBuffer view;
  ComposeFabInfo(works, design, fabricatorId, orderType, view);
  // The text is complete before any of it is sent, so a failure while composing sends nothing.
  const AnsiString text = view.GetText();
  // The text goes to a single receiver: the parent's window if there is one, else the callback,
  // else the standard output.
  if (PzovoWindowHandle != 0)
    SendTextToPzovo(PzovoWindowHandle, text);
  else if (WriteOutput)
    WriteOutput(text);
  else
    WriteToStandardOutput(text);
  // The order keys of the job for the parent program.
  if (!WriteOrderInfoForPzovo(*works.GetJob(), design))
    throw Exception("The order file " + GetPzovoOrderFileName() + " could not be written.");
}

void CPzovoBatchRoutines::RemoveUserCommentLinesFromDrawing(const AnsiString& design, std::int32_t fabricatorId,
                                                           std::uint8_t) {
  CVellworks& works = Works();
  LoadBatchDesign(works, design);
  CCollectionDrawingContainer* drawing = works.GetDesign();
  if (drawing == nullptr) throw Exception(Format1(kDesignNotLoadedFormat, design));
  RemoveUserCommentLines(*drawing);
  // Set whatever the number of lines removed. The design is then saved over its own file.
  works.SetModified(true);
  if (!works.SaveDesign(design)) throw Exception(Format1(kDesignNotSavedFormat, design));
  // A fabricator that does not read designs gets the drawing as DXF.
  TFabricatorProperties* fabricator =
      works.GetFabricatorsManager() != nullptr ? works.GetFabricatorsManager()->FabricatorByID(fabricatorId) : nullptr;
  // An unknown fabricator gets no DXF. The export follows the removal, so the DXF is drawn without
  // the user's comment lines.
  if (fabricator != nullptr && !fabricator->UsesZOV) ExportDesignToDXFBesideFile(works, design);
}

bool CPzovoBatchRoutines::GeneratePricingHistory(const AnsiString& folder) {
  // Declared before the manager, which works through it, so that it outlives the manager.
  CWorksDesignPricer pricer(Works());
  CRegressiveTestingManager manager(pricer);
  return manager.GeneratePricingHistory(folder);
}

void CPzovoBatchRoutines::SaveRegressionReport(const AnsiString& history, const AnsiString& reportFile) {
  CVellworks& works = Works();
  CWorksDesignPricer pricer(works);
  CRegressiveTestingManager manager(pricer);
  // One window for the whole run, up from the first design until the report is written. The
  // pricing's own steps show and hide the part's window for every design; they stay out of
  // sight meanwhile, so that the window does not flicker away between two designs.
  CProgressManager& steps = works.GetJob()->GetPart()->GetProgress();
  struct TQuietSteps {
    CProgressManager& Steps;
    bool Was;
    // The former state is put back on an exception too; otherwise the part's window would stay
    // silenced for later work.
    ~TQuietSteps() { Steps.Silenced = Was; }
  } quiet{steps, steps.Silenced};
  // A window already up is closed first, so that it does not stand beside the run's own.
  steps.Hide();
  steps.Silenced = true;
  CProgressManager progress;  // hidden again when it goes, on every exit
  // The callback refers to progress, which is destroyed before the manager, so the manager must
  // not price designs after this function's last call.
  manager.OnDesign = [&progress](std::int32_t index, std::int32_t count, const AnsiString& design) {
    progress.SetRange(0, count, 1.0);
    progress.Show("Pricing " + design + " (" + std::to_string(index + 1) + " of " + std::to_string(count) + ")");
    // The position counts finished designs: of four, the first shows "1 of 4" at position 0 and
    // the last "4 of 4" at position 3.
    progress.SetPosition(index);
  };
  manager.SaveRegressionReport(history, reportFile);
}
