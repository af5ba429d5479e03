// The order-processing program's batch verbs, run as it runs them: the built program as a
// process of its own, without a display for the verbs that show no window (their messages on
// standard error), with one for the pricing report. The designs are drawn and saved by the
// running program first.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QTest>

#include <fcntl.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/ui/main_form.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/parent_program.h"
#include "foundation/registry_manager.h"
#include "jobs/job.h"
#include "jobs/vellworks.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/straight.h"
#include "machines/comment_machine.h"
#include "machines/machine_types.h"
#include "program/support/batch_designs.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"
#include "program/support/window_watch.h"

using namespace program_test;

extern char** environ;

namespace {

struct TProcessRun {
  int Code = -1;
  std::string Out;
  std::string Err;
};

std::string Quoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program of the build folder with the arguments; without a display unless withDisplay
// (then on the test's own X screen). Its standard output and error are kept apart.
TProcessRun RunBuiltProgram(const std::string& program, const std::vector<std::string>& arguments, bool withDisplay,
                            const std::string& scratch) {
  ToBuildFolder();
  std::string command = withDisplay ? "" : "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";
  // A hung run fails the test instead of stopping the suite.
  command += "timeout 600 ./" + program;
  for (const std::string& a : arguments) command += " " + Quoted(a);
  const std::string out = scratch + "/stdout.txt";
  const std::string err = scratch + "/stderr.txt";
  command += " >" + Quoted(out) + " 2>" + Quoted(err) + " </dev/null";
  TProcessRun run;
  const int status = std::system(command.c_str());
  run.Code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.Out = ReadFile(out);
  run.Err = ReadFile(err);
  return run;
}

std::string RunPython(const std::string& script, const std::string& scratch) {
  const std::string path = scratch + "/check.py";
  std::ofstream(path) << script;
  std::string out;
  FILE* pipe = ::popen(("/usr/bin/python3 " + Quoted(path) + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
  ::pclose(pipe);
  return out;
}

CCommentParams* CommentParams(CGraphic* line) {
  auto* prim = dynamic_cast<CMachineDrawingPrim*>(line);
  return prim != nullptr ? dynamic_cast<CCommentParams*>(prim->GetMachineParams()) : nullptr;
}

bool IsCommentToMachinist(CGraphic* line) {
  CCommentParams* params = CommentParams(line);
  return params != nullptr && params->ToMachinist;
}

int LinesOf(CMachineDrawingContainer& view, std::uint8_t type) {
  int n = 0;
  for (int i = 0; i < view.GetGraphObjCount(); ++i)
    if (view.GetGraphObj(i)->GetLineMachineTool() == type) ++n;
  return n;
}

// What the design holds after a run: the laser outline's four sides and its hole, the bend,
// the tapping circle, the comments, and anything else (a note left behind).
struct TDesignLines {
  int Laser = 0, Bend = 0, Tap = 0, UserComments = 0, MachinistComments = 0, Others = 0;
};

TDesignLines CountLines(CMachineDrawingContainer& top) {
  TDesignLines lines;
  lines.Laser = LinesOf(top, mtLaserCutter);
  lines.Bend = LinesOf(top, mtBending);
  lines.Tap = LinesOf(top, mtTap);
  for (int i = 0; i < top.GetGraphObjCount(); ++i) {
    CGraphic* line = top.GetGraphObj(i);
    const std::uint8_t type = line->GetLineMachineTool();
    if (type != mtComment) {
      if (type != mtLaserCutter && type != mtBending && type != mtTap) ++lines.Others;
      continue;
    }
    if (IsCommentToMachinist(line))
      ++lines.MachinistComments;
    else
      ++lines.UserComments;
  }
  return lines;
}

// The fixture design of the kind saved as the file by the running program.
void SaveBracket(const std::string& file, TBatchDesign kind = TBatchDesign::Bent) {
  PlainStart();
  RunProgram([&] { EXPECT_EQ(SaveBatchDesign(file, kind), "") << BatchDesignName(kind); });
}

TDesignLines LinesOfSavedDesign(const std::string& file) {
  TDesignLines lines;
  PlainStart();
  RunProgram([&] {
    ASSERT_TRUE(Vellworks->LoadDesign(file));
    CMachineDrawingContainer* top = TopView();
    ASSERT_NE(top, nullptr);
    lines = CountLines(*top);
    EXPECT_EQ(Vellworks->GetJob()->GetQuantity(), 10);
  });
  return lines;
}

// The built program started as a process of its own on the test's X screen, its output kept in
// files of the scratch folder; it is stopped when the test leaves it running.
class TProgramProcess {
public:
  TProgramProcess(const std::string& program, const std::vector<std::string>& arguments, const std::string& scratch) {
    ToBuildFolder();
    std::vector<std::string> texts{"./" + program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, (scratch + "/stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, 2, (scratch + "/stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&FPid, argv[0], &files, nullptr, argv.data(), environ) != 0) FPid = -1;
    posix_spawn_file_actions_destroy(&files);
    FScratch = scratch;
  }
  ~TProgramProcess() {
    if (Running()) {
      ::kill(FPid, SIGKILL);
      ::waitpid(FPid, nullptr, 0);
    }
  }
  TProgramProcess(const TProgramProcess&) = delete;
  TProgramProcess& operator=(const TProgramProcess&) = delete;

  pid_t Pid() const { return FPid; }
  bool Running() {
    if (FPid <= 0 || FEnded) return false;
    int status = 0;
    if (::waitpid(FPid, &status, WNOHANG) != FPid) return true;
    FEnded = true;
    FCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }
  // The exit code of a program that ended by itself; -1 for a signal.
  int Code() const { return FCode; }
  std::string Err() const { return ReadFile(FScratch + "/stderr.txt"); }

private:
  pid_t FPid = -1;
  bool FEnded = false;
  int FCode = -1;
  std::string FScratch;
};

// How long the program may take to show its window or to price a few designs on a loaded machine.
constexpr int kProgramMs = 180000;

// The program's main window once the X screen maps it; 0 when the program ended first or the
// deadline passed.
std::uint32_t WaitForMainWindow(TWindowWatch& watch, TProgramProcess& program) {
  const std::int64_t pid = program.Pid();
  std::uint32_t window = 0;
  (void)QTest::qWaitFor(
      [&] {
        watch.Poll();
        window = watch.Shown(pid, "Tessaline - Untitled");
        return window != 0 || !program.Running();
      },
      kProgramMs);
  return window;
}

// The pricing report of the folder into the file by the built program on the test's X screen,
// as a back-office script runs it: once its progress window has come and gone the main window is
// closed as a window manager closes it. The exit code (-1 when it did not end by itself) and how
// often the progress window was mapped.
struct TReportRun {
  int Code = -1;
  int ProgressShown = 0;
  std::string Err;
};

TReportRun RunReportProgram(const std::string& folder, const std::string& report) {
  TReportRun run;
  TWindowWatch watch;
  EXPECT_TRUE(watch.Connected()) << "no X display";
  TProgramProcess program("tessaline", {"GENERATEPRICINGHISTORYREPORT", folder, report}, folder);
  const std::int64_t pid = program.Pid();
  const std::uint32_t mainWindow = WaitForMainWindow(watch, program);
  EXPECT_NE(mainWindow, 0u) << "the main window\n" << watch.Describe() << program.Err();
  if (mainWindow == 0) return run;
  const std::size_t shown = watch.MappedAt(mainWindow);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        watch.Poll();
        const TWindowWatch::TCount progress = watch.Count(pid, "Progress", shown);
        return (progress.Mapped > 0 && !progress.Showing) || !program.Running();
      },
      kProgramMs));
  run.ProgressShown = watch.Count(pid, "Progress", shown).Mapped;
  watch.Close(mainWindow);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !program.Running(); }, kProgramMs)) << watch.Describe();
  run.Code = program.Code();
  run.Err = program.Err();
  return run;
}

}  // namespace

TEST(BatchVerbs, RemovingTheUsersCommentsSavesInPlaceAndWritesTheDxfForAFabricatorWithoutDesigns) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  const std::string folder = ScratchFolder("batch", "comments");
  const std::string design = folder + "/part.zov";
  SaveBracket(design, TBatchDesign::BentAndTapped);
  const TDesignLines before = LinesOfSavedDesign(design);
  ASSERT_EQ(before.UserComments, 2);
  ASSERT_EQ(before.MachinistComments, 1);
  ASSERT_EQ(before.Tap, 1);
  ASSERT_EQ(before.Others, 0);

  // Fabricator 101 reads designs: the design only.
  TProcessRun run = RunBuiltProgram("tessaline", {"RemoveUserCommentLinesFromDrawing", design, "FAB:101", "OT:1"},
                                    false, folder);
  EXPECT_EQ(run.Code, 0) << run.Err;
  EXPECT_FALSE(std::filesystem::exists(folder + "/part.dxf"));
  const TDesignLines after = LinesOfSavedDesign(design);
  EXPECT_EQ(after.UserComments, 0);
  EXPECT_EQ(after.MachinistComments, 1);
  EXPECT_EQ(after.Laser, before.Laser);
  EXPECT_EQ(after.Bend, before.Bend);
  // Saved through a temporary file: none is left beside it.
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    if (entry.path().extension() == ".zov" || entry.path().filename().string().find("part") != std::string::npos)
      ++files;
  EXPECT_EQ(files, 1) << "only part.zov";

  // Fabricator 301 does not use the program: a DXF beside the design with the bend's and the
  // thread's notes; the saved design keeps no note.
  run = RunBuiltProgram("tessaline", {"removeusercommentlinesfromdrawing", design, "FAB:301"}, false, folder);
  EXPECT_EQ(run.Code, 0) << run.Err;
  ASSERT_TRUE(std::filesystem::exists(folder + "/part.dxf"));
  // The drawing is in the display unit; the script reads it in millimetres.
  const std::string listing = RunPython(R"(import ezdxf
path = ')" + folder + R"(/part.dxf'
mm = 25.4 if 'units: inches' in open(path).read() else 1.0
doc = ezdxf.readfile(path)
kinds = {}
circles = {}
notes = {}
for e in doc.modelspace():
    key = e.dxftype() + ' ' + e.dxf.layer
    kinds[key] = kinds.get(key, 0) + 1
    if e.dxftype() == 'TEXT' and e.dxf.text.startswith(('Bend', 'Tap')):
        print('note', e.dxf.text)
        notes[e.dxf.text.split()[0]] = (e.dxf.insert[0] * mm, e.dxf.insert[1] * mm)
    if e.dxftype() == 'CIRCLE':
        c = (round(e.dxf.center[0] * mm, 2), round(e.dxf.center[1] * mm, 2), round(e.dxf.radius * mm, 2))
        circles[e.dxf.layer] = c
        print('circle', e.dxf.layer, *c)
for k in sorted(kinds): print(k, kinds[k])
# The thread's note right of its circle and above its centre.
if 'Tap' in notes and 'TAPPER' in circles:
    x, y = notes['Tap']
    cx, cy, r = circles['TAPPER']
    print('tap note beside its circle', x > cx + r and y > cy)
)",
                                        folder);
  EXPECT_NE(listing.find("LINE LASER 4"), std::string::npos) << listing;
  EXPECT_NE(listing.find("LINE BENDER 1"), std::string::npos) << listing;
  EXPECT_NE(listing.find("note Bend"), std::string::npos) << listing;
  // The hole, its thread's circle and the thread's note beside it.
  EXPECT_NE(listing.find("circle LASER 30.0 20.0 2.5\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("circle TAPPER 30.0 20.0 3.0\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("note Tap M6 thru  RH\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("tap note beside its circle True\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("LINE COMMENT 1"), std::string::npos) << "the comment to the machinist only\n" << listing;
  const TDesignLines last = LinesOfSavedDesign(design);
  EXPECT_EQ(last.Laser, before.Laser);
  EXPECT_EQ(last.Bend, before.Bend);
  EXPECT_EQ(last.Tap, before.Tap);
  EXPECT_EQ(last.MachinistComments, 1);
  EXPECT_EQ(last.UserComments, 0);
  EXPECT_EQ(last.Others, 0) << "no note stays in the design";

  // A design that is not there: a message on standard error, a failing exit, no window waited for.
  // The hidden window still goes as after any run: its destructor clears the crash marker a
  // crashed earlier run left.
  CRegistryManager(kAppSettingsKey, true).WriteBool("RUN", true);
  run = RunBuiltProgram("tessaline", {"RemoveUserCommentLinesFromDrawing", folder + "/none.zov"}, false, folder);
  EXPECT_EQ(run.Code, 3);
  EXPECT_NE(run.Err.find("none.zov could not be read"), std::string::npos) << run.Err;
  EXPECT_FALSE(CRegistryManager(kAppSettingsKey, true).ReadBoolDef("RUN", true));
  std::filesystem::remove_all(folder);
}

TEST(BatchVerbs, GenerateFabInfoWritesThePurchaseOrderToStandardOutputAndTheOrderKeysForTheParent) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  const std::string folder = ScratchFolder("batch", "fabinfo");
  {
    CRegistryManager settings(kAppSettingsKey, true);
    settings.WriteString(kPzovoFolderSetting, folder);
  }
  // The laser's plate at fabricator 104; the milled plate, priced through the mill's sequencer
  // without a display, at fabricator 101.
  const struct {
    TBatchDesign Kind;
    const char* Fabricator;
  } cases[] = {{TBatchDesign::Laser, "104"}, {TBatchDesign::Milled, "101"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(BatchDesignName(c.Kind));
    const std::string design = folder + "/" + BatchDesignName(c.Kind) + ".zov";
    SaveBracket(design, c.Kind);
    std::filesystem::remove(folder + "/zov.ord");
    const TProcessRun run = RunBuiltProgram(
        "tessaline", {"generatefabinfo", design, std::string("FAB:") + c.Fabricator, "OT:1"}, false, folder);
    EXPECT_EQ(run.Code, 0) << run.Err;
    // The head of the purchase order, checked by hand: the parent's placeholders stay for it,
    // the quantity and material are the design's, the totals of the "#param" lines agree.
    const std::string golden =
        std::string("This is the fabricator info forwarded by ZOV OrderID:0 PrimaryFAB:") + c.Fabricator +
        "\n"
        "= = = PURCHASE ORDER %ORDERID% = = =\n"
        "Order type: %ORDERTYPE%\n";
    EXPECT_EQ(run.Out.substr(0, golden.size()), golden) << run.Out;
    EXPECT_NE(run.Out.find("\nQty 10 custom parts - Aluminium 6061-T6 (file: %USERFILENAME%) - "
                           "{pzovoPriceOfEachPartBasedOnTotalAmount} each - {pzovoTotalAmount} total\n"),
              std::string::npos)
        << run.Out;
    EXPECT_NE(run.Out.find("\n#param QtyOfParts=10\n"), std::string::npos) << run.Out;
    const auto param = [&run](const std::string& name) {
      const std::size_t at = run.Out.find("#param " + name + "=");
      return at == std::string::npos ? std::string() : run.Out.substr(at, run.Out.find('\n', at) - at);
    };
    EXPECT_FALSE(param("SubTotal").empty());
    EXPECT_EQ(param("SubTotal").substr(16), param("TotalAmount").substr(19));
    ASSERT_TRUE(std::filesystem::exists(folder + "/zov.ord"));
    const std::string keys = RunPython(R"(import configparser
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c.read(')" + folder + R"(/zov.ord')
print('customer', c['CustomerInfo']['FirstName'], c['CustomerInfo']['City'])
print('fab', c['Pricing']['PrimaryFabID'])
print('cost', float(c['Pricing']['OrderCost']) > 0)
)",
                                       folder);
    EXPECT_NE(keys.find("customer Ada Springfield"), std::string::npos) << keys;
    EXPECT_NE(keys.find(std::string("fab ") + c.Fabricator), std::string::npos) << keys;
    EXPECT_NE(keys.find("cost True"), std::string::npos) << keys;
  }

  // A fabricator none of whose plans makes the design: said on standard error, nothing on
  // standard output, a failing exit.
  const TProcessRun refused =
      RunBuiltProgram("tessaline", {"generatefabinfo", folder + "/milled.zov", "FAB:104"}, false, folder);
  EXPECT_EQ(refused.Code, 3);
  EXPECT_EQ(refused.Out, "");
  EXPECT_NE(refused.Err.find("No manufacturing plan of fabricator 104 makes the design."), std::string::npos)
      << refused.Err;
  std::filesystem::remove_all(folder);
}

TEST(BatchVerbs, TheTextFilesOfAFolderMakeItsPricingHistoryAndTheReportComparesWithIt) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  const std::string folder = ScratchFolder("batch", "history");
  SaveBracket(folder + "/a.zov", TBatchDesign::Laser);
  for (const char* copy : {"b.zov", "c.ZOV", "d.zov"})
    std::filesystem::copy_file(folder + "/a.zov", folder + "/" + copy);
  std::ofstream(folder + "/broken.zov") << "not a design";
  std::ofstream(folder + "/notes.txt") << "not a design either";

  // Without a display; the broken design is noted and the run goes on.
  TProcessRun run = RunBuiltProgram("tessaline", {"GENERATEFABINFOTEXTFILES", folder}, false, folder);
  EXPECT_EQ(run.Code, 3) << run.Err;
  const std::string errors = ReadFile(folder + "/Errors.log");
  EXPECT_EQ(errors.rfind("broken.zov: ", 0), 0u) << errors;
  EXPECT_EQ(std::count(errors.begin(), errors.end(), '\n'), 1) << errors;
  const std::string history = RunPython(R"(import configparser
c = configparser.ConfigParser(interpolation=None)
c.optionxform = str
c.read(')" + folder + R"(/Pricing info.ini')
for s in c.sections():
    print(s, float(c[s]['Total']) > 0, int(c[s]['Days']) > 0, c[s]['Machines'] != '', c[s]['PriceFileVersion'])
)",
                                        folder);
  EXPECT_NE(history.find("a.zov True True True"), std::string::npos) << history;
  EXPECT_NE(history.find("c.ZOV True True True"), std::string::npos) << history;
  EXPECT_EQ(history.find("broken"), std::string::npos) << history;
  for (const char* name : {"a", "b", "c", "d"}) {
    const std::string order = ReadFile(folder + "/" + name + ".txt");
    EXPECT_NE(order.find("= = = PURCHASE ORDER"), std::string::npos) << name;
    EXPECT_EQ(order.find("= Shipping ="), std::string::npos) << name << " has no shipping part";
    EXPECT_TRUE(std::filesystem::exists(folder + "/" + name + ".dxf")) << name;
  }

  // The report with a display, at the first show: one total edited in the history.
  std::filesystem::remove(folder + "/broken.zov");
  std::string text = ReadFile(folder + "/Pricing info.ini");
  const std::size_t total = text.find("Total=", text.find("[b.zov]"));
  ASSERT_NE(total, std::string::npos);
  text.replace(total, text.find('\n', total) - total, "Total=1.00");
  std::ofstream(folder + "/Pricing info.ini", std::ios::trunc) << text;
  std::filesystem::copy_file(folder + "/a.zov", folder + "/gone.zov");
  std::ofstream(folder + "/Pricing info.ini", std::ios::app) << "[gone.zov]\nTotal=5.00\nDays=3\n";
  std::filesystem::remove(folder + "/gone.zov");
  const std::string report = folder + "/report.txt";
  PlainStart();
  const TReportRun reported = RunReportProgram(folder, report);
  EXPECT_EQ(reported.Code, 0) << reported.Err;
  EXPECT_EQ(reported.ProgressShown, 1);
  const std::string lines = ReadFile(report);
  EXPECT_NE(lines.find("a.zov: old "), std::string::npos) << lines;
  EXPECT_NE(lines.find(", same\n"), std::string::npos) << lines;
  const std::size_t b = lines.find("b.zov: old 1.00 in ");
  ASSERT_NE(b, std::string::npos) << lines;
  EXPECT_NE(lines.substr(b, lines.find('\n', b) - b).find("CHANGED"), std::string::npos) << lines;
  EXPECT_NE(lines.find("gone.zov: old 5.00 in 3 days, MISSING\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("Designs: 5, changed: 1, failed: 0, missing: 1\n"), std::string::npos) << lines;
  std::filesystem::remove_all(folder);
}

TEST(BatchVerbs, ThePricingReportRunsInAProcessOfItsOwnWithItsProgressAtTheFirstShow) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  const std::string folder = ScratchFolder("batch", "report");
  const std::pair<const char*, TBatchDesign> designs[] = {{"laser.zov", TBatchDesign::Laser},
                                                          {"bent.zov", TBatchDesign::Bent},
                                                          {"milled.zov", TBatchDesign::Milled},
                                                          {"tapped.zov", TBatchDesign::Tapped}};
  for (const auto& [name, kind] : designs) SaveBracket(folder + "/" + name, kind);

  // The history, without a display: every design priced.
  const TProcessRun history = RunBuiltProgram("tessaline", {"GENERATEFABINFOTEXTFILES", folder}, false, folder);
  ASSERT_EQ(history.Code, 0) << history.Err << ReadFile(folder + "/Errors.log");
  EXPECT_FALSE(std::filesystem::exists(folder + "/Errors.log"));
  // Each priced by its own machines: the milled plate through the mill's operation sequencer
  // (its fixtures are the sequencer's advice), the thread by the tapping machine.
  const std::string milledOrder = ReadFile(folder + "/milled.txt");
  EXPECT_NE(milledOrder.find("Recommended workholding fixtures:\n"), std::string::npos) << milledOrder;
  EXPECT_NE(ReadFile(folder + "/tapped.txt").find("\nNeed taps: "), std::string::npos) << ReadFile(folder + "/tapped.txt");
  EXPECT_EQ(ReadFile(folder + "/laser.txt").find("Need taps: "), std::string::npos);
  // The bent design's total edited.
  std::string text = ReadFile(folder + "/Pricing info.ini");
  const std::size_t total = text.find("Total=", text.find("[bent.zov]"));
  ASSERT_NE(total, std::string::npos) << text;
  text.replace(total, text.find('\n', total) - total, "Total=1.00");
  std::ofstream(folder + "/Pricing info.ini", std::ios::trunc) << text;

  // The report, on the X screen: the main window shows, the progress window comes up over it
  // and goes once the report is written; the program then runs on until it is closed.
  PlainStart();
  const std::string report = folder + "/report.txt";
  TWindowWatch watch;
  ASSERT_TRUE(watch.Connected()) << "no X display";
  TProgramProcess program("tessaline", {"GENERATEPRICINGHISTORYREPORT", folder, report}, folder);
  ASSERT_GT(program.Pid(), 0);
  const std::int64_t pid = program.Pid();
  const std::uint32_t mainWindow = WaitForMainWindow(watch, program);
  ASSERT_NE(mainWindow, 0u) << "the main window\n" << watch.Describe() << program.Err();
  // At the first show: the progress comes once the main window is up, and goes again.
  const std::size_t shown = watch.MappedAt(mainWindow);
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        watch.Poll();
        const TWindowWatch::TCount progress = watch.Count(pid, "Progress", shown);
        return (progress.Mapped > 0 && !progress.Showing) || !program.Running();
      },
      kProgramMs));
  const TWindowWatch::TCount progress = watch.Count(pid, "Progress", shown);
  EXPECT_EQ(progress.Mapped, 1) << "one progress window for the whole run\n" << watch.Describe();
  EXPECT_EQ(progress.Unmapped, 1) << watch.Describe();
  // Written by the time the progress went, and the program runs on.
  const std::string lines = ReadFile(report);
  EXPECT_TRUE(program.Running()) << program.Err();
  EXPECT_EQ(watch.Shown(pid, "Tessaline - Untitled"), mainWindow) << watch.Describe();

  // Closed as a window manager closes it: the program ends by itself, with 0.
  watch.Close(mainWindow);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !program.Running(); }, kProgramMs)) << watch.Describe();
  EXPECT_EQ(program.Code(), 0) << program.Err();

  // A line per design in the history's order, the edited one changed, then the count.
  std::vector<std::string> reportLines;
  std::istringstream in(lines);
  for (std::string line; std::getline(in, line);) reportLines.push_back(line);
  ASSERT_EQ(reportLines.size(), 5u) << lines;
  const char* order[] = {"bent.zov", "laser.zov", "milled.zov", "tapped.zov"};
  for (int i = 0; i < 4; ++i) {
    const std::string& line = reportLines[i];
    EXPECT_EQ(line.rfind(std::string(order[i]) + ": old ", 0), 0u) << line;
    const bool edited = std::string(order[i]) == "bent.zov";
    EXPECT_EQ(line.size() >= 7 && line.compare(line.size() - 7, 7, "CHANGED") == 0, edited) << line;
    EXPECT_EQ(line.size() >= 6 && line.compare(line.size() - 6, 6, ", same") == 0, !edited) << line;
  }
  EXPECT_EQ(reportLines[0].rfind("bent.zov: old 1.00 in ", 0), 0u) << lines;
  EXPECT_EQ(reportLines[4], "Designs: 4, changed: 1, failed: 0, missing: 0");
  std::filesystem::remove_all(folder);
}

TEST(BatchVerbs, ClosingTheMainWindowWhileTheReportRunsEndsTheProgramOnceTheReportIsWritten) {
  if (OneStartIsEnough()) GTEST_SKIP() << "the de_DE.UTF-8 run checks it";
  const std::string folder = ScratchFolder("batch", "closed");
  // Enough designs that the report is still running when the close arrives.
  SaveBracket(folder + "/d00.zov", TBatchDesign::Laser);
  constexpr int kDesigns = 30;
  for (int i = 1; i < kDesigns; ++i) {
    const std::string name = std::string("d") + (i < 10 ? "0" : "") + std::to_string(i) + ".zov";
    std::filesystem::copy_file(folder + "/d00.zov", folder + "/" + name);
  }
  const TProcessRun history = RunBuiltProgram("tessaline", {"GENERATEFABINFOTEXTFILES", folder}, false, folder);
  ASSERT_EQ(history.Code, 0) << history.Err << ReadFile(folder + "/Errors.log");

  PlainStart();
  const std::string report = folder + "/report.txt";
  TWindowWatch watch;
  ASSERT_TRUE(watch.Connected()) << "no X display";
  TProgramProcess program("tessaline", {"GENERATEPRICINGHISTORYREPORT", folder, report}, folder);
  ASSERT_GT(program.Pid(), 0);
  const std::int64_t pid = program.Pid();
  const std::uint32_t mainWindow = WaitForMainWindow(watch, program);
  ASSERT_NE(mainWindow, 0u) << "the main window\n" << watch.Describe() << program.Err();
  const std::size_t shown = watch.MappedAt(mainWindow);
  // The window manager's close while the progress window is up: the program must neither
  // leave the report half written nor stay behind without any window.
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        watch.Poll();
        return watch.Count(pid, "Progress", shown).Mapped > 0 || !program.Running();
      },
      kProgramMs));
  watch.Close(mainWindow);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !program.Running(); }, kProgramMs)) << watch.Describe();
  EXPECT_EQ(program.Code(), 0) << program.Err();
  // The report the run had begun is written whole.
  const std::string lines = ReadFile(report);
  EXPECT_NE(lines.find("Designs: " + std::to_string(kDesigns) + ", changed: 0, failed: 0, missing: 0"),
            std::string::npos)
      << lines;
  std::filesystem::remove_all(folder);
}
