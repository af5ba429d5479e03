#include "millops/exact_lines_key.h"

#include <typeinfo>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/kernel/item_cast.h"
#include "drawing/straight.h"

namespace {

bool AppendLine(std::string& key, CGraphic* line) {
  const std::type_info& type = typeid(*line);
  if (type == typeid(CStraight)) {
    const auto* straight = static_cast<CStraight*>(line);
    key += 's';
    AppendExactValue(key, static_cast<double>(straight->DeltaX));
    AppendExactValue(key, static_cast<double>(straight->DeltaY));
  } else if (type == typeid(CArc)) {
    const auto* arc = static_cast<CArc*>(line);
    key += 'a';
    AppendExactValue(key, static_cast<double>(arc->Radius));
    AppendExactValue(key, static_cast<double>(arc->StartAngle));
    AppendExactValue(key, static_cast<double>(arc->DeltaAngle));
  } else if (type == typeid(CCircle)) {
    key += 'c';
    AppendExactValue(key, static_cast<double>(static_cast<CCircle*>(line)->Radius));
  } else {
    return false;
  }
  for (double value : {static_cast<double>(line->PositionX), static_cast<double>(line->PositionY),
                       static_cast<double>(line->CentreOffsetX), static_cast<double>(line->CentreOffsetY),
                       static_cast<double>(line->Angle), static_cast<double>(line->ScaleX),
                       static_cast<double>(line->ScaleY)})
    AppendExactValue(key, value);
  key += line->Reversed ? 'r' : 'f';
  AppendExactValue(key, line->GetLineMachineTool());
  return true;
}

}  // namespace

bool AppendExactLines(std::string& key, CDrawingPrim* item) {
  if (item == nullptr) {
    key += 'n';
    return true;
  }
  if (auto* line = ItemCast<CGraphic>(item)) {
    key += 'l';
    return AppendLine(key, line) && (key += '|', true);
  }
  auto* group = dynamic_cast<CGroup*>(item);
  if (group == nullptr) return false;
  key += 'g';
  AppendExactValue(key, group->GetObjCount());
  AppendExactValue(key, group->GetGroupCount());
  AppendExactValue(key, item->GetLineMachineTool());
  const int count = item->GetItemsCount();
  AppendExactValue(key, count);
  for (int i = 0; i < count; ++i) {
    auto* line = ItemCast<CGraphic>(item->GetItem(i));
    if (line == nullptr || !AppendLine(key, line)) return false;
  }
  key += '|';
  return true;
}
