// Drawing sections of design files written byte by byte from the format, for designs of older
// versions: magic "QWDRW" and two version digits with a NUL, the lock byte (version 26 on), the
// program version text (29 on), the views, the 3D preview state (23 on) and the editor mode with
// the node-editing byte (27 on). Each view is a machine view: its window and ident counters, its
// primitives (component stream and record), its groups (components, then records), the machine
// view's marker 1001 and the stored-heights byte.
#pragma once

#include <cfloat>
#include <cstdint>
#include <string>
#include <vector>

#include "drawing/support/test_view.h"

namespace design_bytes {

struct TEdge {
  bool Threaded = false;
  std::uint8_t ThreadType = 0;
  double Nominal = 0.0;
  double Pitch = 0.0;
  double Height = 0.0;
  bool HeightLinked = false;
};

inline ByteBuilder PlainParams() {
  ByteBuilder b;
  b.Component("CMachineParams");
  return b;
}

inline ByteBuilder SheetParams(std::int32_t cutKind) {
  ByteBuilder b;
  b.Component("TestSheetParams").I32(cutKind);
  return b;
}

inline ByteBuilder MillParams(const TEdge& nearEdge = {}, const TEdge& farEdge = {}) {
  ByteBuilder b;
  b.Component("TestMillParams");
  for (const TEdge* e : {&nearEdge, &farEdge})
    b.U8(e->Threaded ? 1 : 0).U8(e->ThreadType).F64(e->Nominal).F64(e->Pitch).F64(e->Height).U8(e->HeightLinked ? 1 : 0);
  return b;
}

struct TView {
  ByteBuilder Items;
  std::int32_t ItemCount = 0;
  ByteBuilder GroupComponents;
  ByteBuilder GroupRecords;
  std::int32_t GroupCount = 0;
  std::int32_t NextObj = 1;
  std::int32_t NextGroup = 1000001;

  // The record every primitive starts with, then its machine record (marker 1008): height in
  // mode 1, no height limit, the parameters, the machine type, no copy source, not reversed,
  // profile 0, no boundary, reference height 0, role 0.
  ByteBuilder& Head(const char* cls, std::int32_t ident, double x, double y, double cx, double cy, std::uint8_t type,
                    double height, const ByteBuilder& params) {
    Items.Component(cls).I32(ident).F64(x).F64(y).F64(cx).F64(cy).F64(0.0).U32(0).U8(0);
    Items.I32(1008).F64(height).U8(1).F64(DBL_MAX).Raw(params.Bytes.data(), params.Bytes.size());
    Items.U8(type).I32(-1).U8(0).U8(0).U8(0).F64(0.0).U8(0);
    ++ItemCount;
    if (ident >= NextObj) NextObj = ident + 1;
    return Items;
  }
  void Straight(std::int32_t ident, double x0, double y0, double x1, double y1, std::uint8_t type, double height,
                const ByteBuilder& params) {
    Head("CStraight", ident, x0, y0, (x1 - x0) / 2, (y1 - y0) / 2, type, height, params).F64(x1 - x0).F64(y1 - y0);
  }
  void Circle(std::int32_t ident, double cx, double cy, double r, std::uint8_t type, double height,
              const ByteBuilder& params) {
    Head("CCircle", ident, cx, cy, 0, 0, type, height, params).F64(r);
  }
  void Arc(std::int32_t ident, double cx, double cy, double r, double start, double sweep, std::uint8_t type,
           double height, const ByteBuilder& params) {
    Head("CArc", ident, cx, cy, 0, 0, type, height, params).F64(r).F64(start).F64(sweep);
  }
  // A TrueType text: angle, height, the characters as a short string, the two mirror bytes and
  // the font name.
  void OutlineText(std::int32_t ident, double x, double y, double textHeight, double angle, const char* text,
                   std::uint8_t type) {
    Head("COutLineTTFText", ident, x, y, 0, 0, type, 0.0, PlainParams())
        .F64(angle).F64(textHeight).Short(text).U8(0).U8(0).Short("Arial");
  }
  // A machine group of the primitives, its box and centre stored as given.
  void Group(std::int32_t ident, const std::vector<std::int32_t>& members, double minX, double maxX, double minY,
             double maxY) {
    GroupComponents.Text("TPF0").Short("CMachineGroup").U8(0).Short("GroupIdent").U8(4).I32(ident).U8(0).U8(0);
    GroupRecords.I32(static_cast<std::int32_t>(members.size())).I32(0);
    GroupRecords.F64(minX).F64(maxX).F64(minY).F64(maxY).F64(DBL_MAX).F64(DBL_MAX);
    for (std::int32_t m : members) GroupRecords.I32(m);
    GroupRecords.I32(-1);
    ++GroupCount;
    if (ident >= NextGroup) NextGroup = ident + 1;
  }
  // Four mill straights from (x0, y0) to (x1, y1) counter-clockwise and their group.
  void Rectangle(std::int32_t firstIdent, std::int32_t groupIdent, double x0, double y0, double x1, double y1,
                 double height) {
    Straight(firstIdent, x0, y0, x1, y0, 0, height, MillParams());
    Straight(firstIdent + 1, x1, y0, x1, y1, 0, height, MillParams());
    Straight(firstIdent + 2, x1, y1, x0, y1, 0, height, MillParams());
    Straight(firstIdent + 3, x0, y1, x0, y0, 0, height, MillParams());
    Group(groupIdent, {firstIdent, firstIdent + 1, firstIdent + 2, firstIdent + 3}, x0, x1, y0, y1);
  }
};

// The section with six views (the ones not given are empty).
inline std::vector<std::uint8_t> Section(int version, std::vector<TView> views) {
  views.resize(6);
  ByteBuilder b;
  const std::string digits = std::to_string(version);
  b.Text("QWDRW").Text(digits.c_str()).U8(0);
  if (version >= 26) b.U8(0);
  if (version >= 29) b.I32(4).Text("1.10");
  b.I32(static_cast<std::int32_t>(views.size()));
  for (const TView& v : views) {
    b.Component("CMachineDrawingContainer");
    b.F64(0).F64(420).F64(0).F64(297).F64(1000000.0).F64(0).F64(1000000.0).F64(1000000.0);
    b.I32(v.NextObj).I32(v.NextGroup).I32(-1);
    b.I32(v.ItemCount).Raw(v.Items.Bytes.data(), v.Items.Bytes.size());
    b.I32(v.GroupCount).Raw(v.GroupComponents.Bytes.data(), v.GroupComponents.Bytes.size());
    b.Raw(v.GroupRecords.Bytes.data(), v.GroupRecords.Bytes.size());
    b.I32(1001).U8(0);
  }
  const float rotation[4] = {0, 0, 0, 1};
  const float scale = 1.0f;
  if (version >= 23) b.Raw(rotation, 16).Raw(&scale, 4);
  if (version >= 27) b.U8(0).U8(0);
  return b.Bytes;
}

}  // namespace design_bytes
