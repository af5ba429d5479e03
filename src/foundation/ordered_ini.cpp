/*
 * Builds ini text in memory as a list of sections, each with its list of keys, and writes it out
 * in one go. The typed writers turn their value into text and hand it to WriteString, where names
 * are checked, line breaks flattened and entries added or replaced. Lookups walk the lists in
 * order, so their cost grows with the number of sections and keys.
 */
#include "foundation/ordered_ini.h"

#include <algorithm>

#include "foundation/crypt_ini.h"
#include "foundation/exceptions.h"
#include "foundation/streams.h"
#include "foundation/system_helpers.h"

namespace {

void CheckName(const AnsiString& section, const AnsiString& key) {
  const bool sectionOk = section.find_first_of("]\r\n") == AnsiString::npos;
  // The empty test must stay in front, as key[0] is read after it. A key that began with "[" or
  // ";" would read back as a section header or a comment.
  const bool keyOk = !key.empty() && key.find_first_of("=\r\n") == AnsiString::npos && key[0] != '[' &&
                     key[0] != ';';
  if (sectionOk && keyOk) return;
  throw Exception("Cannot write \"" + key + "\" in section \"" + section +
                  "\": names may not contain line breaks, a key no \"=\" and a section no \"]\".");
}

// A value stays on its own line.
AnsiString SingleLine(AnsiString value) {
  // Each character is replaced on its own, so a CR LF pair becomes two blanks.
  std::replace(value.begin(), value.end(), '\r', ' ');
  std::replace(value.begin(), value.end(), '\n', ' ');
  return value;
}

}  // namespace

const TOrderedIniWriter::TSection* TOrderedIniWriter::FindSection(const AnsiString& name) const {
  for (const TSection& section : FSections)
    if (SameTextAscii(section.Name, name)) return &section;
  return nullptr;
}

TOrderedIniWriter::TSection* TOrderedIniWriter::FindSection(const AnsiString& name) {
  for (TSection& section : FSections)
    if (SameTextAscii(section.Name, name)) return &section;
  return nullptr;
}

void TOrderedIniWriter::WriteString(const AnsiString& section, const AnsiString& key, const AnsiString& value) {
  // Checked before anything is added, so a refused key leaves no empty section behind.
  CheckName(section, key);
  TSection* found = FindSection(section);
  if (found == nullptr) {
    FSections.push_back(TSection{section, {}});
    // Taken after the push_back, which may move the sections; a pointer into FSections must not be
    // kept past the next new section.
    found = &FSections.back();
  }
  for (TKey& entry : found->Keys)
    if (SameTextAscii(entry.Name, key)) {
      entry.Value = SingleLine(value);
      return;
    }
  found->Keys.push_back(TKey{key, SingleLine(value)});
}

void TOrderedIniWriter::WriteInteger(const AnsiString& section, const AnsiString& key, std::int32_t value) {
  WriteString(section, key, std::to_string(value));
}

void TOrderedIniWriter::WriteBool(const AnsiString& section, const AnsiString& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

void TOrderedIniWriter::WriteFloat(const AnsiString& section, const AnsiString& key, double value) {
  WriteString(section, key, PriceFileFloatToStr(value));
}

bool TOrderedIniWriter::SectionExists(const AnsiString& section) const { return FindSection(section) != nullptr; }

AnsiString TOrderedIniWriter::ReadString(const AnsiString& section, const AnsiString& key) const {
  if (const TSection* found = FindSection(section))
    for (const TKey& entry : found->Keys)
      if (SameTextAscii(entry.Name, key)) return entry.Value;
  return AnsiString();
}

AnsiString TOrderedIniWriter::GetText() const {
  AnsiString text;
  for (const TSection& section : FSections) {
    text += "[" + section.Name + "]\r\n";
    for (const TKey& entry : section.Keys) text += entry.Name + "=" + entry.Value + "\r\n";
    text += "\r\n";
  }
  return text;
}

void TOrderedIniWriter::SaveToFile(const AnsiString& path) const {
  const AnsiString text = GetText();
  TMemoryStream stream(std::vector<std::uint8_t>(text.begin(), text.end()));
  stream.SaveToFile(path);
}
