// Control codes, escapes and formatting codes of DXF texts.
#include "exchange/dxf_texts.h"

#include <cstdint>

namespace {

// Code page 1252 from 0x80 to 0x9F (the rest of the upper half is Latin-1); 0 where it has no
// character.
constexpr char32_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

char32_t FromCp1252(unsigned char c) {
  if (c < 0x80 || c >= 0xA0) return c;
  const char32_t mapped = kCp1252High[c - 0x80];
  return mapped != 0 ? mapped : U'?';
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x110000) {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The length of a valid UTF-8 sequence at i, or 0.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  std::size_t length = 0;
  char32_t min = 0;
  if (c >= 0xC2 && c <= 0xDF) length = 2, min = 0x80;
  else if (c >= 0xE0 && c <= 0xEF) length = 3, min = 0x800;
  else if (c >= 0xF0 && c <= 0xF4) length = 4, min = 0x10000;
  else return 0;
  if (i + length > s.size()) return 0;
  char32_t value = c & (0x3F >> (length - 1));
  for (std::size_t k = 1; k < length; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    value = (value << 6) | (d & 0x3F);
  }
  if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  return length;
}

// The raw bytes as UTF-8: kept as they are in a UTF-8 file (a byte that is not UTF-8 is read in
// code page 1252), each upper byte mapped from code page 1252 in an older one.
std::string ToUtf8(std::string_view raw, bool utf8) {
  std::string out;
  out.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size();) {
    const unsigned char c = static_cast<unsigned char>(raw[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    const std::size_t length = utf8 ? Utf8Length(raw, i) : 0;
    if (length > 0) {
      out.append(raw.substr(i, length));
      i += length;
    } else {
      AppendUtf8(out, FromCp1252(c));
      ++i;
    }
  }
  return out;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "\U+XXXX" at i (the backslash): the character, and the escape's length in n.
bool UnicodeEscape(std::string_view s, std::size_t i, char32_t& c, std::size_t& n) {
  if (i + 7 > s.size() || (s[i + 1] != 'U' && s[i + 1] != 'u') || s[i + 2] != '+') return false;
  char32_t value = 0;
  for (std::size_t k = 3; k < 7; ++k) {
    const int h = HexValue(s[i + k]);
    if (h < 0) return false;
    value = value * 16 + static_cast<char32_t>(h);
  }
  c = value;
  n = 7;
  return true;
}

// "\M+nXXXX" at i: a character of another code page, which is left out.
bool MultibyteEscape(std::string_view s, std::size_t i, std::size_t& n) {
  if (i + 8 > s.size() || (s[i + 1] != 'M' && s[i + 1] != 'm') || s[i + 2] != '+') return false;
  for (std::size_t k = 4; k < 8; ++k)
    if (HexValue(s[i + k]) < 0) return false;
  n = 8;
  return true;
}

// "%%" codes at i: appends what they stand for and gives their length; false when the two
// percent signs stand for themselves.
bool PercentCode(std::string_view s, std::size_t i, std::string& out, std::size_t& n) {
  if (i + 2 >= s.size() || s[i] != '%' || s[i + 1] != '%') return false;
  const char c = s[i + 2];
  switch (c) {
    case 'd': case 'D': AppendUtf8(out, U'\u00B0'); n = 3; return true;
    case 'p': case 'P': AppendUtf8(out, U'\u00B1'); n = 3; return true;
    case 'c': case 'C': AppendUtf8(out, U'\u00D8'); n = 3; return true;
    case '%': out += '%'; n = 3; return true;
    // Underline, overline and strike-through switches.
    case 'u': case 'U': case 'o': case 'O': case 'k': case 'K': n = 3; return true;
    default: break;
  }
  if (i + 4 < s.size() && c >= '0' && c <= '9' && s[i + 3] >= '0' && s[i + 3] <= '9' && s[i + 4] >= '0' &&
      s[i + 4] <= '9') {
    const int code = (c - '0') * 100 + (s[i + 3] - '0') * 10 + (s[i + 4] - '0');
    if (code >= 32 && code < 256) AppendUtf8(out, FromCp1252(static_cast<unsigned char>(code)));
    n = 5;
    return true;
  }
  return false;
}

void AppendPrintable(std::string& out, char c) {
  if (static_cast<unsigned char>(c) >= 32 || (c & 0x80) != 0) out += c;
}

// The code point of the valid UTF-8 sequence at i (of length n).
char32_t Utf8Value(std::string_view s, std::size_t i, std::size_t n) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  char32_t value = c & (0x3F >> (n - 1));
  for (std::size_t k = 1; k < n; ++k) value = (value << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return value;
}

// Latin-1's letters from U+00C0 to U+00FF as plain letters (with its two signs there, the times
// and division signs). The umlauts are spelt as German writes them without the dots (AE, OE, UE),
// so that "Öl" does not become "Ol".
constexpr const char* kLatin1Letters[64] = {
    "A", "A", "A", "A", "AE", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",    // U+00C0
    "D", "N", "O", "O", "O", "O", "OE", "x", "O", "U", "U", "U", "UE", "Y", "TH", "ss",  // U+00D0
    "a", "a", "a", "a", "ae", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",    // U+00E0
    "d", "n", "o", "o", "o", "o", "oe", "/", "o", "u", "u", "u", "ue", "y", "th", "y"};  // U+00F0

// What the stroke font writes for a character it does not have; null for none.
const char* PlainLetters(char32_t c) {
  if (c >= 0xC0 && c <= 0xFF) return kLatin1Letters[c - 0xC0];
  switch (c) {
    case 0xA0: return " ";
    case 0xA2: return "c";
    case 0xA3: return "GBP";
    case 0xA5: return "JPY";
    case 0xA9: return "(C)";
    case 0xAE: return "(R)";
    case 0xB0: return "deg";
    case 0xB1: return "+/-";
    case 0xB2: return "2";
    case 0xB3: return "3";
    case 0xB5: return "u";
    case 0xB9: return "1";
    case 0xBC: return "1/4";
    case 0xBD: return "1/2";
    case 0xBE: return "3/4";
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2212: return "-";
    case 0x2018: case 0x2019: return "'";
    case 0x201C: case 0x201D: return "\"";
    case 0x2026: return "...";
    case 0x20AC: return "EUR";
    case 0x2300: return "DIA";
    default: return nullptr;
  }
}

}  // namespace

std::string StrokeFontLetters(std::string_view s, bool& replaced) {
  replaced = false;
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    if (static_cast<unsigned char>(s[i]) < 0x80) {
      out += s[i++];
      continue;
    }
    replaced = true;
    const std::size_t n = Utf8Length(s, i);
    if (n == 0) {
      out += '?';
      ++i;
      continue;
    }
    const char* plain = PlainLetters(Utf8Value(s, i, n));
    out += plain != nullptr ? plain : "?";
    i += n;
  }
  return out;
}

std::string DecodeDxfText(std::string_view raw, bool utf8) {
  const std::string s = ToUtf8(raw, utf8);
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    std::size_t n = 0;
    char32_t c = 0;
    if (s[i] == '%' && PercentCode(s, i, out, n)) {
      i += n;
    } else if (s[i] == '\\' && UnicodeEscape(s, i, c, n)) {
      AppendUtf8(out, c);
      i += n;
    } else if (s[i] == '\\' && MultibyteEscape(s, i, n)) {
      i += n;
    } else {
      AppendPrintable(out, s[i]);
      ++i;
    }
  }
  return out;
}

std::vector<std::string> DecodeDxfMText(std::string_view raw, bool utf8) {
  const std::string s = ToUtf8(raw, utf8);
  std::vector<std::string> lines(1);
  auto skipPast = [&](std::size_t from, char end) {
    const std::size_t at = s.find(end, from);
    return at == std::string::npos ? s.size() : at + 1;
  };
  for (std::size_t i = 0; i < s.size();) {
    std::string& line = lines.back();
    const char ch = s[i];
    std::size_t n = 0;
    char32_t c = 0;
    if (ch == '%' && PercentCode(s, i, line, n)) {
      i += n;
      continue;
    }
    if (ch == '{' || ch == '}') {
      ++i;
      continue;
    }
    if (ch == '^' && i + 1 < s.size()) {
      // Caret codes: ^J a line break, ^I a tab, "^ " a caret.
      const char next = s[i + 1];
      if (next == 'J') lines.emplace_back();
      else if (next == 'I') line += ' ';
      else if (next == ' ') line += '^';
      else if (next != 'M') line += '^', line += next;
      i += 2;
      continue;
    }
    if (ch != '\\' || i + 1 >= s.size()) {
      AppendPrintable(line, ch);
      ++i;
      continue;
    }
    if (UnicodeEscape(s, i, c, n)) {
      AppendUtf8(line, c);
      i += n;
      continue;
    }
    if (MultibyteEscape(s, i, n)) {
      i += n;
      continue;
    }
    const char code = s[i + 1];
    switch (code) {
      case 'P': case 'N': case 'X':
        lines.emplace_back();
        i += 2;
        break;
      case '~':
        line += ' ';
        i += 2;
        break;
      case '\\': case '{': case '}':
        line += code;
        i += 2;
        break;
      case 'L': case 'l': case 'O': case 'o': case 'K': case 'k':
        i += 2;
        break;
      case 'S': {
        // A stacked fraction "\S1^2;" reads 1/2.
        const std::size_t end = skipPast(i + 2, ';');
        for (std::size_t k = i + 2; k < end; ++k) {
          const char f = s[k];
          if (f == ';') break;
          if (f == '^' || f == '#' || f == '/') line += '/';
          else if (f != '\\') AppendPrintable(line, f);
        }
        i = end;
        break;
      }
      case 'f': case 'F': case 'H': case 'h': case 'C': case 'c': case 'T': case 't': case 'Q': case 'q':
      case 'W': case 'w': case 'A': case 'a': case 'p':
        // Font, height, colour, tracking, slant, width, alignment and paragraph settings run to ";".
        i = skipPast(i + 2, ';');
        break;
      default:
        AppendPrintable(line, code);
        i += 2;
        break;
    }
  }
  return lines;
}
