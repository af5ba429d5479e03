// The DXF reader: group-code pairs read line by line straight from the file's bytes, the
// sections walked, and the entities the import draws kept as plain records.
#include "exchange/dxf_reader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <unordered_map>

namespace {

// Parses the text form of DXF into a TDxfDrawing. TDxfTokens delivers one code and value pair at a
// time, and Run walks the sections and hands each to its reader. ReadPairs collects one record and
// puts back the code 0 that starts the next; the entity readers then go through the collected
// pairs and convert numbers as they use them. Larger records go into side lists of the drawing,
// with the entity holding an index. Values are views into the caller's bytes, which must outlive
// the parse. Damage is reported by throwing EDxfError.
constexpr const char* kTruncatedText = "The file ends inside the drawing.";
// Files above this size are not read into memory.
constexpr std::uint64_t kMaxFileBytes = 1ull << 30;
// What the reader keeps of one text; the texts of the drawing are far shorter.
constexpr std::size_t kMaxRawTextBytes = 4096;
// Arrays of inserted blocks: a count above this is a damaged value.
constexpr int kMaxArrayCount = 32767;

// The text of a value as a message may quote it: at most 24 characters, printable ASCII only.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size() && i < 24; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?';
  }
  if (text.size() > 24) out += "...";
  return out + "\"";
}

// Returns a view into the same bytes, so nothing is copied and the result lives only as long as
// the data.
std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// Only the letters a to z change; other bytes, such as those of UTF-8 names, pass through
// untouched.
std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// The group-code pairs of the file, one at a time, with the line each code stands on.
class TDxfTokens {
public:
  explicit TDxfTokens(std::string_view data) : data_(data) {}

  // The next pair; false when the data ends where a pair would begin. A code without its value
  // line is a cut file.
  bool Next() {
    // A pair that was put back is delivered again without moving the read position.
    if (pending_) {
      pending_ = false;
      Code = pendingCode_;
      Value = pendingValue_;
      Line = pendingLine_;
      return true;
    }
    if (pos_ >= data_.size()) return false;
    const std::string_view codeText = ReadLine();
    // Saved before the value is read, so Line names the code's line and the value stands on Line +
    // 1, which the number errors report.
    Line = line_;
    const std::string_view code = Trimmed(codeText);
    // A last empty line (the file's final line break) ends the data.
    if (pos_ >= data_.size() && code.empty()) return false;
    Code = ParseCode(code);
    // Only a missing value line counts as cut. A last pair without a final line break, such as 0
    // and then EOF, still has bytes left here and is accepted.
    if (pos_ >= data_.size()) throw EDxfError(kTruncatedText, Line);
    Value = ReadLine();
    return true;
  }
  // The pair read last comes again at the next call.
  void Unread() {
    // There is one slot, so only a single pair can be put back before the next call. It is a copy
    // because the parser overwrites Code, Value and Line while it works through a record.
    pending_ = true;
    pendingCode_ = Code;
    pendingValue_ = Value;
    pendingLine_ = Line;
  }

  double Double() const {
    const std::string_view text = Trimmed(Value);
    double value = 0.0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars accepts no leading plus sign, so it is stepped over here.
    if (first != last && *first == '+') ++first;
    auto [end, error] = std::from_chars(first, last, value);
    // from_chars leaves the value unset when out of range, so the exponent's sign decides: 1e-400
    // becomes 0, while 1e400 becomes infinity and is refused below.
    if (error == std::errc::result_out_of_range && end == last) {
      // Too small a number is zero; too large a one is no finite number.
      const std::size_t e = text.find_first_of("eE");
      const bool tiny = e != std::string_view::npos && e + 1 < text.size() && text[e + 1] == '-';
      value = tiny ? 0.0 : HUGE_VAL;
      error = std::errc();
    }
    if (text.empty() || error != std::errc() || end != last)
      throw EDxfError("The value " + Quoted(text) + " of group code " + std::to_string(Code) + " is not a number.",
                      Line + 1);
    // Also refuses the words inf and nan, which from_chars parses as numbers.
    if (!std::isfinite(value))
      throw EDxfError("The value " + Quoted(text) + " of group code " + std::to_string(Code) + " is not a finite number.",
                      Line + 1);
    return value;
  }
  std::int32_t Int() const {
    const std::string_view text = Trimmed(Value);
    std::int64_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, value);
    // The number is parsed in 64 bits and then held to the 32-bit range. The whole text must be
    // used up, so 3.0 is refused as a whole number.
    if (text.empty() || error != std::errc() || end != last || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
      throw EDxfError("The value " + Quoted(text) + " of group code " + std::to_string(Code) + " is not a whole number.",
                      Line + 1);
    return static_cast<std::int32_t>(value);
  }
  std::string_view Text() const { return Value; }
  // Blanks around the value are ignored, but the comparison is case-sensitive.
  bool Is(int code, const char* value) const { return Code == code && Trimmed(Value) == value; }

  int Code = 0;
  std::string_view Value;
  std::uint32_t Line = 0;

private:
  std::string_view ReadLine() {
    const std::size_t start = pos_;
    const void* found = std::memchr(data_.data() + start, '\n', data_.size() - start);
    std::size_t end = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - data_.data())
                                       : data_.size();
    // Steps past the line break, or to the end of the data when the last line has none.
    pos_ = found != nullptr ? end + 1 : data_.size();
    if (end > start && data_[end - 1] == '\r') --end;
    // The counter stops at its maximum instead of wrapping round to 0.
    if (line_ < std::numeric_limits<std::uint32_t>::max()) ++line_;
    return data_.substr(start, end - start);
  }
  int ParseCode(std::string_view text) const {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The defined codes run from the sentinels -5 to -1 up to 1071.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < -5 || value > 1071)
      throw EDxfError("Bad group code " + Quoted(text) + ".", Line);
    return value;
  }

  std::string_view data_;
  std::size_t pos_ = 0;
  std::uint32_t line_ = 0;
  bool pending_ = false;
  int pendingCode_ = 0;
  std::string_view pendingValue_;
  std::uint32_t pendingLine_ = 0;
};

// One pair of the current record. It keeps its own line so that an error found later, when the
// value is converted, still names the right place.
struct TPair {
  int Code;
  std::string_view Value;
  std::uint32_t Line;
};

// The units a leading comment of our own export names ("... units: millimetres" / "inches"),
// as $INSUNITS codes; otherwise the units found so far.
int DxfCommentUnits(std::string_view comment, int units) {
  // The comment must begin with the export's own heading. Other comments return the units passed
  // in, so a later remark cannot erase a unit already found. The results 4 and 1 are the header
  // codes for millimetres and inches.
  const std::string text = Upper(Trimmed(comment));
  if (text.rfind("TESSALINE DXF", 0) != 0) return units;
  if (text.find("UNITS: MILLIMETRES") != std::string::npos) return 4;
  if (text.find("UNITS: INCHES") != std::string::npos) return 1;
  return units;
}

class TDxfParser {
public:
  TDxfParser(std::string_view data, TDxfDrawing& drawing) : tokens_(data), drawing_(drawing) {}

  void Run() {
    bool anySection = false;
    int commentUnits = -1;
    // Applied by a destructor so that it takes effect on both normal ways out of Run: the return
    // at EOF and the end of the loop.
    struct TApplyComment {
      TDxfDrawing& Drawing;
      int& Units;
      // A drawing whose header names no units takes the unit its leading comment names.
      ~TApplyComment() {
        // Only a negative code counts as no unit named. A header that states 0 keeps its 0, and
        // the comment is not used.
        if (Drawing.Header.InsUnits < 0) Drawing.Header.InsUnits = Units;
      }
    } apply{drawing_, commentUnits};
    while (tokens_.Next()) {
      if (tokens_.Code == 999) {
        // Only comments ahead of the first section can name the unit.
        if (!anySection) commentUnits = DxfCommentUnits(tokens_.Text(), commentUnits);
        continue;
      }
      if (tokens_.Is(0, "EOF")) return;
      if (!tokens_.Is(0, "SECTION")) throw EDxfError("A section was expected, not " + Quoted(tokens_.Text()) + ".", tokens_.Line);
      NextOrCut();
      if (tokens_.Code != 2) throw EDxfError("The section has no name.", tokens_.Line);
      const std::string name = Upper(Trimmed(tokens_.Text()));
      anySection = true;
      if (name == "HEADER") ReadHeader();
      else if (name == "BLOCKS") ReadBlocks();
      else if (name == "ENTITIES") ReadEntities(drawing_.ModelSpace, "ENDSEC");
      else SkipSection();
    }
    // Writers that leave out the final EOF are accepted, as long as no section was cut.
    if (!anySection) throw EDxfError("The file holds no drawing.", 0);
  }

private:
  // For use inside a section, where running out of data means a cut file. Run calls Next directly,
  // because between sections the data may end.
  void NextOrCut() {
    if (!tokens_.Next()) throw EDxfError(kTruncatedText, tokens_.Line);
  }

  void SkipSection() {
    for (;;) {
      NextOrCut();
      if (tokens_.Is(0, "ENDSEC")) return;
      if (tokens_.Is(0, "EOF")) throw EDxfError(kTruncatedText, tokens_.Line);
    }
  }

  void ReadHeader() {
    // A header variable spans several pairs: code 9 gives its name and the following pairs its
    // values. The name is therefore kept until the next code 9.
    std::string variable;
    for (;;) {
      NextOrCut();
      if (tokens_.Is(0, "ENDSEC")) break;
      // Any code 0 other than ENDSEC means the header was never closed.
      if (tokens_.Code == 0) throw EDxfError(kTruncatedText, tokens_.Line);
      if (tokens_.Code == 9) {
        variable = Upper(Trimmed(tokens_.Text()));
      } else if (variable == "$INSUNITS" && tokens_.Code == 70) {
        drawing_.Header.InsUnits = tokens_.Int();
      } else if (variable == "$ACADVER" && tokens_.Code == 1) {
        drawing_.Header.Version = Upper(Trimmed(tokens_.Text()));
      }
    }
    // From R2007 on, texts are UTF-8.
    const std::string& v = drawing_.Header.Version;
    // With equal lengths, comparing the strings orders the versions: AC1015 sorts before AC1021
    // and AC1032 after it. Without a version, texts are not taken as UTF-8.
    drawing_.Header.Utf8 = v.size() == 6 && v.compare(0, 2, "AC") == 0 && v >= "AC1021";
  }

  void ReadBlocks() {
    for (;;) {
      NextOrCut();
      if (tokens_.Code == 999) continue;
      if (tokens_.Is(0, "ENDSEC")) return;
      if (!tokens_.Is(0, "BLOCK")) {
        if (tokens_.Code == 0 && (tokens_.Is(0, "EOF") || tokens_.Is(0, "SECTION"))) throw EDxfError(kTruncatedText, tokens_.Line);
        // Anything else between blocks is read past.
        ReadPairs();
        continue;
      }
      TDxfBlock block;
      block.Line = tokens_.Line;
      ReadPairs();
      for (const TPair& p : pairs_) {
        // Makes this pair the current one, so that Int and Double below convert it and report its
        // line.
        Set(p);
        switch (p.Code) {
          case 2: block.Name = Upper(Trimmed(p.Value)); break;
          // Bit 4 marks a block that is an external reference.
          case 70: block.External = (tokens_.Int() & 4) != 0; break;
          case 10: block.Base.x = tokens_.Double(); break;
          case 20: block.Base.y = tokens_.Double(); break;
          case 30: block.Base.z = tokens_.Double(); break;
          default: break;
        }
      }
      // ReadPairs has put back the code 0 after the block's header, so this call starts at the
      // block's first entity.
      ReadEntities(block.Entities, "ENDBLK");
      ReadPairs();  // the end marker's own groups
      // Stored only once its end marker has been read.
      drawing_.Blocks.push_back(std::move(block));
    }
  }

  // Entities up to the end marker (0 ENDSEC, 0 ENDBLK), which is consumed.
  void ReadEntities(std::vector<TDxfEntity>& list, const char* end) {
    // Reset on entry and on leaving, so that a vertex cannot join a polyline of another list.
    open_ = -1;
    dropping_ = false;
    for (;;) {
      NextOrCut();
      if (tokens_.Code == 999) continue;
      if (tokens_.Code != 0) throw EDxfError("An entity was expected, not group code " + std::to_string(tokens_.Code) + ".", tokens_.Line);
      const std::string type = Upper(Trimmed(tokens_.Text()));
      if (type == end) break;
      // Any of these markers in place of the expected one means the list was never closed, for
      // example ENDSEC inside a block.
      if (type == "EOF" || type == "SECTION" || type == "ENDSEC" || type == "BLOCK" || type == "ENDBLK")
        throw EDxfError(kTruncatedText, tokens_.Line);
      // Kept now because ReadPairs moves the current line on to the next record.
      const std::uint32_t line = tokens_.Line;
      ReadPairs();
      ReadEntity(type, line, list);
    }
    open_ = -1;
  }

  // The pairs of one record, up to (not including) the next code 0. The record's own values end
  // where an embedded object begins (group 101, "Embedded Object", which drawings of R2018 and
  // later append to multi-line texts and attributes): its pairs repeat codes 10, 11, 40, 46, 71
  // and others with meanings of their own (a column setup's direction, point, widths and type),
  // and neither they nor the extended data after them are the record's. They are read past.
  void ReadPairs() {
    pairs_.clear();
    bool embedded = false;
    for (;;) {
      NextOrCut();
      if (tokens_.Code == 0) {
        // The code 0 belongs to the next record; putting it back lets the caller's loop read it as
        // that record's start.
        tokens_.Unread();
        return;
      }
      // Stays set until the next code 0, so nothing after the marker is collected for this record.
      if (tokens_.Code == 101) embedded = true;
      if (embedded || tokens_.Code == 999) continue;
      pairs_.push_back(TPair{tokens_.Code, tokens_.Value, tokens_.Line});
    }
  }

  // Points a value accessor of the tokens at the pair (numbers are read where they are used).
  void Set(const TPair& p) {
    // Overwrites the current pair of the tokens. This is harmless only because ReadPairs has
    // already put the next record's start aside with Unread.
    tokens_.Code = p.Code;
    tokens_.Value = p.Value;
    tokens_.Line = p.Line;
  }
  double D(const TPair& p) {
    Set(p);
    return tokens_.Double();
  }
  int I(const TPair& p) {
    Set(p);
    return tokens_.Int();
  }

  void CountRecord(std::int64_t n = 1) {
    // The total runs over the whole file, block contents included, and is never reset between
    // sections.
    records_ += n;
    if (records_ > kMaxDxfItems) throw EDxfError(kDxfTooManyItemsText, tokens_.Line);
  }
  void CountPoint(std::uint32_t line) {
    // Vertices, knots, weights, control points and fit points share this one limit, four times
    // that for records. It is checked before the point is stored, so the lists cannot grow past
    // it.
    if (++points_ > 4 * kMaxDxfItems) throw EDxfError(kDxfTooManyItemsText, line);
  }

  // Reads the groups every entity may carry: paper space, visibility and the extrusion.
  bool ReadCommon(TDxfEntity& e) {
    bool keep = true;
    for (const TPair& p : pairs_) {
      switch (p.Code) {
        // A non-zero 67 (paper space) or 60 (invisible) drops the entity. Once it is dropped,
        // later flags are no longer converted, but the loop goes on.
        case 67: keep = keep && I(p) == 0; break;
        case 60: keep = keep && I(p) == 0; break;
        case 210: e.Normal.x = D(p); break;
        case 220: e.Normal.y = D(p); break;
        case 230: e.Normal.z = D(p); break;
        default: break;
      }
    }
    return keep;
  }

  void ReadEntity(const std::string& type, std::uint32_t line, std::vector<TDxfEntity>& list) {
    // The vertices of a polyline follow it up to its SEQEND.
    if (type == "VERTEX") {
      // A vertex outside a polyline is ignored.
      if (open_ >= 0 || dropping_) ReadVertex();
      return;
    }
    if (type == "SEQEND") {
      CloseOpenPolyline(list);
      return;
    }
    // Any other record ends the open polyline, so a missing SEQEND is tolerated.
    CloseOpenPolyline(list);
    TDxfEntity e;
    e.Line = line;
    const bool keep = ReadCommon(e);
    if (type == "POLYLINE") {
      // Its vertices are read (and dropped with it when it is not drawn).
      dropping_ = !keep;
      // The header reader counts and stores the entity itself, because the vertices that follow
      // need it in place; hence the return without reaching the common end.
      if (keep) ReadPolylineHeader(e, list);
      return;
    }
    // Checked before the type, so hidden and paper-space entities disappear silently and are not
    // reported as skipped.
    if (!keep) return;
    if (type == "LINE") ReadLine(e);
    else if (type == "CIRCLE" || type == "ARC") ReadCircular(e, type == "ARC");
    else if (type == "ELLIPSE") ReadEllipse(e);
    else if (type == "LWPOLYLINE") ReadLwPolyline(e);
    else if (type == "SPLINE") ReadSpline(e);
    else if (type == "INSERT") ReadInsert(e);
    else if (type == "TEXT" || type == "ATTRIB") {
      // A hidden attribute returns before it is counted or listed.
      if (!ReadText(e, type == "ATTRIB")) return;
    } else if (type == "MTEXT") ReadMText(e);
    else if (type == "ATTDEF" || type == "VIEWPORT") return;  // definitions and windows draw nothing
    else MarkSkipped(e, type);
    CountRecord();
    list.push_back(e);
  }

  void MarkSkipped(TDxfEntity& e, const std::string& type) {
    e.Kind = TDxfKind::Skipped;
    // Each type name is stored once and the entities share its index: HATCH, DIMENSION, HATCH get
    // 0, 1, 0. The skipped entity stays in the list.
    auto found = skippedIndex_.find(type);
    if (found == skippedIndex_.end()) {
      found = skippedIndex_.emplace(type, static_cast<int>(drawing_.SkippedNames.size())).first;
      drawing_.SkippedNames.push_back(type);
    }
    e.Data = found->second;
  }

  void ReadLine(TDxfEntity& e) {
    // P0 is the start and P1 the end. A coordinate the file leaves out keeps the entity's default.
    e.Kind = TDxfKind::Line;
    for (const TPair& p : pairs_) {
      switch (p.Code) {
        case 10: e.P0.x = D(p); break;
        case 20: e.P0.y = D(p); break;
        case 30: e.P0.z = D(p); break;
        case 11: e.P1.x = D(p); break;
        case 21: e.P1.y = D(p); break;
        case 31: e.P1.z = D(p); break;
        default: break;
      }
    }
  }

  void ReadCircular(TDxfEntity& e, bool arc) {
    e.Kind = arc ? TDxfKind::Arc : TDxfKind::Circle;
    for (const TPair& p : pairs_) {
      switch (p.Code) {
        case 10: e.P0.x = D(p); break;
        case 20: e.P0.y = D(p); break;
        case 30: e.P0.z = D(p); break;
        // V holds the radius, then the start and end angles, just as the file gives them; DXF
        // states these in degrees and nothing is converted here.
        case 40: e.V[0] = D(p); break;
        case 50: e.V[1] = D(p); break;
        case 51: e.V[2] = D(p); break;
        default: break;
      }
    }
  }

  void ReadEllipse(TDxfEntity& e) {
    e.Kind = TDxfKind::Ellipse;
    // Ratio 1 and an end parameter of two pi stand in when the file omits them. Unlike arcs,
    // ellipses carry their parameters in radians, and P1 is the major axis relative to the centre.
    e.V[0] = 1.0;
    e.V[2] = 2.0 * M_PI;
    for (const TPair& p : pairs_) {
      switch (p.Code) {
        case 10: e.P0.x = D(p); break;
        case 20: e.P0.y = D(p); break;
        case 30: e.P0.z = D(p); break;
        case 11: e.P1.x = D(p); break;
        case 21: e.P1.y = D(p); break;
        case 31: e.P1.z = D(p); break;
        case 40: e.V[0] = D(p); break;
        case 41: e.V[1] = D(p); break;
        case 42: e.V[2] = D(p); break;
        default: break;
      }
    }
  }

  void ReadLwPolyline(TDxfEntity& e) {
    e.Kind = TDxfKind::LwPolyline;
    TDxfPolyline poly;
    std::int64_t announced = -1;
    for (const TPair& p : pairs_) {
      switch (p.Code) {
        case 90: announced = I(p); break;
        case 70: poly.Closed = (I(p) & 1) != 0; break;
        case 38: poly.Elevation = D(p); break;
        case 10:
          CountPoint(p.Line);
          // Code 10 opens a new vertex, and codes 20 and 42 fill the one opened last. With 10, 20,
          // 42, 10, 20 the bulge therefore belongs to the first of two vertices. A 20 or 42 before
          // any 10 is ignored.
          poly.Vertices.push_back(TDxfVertex{D(p), 0.0, 0.0, 0.0});
          break;
        case 20:
          if (!poly.Vertices.empty()) poly.Vertices.back().y = D(p);
          break;
        case 42:
          if (!poly.Vertices.empty()) poly.Vertices.back().Bulge = D(p);
          break;
        default: break;
      }
    }
    // Fewer vertices than announced suggest lost data and refuse the file; more are accepted, and
    // without code 90 the test always passes.
    if (announced > static_cast<std::int64_t>(poly.Vertices.size()))
      throw EDxfError("The polyline announces " + std::to_string(announced) + " vertices but holds " +
                          std::to_string(poly.Vertices.size()) + ".",
                      e.Line);
    // Done after the loop, so the elevation reaches each vertex wherever code 38 stood in the
    // record.
    for (TDxfVertex& v : poly.Vertices) v.z = poly.Elevation;
    // The size before the append is the new polyline's index: with two already stored, Data
    // becomes 2.
    e.Data = static_cast<std::int32_t>(drawing_.Polylines.size());
    drawing_.Polylines.push_back(std::move(poly));
  }

  void ReadPolylineHeader(TDxfEntity& e, std::vector<TDxfEntity>& list) {
    e.Kind = TDxfKind::Polyline;
    TDxfPolyline poly;
    int flags = 0;
    for (const TPair& p : pairs_) {
      switch (p.Code) {
        case 70: flags = I(p); break;
        case 30: poly.Elevation = D(p); break;
        default: break;
      }
    }
    // Meshes and polyface meshes are surfaces, not lines.
    if ((flags & (16 | 64)) != 0) {
      MarkSkipped(e, "POLYLINE");
      // Counted and listed here because the caller returns straight after this method. The
      // surface's vertices are then dropped as they arrive.
      CountRecord();
      list.push_back(e);
      dropping_ = true;
      return;
    }
    // Bit 1 closes the polyline and bit 8 makes it three-dimensional.
    poly.Closed = (flags & 1) != 0;
    poly.Is3D = (flags & 8) != 0;
    e.Data = static_cast<std::int32_t>(drawing_.Polylines.size());
    drawing_.Polylines.push_back(std::move(poly));
    CountRecord();
    list.push_back(e);
    // An index rather than a pointer, as the list may move its elements when it grows.
    open_ = e.Data;
  }

  void ReadVertex() {
    TDxfVertex v;
    int flags = 0;
    for (const TPair& p : pairs_) {
      switch (p.Code) {
        case 10: v.x = D(p); break;
        case 20: v.y = D(p); break;
        case 30: v.z = D(p); break;
        case 42: v.Bulge = D(p); break;
        case 70: flags = I(p); break;
        default: break;
      }
    }
    // The numbers were converted before this test, so a damaged value refuses the file even in a
    // polyline that is not drawn.
    if (dropping_ || open_ < 0) return;
    // The frame of a spline-fit polyline is not drawn; its fitted vertices are.
    if ((flags & 16) != 0) return;
    CountPoint(tokens_.Line);
    TDxfPolyline& poly = drawing_.Polylines[static_cast<std::size_t>(open_)];
    // A flat polyline takes its height from the header, whatever z its vertices state.
    if (!poly.Is3D) v.z = poly.Elevation;
    poly.Vertices.push_back(v);
  }

  void CloseOpenPolyline(std::vector<TDxfEntity>&) {
    // Nothing has to be finished: the vertices were added to the stored polyline one by one.
    open_ = -1;
    dropping_ = false;
  }

  void ReadSpline(TDxfEntity& e) {
    e.Kind = TDxfKind::Spline;
    TDxfSpline s;
    // Minus one means not announced, which passes the checks below whatever was read.
    std::int64_t knots = -1, controls = -1, fits = -1;
    for (const TPair& p : pairs_) {
      switch (p.Code) {
        case 70: s.Flags = I(p); break;
        case 71: s.Degree = I(p); break;
        case 72: knots = I(p); break;
        case 73: controls = I(p); break;
        case 74: fits = I(p); break;
        case 40:
          CountPoint(p.Line);
          s.Knots.push_back(D(p));
          break;
        case 41:
          CountPoint(p.Line);
          s.Weights.push_back(D(p));
          break;
        case 10:
          CountPoint(p.Line);
          s.ControlPoints.push_back(TDxfPoint{D(p), 0.0, 0.0});
          break;
        case 20:
          if (!s.ControlPoints.empty()) s.ControlPoints.back().y = D(p);
          break;
        case 30:
          if (!s.ControlPoints.empty()) s.ControlPoints.back().z = D(p);
          break;
        case 11:
          CountPoint(p.Line);
          s.FitPoints.push_back(TDxfPoint{D(p), 0.0, 0.0});
          break;
        case 21:
          if (!s.FitPoints.empty()) s.FitPoints.back().y = D(p);
          break;
        case 31:
          if (!s.FitPoints.empty()) s.FitPoints.back().z = D(p);
          break;
        // The x coordinate alone marks a tangent as given; y and z only fill it in.
        case 12: s.StartTangent.x = D(p), s.HasStartTangent = true; break;
        case 22: s.StartTangent.y = D(p); break;
        case 32: s.StartTangent.z = D(p); break;
        case 13: s.EndTangent.x = D(p), s.HasEndTangent = true; break;
        case 23: s.EndTangent.y = D(p); break;
        case 33: s.EndTangent.z = D(p); break;
        default: break;
      }
    }
    auto check = [&](std::int64_t announced, std::size_t given, const char* what) {
      // Only a shortfall is an error: 8 announced knots with 6 read refuse the file, while 10 read
      // would pass.
      if (announced > static_cast<std::int64_t>(given))
        throw EDxfError("The spline announces " + std::to_string(announced) + " " + what + " but holds " +
                            std::to_string(given) + ".",
                        e.Line);
    };
    check(knots, s.Knots.size(), "knots");
    check(controls, s.ControlPoints.size(), "control points");
    check(fits, s.FitPoints.size(), "fit points");
    e.Data = static_cast<std::int32_t>(drawing_.Splines.size());
    drawing_.Splines.push_back(std::move(s));
  }

  void ReadInsert(TDxfEntity& e) {
    e.Kind = TDxfKind::Insert;
    TDxfInsert ins;
    for (const TPair& p : pairs_) {
      switch (p.Code) {
        // Upper-cased like the block names, so that the two match whatever case the file uses.
        // Only the name is kept, so the block may be read later than its insertion.
        case 2: ins.Block = Upper(Trimmed(p.Value)); break;
        case 10: e.P0.x = D(p); break;
        case 20: e.P0.y = D(p); break;
        case 30: e.P0.z = D(p); break;
        case 41: ins.ScaleX = D(p); break;
        case 42: ins.ScaleY = D(p); break;
        case 50: ins.Rotation = D(p); break;
        case 70: ins.Columns = I(p); break;
        case 71: ins.Rows = I(p); break;
        case 44: ins.ColumnSpacing = D(p); break;
        case 45: ins.RowSpacing = D(p); break;
        default: break;
      }
    }
    if (ins.Columns > kMaxArrayCount || ins.Rows > kMaxArrayCount)
      throw EDxfError("The block insertion repeats its block " + std::to_string(ins.Columns) + " by " +
                          std::to_string(ins.Rows) + " times.",
                      e.Line);
    // A count of zero or below is read as one, so the block is placed at least once.
    ins.Columns = std::max(ins.Columns, 1);
    ins.Rows = std::max(ins.Rows, 1);
    e.Data = static_cast<std::int32_t>(drawing_.Inserts.size());
    drawing_.Inserts.push_back(std::move(ins));
  }

  static void AppendRaw(std::string& raw, std::string_view part) {
    // The room left never goes below zero: with 4000 bytes held, 96 more fit, and a full text
    // takes nothing. The excess is cut without an error.
    const std::size_t room = kMaxRawTextBytes - std::min(raw.size(), kMaxRawTextBytes);
    raw.append(part.substr(0, room));
  }

  // False for an attribute that is not shown.
  bool ReadText(TDxfEntity& e, bool attribute) {
    e.Kind = attribute ? TDxfKind::Attrib : TDxfKind::Text;
    TDxfText t;
    int flags = 0;
    for (const TPair& p : pairs_) {
      switch (p.Code) {
        case 1: AppendRaw(t.Raw, p.Value); break;
        case 10: e.P0.x = D(p); break;
        case 20: e.P0.y = D(p); break;
        case 30: e.P0.z = D(p); break;
        case 11: e.P1.x = D(p), t.HasSecondPoint = true; break;
        case 21: e.P1.y = D(p); break;
        case 31: e.P1.z = D(p); break;
        case 40: t.Height = D(p); break;
        case 50: t.Rotation = D(p), t.HasRotation = true; break;
        // These flags are read only for attributes, where bit 1 means invisible.
        case 70: flags = attribute ? I(p) : 0; break;
        case 71: t.Generation = I(p); break;
        case 72: t.HAlign = I(p); break;
        // The vertical alignment is 73 for a text and 74 for an attribute.
        case 73:
          if (!attribute) t.VAlign = I(p);
          break;
        case 74:
          if (attribute) t.VAlign = I(p);
          break;
        default: break;
      }
    }
    // Leaves before the text is stored, so the list holds no text without an entity.
    if ((flags & 1) != 0) return false;
    e.Data = static_cast<std::int32_t>(drawing_.Texts.size());
    drawing_.Texts.push_back(std::move(t));
    return true;
  }

  void ReadMText(TDxfEntity& e) {
    e.Kind = TDxfKind::MText;
    TDxfText t;
    std::string_view last;
    for (const TPair& p : pairs_) {
      switch (p.Code) {
        // Long texts come in pieces of group 3, the last piece in group 1.
        case 3: AppendRaw(t.Raw, p.Value); break;
        // Held back and appended after the loop, so the last piece ends the text even if group 1
        // comes before a group 3.
        case 1: last = p.Value; break;
        case 10: e.P0.x = D(p); break;
        case 20: e.P0.y = D(p); break;
        case 30: e.P0.z = D(p); break;
        // Direction and rotation each set a flag of their own; which of them counts is not decided
        // here.
        case 11: e.P1.x = D(p), t.HasDirection = true; break;
        case 21: e.P1.y = D(p); break;
        case 31: e.P1.z = D(p); break;
        case 40: t.Height = D(p); break;
        case 50: t.Rotation = D(p), t.HasRotation = true; break;
        case 71: t.Attachment = I(p); break;
        default: break;
      }
    }
    AppendRaw(t.Raw, last);
    e.Data = static_cast<std::int32_t>(drawing_.Texts.size());
    drawing_.Texts.push_back(std::move(t));
  }

  TDxfTokens tokens_;
  TDxfDrawing& drawing_;
  // Refilled for each record, so its content is valid only until the next ReadPairs.
  std::vector<TPair> pairs_;
  std::unordered_map<std::string, int> skippedIndex_;
  // The polyline whose vertices are being read (-1 none), or one being dropped.
  int open_ = -1;
  bool dropping_ = false;
  std::int64_t records_ = 0;
  std::int64_t points_ = 0;
};

}  // namespace

// The message carries the line for general handlers, while the bare reason and the number are kept
// apart for callers that word it themselves. A line of 0 or less adds nothing.
EDxfError::EDxfError(const AnsiString& reason, std::int64_t line)
    : Exception(line > 0 ? reason + " (line " + std::to_string(line) + ")" : reason), FReason(reason), FLine(line) {}

bool IsBinaryDxf(std::string_view data) {
  static constexpr std::string_view kSentinel{"AutoCAD Binary DXF\r\n\x1a", 21};
  // For data shorter than the marker, substr returns what there is, which then compares unequal;
  // empty data is simply not binary.
  return data.substr(0, kSentinel.size()) == kSentinel;
}

TDxfDrawing ReadDxf(std::string_view data) {
  // Tested first, because the binary form would otherwise fail with a misleading error about a bad
  // group code.
  if (IsBinaryDxf(data)) throw EDxfError(kBinaryDxfText, 0);
  // A byte-order mark before the first group code.
  if (data.substr(0, 3) == "\xEF\xBB\xBF") data.remove_prefix(3);
  TDxfDrawing drawing;
  TDxfParser(data, drawing).Run();
  return drawing;
}

TDxfDrawing ReadDxfFile(const AnsiString& fileName) {
  // Opened at its end, so that tellg gives the size straight away.
  std::ifstream in(fileName, std::ios::binary | std::ios::ate);
  if (!in) throw EDxfError("The file cannot be read.", 0);
  const std::streamoff size = in.tellg();
  if (size < 0) throw EDxfError("The file cannot be read.", 0);
  // Checked before the buffer is allocated.
  if (static_cast<std::uint64_t>(size) > kMaxFileBytes) throw EDxfError("The file is too large.", 0);
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.seekg(0);
  // An empty file skips the read and is refused by the parser as holding no drawing.
  if (size > 0 && !in.read(bytes.data(), size)) throw EDxfError("The file cannot be read.", 0);
  // The buffer stays alive for the whole parse, as the token views require.
  return ReadDxf(bytes);
}
