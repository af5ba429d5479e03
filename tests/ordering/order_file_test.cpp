// The order file: the information part for each purpose (read back by python's configparser in
// order), the order keys for the parent program, the encryption of the three parts to the
// order key and their join into "Order.enc" (split by python's struct, decrypted by gpg), and
// the failures: an unusable order key, an empty part.
#include "ordering/order_file.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/dates.h"
#include "foundation/parent_program.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "jobs/job_texts.h"
#include "jobs/support/works_fixture.h"
#include "ordering/order_job_facts.h"
#include "ordering/payment.h"
#include "ordering/support/order_parts.h"

using namespace works_test;
using namespace mail_test;

namespace {

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// python3's configparser over an ini file: "[section]" and "key=value" lines in the order read.
std::string ReadWithConfigParser(const std::string& path) {
  // The parser is set so that it hides nothing: strict mode raises an error on a repeated section
  // or key, optionxform keeps the case of the keys, interpolation is off so that a percent sign
  // stays as it is, and latin-1 accepts any byte. It still strips the blanks around values, so the
  // expected texts carry none at the line ends.
  TempFolder dir;
  WriteWhole(dir.File("read.py"),
             "import configparser, sys\n"
             "p = configparser.ConfigParser(interpolation=None, strict=True)\n"
             "p.optionxform = str\n"
             "with open(sys.argv[1], encoding='latin-1', newline='') as f:\n"
             "    p.read_file(f)\n"
             "for s in p.sections():\n"
             "    print('[' + s + ']')\n"
             "    for k, v in p.items(s):\n"
             "        print(k + '=' + v)\n");
  return RunCommand("/usr/bin/python3 " + dir.File("read.py") + " " + path);
}

// What the job model answers elsewhere, recorded.
class RecordingFacts : public IOrderJobFacts {
public:
  // These fixed answers come back in kOrderKeysWithoutPayment. The 1000 mm are written in inches,
  // 1000 / 25.4 = 39.37007874, the count becomes QuantityOfPartsInDesign=3 and the overview's last
  // field HasCommentsToMachinist=1.
  double GetMaxDimension(CJob&) override { return 1000.0; }
  std::int32_t GetPiecesCount(CJob&) override { return 3; }
  TOrderJobOverview GetJobOverview(CJob&) override { return {"Anodize (both sides)", "Laser Cut, Bend", true}; }
  // One marker key stands in for the real plan sections, which is enough to show that the call was
  // made and where its output lands in the file. The plan pointers are kept for comparison only
  // and are not owned.
  void WritePlanToOrderFile(CManufacturingPlan& plan, TOrderInfoIni& ini) override {
    Plans.push_back(&plan);
    ini.WriteInteger("Shipping0", "MethodID", 4);
  }
  std::vector<CManufacturingPlan*> Plans;
};

// Every test works in its own temporary folder through TMPDIR, with the sample public key set in
// the registry and recorded job facts. The environment, the registry key, the facts pointer and
// the payment slot all outlive a single test, so the destructor puts each of them back.
class OrderFile : public WorksTest {
protected:
  OrderFile() {
    // The old value is copied into a string before setenv, which may invalidate the pointer getenv
    // returned. An empty string stands for a variable that was not set, and the destructor then
    // unsets it.
    previousTmp_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", tmp.Path().c_str(), 1);
    SetKeyFile(TESS_DATA_DIR "/order/sample-order-key.pub.asc");
    SetOrderJobFacts(&facts);
    // The slot has to be in place before a test first asks for Job(), because a job made without
    // it has no payment manager and FillJob would dereference null.
    InstallJobPaymentSlot();
  }
  ~OrderFile() override {
    // The facts object is a member of this fixture, so the global pointer to it must be cleared
    // before the members are destroyed.
    SetOrderJobFacts(nullptr);
    RemoveJobPaymentSlot();
    TRegistry().DeleteKey(kAppSettingsKey);
    if (previousTmp_.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", previousTmp_.c_str(), 1);
  }
  // The ASSERT macros return from the function they stand in, which a constructor does not allow,
  // so this step is a void function of its own. A failure here is recorded but does not stop the
  // caller.
  static void SetKeyFile(const std::string& path) {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kAppSettingsKey, true));
    registry.WriteString(kOrderPublicKeyFileSetting, path);
  }
  // The job of a customer with an address, a payment and order settings.
  void FillJob() {
    TShippingAddress address = Job().GetShippingAddress();
    address.FirstName = "Ada";
    address.LastName = "Okafor";
    address.Email = "ada@example.com";
    address.City = "Lyon";
    address.Country = "France";
    Job().SetShippingAddress(address);
    // The payment is changed in place through the reference. CCType, Type, PONumber and CheckNo
    // are left alone, and kPaymentSection expects their defaults.
    TOrderPayment& payment = GetJobPaymentManager(Job())->GetJobPayment();
    payment.CCHolder = "Ada Okafor";
    payment.CCNumber = "4111 1111 1111 1111";
    payment.ExpMonth = 7;
    payment.ExpYear = 2029;
    // Google without keywords: the source's name and an empty detail.
    Job().GetJobSettingsInfo().CustomerSOSID = 0;
    Job().GetJobSettingsInfo().OrderType = otChangeInProgress;
    Job().GetJobSettingsInfo().OrderID = 40417;
    Job().GetJobSettingsInfo().ChangesSummary = "Holes 3 mm apart.\nKeep the slot.";
    // The line break followed by "[Payment]" would open a false section if it were written as it
    // is. Each break character must become one blank: "\r\n" turns into two in the expected
    // FunctionOfPart, the "\n" of the summary above into one.
    Job().FFunctionOfPart = "bracket\r\n[Payment]";
    Job().FPartUsedIn = "a boat";
  }
  TOrderRequest Request(std::uint8_t purpose) {
    TOrderRequest r;
    r.Purpose = purpose;
    // Both paths carry folders that must not reach the order file. DrawingName is expected as
    // "Bracket v2.tes" and UserFileName as "bracket.tes".
    r.DrawingName = "/home/ada/designs/Bracket v2.tes";
    r.DesignFile = "/home/ada/designs/bracket.tes";
    return r;
  }
  // The program's private temporary folder, and this run's folder in it where the writer works.
  std::string Private() const { return tmp.Path() + "/tessaline-" + std::to_string(::getuid()); }
  // The path is built here independently of the writer, from the user and process ids. User 1000
  // and process 4321 give "tessaline-1000/~ca4321-run/" under the test's folder.
  std::string Work(const std::string& name) const {
    return Private() + "/~ca" + std::to_string(::getpid()) + "-run/" + name;
  }

  TempFolder tmp;
  RecordingFacts facts;

private:
  std::string previousTmp_;
};

// The sections and keys a configparser reads, with the volatile values replaced.
std::string Sections(const std::string& parsed) {
  std::string out;
  std::istringstream in(parsed);
  for (std::string line; std::getline(in, line);) {
    // Only the value is replaced and the key stays, so a missing or misplaced key still fails the
    // comparison. "SendDate=01/05/2026" becomes "SendDate=*".
    if (line.rfind("SendDate=", 0) == 0 || line.rfind("Zov_version=", 0) == 0 ||
        line.rfind("zov.dat_version=", 0) == 0 || line.rfind("OS_version=", 0) == 0)
      line = line.substr(0, line.find('=') + 1) + "*";
    out += line + "\n";
  }
  return out;
}

// This is a printf format whose one conversion takes the purpose. A literal percent sign added to
// it would have to be doubled.
const char* kCommonAndSystem =
    "[Common]\n"
    "FileVersion=ZOV Order File Format Version 1.00.010\n"
    "FileType=%d\n"
    "SendDate=*\n"
    "DrawingName=Bracket v2.tes\n"
    "[ZovSystemInfo]\n"
    "Zov_version=*\n"
    "zov.dat_version=*\n"
    "OS_version=*\n"
    "ZOV_preferences=Ordering method: Indirect, Price File update method: Indirect\n";

std::string CommonAndSystem(int purpose) {
  char text[1024];
  // snprintf cuts the text at the buffer's size without an error, so a much longer template needs
  // a larger buffer.
  std::snprintf(text, sizeof text, kCommonAndSystem, purpose);
  return text;
}

// The keys are kept in two halves because the order file has the payment section between them,
// while the parent program's file has none. The values follow from FillJob and RecordingFacts and
// must change together with them.
const char* kOrderKeysWithoutPayment[] = {
    "[CustomerInfo]\n"
    "FirstName=Ada\nLastName=Okafor\nBusinessName=\nEmailAddress=ada@example.com\nPhoneNumber=\n"
    "AddressLine1=\nAddressLine2=\nCity=Lyon\nState=\nZipCode=\nCountry=France\n",
    "[Job]\n"
    "SourceOfSale=Google -\n"
    "OO_OrderType=3\nOO_OrderID=40417\nOO_ChangeRecommendedByZOV=0\n"
    "OO_ChangesSummary=Holes 3 mm apart. Keep the slot.\n"
    "RM_Description=\nRM_UseInDesign=0\n"
    "MaxDimension=39.37007874\nQuantityOfPartsInDesign=3\n"
    "RM_RawMaterial=-= undefined =-\n"
    "AllowMachineSubstitution=1\n"
    "FunctionOfPart=bracket  [Payment]\n"
    "PartUsedIn=a boat\n"
    "PackingOptions=1\nIsDecorativePart=0\n"
    "Finishing=Anodize (both sides)\nUsedMachines=Laser Cut, Bend\nHasCommentsToMachinist=1\n"
    "[Options]\n"
    "SendOrderThatNeedNoConfirmation=0\nUserFileName=bracket.tes\n",
};

const char* kPaymentSection =
    "[Payment]\n"
    "CCHolder=Ada Okafor\nCCNumber=4111 1111 1111 1111\nCCType=0\nExpMonth=7\nExpYear=2029\n"
    "PONumber=\nCheckNo=\nType=0\n";

TEST_F(OrderFile, EachPurposeWritesItsSectionsInOrder) {
  PlanCount = 2;
  FillJob();
  Made.Plans->Matching = {1};
  // The error type and string are given to every case but may appear only for purpose 6, and the
  // description only for 2 and 6. The first text for purpose 2 mixes "\r\n" and "\n" and ends in a
  // break: it must give three lines, with no empty fourth one. An empty description still writes
  // its count, 0.
  struct Case {
    std::uint8_t purpose;
    const char* description;
    std::string expected;
  } cases[] = {
      {4, "ignored", ""},
      {1, "", std::string(kOrderKeysWithoutPayment[0]) + kPaymentSection + kOrderKeysWithoutPayment[1] +
                  "[Shipping0]\nMethodID=4\n"},
      {2, "It will not bend.\r\nThe flange cracks.\nAt 90 degrees.\n",
       "[CustomerInfo]\nEmailAddress=ada@example.com\n"
       "[Troubleshooting]\nProblemDescriptionCount=3\nProblemDescription0=It will not bend.\n"
       "ProblemDescription1=The flange cracks.\nProblemDescription2=At 90 degrees.\n"},
      {2, "", "[CustomerInfo]\nEmailAddress=ada@example.com\n[Troubleshooting]\nProblemDescriptionCount=0\n"},
      {6, "Opened a design.",
       "[CustomerInfo]\nEmailAddress=ada@example.com\n"
       "[ZovErrorDetails]\nError type=Assertion error\nError string=Assertion failed: x\nError command=0\n"
       "[ZovError]\nProblemDescriptionCount=1\nProblemDescription0=Opened a design.\n"},
  };
  for (const Case& c : cases) {
    TOrderRequest request = Request(c.purpose);
    request.ProblemDescription = c.description;
    request.ErrorType = "Assertion error";
    request.ErrorString = "Assertion failed: x";
    COrderFileWriter writer(Job(), request);
    ASSERT_TRUE(writer.WriteOrderInfoFile()) << int(c.purpose);
    // The writer keeps the plain text in memory, so the test writes a copy of its own for the
    // parser. The check further down looks at the writer's working folder, not at this copy.
    WriteWhole(tmp.File("info.ini"), writer.GetOrderInfoText());
    EXPECT_EQ(Sections(ReadWithConfigParser(tmp.File("info.ini"))), CommonAndSystem(c.purpose) + c.expected)
        << int(c.purpose);
    // Nothing of it lies on disk in the clear.
    EXPECT_FALSE(Exists(Work(kOrderInfoFileName)));
  }
  // The list was never cleared between the five cases, so a single entry shows that only purpose 1
  // asked for the plan sections, and that it passed the plan selected by Matching.
  EXPECT_EQ(facts.Plans, std::vector<CManufacturingPlan*>{Made.Plans->GetBestPlan(1)});
  EXPECT_TRUE(Dialogs.Messages.empty());
}

TEST_F(OrderFile, PlanSectionsOnlyForAPricedSelectedPlan) {
  PlanCount = 2;
  Works();
  // The first case meets both conditions and each of the others breaks one: a cancelled order has
  // a plan selected but must not write it, and a standard order without a selection has nothing to
  // write.
  struct Case {
    const char* what;
    std::uint8_t orderType;
    std::vector<int> matching;
    bool planWritten;
  } cases[] = {
      {"standard order, plan selected", otStandard, {0}, true},
      {"cancel order in progress", otCancelInProgress, {0}, false},
      {"no plan selected", otStandard, {}, false},
  };
  for (const Case& c : cases) {
    // The recorder is shared by all the cases, so it is emptied to let the size below count one
    // case alone.
    facts.Plans.clear();
    Made.Plans->Matching = c.matching;
    Job().GetJobSettingsInfo().OrderType = c.orderType;
    COrderFileWriter writer(Job(), Request(1));
    ASSERT_TRUE(writer.WriteOrderInfoFile());
    EXPECT_EQ(facts.Plans.size(), c.planWritten ? 1u : 0u) << c.what;
    EXPECT_EQ(writer.GetOrderInfoText().find("[Shipping0]") != AnsiString::npos, c.planWritten) << c.what;
  }
}

TEST_F(OrderFile, WithoutTheJobFactsTheirKeysAreLeftOut) {
  // The provider is optional. Without it the five keys it would fill must be absent, not written
  // as zero or empty, while RM_RawMaterial does not depend on it and stays.
  SetOrderJobFacts(nullptr);
  COrderFileWriter writer(Job(), Request(1));
  ASSERT_TRUE(writer.WriteOrderInfoFile());
  const AnsiString text = writer.GetOrderInfoText();
  for (const char* key : {"MaxDimension=", "QuantityOfPartsInDesign=", "Finishing=", "UsedMachines=",
                          "HasCommentsToMachinist="})
    EXPECT_EQ(text.find(key), AnsiString::npos) << key;
  EXPECT_NE(text.find("RM_RawMaterial=-= undefined =-\r\n"), AnsiString::npos);
}

TEST_F(OrderFile, TheProgramsJobFactsFillTheJobKeysFromThePartAndTheOverview) {
  CJobOrderFacts programFacts;
  SetOrderJobFacts(&programFacts);
  UseMachines({mtLaserCutter});
  Part().SetThickness(2.0);
  auto* top = dynamic_cast<CMachineDrawingContainer*>(Design().GetContainer(0));
  ASSERT_NE(top, nullptr);
  // Two plates apart, the larger 120 mm long; the laser cuts them.
  for (const auto& [from, to] : {std::pair{T2DPoint{0, 0}, T2DPoint{120, 50}}, {T2DPoint{200, 0}, T2DPoint{230, 20}}})
    top->AddRectangle(true, false, from, to)->SetLineMachineTool(mtLaserCutter);
  TJobOverview overview;
  // The expected finishing and machine texts are taken from the job's own overview, so the test
  // checks that they are carried over and does not fix their wording.
  Job().GetJobOverview(overview, false);
  // With an empty list the line searched for would be "UsedMachines=" alone, which would also
  // match a file where nothing was filled in.
  ASSERT_FALSE(overview.UsedMachines.empty());

  COrderFileWriter writer(Job(), Request(1));
  ASSERT_TRUE(writer.WriteOrderInfoFile());
  WriteWhole(tmp.File("info.ini"), writer.GetOrderInfoText());
  const std::string parsed = ReadWithConfigParser(tmp.File("info.ini"));
  // The search starts at the job section, so equal keys in earlier sections cannot satisfy it. If
  // the section is missing, find returns npos and substr throws, which fails the test.
  const std::string job = parsed.substr(parsed.find("[Job]\n"));
  // The larger plate's 120 mm in inches; two pieces; no finisher; no comment lines.
  for (const std::string& line :
       {std::string("MaxDimension=4.7244094488\n"), std::string("QuantityOfPartsInDesign=2\n"),
        "Finishing=" + overview.Finishing + "\n", "UsedMachines=" + overview.UsedMachines + "\n",
        std::string("HasCommentsToMachinist=0\n")})
    EXPECT_NE(job.find(line), std::string::npos) << line << job;
  EXPECT_EQ(overview.Finishing, "None");
  // Points the global back at the fixture's recorder before programFacts, a local object, goes out
  // of scope.
  SetOrderJobFacts(&facts);
}

TEST_F(OrderFile, TheSendDateIsMonthDayYearWithSlashesInAnyLocale) {
  auto localToday = [] {
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    ::localtime_r(&now, &tm);
    char text[40];
    // tm counts months from 0 and years from 1900, so tm_mon 0, tm_mday 5 and tm_year 126 print as
    // "01/05/2026".
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
    return std::string(text);
  };
  struct Case {
    TDateTime date;
    const char* text;
  } cases[] = {{EncodeDate(2026, 1, 5), "01/05/2026"}, {EncodeDate(1999, 12, 31), "12/31/1999"}};
  for (const char* locale : {"C", "de_DE.UTF-8"}) {
    // A machine without the German locale skips that round, and the test then covers only "C".
    if (std::setlocale(LC_ALL, locale) == nullptr) continue;
    // Streams follow the C++ global locale and printf the C one, so both are switched to catch a
    // date written either way. They hold for the whole process and are set back after the loop.
    std::locale::global(std::locale(locale));
    for (const Case& c : cases) EXPECT_EQ(FormatOrderSendDate(c.date), c.text) << locale;
    const std::string before = localToday();
    COrderFileWriter writer(Job(), Request(4));
    ASSERT_TRUE(writer.WriteOrderInfoFile());
    TOrderInfoIni ini;
    ini.SetText(writer.GetOrderInfoText());
    const AnsiString sent = ini.ReadStr("Common", "SendDate", "");
    // Around midnight the clock may have moved on: today as read before and after the write.
    const std::string expected[2] = {before, localToday()};
    EXPECT_TRUE(sent == expected[0] || sent == expected[1]) << sent << " in " << locale;
  }
  std::setlocale(LC_ALL, "C");
  std::locale::global(std::locale::classic());
}

// The parent program's order file: no common, system or payment section, and what the file held
// before stays.
class RecordingChannel : public IPzovoChannel {
public:
  // The handle is stored with the text so that the test can check which window was told as well as
  // what.
  void SendText(TPzovoWindowHandle handle, const AnsiString& text) override { Texts.push_back({handle, text}); }
  TPzovoSendResult SendMessage(TPzovoWindowHandle, std::uint32_t, std::uint32_t, std::uint32_t) override {
    return TPzovoSendResult::Sent;
  }
  std::vector<std::pair<TPzovoWindowHandle, AnsiString>> Texts;
};

TEST_F(OrderFile, TheParentsFileHasTheOrderKeysWithoutPayment) {
  FillJob();
  {
    TRegistry registry;
    ASSERT_TRUE(registry.OpenKey(kAppSettingsKey, true));
    registry.WriteString(kPzovoFolderSetting, tmp.Path());
  }
  // The file starts with a foreign key, an old order number and a foreign section, so that one
  // save shows a key kept, a value replaced in place and a section left untouched.
  WriteWhole(tmp.File("zov.ord"), "[Job]\r\nPzovoRef=77\r\nOO_OrderID=1\r\n\r\n[Pzovo]\r\nBatch=9\r\n");
  RecordingChannel channel;
  SetPzovoChannel(&channel);
  // The handle is a global that marks a parent window as present. It is set only around the save,
  // so other tests run without a parent.
  PzovoWindowHandle = 0x1234;
  SaveOrderPricingDetailsForPzovo(Job(), "/home/ada/designs/bracket.tes");
  PzovoWindowHandle = 0;
  WithdrawPzovoChannel(&channel);

  // The parent's own keys and sections keep their places; the order keys replace or follow.
  std::string job = kOrderKeysWithoutPayment[1];
  const std::string options = job.substr(job.find("[Options]"));
  job = job.substr(0, job.find("[Options]"));
  // OO_OrderID was already in the file, so its new value must stay in the old place, right after
  // PzovoRef, and not follow OO_OrderType as in a fresh file. The expected text is rebuilt by
  // moving that one line.
  job.erase(job.find("OO_OrderID=40417\n"), std::strlen("OO_OrderID=40417\n"));
  job.replace(0, std::strlen("[Job]\n"), "[Job]\nPzovoRef=77\nOO_OrderID=40417\n");
  const std::string parsed = ReadWithConfigParser(tmp.File("zov.ord"));
  // Sections that were in the file come first in their old order, and the new ones are appended:
  // Job, Pzovo, CustomerInfo, Options.
  EXPECT_EQ(parsed, job + "[Pzovo]\nBatch=9\n" + kOrderKeysWithoutPayment[0] + options);
  // The digits are searched for as well as the section name, so a card number written under some
  // other key would also be found.
  for (const char* section : {"\n[Common]\n", "\n[ZovSystemInfo]\n", "\n[Payment]\n", "4111"})
    EXPECT_EQ(parsed.find(section), std::string::npos) << section;
  ASSERT_EQ(channel.Texts.size(), 1u);
  EXPECT_EQ(channel.Texts[0].first, 0x1234u);
  EXPECT_EQ(channel.Texts[0].second, "ZOV Order Pricing Details File Saved");
}

TEST_F(OrderFile, FabricatorInformationRunsInModeSixAndPutsTheModeBack) {
  RunFromPzovoSettings.Clear();
  RunFromPzovoSettings.RunMode = prmGenerateFabInfo;
  RunFromPzovoSettings.FabricatorId = 12;
  RunFromPzovoSettings.OrderType = otPrototype;
  std::vector<std::pair<std::uint8_t, TComposeFabInfoRequest>> calls;
  bool fail = false;
  // The run mode is recorded inside the callback because it is raised only for the length of the
  // call. Once the call has returned, it can no longer be seen.
  SetComposeFabInfo([&](const TComposeFabInfoRequest& r) {
    calls.push_back({RunFromPzovoSettings.RunMode, r});
    if (fail) throw Exception("Cannot compose");
  });
  ComposeOrderFabInfoForPzovo("/d/bracket.tes");
  // The second call throws to show that the mode is put back on that way out too, and that the
  // exception still reaches the caller.
  fail = true;
  EXPECT_THROW(ComposeOrderFabInfoForPzovo("/d/bracket.tes"), Exception);
  SetComposeFabInfo(nullptr);
  ComposeOrderFabInfoForPzovo("/d/bracket.tes");  // no composer: nothing, the mode stays

  ASSERT_EQ(calls.size(), 2u);
  for (const auto& [mode, request] : calls) {
    EXPECT_EQ(mode, prmFabInfoDuringOrdering);
    EXPECT_EQ(request.DesignFile, "/d/bracket.tes");
    EXPECT_EQ(request.FabricatorId, 12);
    EXPECT_EQ(request.OrderType, otPrototype);
  }
  EXPECT_EQ(RunFromPzovoSettings.RunMode, prmGenerateFabInfo);
  RunFromPzovoSettings.Clear();
}

// ---------------------------------------------------------------- Order.enc

TEST_F(OrderFile, TheJoinedFileSplitsIntoPartsThatDecryptToWhatWasWritten) {
  FillJob();
  Gpg gpg;
  for (bool withDesign : {true, false}) {
    TOrderRequest request = Request(1);
    request.IncludeDrawing = request.IncludeThumbnail = withDesign;
    COrderFileWriter writer(Job(), request);
    FileDesignSource source(tmp);
    ASSERT_TRUE(writer.WriteOrderInfoFile());
    ASSERT_TRUE(writer.EncryptOrderParts(source));
    // The plain design and thumbnail went once encrypted.
    EXPECT_FALSE(Exists(tmp.File("bracket.ord")));
    EXPECT_FALSE(Exists(tmp.File("bracket.jpg")));
    // The encrypted information part is read now because JoinOrderFile deletes the parts. Its size
    // is needed for the check of the joined file's length.
    const std::string info = ReadWhole(Work(kOrderInfoEncFileName));
    ASSERT_TRUE(writer.JoinOrderFile());
    for (const char* part : {kOrderInfoEncFileName, kOrderDrawingEncFileName, kThumbDrawingEncFileName})
      EXPECT_FALSE(Exists(Work(part))) << part;

    const std::string joined = ReadWhole(writer.GetOrderFilePath());
    // The lengths are given explicitly because the literals contain zero bytes, where a plain
    // string constructor would stop. The 6 leading bytes and the 38 characters of the version with
    // their closing zero make 45.
    EXPECT_EQ(joined.substr(0, 45), std::string("\x01\x02\x03\x02\x01\x00", 6) +
                                        std::string("ZOV Order File Format Version 1.00.010\0", 39));
    if (!withDesign) {
      // After the 45 bytes come three sizes of 4 bytes each, for the information, the design and
      // the thumbnail, so the parts begin at 57. Without a design the file is 57 bytes plus the
      // information part, and the last two sizes, at 49 to 56, are zero.
      EXPECT_EQ(joined.size(), 57 + info.size());
      EXPECT_EQ(joined.substr(49, 8), std::string(8, '\0'));
    }
    TempFolder parts;
    EXPECT_EQ(SplitWithStruct(writer.GetOrderFilePath(), parts),
              std::string("010203020100 ZOV Order File Format Version 1.00.010| True ") +
                  (withDesign ? "True True\n" : "False False\n"));
    EXPECT_EQ(ReadWhole(parts.File("info.asc")).rfind("-----BEGIN PGP MESSAGE-----", 0), 0u);
    EXPECT_EQ(gpg.Decrypt(parts.File("info.asc")), writer.GetOrderInfoText());
    if (withDesign) {
      EXPECT_EQ(gpg.Decrypt(parts.File("design.asc")), source.DesignBytes);
      const std::string thumb = gpg.Decrypt(parts.File("thumb.asc"));
      // Without this guard two empty strings would compare equal and a thumbnail that was never
      // made would pass.
      ASSERT_FALSE(source.Thumbnail.empty());
      EXPECT_EQ(thumb, source.Thumbnail);
      WriteWhole(parts.File("thumb.jpg"), thumb);
      EXPECT_EQ(RunCommand("/usr/bin/identify -format '%m %wx%h' " + parts.File("thumb.jpg")), "JPEG 250x250");
    }
  }
}

TEST_F(OrderFile, AnUnusableOrderKeyIsReportedWithoutARestart) {
  // The second file has the outer lines of a key block but no usable key, so both a missing file
  // and an unreadable key are covered.
  WriteWhole(tmp.File("not-a-key.asc"), "-----BEGIN PGP PUBLIC KEY BLOCK-----\n\nAAAA\n-----END PGP PUBLIC KEY BLOCK-----\n");
  for (const std::string& key : {tmp.File("missing.asc"), tmp.File("not-a-key.asc")}) {
    SetKeyFile(key);
    Dialogs.Messages.clear();
    // The list is declared before the writer because the callback holds a reference to it and must
    // not outlive it.
    std::vector<AnsiString> status;
    COrderFileWriter writer(Job(), Request(1));
    writer.OnStatusText = [&](const AnsiString& s) { status.push_back(s); };
    FileDesignSource source(tmp);
    ASSERT_TRUE(writer.WriteOrderInfoFile());
    EXPECT_FALSE(writer.EncryptOrderParts(source)) << key;  // no internal error thrown
    ASSERT_EQ(Dialogs.Messages.size(), 1u) << key;
    EXPECT_EQ(Dialogs.Messages[0].second, "Error: Cannot prepare order file. Unable to proceed.");
    EXPECT_EQ(status, std::vector<AnsiString>{"Cancelled."});
    EXPECT_FALSE(Exists(Work(kOrderInfoEncFileName)));
  }
}

TEST_F(OrderFile, AWorkingFolderPlantedByOthersCancelsThePreparation) {
  // A link where the private working folder belongs: nothing is written through it.
  TempFolder elsewhere;
  // The link has to be made before the writer first runs. symlink fails if the name is already
  // taken, so the assertion also proves that the folder did not exist yet.
  ASSERT_EQ(::symlink(elsewhere.Path().c_str(), Private().c_str()), 0);
  std::vector<AnsiString> status;
  COrderFileWriter writer(Job(), Request(1));
  writer.OnStatusText = [&](const AnsiString& s) { status.push_back(s); };
  // The preparation must stop at this first step, before any order text is encrypted or written.
  EXPECT_FALSE(writer.WriteOrderInfoFile());
  EXPECT_EQ(status, std::vector<AnsiString>{"Cancelled."});
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].second, "Error: Cannot prepare order file. Unable to proceed.");
  // An empty target shows that the writer did not follow the link, not even to make its working
  // folder there.
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere.Path()));
}

TEST_F(OrderFile, AnEmptyPartIsAnInternalErrorAndThePartsStillGo) {
  // The thumbnail part is empty in both cases, so the text of the assertion is what tells which
  // part stopped the join.
  struct Case {
    const char* info;
    const char* drawing;
    const char* assertion;
  } cases[] = {{"", "design", "InfoFileSize > 0"}, {"info", "", "DrawingFileSize > 0"}};
  for (const Case& c : cases) {
    COrderFileWriter writer(Job(), Request(1));
    ASSERT_TRUE(writer.WriteOrderInfoFile());
    // The parts are written by hand in place of EncryptOrderParts, because encryption would not
    // produce an empty one.
    WriteWhole(Work(kOrderInfoEncFileName), c.info);
    WriteWhole(Work(kOrderDrawingEncFileName), c.drawing);
    WriteWhole(Work(kThumbDrawingEncFileName), "");
    try {
      writer.JoinOrderFile();
      // This line is reached only if the join did not throw. ADD_FAILURE records the failure
      // without leaving the loop, so the removal of the parts is still checked.
      ADD_FAILURE() << c.assertion;
    } catch (const EAssertionFailed& e) {
      EXPECT_NE(AnsiString(e.Message()).find(c.assertion), AnsiString::npos) << e.Message();
    }
    // The parts must be gone although the join ended in an exception, so the removal cannot depend
    // on reaching the end of JoinOrderFile.
    for (const char* part : {kOrderInfoEncFileName, kOrderDrawingEncFileName, kThumbDrawingEncFileName})
      EXPECT_FALSE(Exists(Work(part))) << part;
  }
}

TEST(OrderFileNames, ByPurpose) {
  // The index is the purpose. The loop's bound of 8 is the length of this array, so a new purpose
  // needs an entry here and a higher bound.
  const char* expected[] = {"", "Order.enc", "Troubleshooting.enc", "", "Suggestion.enc", "", "ZOVError.enc", ""};
  for (int purpose = 0; purpose < 8; ++purpose) EXPECT_EQ(OrderFileNameForPurpose(purpose), expected[purpose]);
}

}  // namespace
