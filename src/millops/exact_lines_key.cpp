#include "millops/exact_lines_key.h"

#include <cstring>
#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/straight.h"

namespace {

// The bytes of one line's record, gathered before they go into the key in one piece.
class TLineRecord {
public:
  void Add(char c) { bytes_[size_++] = c; }
  template <typename T>
  void Add(const T& value) {
    std::memcpy(bytes_ + size_, &value, sizeof value);
    size_ += sizeof value;
  }
  void AppendTo(std::string& key) const { key.append(bytes_, size_); }

private:
  // A kind, at most three sizes, seven places and transforms, a direction and a line type.
  char bytes_[1 + 10 * sizeof(double) + 1 + 8] = {};
  std::size_t size_ = 0;
};

// The reference point is subtracted from the lines' places when given.
bool AppendLine(std::string& key, CGraphic* line, const T2DPoint* reference) {
  TLineRecord record;
  const std::type_info& type = typeid(*line);
  if (type == typeid(CStraight)) {
    const auto* straight = static_cast<CStraight*>(line);
    record.Add('s');
    record.Add(static_cast<double>(straight->DeltaX));
    record.Add(static_cast<double>(straight->DeltaY));
  } else if (type == typeid(CArc)) {
    const auto* arc = static_cast<CArc*>(line);
    record.Add('a');
    record.Add(static_cast<double>(arc->Radius));
    record.Add(static_cast<double>(arc->StartAngle));
    record.Add(static_cast<double>(arc->DeltaAngle));
  } else if (type == typeid(CCircle)) {
    record.Add('c');
    record.Add(static_cast<double>(static_cast<CCircle*>(line)->Radius));
  } else {
    return false;
  }
  double x = line->PositionX, y = line->PositionY;
  if (reference != nullptr) {
    // A turned or scaled line is placed through its transform: only plain lines are known to
    // move with their place.
    if (line->Angle != 0.0 || line->ScaleX != 1.0 || line->ScaleY != 1.0) return false;
    x -= reference->x;
    y -= reference->y;
  }
  for (double value : {x, y, static_cast<double>(line->CentreOffsetX), static_cast<double>(line->CentreOffsetY),
                       static_cast<double>(line->Angle), static_cast<double>(line->ScaleX),
                       static_cast<double>(line->ScaleY)})
    record.Add(value);
  record.Add(line->Reversed ? 'r' : 'f');
  record.Add(line->GetLineMachineTool());
  record.AppendTo(key);
  return true;
}

bool AppendLines(std::string& key, CDrawingPrim* item, const T2DPoint* reference) {
  if (item == nullptr) {
    key += 'n';
    return true;
  }
  if (auto* line = ItemCast<CGraphic>(item)) {
    key += 'l';
    return AppendLine(key, line, reference) && (key += '|', true);
  }
  auto* group = ItemCast<CGroup>(item);
  if (group == nullptr) return false;
  key += 'g';
  AppendExactValue(key, group->GetObjCount());
  AppendExactValue(key, group->GetGroupCount());
  AppendExactValue(key, item->GetLineMachineTool());
  const int count = item->GetItemsCount();
  AppendExactValue(key, count);
  // Room for the lines' records at once.
  key.reserve(key.size() + static_cast<std::size_t>(count) * 96 + 1);
  for (int i = 0; i < count; ++i) {
    auto* line = ItemCast<CGraphic>(item->GetItem(i));
    if (line == nullptr || !AppendLine(key, line, reference)) return false;
  }
  key += '|';
  return true;
}

}  // namespace

bool AppendExactLines(std::string& key, CDrawingPrim* item) { return AppendLines(key, item, nullptr); }

bool LinesReferencePoint(CDrawingPrim* item, T2DPoint& reference) {
  if (item == nullptr) return false;
  auto* line = ItemCast<CGraphic>(item);
  if (line == nullptr && item->GetItemsCount() > 0) line = ItemCast<CGraphic>(item->GetItem(0));
  if (line == nullptr) return false;
  reference = {line->PositionX, line->PositionY};
  return true;
}

bool AppendMovedLines(std::string& key, CDrawingPrim* item, const T2DPoint& reference) {
  return AppendLines(key, item, &reference);
}
