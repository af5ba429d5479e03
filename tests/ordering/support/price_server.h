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
    std::vector<std::string> args = {"--file", file, "--mtime", std::to_string(kServerTime), "--mode", mode,
                                     "--log", log_};
    if (tls != nullptr) args.insert(args.end(), {"--cert", tls->Cert, "--key", tls->Key});
    server_.Start(TESS_SOURCE_DIR "/tests/ordering/price_file_test_server.py", args);
  }
  std::string Url() const { return std::string(https_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(server_.Port()) + "/ftp/tessaline/zov.dat"; }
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
  mail_test::ScriptServer server_;
  bool https_ = false;
};

}  // namespace price_test
