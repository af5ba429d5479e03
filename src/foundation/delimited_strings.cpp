/*
 * Keeps a delimited text and its list of items in step. The text is what counts: setting it or the
 * delimiter only marks the split list as out of date, and Parse rebuilds the list when items are
 * next read. Delete and Add change the list, join it and store the new text, so the next read
 * splits again. The free functions work through a temporary TCSVString or append straight to a
 * text.
 */
#include "foundation/delimited_strings.h"

#include "foundation/exceptions.h"
#include "foundation/system_helpers.h"

TCSVString::TCSVString(const AnsiString& text) { SetCSVString(text); }

void TCSVString::SetCSVString(const AnsiString& text) {
  FCSVString = text;
  FParsed = false;
}

void TCSVString::SetDelimiter(const AnsiString& delimiter) {
  FDelimiter = delimiter;
  FParsed = false;
}

void TCSVString::Parse() {
  if (FParsed) return;
  if (!FStrings) FStrings = std::make_unique<TStringVector>();
  CSVStringToList(*FStrings);
  FParsed = true;
}

const TStringVector& TCSVString::GetStrings() {
  Parse();
  return *FStrings;
}

void TCSVString::CSVStringToList(TStringVector& list) const {
  list.clear();
  AnsiString rest = FCSVString;
  // An empty delimiter is found at position 0 of any text, so without this check the loop would
  // not end; the whole text becomes one item.
  if (!FDelimiter.empty()) {
    for (std::size_t p = rest.find(FDelimiter); p != AnsiString::npos; p = rest.find(FDelimiter)) {
      list.push_back(rest.substr(0, p));
      rest.erase(0, p + 1);  // only the delimiter's first character goes
    }
  }
  list.push_back(rest);
}

void TCSVString::ListToCSVString(const TStringVector& list) {
  AnsiString text;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i) text += FDelimiter;
    text += list[i];
  }
  SetCSVString(text);
}

bool TCSVString::Find(const AnsiString& item, std::int32_t& index) {
  Parse();
  for (std::size_t i = 0; i < FStrings->size(); ++i)
    if (SameTextAscii((*FStrings)[i], item)) {
      index = static_cast<std::int32_t>(i);
      return true;
    }
  index = -1;
  return false;
}

bool TCSVString::Contains(const AnsiString& item) {
  std::int32_t index;
  return Find(item, index);
}

void TCSVString::Delete(std::int32_t index) {
  Parse();
  if (index < 0 || index >= static_cast<std::int32_t>(FStrings->size())) 
    throw Exception("List index out of bounds (" + std::to_string(index) + ")");
  FStrings->erase(FStrings->begin() + index);
  TStringVector items = *FStrings;
  ListToCSVString(items);
}

// An item that holds the delimiter comes back as several: adding "a;b" under ";" gives two items
// at the next read.
void TCSVString::Add(const AnsiString& item) {
  Parse();
  FStrings->push_back(item);
  TStringVector items = *FStrings;
  ListToCSVString(items);
}

TStringVector SplitDelimited(const AnsiString& text, const AnsiString& delimiter) {
  TCSVString csv(text);
  csv.SetDelimiter(delimiter);
  TStringVector items;
  csv.CSVStringToList(items);
  return items;
}

AnsiString JoinDelimited(const TStringVector& items, const AnsiString& delimiter) {
  TCSVString csv;
  csv.SetDelimiter(delimiter);
  csv.ListToCSVString(items);
  return csv.GetCSVString();
}

void AppendToCommaList(AnsiString& text, const AnsiString& item) {
  if (!text.empty()) text += ",";
  text += item;
}

AnsiString IntsToCommaList(const std::vector<std::int32_t>& values) {
  AnsiString text;
  for (std::int32_t v : values) AppendToCommaList(text, std::to_string(v));
  return text;
}

void SplitToUpperItems(const AnsiString& text, TStringVector& items, const AnsiString& delimiter) {
  items.clear();
  TCSVString csv(text);
  csv.SetDelimiter(delimiter);
  // csv is a named object because GetStrings returns a reference to a list it owns. With ";" the
  // text " a; ;b" gives A and B.
  for (const AnsiString& raw : csv.GetStrings()) {
    const AnsiString item = UpperCaseAscii(TrimBlanks(raw));
    if (!item.empty()) items.push_back(item);
  }
}
