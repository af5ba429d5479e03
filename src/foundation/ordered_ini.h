// The ini text that other programs read: the order file's information part and the files handed
// to the parent order-processing program. Sections and keys stay in the order they were first
// written, numbers always use "." whatever the user's locale, and no value can start a line of
// its own (line breaks in values become blanks), so no text the customer typed can add keys or
// sections.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"

class TOrderedIniWriter {
public:
  // A key written again keeps its place and takes the new value; section and key names are
  // compared without regard to letter case and keep the spelling of their first write. A name
  // with a line break, a key with "=" or a section name with "]" is refused (Exception).
  void WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value);
  void WriteInteger(const AnsiString& section, const AnsiString& key, std::int32_t value);
  // "1" or "0".
  void WriteBool(const AnsiString& section, const AnsiString& key, bool value);
  // General format, at most 15 significant digits, "." as the decimal separator.
  void WriteFloat(const AnsiString& section, const AnsiString& key, double value);

  bool SectionExists(const AnsiString& section) const;
  // Empty when the key was never written.
  AnsiString ReadString(const AnsiString& section, const AnsiString& key) const;

  // "[section]", then "key=value" lines, then an empty line, for every section; every line ends
  // in CR LF.
  AnsiString GetText() const;
  // Written whole through a temporary file that replaces the old one only when complete.
  void SaveToFile(const AnsiString& path) const;

private:
  struct TKey {
    AnsiString Name;
    AnsiString Value;
  };
  struct TSection {
    AnsiString Name;
    std::vector<TKey> Keys;
  };
  const TSection* FindSection(const AnsiString& name) const;
  TSection* FindSection(const AnsiString& name);

  std::vector<TSection> FSections;
};
