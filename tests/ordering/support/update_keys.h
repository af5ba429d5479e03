// Keys that sign program updates, for the tests of the update download: two signing keys in a
// throwaway gpg home, the one the program trusts and a stranger's.
#pragma once

#include <sys/stat.h>

#include <string>

#include "ordering/program_update.h"
#include "ordering/support/mail_server.h"

namespace mail_test {

class UpdateKeys {
public:
  UpdateKeys() {
    ::chmod(home_.Path().c_str(), 0700);
    for (const char* id : {"trusted@update.test", "stranger@update.test"})
      RunCommand(Gpg() + " --quick-gen-key '" + id + "' ed25519 sign never 2>/dev/null");
    RunCommand(Gpg() + " --armor --export trusted@update.test > " + PublicKey() + " 2>/dev/null");
  }
  ~UpdateKeys() { RunCommand("gpgconf --homedir " + home_.Path() + " --kill all 2>/dev/null"); }
  std::string PublicKey() const { return home_.File("trusted.asc"); }
  void Sign(const std::string& file, const std::string& signer) const {
    RunCommand(Gpg() + " -u " + signer + " --detach-sign -o " + file + kSignatureSuffix + " " + file + " 2>/dev/null");
  }

private:
  std::string Gpg() const {
    return "gpg --homedir " + home_.Path() + " --batch --yes --pinentry-mode loopback --passphrase ''";
  }
  TempFolder home_{kGpgHomeBase};
};

}  // namespace mail_test
