// Order sending against a real mail server (aiosmtpd on 127.0.0.1, started by the test): an
// order mailed through STARTTLS with a login and read back by python's email package and gpg;
// the statuses and progress; a refused connection and the second server; a server without
// STARTTLS or with a certificate the CA does not vouch for gets no login and no mail; every
// failure named with its server; cancel against a slow server; the indirect copy into
// "Offline_Orders".
#include "ordering/order_sending.h"
#include "ordering/internet_features.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "foundation/main_thread_dispatcher.h"
#include "foundation/preferences.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"
#include "jobs/support/works_fixture.h"
#include "ordering/ordering_wizard.h"
#include "ordering/payment.h"
#include "ordering/support/order_parts.h"

using namespace works_test;
using namespace mail_test;

namespace {

using Clock = std::chrono::steady_clock;

// The window as a test sees it: what was shown, and a modal loop that serves the worker's calls.
class PlainSendingWindow : public IOrderSendingWindow {
public:
  void ShowModal() override {
    ++Shows;
    Shown = true;
    Closed = false;
    Owner->FormShow();
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!Closed && Clock::now() < deadline) {
      GetMainThreadDispatcher().ProcessPendingCalls();
      RunDuePosted();
      if (OnTick) OnTick();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    Shown = false;
  }
  void CloseWindow() override {
    ++CloseRequests;
    if (Shown && Owner->FormCloseQuery()) Closed = true;
  }
  void Post(int delayMs, std::function<void()> call) override {
    Posted.push_back({Clock::now() + std::chrono::milliseconds(delayMs), std::move(call)});
  }
  void SetCaption(const AnsiString& caption) override { Caption = caption; }
  void SetStatus(const AnsiString& text) override { Statuses.push_back(text); }
  void SetProgress(int position) override { Progress.push_back(position); }
  void SetProgressMax(int maximum) override { ProgressMax = maximum; }
  void SetCancelCaption(const AnsiString& caption) override { CancelCaption = caption; }
  void SetCancelEnabled(bool enabled) override { CancelEnabled = enabled; }
  bool AskCancel() override {
    ++Questions;
    return AnswerYes;
  }

  COrderSendingStatus* Owner = nullptr;
  std::function<void()> OnTick;
  std::vector<AnsiString> Statuses;
  std::vector<int> Progress;
  int ProgressMax = 0, Shows = 0, CloseRequests = 0, Questions = 0;
  AnsiString Caption, CancelCaption;
  bool CancelEnabled = true, Shown = false, Closed = false, AnswerYes = true;

private:
  void RunDuePosted() {
    std::vector<std::function<void()>> due;
    for (auto it = Posted.begin(); it != Posted.end();) {
      if (it->first <= Clock::now()) {
        due.push_back(std::move(it->second));
        it = Posted.erase(it);
      } else {
        ++it;
      }
    }
    for (auto& call : due) call();
  }
  std::vector<std::pair<Clock::time_point, std::function<void()>>> Posted;
};

class OrderSending : public WorksTest {
protected:
  OrderSending() : certificates(tmp, "good-") {
    previousTmp_ = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", tmp.Path().c_str(), 1);
    ::setenv("XDG_DATA_HOME", tmp.File("data").c_str(), 1);
    TRegistry registry;
    registry.OpenKey(kAppSettingsKey, true);
    registry.WriteString(kOrderPublicKeyFileSetting, TESS_DATA_DIR "/order/sample-order-key.pub.asc");
    registry.WriteString(kSmtpCaFileSetting, certificates.CA);
    registry.WriteString(kMakerSmtpServerSetting, "");
    CreateRegistryManager();
    InstallJobPaymentSlot();
    previousSource_ = SetOrderDesignSource(&design);
    TShippingAddress address = Job().GetShippingAddress();
    address.FirstName = "Ada";
    address.Email = "ada@example.com";
    Job().SetShippingAddress(address);
    window.Owner = &sending;
  }
  ~OrderSending() override {
    SetOrderDesignSource(previousSource_);
    RemoveJobPaymentSlot();
    FreeRegistryManager();
    TRegistry().DeleteKey(kAppSettingsKey);
    ::unsetenv("XDG_DATA_HOME");
    if (previousTmp_.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", previousTmp_.c_str(), 1);
  }
  // The user's own server in the preferences.
  static void UseOwnServer(int port, bool login = true, const std::string& password = "s3cret!") {
    CPreferences prefs;
    prefs.Load();
    prefs.FSMTPAddress = "127.0.0.1";
    prefs.FSMTPPort = port;
    prefs.FNeedSMTPAuthentication = login;
    prefs.FSMTPLogin = "ada";
    prefs.FSMTPPassword = password;
    prefs.Save();
  }
  static void UseMakerServer(int port) {
    TRegistry registry;
    registry.OpenKey(kAppSettingsKey, true);
    registry.WriteString(kMakerSmtpServerSetting, "127.0.0.1");
    registry.WriteInteger(kMakerSmtpPortSetting, port);
  }
  TPlaceOrderResult Send(int purpose = 1, bool direct = true) {
    sending.FMailParams = MakeMailParams(Job(), purpose);
    return sending.Run(OrderFileNameForPurpose(purpose), static_cast<std::uint8_t>(purpose), direct);
  }
  // The working files of this run's folder of the private temporary folder.
  std::vector<std::string> WorkingFiles() const {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(
             tmp.Path() + "/tessaline-" + std::to_string(::getuid()) + "/~ca" + std::to_string(::getpid()) + "-run",
             ec))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempFolder tmp;
  TestCertificates certificates;
  FileDesignSource design{tmp};
  PlainSendingWindow window;
  COrderSendingStatus sending{Job(), window};

private:
  std::string previousTmp_;
  IOrderDesignSource* previousSource_ = nullptr;
};

bool Contains(const std::vector<AnsiString>& texts, const AnsiString& text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

TEST(SendingStatusTexts, SizesInWholeKilobytes) {
  struct Case {
    std::int64_t count;
    std::int32_t size;
    const char* sizeText;
    const char* progressText;
  } cases[] = {
      {8192, 100000, "Connected. Sending ... (97 kb)", "Connected. Sending ... (8 of 97 kb)"},
      {1023, 1023, "Connected. Sending ... (0 kb)", "Connected. Sending ... (0 of 0 kb)"},
      {100000, 100000, "Connected. Sending ... (97 kb)", "Connected. Sending ... (97 of 97 kb)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SendingSizeStatus(c.size), c.sizeText);
    EXPECT_EQ(SendingProgressStatus(c.count, c.size), c.progressText);
  }
}

TEST_F(OrderSending, AnOrderReachesTheServerThroughTlsAndItsAttachmentDecrypts) {
  ASSERT_TRUE(certificates.Made);
  // A design that gpg cannot compress, so that the mail takes many pieces.
  std::mt19937 random(7);
  design.DesignBytes.resize(150000);
  for (char& c : design.DesignBytes) c = static_cast<char>(random());
  MailServer server(tmp, {&certificates, "ada", "s3cret!"});
  ASSERT_GT(server.Port(), 0);
  UseOwnServer(server.Port());

  const TPlaceOrderResult result = Send();
  EXPECT_EQ(result.Code, pocMailed);
  EXPECT_EQ(window.Shows, 1);
  EXPECT_TRUE(window.Closed);  // by itself
  EXPECT_EQ(window.Caption, "Sending ...");
  EXPECT_TRUE(Dialogs.Messages.empty()) << Dialogs.Messages.front().second;

  // The login and the mail only inside TLS.
  EXPECT_EQ(server.Commands(), "EHLO\nSTARTTLS\nEHLO tls\nAUTH tls\nLOGIN accepted\nMAIL tls\nRCPT tls\nDATA tls\nQUIT tls\n");
  EXPECT_EQ(server.Envelope(), "ada@example.com\norders@example.com\n");
  TempFolder files;
  const std::string mail = ReadMail(server.MessagePath(), files.Path());
  EXPECT_NE(mail.find("From: ada@example.com\nTo: orders@example.com\nSubject: zov Order\nOrganization: Tessaline\n"),
            std::string::npos)
      << mail;
  EXPECT_NE(mail.find("attachment: Order.enc\n"), std::string::npos) << mail;
  TempFolder parts;
  EXPECT_EQ(SplitWithStruct(files.File("Order.enc"), parts),
            "010203020100 ZOV Order File Format Version 1.00.010| True True True\n");
  Gpg gpg;
  EXPECT_NE(gpg.Decrypt(parts.File("info.asc")).find("[Common]\r\nFileVersion=ZOV Order File Format Version 1.00.010"),
            std::string::npos);
  EXPECT_EQ(gpg.Decrypt(parts.File("design.asc")), design.DesignBytes);

  // The statuses in order; the progress at most once per 8,192 bytes, in kilobytes of the whole.
  const std::vector<AnsiString>& s = window.Statuses;
  ASSERT_GE(s.size(), 8u);
  EXPECT_EQ(std::vector<AnsiString>(s.begin(), s.begin() + 4),
            (std::vector<AnsiString>{"Preparing ...", "Encrypting ...", "Connecting...", "Connected. Sending ..."}));
  EXPECT_EQ(s[4], SendingSizeStatus(window.ProgressMax));
  EXPECT_GT(window.ProgressMax, 200000);
  EXPECT_EQ(s.back(), "Finishing...");
  int last = 0, steps = 0;
  for (std::size_t i = 5; i + 1 < s.size(); ++i) {
    int count = 0, total = 0;
    ASSERT_EQ(std::sscanf(s[i].c_str(), "Connected. Sending ... (%d of %d kb)", &count, &total), 2) << s[i];
    EXPECT_EQ(total, window.ProgressMax / 1024);
    EXPECT_GE(count * 1024 - last * 1024, 8192 - 1023) << s[i];
    last = count;
    ++steps;
  }
  EXPECT_GE(steps, 5);
  for (std::size_t i = 1; i < window.Progress.size(); ++i) {
    if (window.Progress[i] > 50) {
      EXPECT_GE(window.Progress[i] - std::max(window.Progress[i - 1], 0), 8192);
    }
  }
  // The password went to the server alone: no status, no settings file holds it in the clear.
  for (const AnsiString& status : s) EXPECT_EQ(status.find("s3cret"), AnsiString::npos) << status;
  EXPECT_EQ(RunCommand("grep -rl 's3cret' \"$TESSALINE_CONFIG_DIR\" " + tmp.Path() + " | wc -l"), "0\n");
  // The working files are gone but the joined file, which the wizard deletes when it closes.
  EXPECT_EQ(WorkingFiles(), std::vector<std::string>{"Order.enc"});
}

TEST_F(OrderSending, ARefusedConnectionFailsAfterTheWindowClosesAndTheNextServerIsTried) {
  UseOwnServer(RefusingPort());
  const TPlaceOrderResult refused = Send();
  EXPECT_EQ(refused.Code, pocDirectFailed);
  EXPECT_TRUE(window.Closed);
  EXPECT_EQ(window.Statuses.back(), "Error occured. Canceled.");
  EXPECT_FALSE(Contains(window.Statuses, "Connected. Sending ..."));
  EXPECT_EQ(window.CancelCaption, "&Close");
  ASSERT_EQ(Dialogs.Messages.size(), 1u);
  EXPECT_EQ(Dialogs.Messages[0].second.rfind("Error: Unable to connect to server to place order.\n\n", 0), 0u)
      << Dialogs.Messages[0].second;
  EXPECT_NE(Dialogs.Messages[0].second.find("onnect"), AnsiString::npos) << Dialogs.Messages[0].second;
  // The server is named: the user's own, with its host and port.
  EXPECT_NE(Dialogs.Messages[0].second.find("\n\nYour mail server 127.0.0.1:"), AnsiString::npos)
      << Dialogs.Messages[0].second;
  Dialogs.Messages.clear();

  // The user's server refuses, the maker's takes the mail.
  MailServer maker(tmp, {&certificates, "", ""});
  UseMakerServer(maker.Port());
  window.Statuses.clear();
  EXPECT_EQ(Send(2).Code, pocMailed);
  EXPECT_TRUE(Contains(window.Statuses, "Connecting..."));
  EXPECT_TRUE(Contains(window.Statuses, "Connecting... (attempt 2)"));
  EXPECT_TRUE(maker.HasMessage());
  EXPECT_EQ(sending.FUsedServer.Port, maker.Port());
  EXPECT_TRUE(Dialogs.Messages.empty());
}

// A server that offers no STARTTLS, one whose certificate the CA file does not vouch for, and
// one that refuses the login: none gets the mail, the first two not even the login.
TEST_F(OrderSending, ServersThatCannotBeTrustedGetNoLoginAndNoMail) {
  TempFolder otherFolder;
  TestCertificates other(otherFolder, "other-");
  ASSERT_TRUE(other.Made);
  struct Case {
    const char* name;
    const TestCertificates* tls;
    const char* password;
    const char* commands;
  } cases[] = {
      {"no STARTTLS", nullptr, "s3cret!", "EHLO\n"},
      {"unknown CA", &other, "s3cret!", "EHLO\nSTARTTLS\n"},
      {"wrong password", &certificates, "wrong", "EHLO\nSTARTTLS\nEHLO tls\nAUTH tls\nLOGIN refused\n"},
  };
  for (const Case& c : cases) {
    TempFolder out;
    MailServer server(out, {c.tls, "ada", "s3cret!"});
    UseOwnServer(server.Port(), true, c.password);
    window.Statuses.clear();
    Dialogs.Messages.clear();
    EXPECT_EQ(Send().Code, pocDirectFailed) << c.name;
    // The commands as the server saw them (a closing QUIT aside).
    std::string commands = server.Commands();
    for (const char* quit : {"QUIT\n", "QUIT tls\n"})
      if (commands.size() >= std::strlen(quit) && commands.compare(commands.size() - std::strlen(quit), std::string::npos, quit) == 0)
        commands.resize(commands.size() - std::strlen(quit));
    EXPECT_EQ(commands, c.commands) << c.name;
    EXPECT_FALSE(server.HasMessage()) << c.name;
    ASSERT_EQ(Dialogs.Messages.size(), 1u) << c.name;
    EXPECT_EQ(Dialogs.Messages[0].second.find(c.password), AnsiString::npos) << c.name;
    for (const AnsiString& status : window.Statuses) EXPECT_EQ(status.find(c.password), AnsiString::npos) << c.name;
  }
}

// Each way a server can fail is told with the server's host and port and whether it was the
// user's or the maker's: here the user's fails in its own way and the maker's port is closed.
TEST_F(OrderSending, EveryFailureNamesItsServerAndWhatWentWrong) {
  struct Case {
    const char* name;
    Fault fault;
    bool tls;
    const char* what;
  } cases[] = {
      {"no STARTTLS", Fault::None, false, "it does not offer STARTTLS, so nothing was sent ("},
      {"STARTTLS refused", Fault::RefuseStartTls, true, "it refused STARTTLS, so nothing was sent ("},
      {"554 greeting", Fault::Greet554, false, "it answered with a refusal ("},
      {"DATA dropped", Fault::DropData, true, "it dropped the connection ("},
      {"silent", Fault::Silent, false, "it stopped answering ("},
      {"closed port", Fault::None, false, "the connection could not be made ("},
  };
  const int makerPort = RefusingPort();
  UseMakerServer(makerPort);
  const TMailParams params = MakeMailParams(Job(), 1);
  const AnsiString message = CZOVInternetFeaturesManager::ComposeMessage(params, {{"Order.enc", "bytes"}}, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder out;
    std::unique_ptr<MailServer> server;
    int port = RefusingPort();
    if (std::string(c.name) != "closed port") {
      server = std::make_unique<MailServer>(out, ServerOptions{c.tls ? &certificates : nullptr, "", "", 0.0, c.fault});
      port = server->Port();
      ASSERT_GT(port, 0);
    }
    UseOwnServer(port, false);
    CZOVInternetFeaturesManager manager;
    manager.SilenceSeconds = 2;
    TOrderingViaSMTPParams used;
    AnsiString error;
    const auto started = Clock::now();
    try {
      manager.SendMail(message, params, used, {});
    } catch (const Exception& e) {
      error = e.Message();
    }
    EXPECT_LT(Clock::now() - started, std::chrono::seconds(10));
    const std::string own = "Your mail server 127.0.0.1:" + std::to_string(port) + ": " + c.what;
    const std::string maker = "\nThe maker's mail server 127.0.0.1:" + std::to_string(makerPort) +
                              ": the connection could not be made (";
    EXPECT_EQ(error.rfind(own, 0), 0u) << error;
    EXPECT_NE(error.find(maker), AnsiString::npos) << error;
    if (server != nullptr) {
      EXPECT_FALSE(server->HasMessage());
    }
  }
}

// Against a server that waits before it takes the recipient: Yes ends the sending at once with
// nothing delivered and nothing said; No lets it finish, and the window closes by itself.
TEST_F(OrderSending, CancelEndsTheSendingOnYesAndLetsItFinishOnNo) {
  for (bool yes : {true, false}) {
    TempFolder out;
    MailServer server(out, {&certificates, "", "", 2.0});
    UseOwnServer(server.Port(), false);
    window.AnswerYes = yes;
    window.Questions = 0;
    bool pressed = false;
    Clock::time_point pressedAt;
    window.OnTick = [&] {
      if (!pressed && server.Commands().find("RCPT") != std::string::npos) {
        pressed = true;
        pressedAt = Clock::now();
        sending.CancelButtonClick();
      }
    };
    Dialogs.Messages.clear();
    const TPlaceOrderResult result = Send();
    const auto took = Clock::now() - pressedAt;
    window.OnTick = nullptr;
    ASSERT_TRUE(pressed) << server.Commands() << (window.Statuses.empty() ? "" : window.Statuses.back())
                         << (Dialogs.Messages.empty() ? "" : Dialogs.Messages[0].second);
    EXPECT_EQ(window.Questions, 1);
    EXPECT_FALSE(window.CancelEnabled);
    EXPECT_TRUE(window.Closed);
    EXPECT_TRUE(Dialogs.Messages.empty());
    EXPECT_EQ(WorkingFiles(), std::vector<std::string>{"Order.enc"}) << yes;
    if (yes) {
      EXPECT_EQ(result.Code, pocNothing);
      EXPECT_LT(took, std::chrono::milliseconds(1500));
      std::this_thread::sleep_for(std::chrono::milliseconds(2300));
      EXPECT_FALSE(server.HasMessage());
      EXPECT_EQ(server.Commands().find("DATA"), std::string::npos);
    } else {
      EXPECT_EQ(result.Code, pocMailed);
      EXPECT_TRUE(server.HasMessage());
    }
  }
}

TEST_F(OrderSending, IndirectModeCopiesTheFileForTheUserWithoutAWindow) {
  const std::string copy = tmp.File("data") + "/tessaline/Offline_Orders/Troubleshooting.enc";
  for (int run = 0; run < 2; ++run) {
    if (run == 1) WriteWhole(copy, "an older copy");
    const TPlaceOrderResult result = Send(2, false);
    EXPECT_EQ(result.Code, pocSavedForUser);
    EXPECT_EQ(result.Text, copy);
    EXPECT_EQ(window.Shows, 0);
    EXPECT_EQ(ReadWhole(copy), ReadWhole(sending.GetOrderFilePath()));
    EXPECT_EQ(ReadWhole(copy).substr(0, 6), std::string("\x01\x02\x03\x02\x01\x00", 6));
  }
  // The folder is the user's alone.
  struct stat st {};
  ASSERT_EQ(::stat((tmp.File("data") + "/tessaline/Offline_Orders").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_TRUE(Dialogs.Messages.empty());
}

}  // namespace
