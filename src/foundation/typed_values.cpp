#include "foundation/typed_values.h"

#include <muParser.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <regex>
#include <vector>

#include "foundation/number_text.h"
#include "foundation/system_helpers.h"
#include "foundation/units.h"

namespace {

// Typed values are short; the bound keeps the regular expression and the evaluator on safe ground.
constexpr std::size_t kMaxTypedLength = 1000;

const char* const kInchMarker = "/0.0393700787401575)";  // divided by the inch factor: x 25.4
const char* const kDegreeMarker = "*0.0174532925199433)";  // pi / 180

// How one kind of typed value marks its units.
struct UnitMarks {
  const char* keepMark;     // the number stays in internal units ("MM", "RAD")
  const char* convertMark;  // the number is converted ("\"", "DEG")
  const char* marker;       // conversion appended after a number; the caller opens the parenthesis
  bool convertUnmarked;     // the display unit is the converted one (inches, degrees)
};

bool IsNumeric(char c) { return (c >= '0' && c <= '9') || c == '.'; }

// Character classes of the C locale, whatever the user's locale: a typed value reads the same
// everywhere.
bool IsDigitAscii(char c) { return c >= '0' && c <= '9'; }
bool IsAlphaAscii(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsBlankAscii(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Text-to-float of a whole text: optional sign, digits, point, exponent; nothing else.
bool ReadPlainNumber(const std::string& text, double& value) {
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (first != last && *first == '+') ++first;
  const char* digits = (first != last && *first == '-') ? first + 1 : first;
  if (digits == last || !IsNumeric(*digits)) return false;  // no "inf" or "nan"
  double v = 0;
  const auto res = std::from_chars(first, last, v);
  if (res.ec != std::errc() || res.ptr != last || !std::isfinite(v)) return false;
  value = v;
  return true;
}

// Number recognition for the evaluator, independent of any locale.
int ReadEvaluatorNumber(const mu::char_type* expr, int* pos, mu::value_type* value) {
  if (!IsNumeric(expr[0])) return 0;
  std::size_t len = 0;
  while (expr[len] != 0 && len < kMaxTypedLength * 4) ++len;
  double v = 0;
  const auto res = std::from_chars(expr, expr + len, v);
  if (res.ec != std::errc()) return 0;
  *pos += static_cast<int>(res.ptr - expr);
  *value = v;
  return 1;
}

mu::Parser& Evaluator() {
  // One per thread: the evaluator keeps the expression and its bytecode between calls.
  thread_local std::unique_ptr<mu::Parser> parser;
  if (!parser) {
    parser = std::make_unique<mu::Parser>();
    parser->AddValIdent(&ReadEvaluatorNumber);
  }
  return *parser;
}

bool Evaluate(const std::string& expression, double& value) {
  double v = 0;
  if (!ReadPlainNumber(expression, v)) {
    try {
      mu::Parser& parser = Evaluator();
      parser.SetExpr(expression);
      v = parser.Eval();
    } catch (...) {
      return false;  // not a valid expression
    }
  }
  // 1/0 or sqrt(-1) is no length.
  if (!std::isfinite(v)) return false;
  value = v;
  return true;
}

// "2 1/2" -> "2.5": the whole number and the fraction of a mixed number are one value.
std::string JoinMixedFractions(const std::string& text) {
  static const std::regex mixed(R"((^|[^0-9./])([0-9]+)[ \t]+([0-9]+)/([0-9]+)(?![0-9./]))");
  std::string result;
  auto begin = std::sregex_iterator(text.begin(), text.end(), mixed);
  std::size_t copied = 0;
  for (auto it = begin; it != std::sregex_iterator(); ++it) {
    const std::smatch& m = *it;
    double whole = 0, numerator = 0, denominator = 0;
    if (!ReadPlainNumber(m[2].str(), whole) || !ReadPlainNumber(m[3].str(), numerator) ||
        !ReadPlainNumber(m[4].str(), denominator) || denominator == 0)
      continue;
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, whole + numerator / denominator);
    const auto start = static_cast<std::size_t>(m.position(0));
    result += text.substr(copied, start - copied) + m[1].str() + std::string(buf, res.ptr);
    copied = start + static_cast<std::size_t>(m.length(0));
  }
  return result + text.substr(copied);
}

// Blanks removed, a leading zero before a bare point, upper case.
std::string Prepare(const std::string& text) {
  std::string s;
  for (char c : JoinMixedFractions(text))
    if (!IsBlankAscii(c)) s += c;
  std::string withZeros;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '.' && (i == 0 || !IsDigitAscii(s[i - 1]))) withZeros += '0';
    withZeros += UpperCaseAscii(s[i]);
  }
  return withZeros;
}

enum class Kind { Number, KeepMark, ConvertMark, Operator, Ident, Open, Close, Comma, Other };

struct Token {
  Kind kind;
  std::string text;
};

bool StartsWith(const std::string& s, std::size_t i, const char* word) { return s.compare(i, std::strlen(word), word) == 0; }

std::vector<Token> Tokenise(const std::string& s, const UnitMarks& marks) {
  std::vector<Token> tokens;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (IsNumeric(c)) {
      std::size_t j = i;
      while (j < s.size() && IsNumeric(s[j])) ++j;
      // An exponent belongs to the number: 1E-3.
      if (j < s.size() && s[j] == 'E') {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && IsDigitAscii(s[k])) {
          while (k < s.size() && IsDigitAscii(s[k])) ++k;
          j = k;
        }
      }
      tokens.push_back({Kind::Number, s.substr(i, j - i)});
      i = j;
    } else if (StartsWith(s, i, marks.keepMark)) {
      tokens.push_back({Kind::KeepMark, marks.keepMark});
      i += std::strlen(marks.keepMark);
    } else if (StartsWith(s, i, marks.convertMark)) {
      tokens.push_back({Kind::ConvertMark, marks.convertMark});
      i += std::strlen(marks.convertMark);
    } else if (IsAlphaAscii(c) || c == '_') {
      std::size_t j = i;
      while (j < s.size() && ((IsAlphaAscii(s[j]) || IsDigitAscii(s[j])) || s[j] == '_')) ++j;
      tokens.push_back({Kind::Ident, s.substr(i, j - i)});
      i = j;
    } else {
      const Kind kind = c == '(' ? Kind::Open
                        : c == ')' ? Kind::Close
                        : c == ',' ? Kind::Comma
                        : (c == '+' || c == '-' || c == '*' || c == '/' || c == '^') ? Kind::Operator
                                                                                     : Kind::Other;
      tokens.push_back({kind, std::string(1, c)});
      ++i;
    }
  }
  return tokens;
}

// A parsed expression: a sequence of tokens and parenthesised groups (a function call keeps its name
// as the group's prefix; its arguments are separate sequences).
struct Element;
using Sequence = std::vector<Element>;
struct Element {
  bool isGroup = false;
  Token token{Kind::Other, ""};
  std::string prefix;
  std::vector<Sequence> args;
};

// Builds the tree from tokens[pos..]; false on unbalanced parentheses.
bool BuildSequence(const std::vector<Token>& tokens, std::size_t& pos, Sequence& out, bool nested,
                   std::vector<Sequence>* siblings) {
  while (pos < tokens.size()) {
    const Token& t = tokens[pos];
    if (t.kind == Kind::Close) return nested;  // the caller consumes it
    if (t.kind == Kind::Comma && nested && siblings) {
      siblings->push_back(std::move(out));
      out.clear();
      ++pos;
      continue;
    }
    if (t.kind == Kind::Open) {
      Element group;
      group.isGroup = true;
      if (!out.empty() && !out.back().isGroup && out.back().token.kind == Kind::Ident) {
        group.prefix = out.back().token.text;
        out.pop_back();
      }
      ++pos;
      Sequence arg;
      if (!BuildSequence(tokens, pos, arg, true, &group.args)) return false;
      if (pos >= tokens.size() || tokens[pos].kind != Kind::Close) return false;
      ++pos;
      group.args.push_back(std::move(arg));
      out.push_back(std::move(group));
      continue;
    }
    Element e;
    e.token = t;
    out.push_back(std::move(e));
    ++pos;
  }
  return !nested;
}

std::string Lower(std::string s) {
  for (char& c : s) c = LowerCaseAscii(c);
  return s;
}

bool HasMark(const Sequence& seq) {
  for (const Element& e : seq) {
    if (e.isGroup) {
      for (const Sequence& a : e.args)
        if (HasMark(a)) return true;
    } else if (e.token.kind == Kind::KeepMark || e.token.kind == Kind::ConvertMark) {
      return true;
    }
  }
  return false;
}

bool IsValueElement(const Element& e) {
  return e.isGroup || e.token.kind == Kind::Number || e.token.kind == Kind::Ident ||
         e.token.kind == Kind::KeepMark || e.token.kind == Kind::ConvertMark;
}

std::string EmitSequence(const Sequence& seq, const UnitMarks& marks, bool convertUnmarked);

std::string EmitGroup(const Element& group, const UnitMarks& marks, bool convertUnmarked) {
  std::string text = Lower(group.prefix) + "(";
  for (std::size_t i = 0; i < group.args.size(); ++i) {
    if (i > 0) text += ",";
    text += EmitSequence(group.args[i], marks, convertUnmarked);
  }
  return text + ")";
}

std::string EmitToken(const Token& t) { return t.kind == Kind::Ident ? Lower(t.text) : t.text; }

// A term that holds unit marks: each marked number, fraction (1/2) or parenthesised group is a
// quantity in its unit; other numbers in the term are plain factors.
std::string EmitMarkedTerm(const Sequence& term, const UnitMarks& marks, bool convertUnmarked) {
  // A group is written out only once its role is known (a quantity before a mark, or part of the
  // term): writing it both ways doubled the work at every level of nesting.
  struct Piece {
    enum { Number, Slash, Other } kind;
    std::string text;
    const Element* group = nullptr;
  };
  std::vector<Piece> pieces;
  for (const Element& e : term) {
    const bool isMark = !e.isGroup && (e.token.kind == Kind::KeepMark || e.token.kind == Kind::ConvertMark);
    if (!isMark) {
      if (e.isGroup) {
        pieces.push_back({Piece::Other, std::string(), &e});
      } else if (e.token.kind == Kind::Number) {
        pieces.push_back({Piece::Number, e.token.text});
      } else if (e.token.kind == Kind::Operator && e.token.text == "/") {
        pieces.push_back({Piece::Slash, "/"});
      } else {
        pieces.push_back({Piece::Other, EmitToken(e.token)});
      }
      continue;
    }
    // The quantity in front of the mark: a number or simple fraction, or a group taken as it is.
    std::size_t start = pieces.size();
    const Element* group = nullptr;
    if (!pieces.empty() && pieces.back().kind == Piece::Number) {
      start = pieces.size() - 1;
      while (start >= 2 && pieces[start - 1].kind == Piece::Slash && pieces[start - 2].kind == Piece::Number)
        start -= 2;
    } else if (&e != &term.front() && (&e - 1)->isGroup) {
      group = &e - 1;
      start = pieces.size() - 1;
    }
    if (start == pieces.size()) {
      pieces.push_back({Piece::Other, e.token.text});  // a mark without a number: left for the evaluator to reject
      continue;
    }
    const bool fraction = group == nullptr && pieces.size() - start > 1;
    std::string quantity;
    if (group) {
      quantity = EmitGroup(*group, marks, false);
    } else {
      for (std::size_t i = start; i < pieces.size(); ++i) quantity += pieces[i].text;
    }
    pieces.resize(start);
    if (e.token.kind == Kind::ConvertMark) quantity = "(" + quantity + marks.marker;
    else if (fraction) quantity = "(" + quantity + ")";
    pieces.push_back({Piece::Other, quantity});
  }
  std::string text;
  for (const Piece& p : pieces) text += p.group != nullptr ? EmitGroup(*p.group, marks, convertUnmarked) : p.text;
  return text;
}

// A term without unit marks, as typed.
std::string EmitPlain(const Sequence& seq) {
  std::string text;
  for (const Element& e : seq) {
    if (!e.isGroup) {
      text += EmitToken(e.token);
      continue;
    }
    text += Lower(e.prefix) + "(";
    for (std::size_t i = 0; i < e.args.size(); ++i) text += (i > 0 ? "," : "") + EmitPlain(e.args[i]);
    text += ")";
  }
  return text;
}

// Splits at the additive operators between terms (not at a unary sign) and rewrites each term.
std::string EmitSequence(const Sequence& seq, const UnitMarks& marks, bool convertUnmarked) {
  std::string text;
  std::size_t termStart = 0;
  auto flush = [&](std::size_t end) {
    Sequence term(seq.begin() + static_cast<std::ptrdiff_t>(termStart), seq.begin() + static_cast<std::ptrdiff_t>(end));
    if (term.empty()) return;
    bool hasValue = false;
    for (const Element& e : term) hasValue = hasValue || IsValueElement(e);
    if (HasMark(term)) text += EmitMarkedTerm(term, marks, convertUnmarked);
    else if (convertUnmarked && hasValue) text += "(" + EmitPlain(term) + marks.marker;
    else text += EmitPlain(term);
  };
  for (std::size_t i = 0; i < seq.size(); ++i) {
    const Element& e = seq[i];
    if (e.isGroup) continue;
    const bool additive = e.token.kind == Kind::Operator && (e.token.text == "+" || e.token.text == "-");
    const bool separator = additive || e.token.kind == Kind::Other;
    if (!separator) continue;
    const bool binary = i > 0 && IsValueElement(seq[i - 1]);
    if (additive && !binary) continue;  // a sign belongs to the term after it
    flush(i);
    text += e.token.text;
    termStart = i + 1;
  }
  flush(seq.size());
  return text;
}

std::string Rewrite(const std::string& text, const UnitMarks& marks) {
  const std::string prepared = Prepare(text);
  if (prepared.empty()) return prepared;
  const std::vector<Token> tokens = Tokenise(prepared, marks);
  Sequence seq;
  std::size_t pos = 0;
  if (!BuildSequence(tokens, pos, seq, false, nullptr) || pos != tokens.size())
    return prepared;  // unbalanced parentheses: the evaluator rejects the text as it is
  return EmitSequence(seq, marks, marks.convertUnmarked);
}

UnitMarks LengthMarks(int unit) { return {"MM", "\"", kInchMarker, LengthUnitIndex(unit) == 1}; }
UnitMarks AngleMarks(int angleUnit) { return {"RAD", "DEG", kDegreeMarker, AngleUnitIndex(angleUnit) == 0}; }

// A "," outside the parentheses of a function: the evaluator would take it as a list of values
// and answer the last ("1,5" as 5).
bool HasListComma(const std::string& text) {
  int depth = 0;
  for (char c : text) {
    if (c == '(') ++depth;
    else if (c == ')') --depth;
    else if (c == ',' && depth <= 0) return true;
  }
  return false;
}

bool ParseTyped(const std::string& text, double& value, const UnitMarks& marks) {
  if (text.size() > kMaxTypedLength) return false;
  std::string normalised = text;
  NormaliseNumberSeparators(normalised);
  if (HasListComma(normalised)) return false;
  try {
    double v = 0;
    if (!Evaluate(Rewrite(normalised, marks), v)) return false;
    value = v;
    return true;
  } catch (const std::exception&) {
    return false;  // the user's entry is simply not taken
  }
}

std::string Trim(const std::string& s) {
  const std::size_t first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return std::string();
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

namespace {

// Whether the integer part of a number (digits and thousands separators) is written in groups:
// one to three digits, not a lone 0, then groups of exactly three after each separator.
bool Grouped(const std::string& integer, char thousands) {
  if (integer.find(thousands) == std::string::npos) return false;
  std::size_t groupStart = 0;
  bool first = true;
  for (std::size_t i = 0; i <= integer.size(); ++i) {
    if (i < integer.size() && integer[i] != thousands) {
      if (!IsDigitAscii(integer[i])) return false;
      continue;
    }
    const std::size_t length = i - groupStart;
    if (first ? (length < 1 || length > 3 || integer[groupStart] == '0') : length != 3) return false;
    first = false;
    groupStart = i + 1;
  }
  return true;
}

}  // namespace

void NormaliseNumberSeparators(std::string& text) {
  const NumberSeparators seps = CurrentNumberSeparators();
  const auto numeric = [&seps](char c) { return IsDigitAscii(c) || c == '.' || c == ',' || c == seps.thousands; };
  std::string result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (!IsDigitAscii(text[i]) && !(numeric(text[i]) && i + 1 < text.size() && IsDigitAscii(text[i + 1]))) {
      result += text[i++];
      continue;
    }
    // One number as typed: its digits and separators.
    std::size_t end = i;
    while (end < text.size() && numeric(text[end])) ++end;
    std::string number = text.substr(i, end - i);
    i = end;
    if (seps.thousands != '\0') {
      const std::size_t decimal = number.find(seps.decimal);
      if (Grouped(number.substr(0, decimal), seps.thousands)) {
        const std::string integer = number.substr(0, decimal);
        std::string joined;
        for (char c : integer)
          if (c != seps.thousands) joined += c;
        number = joined + (decimal == std::string::npos ? std::string() : number.substr(decimal));
      }
    }
    if (seps.decimal == ',')
      for (char& c : number)
        if (c == ',') c = '.';
    result += number;
  }
  text = result;
}

std::string RewriteLengthExpression(const std::string& text, int unit) { return Rewrite(text, LengthMarks(unit)); }

std::string RewriteAngleExpression(const std::string& text, int angleUnit) {
  return Rewrite(text, AngleMarks(angleUnit));
}

bool ParseLengthText(const std::string& text, double& valueMm, int unit) {
  return ParseTyped(text, valueMm, LengthMarks(unit));
}

bool ParseAngleText(const std::string& text, double& valueRadians, int angleUnit) {
  return ParseTyped(text, valueRadians, AngleMarks(angleUnit));
}

bool ParseRoughnessText(const std::string& text, double& valueMicrons) {
  if (text.size() > kMaxTypedLength) return false;
  const std::string lower = Lower(text);
  // A unit word decides the unit; without one the display unit does.
  enum { Display, Microns, Microinches } typedUnit = Display;
  std::string number = text;
  std::size_t at = lower.find("micron");
  if (at != std::string::npos) {
    typedUnit = Microns;
  } else if ((at = lower.find("microinch")) != std::string::npos) {
    typedUnit = Microinches;
  }
  if (at != std::string::npos) number = text.substr(0, at);
  NormaliseNumberSeparators(number);
  double v = 0;
  if (!ReadPlainNumber(Trim(number), v)) return false;
  const bool inMicroinches = typedUnit == Microinches || (typedUnit == Display && LengthUnitIndex(CurrentLengthUnit) == 1);
  valueMicrons = inMicroinches ? SnapRoughnessMicrons(v) : v;
  return true;
}
