#include "fuzz_support.h"

#include <stdlib.h>

#include <mutex>

#include "foundation/data_table.h"

namespace fuzz {

void Setup() {
  static std::once_flag once;
  std::call_once(once, [] {
    SetAssertionHandler([](const AnsiString& text) { throw EAssertionFailed(text); });
    // The price-file update offer ends the program; here the refusal is the answer.
    SetDataInvalidHandler([](const AnsiString&) {});
    const char* config = std::getenv("TESSALINE_CONFIG_DIR");
    if (config == nullptr || *config == '\0') {
      static char folder[] = "/tmp/tess-fuzz-XXXXXX";
      if (::mkdtemp(folder) != nullptr) ::setenv("TESSALINE_CONFIG_DIR", folder, 1);
    }
  });
}

}  // namespace fuzz
