// Item records for the stream tests: the hand-written bytes every item record starts with, and
// one item read from or written to a memory stream as the design file does.
#pragma once

#include <cfloat>
#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/component_stream.h"
#include "drawing/graphic.h"
#include "foundation/streams.h"
#include "support/test_view.h"

// The record of CGraphic: ident, position, centre offset, width, colour, then (version 25 on)
// the reversed byte.
inline ByteBuilder& GraphicHeader(ByteBuilder& b, std::int32_t ident, bool withReversed = true) {
  b.I32(ident).F64(1.5).F64(-2.0).F64(0.25).F64(0.5).F64(0.05).U32(0x0000FF00);
  if (withReversed) b.U8(0);
  return b;
}

// The current machine record (marker 1008).
inline ByteBuilder& MachineRecord(ByteBuilder& b) {
  return b.I32(1008).F64(3.0).U8(1).F64(DBL_MAX).Component("CMachineParams").U8(255).I32(-1).U8(0).U8(0).U8(1)
      .F64(4.5).U8(1);
}

// Reads one item of class T into the view; `used` gets the bytes read.
template <typename T>
std::unique_ptr<T> LoadItem(const std::vector<std::uint8_t>& bytes, TestView& view, std::int64_t* used = nullptr) {
  TMemoryStream in(bytes);
  auto item = ReadComponentAs<T>(in);
  item->SetParent(&view);
  item->LoadFromStream(&in);
  if (used != nullptr) *used = in.GetPosition();
  return item;
}

inline std::vector<std::uint8_t> SaveItem(CGraphic& item) {
  TMemoryStream out;
  WriteComponent(out, item);
  item.SaveToStream(&out);
  return out.Bytes();
}
