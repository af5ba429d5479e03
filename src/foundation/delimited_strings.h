// A list of items kept as one text with a delimiter between them (";" unless set otherwise),
// split only when the items are asked for and joined again after every change. There is no
// quoting: a delimiter always separates.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/types.h"

using TStringVector = std::vector<AnsiString>;

class TCSVString {
public:
  TCSVString() : TCSVString(AnsiString()) {}
  explicit TCSVString(const AnsiString& text);

  const AnsiString& GetCSVString() const { return FCSVString; }
  void SetCSVString(const AnsiString& text);
  const AnsiString& GetDelimiter() const { return FDelimiter; }
  // A new delimiter applies to the next split and join.
  void SetDelimiter(const AnsiString& delimiter);

  void Parse();
  // The items (still owned by this object).
  const TStringVector& GetStrings();
  // n delimiters give n + 1 items; an empty text gives one empty item.
  void CSVStringToList(TStringVector& list) const;
  void ListToCSVString(const TStringVector& list);

  // The index of the first item equal to the text, letter case ignored, or false.
  bool Find(const AnsiString& item, std::int32_t& index);
  bool Contains(const AnsiString& item);
  // Removes the item at the index; an index outside the items throws Exception
  // "List index out of bounds (<index>)" and changes nothing.
  void Delete(std::int32_t index);
  void Add(const AnsiString& item);

private:
  AnsiString FCSVString;
  std::unique_ptr<TStringVector> FStrings;
  bool FParsed = false;
  AnsiString FDelimiter = ";";
};

// The items of a text cut at every delimiter, as TCSVString splits and joins them.
TStringVector SplitDelimited(const AnsiString& text, const AnsiString& delimiter = ";");
AnsiString JoinDelimited(const TStringVector& items, const AnsiString& delimiter = ";");

// Appends "," when the text is not empty, then the item.
void AppendToCommaList(AnsiString& text, const AnsiString& item);
// The decimal texts of the values joined by ","; "" for none.
AnsiString IntsToCommaList(const std::vector<std::int32_t>& values);
// Splits the text at the delimiter; each item loses its leading and trailing blanks and
// control characters and is upper-cased; the non-empty ones are kept, in order.
void SplitToUpperItems(const AnsiString& text, TStringVector& items, const AnsiString& delimiter);
