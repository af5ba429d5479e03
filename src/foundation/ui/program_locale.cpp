#include "foundation/ui/program_locale.h"

#include <QLocale>

#include <clocale>
#include <locale>
#include <stdexcept>

std::string UseEnvironmentLocale() {
  // Qt has read the environment into the C library's locale already and may have made the
  // character type UTF-8 for itself; that choice stays.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string ctype = current != nullptr ? current : "C";
  std::string name = "C";
  try {
    const std::locale environment("");
    std::locale::global(environment);
    std::setlocale(LC_ALL, "");
    name = environment.name();
  } catch (const std::runtime_error&) {
    // Rather than numbers read one way and shown another, the whole program runs in "C".
    std::locale::global(std::locale::classic());
    std::setlocale(LC_ALL, "C");
  }
  std::setlocale(LC_CTYPE, ctype.c_str());
  QLocale::setDefault(name == "C" ? QLocale::c() : QLocale::system());
  return name;
}
