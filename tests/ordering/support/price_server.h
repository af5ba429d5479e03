// The price-file tests' HTTP server: tests/ordering/price_file_test_server.py on 127.0.0.1,
// started by the test and ended with it, serving one file at any path.
#pragma once

#include <ctime>
#include <string>

#include "ordering/support/mail_server.h"

namespace price_test {

using mail_test::ReadWhole;
using mail_test::TempFolder;

inline const std::string kSample = TESS_SOURCE_DIR "/data/price/zov.dat";

// A fixed server time well in the past, so the local copy's own time never matches by chance.
inline constexpr std::time_t kServerTime = 1700000000;

class PriceServer {
public:
  // With certificates the server speaks https.
  PriceServer(const TempFolder& folder, const std::string& file, const std::string& mode,
              const mail_test::TestCertificates* tls = nullptr)
      : log_(folder.File("requests.log")), https_(tls != nullptr) {
    int toChild[2], fromChild[2];
    if (::pipe(toChild) != 0 || ::pipe(fromChild) != 0) return;
    std::vector<std::string> args = {"/usr/bin/python3", TESS_SOURCE_DIR "/tests/ordering/price_file_test_server.py",
                                     "--file", file, "--mtime", std::to_string(kServerTime), "--mode", mode,
                                     "--log", log_};
    if (tls != nullptr) args.insert(args.end(), {"--cert", tls->Cert, "--key", tls->Key});
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(toChild[0], 0);
      ::dup2(fromChild[1], 1);
      ::close(toChild[1]);
      ::close(fromChild[0]);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(toChild[0]);
    ::close(fromChild[1]);
    stdin_ = toChild[1];
    FILE* out = ::fdopen(fromChild[0], "r");
    char line[128] = {0};
    if (out != nullptr && std::fgets(line, sizeof line, out) != nullptr) std::sscanf(line, "PORT %d", &port_);
    if (out != nullptr) std::fclose(out);
  }
  ~PriceServer() {
    if (stdin_ >= 0) ::close(stdin_);
    if (pid_ > 0) {
      for (int i = 0; i < 300; ++i) {
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  std::string Url() const { return std::string(https_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port_) + "/ftp/tessaline/zov.dat"; }
  std::string Requests() const { return ReadWhole(log_); }
  int Count(const std::string& method) const {
    const std::string all = Requests();
    int n = 0;
    for (std::size_t at = all.find(method + " "); at != std::string::npos; at = all.find(method + " ", at + 1))
      if (at == 0 || all[at - 1] == '\n') ++n;
    return n;
  }

private:
  std::string log_;
  pid_t pid_ = -1;
  int stdin_ = -1;
  int port_ = 0;
  bool https_ = false;
};

}  // namespace price_test
