// The price-file download against a real HTTP server (python3 on 127.0.0.1, started by the
// test) serving the sample price file: an unchanged file left alone, a newer one swapped in with
// its date and the former kept, a short body retried ten times before the other method, the
// method that worked remembered, errors, an answer without length, a file that is no price
// file or lacks the maker's signature, a stop during a slow transfer, and the bounds of every
// transfer (an announced size above the limit, a body past it, a drip, a transfer too long).
#include "ordering/price_file_download.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/crypt_ini.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"
#include "ordering/support/mail_server.h"
#include "ordering/support/price_server.h"

using namespace mail_test;
using namespace price_test;
namespace fs = std::filesystem;

namespace {

std::time_t FileTime(const std::string& path) {
  return std::chrono::system_clock::to_time_t(
      fs::file_time_type::clock::to_sys(fs::last_write_time(path)));
}

void SetFileTime(const std::string& path, std::time_t t) {
  fs::last_write_time(path, fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(t)));
}

// A price file made by gpg from the sample ini text (or the given one), encrypted to the shipped
// price key and signed by the signing key ("none": unsigned; empty: the sample signing key).
std::string GpgPriceFile(const TempFolder& folder, const std::string& name, const std::string& signer,
                         const std::string& ini = TESS_SOURCE_DIR "/data/price/zov.ini") {
  const std::string path = folder.File(name);
  const std::string out = RunCommand("/usr/bin/python3 " TESS_SOURCE_DIR "/tests/foundation/price_gpg.py encrypt " TESS_SOURCE_DIR
                                     "/data/price/sample-price-key.pub.asc " + ini + " " + path +
                                     (signer.empty() ? "" : " " + signer) + " && echo made");
  EXPECT_EQ(out, "made\n") << name;
  return path;
}

void SetMethod(int method) {
  CRegistryManager registry(kAppSettingsKey, true);
  registry.WriteInteger(kLastDownloadMethodSetting, method);
}

class PriceFileDownload : public ::testing::Test {
protected:
  void SetUp() override {
    TRegistry().DeleteKey(kAppSettingsKey);
    CRegistryManager(kAppSettingsKey, true);
    // The test's server is local: a proxy of the machine must not stand between.
    ::setenv("no_proxy", "127.0.0.1", 1);
  }
  std::string Local(const char* name) const { return folder.File(name); }
  // The downloader with its statuses recorded.
  std::unique_ptr<CPriceFileDownloader> Make(const PriceServer& server) {
    auto d = std::make_unique<CPriceFileDownloader>(folder.Path(), server.Url());
    d->Callbacks.Status = [this](const AnsiString& s) {
      std::lock_guard<std::mutex> lock(mutex);
      statuses.push_back(s);
    };
    return d;
  }
  bool SawStatus(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    return std::find(statuses.begin(), statuses.end(), text) != statuses.end();
  }
  TempFolder folder;
  std::mutex mutex;
  std::vector<std::string> statuses;
};

TEST_F(PriceFileDownload, TheUpToDateTestHasItsToleranceAndNeedsTheSameSize) {
  struct Case {
    std::time_t local;
    std::int64_t localSize;
    std::time_t server;
    std::int64_t serverSize;
    bool current;
  } cases[] = {
      {1000000, 10, 1000000, 10, true},
      {1000000 + 172, 10, 1000000, 10, true},   // 0.00199 day
      {1000000 - 172, 10, 1000000, 10, true},
      {1000000 + 173, 10, 1000000, 10, false},  // 0.002002 day
      {1000000, 11, 1000000, 10, false},
      {1000000, -1, 1000000, -1, false},        // no local file, no length
      {0, 10, 0, 10, true},                     // no Last-Modified and a file without a time
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsPriceFileCurrent(c.local, c.localSize, c.server, c.serverSize), c.current)
        << c.local << " " << c.localSize << " " << c.server << " " << c.serverSize;
}

// Both methods, for a newer server file, a missing local file and an unchanged one.
TEST_F(PriceFileDownload, ANewerFileIsSwappedInAndASecondUpdateFindsItCurrent) {
  for (int method : {0, 1}) {
    SCOPED_TRACE(method);
    fs::remove(Local("zov.~dat"));
    WriteWhole(Local("zov.dat"), "the former price file");
    PriceServer server(folder, kSample, "normal");
    auto d = Make(server);
    EXPECT_EQ(d->RunMethod(method), doDone) << d->ErrorText;
    EXPECT_TRUE(d->Done);
    EXPECT_TRUE(d->Updated);
    EXPECT_EQ(ReadWhole(Local("zov.dat")), ReadWhole(kSample));
    EXPECT_EQ(ReadWhole(Local("zov.~dat")), "the former price file");
    EXPECT_FALSE(fs::exists(Local("temp_zov.dat")));
    EXPECT_EQ(FileTime(Local("zov.dat")), kServerTime);
    EXPECT_TRUE(SawStatus("Status: Downloading price file..."));

    const int gets = server.Count("GET");
    auto again = Make(server);
    EXPECT_EQ(again->RunMethod(method), doDone);
    EXPECT_TRUE(again->Done);
    EXPECT_FALSE(again->Updated);
    // Method 1 asks with HEAD only; method 0 drops its GET after the headers.
    EXPECT_EQ(server.Count("GET"), gets + (method == 0 ? 1 : 0));

    fs::remove(Local("zov.dat"));
    fs::remove(Local("zov.~dat"));
    auto missing = Make(server);
    EXPECT_EQ(missing->RunMethod(method), doDone);
    EXPECT_TRUE(missing->Updated);
    EXPECT_EQ(ReadWhole(Local("zov.dat")), ReadWhole(kSample));
    EXPECT_FALSE(fs::exists(Local("zov.~dat")));
  }
}

TEST_F(PriceFileDownload, AnUnchangedFileIsNotWrittenAndTheMethodIsRemembered) {
  fs::copy_file(kSample, Local("zov.dat"));
  SetFileTime(Local("zov.dat"), kServerTime + 100);
  PriceServer server(folder, kSample, "normal");
  SetMethod(0);
  auto d = Make(server);
  EXPECT_EQ(d->Run(), doDone);
  EXPECT_FALSE(d->Updated);
  EXPECT_EQ(FileTime(Local("zov.dat")), kServerTime + 100);
  EXPECT_FALSE(fs::exists(Local("zov.~dat")));
  EXPECT_FALSE(fs::exists(Local("temp_zov.dat")));
  EXPECT_EQ(ReadLastDownloadMethod(), 0);
}

TEST_F(PriceFileDownload, AShortBodyIsTriedTenTimesThenTheOtherMethodRuns) {
  WriteWhole(Local("zov.dat"), "the former price file");
  PriceServer server(folder, kSample, "short");
  SetMethod(0);
  auto d = Make(server);
  EXPECT_EQ(d->Run(), doFailed);
  for (int n = 2; n <= 10; ++n)
    EXPECT_TRUE(SawStatus("Status: Downloading price file... (Attempt #" + std::to_string(n) + ")")) << n;
  EXPECT_FALSE(SawStatus("Status: Downloading price file... (Attempt #11)"));
  // Ten GETs of method 0, then method 1's HEAD.
  EXPECT_GE(server.Count("HEAD"), 1);
  EXPECT_GE(server.Count("GET"), 10);
  EXPECT_TRUE(d->ErrorFlag);
  EXPECT_EQ(ReadWhole(Local("zov.dat")), "the former price file");
  EXPECT_FALSE(fs::exists(Local("temp_zov.dat")));
  EXPECT_FALSE(fs::exists(Local("zov.~dat")));
  EXPECT_EQ(ReadLastDownloadMethod(), 0);
}

TEST_F(PriceFileDownload, TheMethodThatWorksIsRememberedAndFailuresLeaveTheSetting) {
  struct Case {
    const char* mode;
    int before;
    int outcome;
    int after;
    int gets;  // -1: not checked
  } cases[] = {
      {"headfail", 1, doDone, 0, -1},     // method 1 fails at HEAD, 0 works
      {"refuse", 1, doFailed, 1, -1},     // both fail: the setting stays
      {"refuse", 0, doFailed, 0, -1},
      {"nolength", 0, doStopped, 0, 1},   // method 0, 200 and no length: no fallback
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    fs::remove(Local("zov.dat"));
    fs::remove(Local("requests.log"));
    PriceServer server(folder, kSample, c.mode);
    SetMethod(c.before);
    auto d = Make(server);
    EXPECT_EQ(d->Run(), c.outcome) << d->ErrorText;
    EXPECT_EQ(ReadLastDownloadMethod(), c.after);
    EXPECT_EQ(d->ErrorFlag, c.outcome == doFailed);
    if (c.gets >= 0) {
      EXPECT_EQ(server.Count("GET"), c.gets);
      EXPECT_EQ(server.Count("HEAD"), 0);
    }
    EXPECT_EQ(fs::exists(Local("zov.dat")), c.outcome == doDone);
  }
}

TEST_F(PriceFileDownload, ARefusedConnectionFailsBothMethodsWithTheirText) {
  CPriceFileDownloader d(folder.Path(), "http://127.0.0.1:" + std::to_string(RefusingPort()) + "/ftp/tessaline/zov.dat");
  EXPECT_EQ(d.Run(), doFailed);
  EXPECT_TRUE(d.ErrorFlag);
  EXPECT_FALSE(d.ErrorText.empty());
  EXPECT_EQ(ReadLastDownloadMethod(), 1);
}

TEST_F(PriceFileDownload, AFileThatIsNoPriceFileNeverReplacesTheOldOne) {
  WriteWhole(folder.File("junk.dat"), std::string(5000, 'x'));
  WriteWhole(Local("zov.dat"), "the former price file");
  PriceServer server(folder, folder.File("junk.dat"), "normal");
  for (int method : {0, 1}) {
    auto d = Make(server);
    EXPECT_EQ(d->RunMethod(method), doFailed);
    EXPECT_TRUE(d->ErrorFlag);
    EXPECT_FALSE(d->Updated);
    EXPECT_EQ(ReadWhole(Local("zov.dat")), "the former price file");
    EXPECT_FALSE(fs::exists(Local("zov.~dat")));
    EXPECT_FALSE(fs::exists(Local("temp_zov.dat")));
  }
}

TEST_F(PriceFileDownload, AStopDuringASlowTransferEndsItWithoutTheOtherMethod) {
  for (int method : {0, 1}) {
    SCOPED_TRACE(method);
    WriteWhole(Local("zov.dat"), "the former price file");
    fs::remove(Local("requests.log"));
    PriceServer server(folder, kSample, "slow");
    SetMethod(method);
    auto d = Make(server);
    std::atomic<std::int64_t> received{0};
    d->Callbacks.Progress = [&](std::int64_t n) { received = n; };
    int outcome = -1;
    std::thread worker([&] { outcome = d->Run(); });
    for (int i = 0; i < 500 && received < 1024; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_GE(received, 1024);
    d->Stop();
    worker.join();
    EXPECT_EQ(outcome, doStopped);
    EXPECT_FALSE(d->Done);
    EXPECT_FALSE(d->ErrorFlag);
    EXPECT_FALSE(fs::exists(Local("temp_zov.dat")));
    EXPECT_EQ(ReadWhole(Local("zov.dat")), "the former price file");
    EXPECT_EQ(server.Count("GET"), 1);
    EXPECT_EQ(ReadLastDownloadMethod(), method);
  }
}

// Method 0 never takes an empty body: no piece, no temporary file, a mismatch on every attempt;
// method 1 then fetches it and the price-file check refuses it.
TEST_F(PriceFileDownload, AnEmptyServerFileIsNeverAccepted) {
  WriteWhole(folder.File("empty.dat"), "");
  WriteWhole(Local("zov.dat"), "the former price file");
  PriceServer server(folder, folder.File("empty.dat"), "normal");
  SetMethod(0);
  auto d = Make(server);
  EXPECT_EQ(d->Run(), doFailed);
  EXPECT_EQ(server.Count("GET"), kMaxDownloadAttempts + 1);
  EXPECT_EQ(server.Count("HEAD"), 1);
  EXPECT_TRUE(SawStatus("Status: Downloading price file... (Attempt #10)"));
  EXPECT_EQ(ReadWhole(Local("zov.dat")), "the former price file");
  EXPECT_FALSE(fs::exists(Local("temp_zov.dat")));
  EXPECT_EQ(ReadLastDownloadMethod(), 0);
}

// A certificate no authority of the system vouches for is refused by both methods; nothing is
// fetched and nothing replaced.
TEST_F(PriceFileDownload, AnHttpsServerWithAnUnknownCertificateIsRefused) {
  TestCertificates certificates(folder);
  ASSERT_TRUE(certificates.Made);
  WriteWhole(Local("zov.dat"), "the former price file");
  PriceServer server(folder, kSample, "normal", &certificates);
  ASSERT_EQ(server.Url().rfind("https://", 0), 0u);
  auto d = Make(server);
  EXPECT_EQ(d->Run(), doFailed);
  EXPECT_TRUE(d->ErrorFlag);
  EXPECT_EQ(server.Count("GET"), 0);
  EXPECT_EQ(server.Count("HEAD"), 0);
  EXPECT_EQ(ReadWhole(Local("zov.dat")), "the former price file");
  EXPECT_FALSE(fs::exists(Local("temp_zov.dat")));
}

TEST_F(PriceFileDownload, TheUrlComesFromTheSettings) {
  EXPECT_EQ(GetPriceFileUrl(), kDefaultPriceFileUrl);
  EXPECT_TRUE(GetPriceFileUrl().ends_with("/ftp/tessaline/zov.dat"));
  CRegistryManager(kAppSettingsKey, true).WriteString(kPriceFileUrlSetting, "https://mirror.example/ftp/tessaline/zov.dat");
  EXPECT_EQ(GetPriceFileUrl(), "https://mirror.example/ftp/tessaline/zov.dat");
  // Plain http only where the setting names it; the default is https.
  EXPECT_EQ(std::string(kDefaultPriceFileUrl).rfind("https://", 0), 0u);
  CRegistryManager(kAppSettingsKey, true).WriteString(kPriceFileUrlSetting, "http://mirror.example/zov.dat");
  EXPECT_EQ(GetPriceFileUrl(), "http://mirror.example/zov.dat");
}

// Only a file that carries the maker's signature replaces the old one; the others are refused
// with the reason, by both methods, and leave nothing behind.
TEST_F(PriceFileDownload, AFileWithoutTheMakersSignatureNeverReplacesTheOldOne) {
  WriteWhole(folder.File("version999.ini"), "[General]\r\nCurZovDatVersion=999\r\n");
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"encrypted to the shipped key, unsigned", GpgPriceFile(folder, "unsigned.dat", "none")},
      {"a bare version line, unsigned", GpgPriceFile(folder, "v999.dat", "none", folder.File("version999.ini"))},
      {"signed by another key", GpgPriceFile(folder, "foreign.dat", TESS_SOURCE_DIR "/tests/data/foreign-signing-key.sec.asc")},
      {"signed by the shipped price key", GpgPriceFile(folder, "price-key.dat", TESS_SOURCE_DIR "/data/price/sample-price-key.sec.asc")},
  };
  for (const Case& c : cases) {
    PriceServer server(folder, c.file, "normal");
    for (int method : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + ", method " + std::to_string(method));
      WriteWhole(Local("zov.dat"), "the former price file");
      auto d = Make(server);
      EXPECT_EQ(d->RunMethod(method), doFailed);
      EXPECT_TRUE(d->ErrorFlag);
      EXPECT_EQ(d->ErrorText, kPriceFileNotSignedText);
      EXPECT_FALSE(d->Updated);
      EXPECT_EQ(ReadWhole(Local("zov.dat")), "the former price file");
      EXPECT_FALSE(fs::exists(Local("zov.~dat")));
      EXPECT_FALSE(fs::exists(Local("temp_zov.dat")));
    }
  }
  // The same file signed by the sample signing key is taken.
  PriceServer server(folder, GpgPriceFile(folder, "signed.dat", ""), "normal");
  auto d = Make(server);
  EXPECT_EQ(d->RunMethod(1), doDone) << d->ErrorText;
  EXPECT_EQ(ReadWhole(Local("zov.dat")), ReadWhole(folder.File("signed.dat")));
}

TEST_F(PriceFileDownload, TheLimitsComeFromTheSettings) {
  struct Case {
    std::int32_t sizeMB, minutes;  // 0: not set
    std::int64_t bytes;
    long seconds;
  } cases[] = {
      {0, 0, 64ll << 20, 600},
      {1, 2, 1ll << 20, 120},
      {-5, 0, 64ll << 20, 600},  // no bound is no limit: the default holds
      {0, -1, 64ll << 20, 600},
      {2000000, 100000, 1ll << 40, 24 * 3600},  // large values are capped, never wrapped
  };
  for (const Case& c : cases) {
    CRegistryManager registry(kAppSettingsKey, true);
    registry.DeleteValue(kDownloadSizeLimitSetting);
    registry.DeleteValue(kDownloadTimeLimitSetting);
    if (c.sizeMB != 0) registry.WriteInteger(kDownloadSizeLimitSetting, c.sizeMB);
    if (c.minutes != 0) registry.WriteInteger(kDownloadTimeLimitSetting, c.minutes);
    const TDownloadLimits limits = ReadDownloadLimits();
    EXPECT_EQ(limits.MaxBytes, c.bytes) << c.sizeMB;
    EXPECT_EQ(limits.TotalSeconds, c.seconds) << c.minutes;
    EXPECT_EQ(limits.LowSpeedBytes, 1024);
    EXPECT_EQ(limits.LowSpeedSeconds, 60);
  }
  EXPECT_EQ(CPriceFileDownloader(folder.Path(), "https://127.0.0.1/zov.dat").Limits.MaxBytes, 1ll << 40);
}

// Every transfer is bounded, by both methods: an announced size above the limit is refused
// before the body is read, a body that runs past it is cut there, a drip and a transfer that
// takes too long end with their reasons; the old file stays and nothing is left behind.
TEST_F(PriceFileDownload, TransfersAreBoundedInSizeAndTime) {
  struct Case {
    const char* mode;
    std::vector<int> methods;
    const char* error;
    double atMostSeconds;
  } cases[] = {
      {"huge", {0, 1}, "The server announced a price file of 2147483648 bytes, more than the 1 MB allowed.", 5},
      {"endless", {1}, "The price file was larger than the 1 MB allowed; the transfer was stopped.", 10},
      {"drip", {0, 1}, "The transfer was slower than 1 kB/s for 2 seconds; it was stopped.", 8},
      {"trickle", {0, 1}, "The price file did not arrive within 4 seconds; the transfer was stopped.", 9},
  };
  for (const Case& c : cases) {
    PriceServer server(folder, kSample, c.mode);
    for (int method : c.methods) {
      SCOPED_TRACE(std::string(c.mode) + ", method " + std::to_string(method));
      WriteWhole(Local("zov.dat"), "the former price file");
      auto d = Make(server);
      d->Limits.MaxBytes = 1 << 20;
      d->Limits.LowSpeedSeconds = 2;
      d->Limits.TotalSeconds = 4;
      std::atomic<std::int64_t> most{0};
      d->Callbacks.Progress = [&](std::int64_t n) { most = std::max<std::int64_t>(most, n); };
      const auto started = std::chrono::steady_clock::now();
      EXPECT_EQ(d->RunMethod(method), doFailed);
      const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      EXPECT_LT(took, c.atMostSeconds);
      EXPECT_EQ(d->ErrorText, c.error);
      EXPECT_LE(most, 1 << 20);
      if (std::string(c.mode) == "huge") {
        EXPECT_EQ(most, 0);
      }
      EXPECT_EQ(ReadWhole(Local("zov.dat")), "the former price file");
      EXPECT_FALSE(fs::exists(Local("temp_zov.dat")));
      EXPECT_FALSE(fs::exists(Local("zov.~dat")));
    }
  }
}

}  // namespace
