// A plain view that the drawing tests drive by hand: it counts notifications, hands out
// serial numbers and reports the file version the test sets.
#pragma once

#include <cstdint>
#include <vector>

#include "drawing/view_callbacks.h"

class TestView : public CDrawingViewCallbacks {
public:
  void ItemCreated(CDrawingPrim* item) override { Created.push_back(item); }
  void ItemRemoved(CDrawingPrim* item) override { Removed.push_back(item); }
  void MachineTypeChanged(CMachineDrawingPrim*) override { ++TypeChanges; }
  void DetachGraphObj(CGraphic*) override { ++Detached; }
  void UndoRecordItemDestroyed(CGraphic*) override { ++UndoRecords; }
  TColorRef GetDefaultItemColour() override { return DefaultColour; }
  std::int32_t TakeSerialNumber() override { return NextSerial++; }
  int GetFileVersion() override { return Version; }
  CStraight* AddStraight(double, double, double, double) override { return nullptr; }
  CCircle* AddCircle(double, double, double) override { return nullptr; }
  CArc* AddArc(double, double, double, double, double) override { return nullptr; }
  CSpline* AddSpline(const double[4], const double[4]) override { return nullptr; }

  std::vector<CDrawingPrim*> Created;
  std::vector<CDrawingPrim*> Removed;
  int TypeChanges = 0;
  int Detached = 0;
  int UndoRecords = 0;
  TColorRef DefaultColour = 0x00123456;
  std::int32_t NextSerial = 1;
  int Version = kCurrentFileVersion;
};

// Little-endian bytes written by hand for golden fixtures.
class ByteBuilder {
public:
  ByteBuilder& U8(std::uint8_t v) { Bytes.push_back(v); return *this; }
  ByteBuilder& I32(std::int32_t v) { return Raw(&v, 4); }
  ByteBuilder& U32(std::uint32_t v) { return Raw(&v, 4); }
  ByteBuilder& F64(double v) { return Raw(&v, 8); }
  ByteBuilder& Text(const char* s) {
    while (*s) Bytes.push_back(static_cast<std::uint8_t>(*s++));
    return *this;
  }
  // A short string: length byte, then the characters.
  ByteBuilder& Short(const char* s) {
    std::size_t n = 0;
    while (s[n] != 0) ++n;
    Bytes.push_back(static_cast<std::uint8_t>(n));
    return Text(s);
  }
  // "TPF0", the class name, an empty component name, no properties, no children.
  ByteBuilder& Component(const char* className) {
    return Text("TPF0").Short(className).U8(0).U8(0).U8(0);
  }
  ByteBuilder& Raw(const void* p, std::size_t n) {
    const auto* b = static_cast<const std::uint8_t*>(p);
    Bytes.insert(Bytes.end(), b, b + n);
    return *this;
  }
  std::vector<std::uint8_t> Bytes;
};
