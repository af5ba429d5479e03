#include "drawing/profile_regions.h"

#include <string>
#include <utility>
#include <vector>

#include "drawing/collection.h"
#include "drawing/collection_operations.h"
#include "drawing/graphic.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/assertion.h"
#include "foundation/system_helpers.h"

namespace {
TViewProfileBuilder& Installed() {
  static TViewProfileBuilder builder;
  return builder;
}
}  // namespace

TViewProfileBuilder SetViewProfileBuilder(TViewProfileBuilder builder) {
  return std::exchange(Installed(), std::move(builder));
}

void BuildViewProfileRegions(CCollectionDrawingContainer* design, std::uint8_t viewKind, bool firstFlag,
                             bool secondFlag, CDrawingContainer* target, bool lastFlag) {
  if (design == nullptr || !Installed()) return;
  Installed()(design, viewKind, firstFlag, secondFlag, target, lastFlag);
}

namespace {

bool IsGeneratedItem(CDrawingPrim* item) {
  return item != nullptr && item->CopySourceIdent == -1 && item->Linked && item->Auxiliary;
}

void RemoveGeneratedFromView(CMachineDrawingContainer& view) {
  // The lines go at once, last first as one by one would: a generated outline of thousands of
  // lines would otherwise have its group's box worked out again after each.
  std::vector<CGraphic*> lines;
  for (int i = view.GetGraphObjCount() - 1; i >= 0; --i) {
    CGraphic* p = view.GetGraphObj(i);
    if (IsGeneratedItem(p)) lines.push_back(p);
  }
  view.DeleteGraphics(lines);
  for (bool found = true; found;) {
    found = false;
    for (int i = view.GetGroupObjCount() - 1; i >= 0; --i) {
      CGroup* g = view.GetGroupObj(i);
      if (!IsGeneratedItem(g)) continue;
      view.DeleteRegionGroup(g);
      found = true;
      break;
    }
  }
}

}  // namespace

void RemoveGeneratedViewLines(CCollectionDrawingContainer* design) {
  if (design == nullptr) return;
  for (int i = 0; i < 6 && i < design->GetCount(); ++i) {
    CMachineDrawingContainer* view = GetMachineView(*design, i);
    if (view == nullptr) continue;
    try {
      RemoveGeneratedFromView(*view);
    } catch (const EAssertionFailed&) {
      throw;
    } catch (const std::exception& e) {
      // The next view is still cleaned; the failure is kept for whoever looks into it.
      try {
        AppendToExceptionLog("Generated lines of view " + std::to_string(i) + " not removed: " + e.what());
      } catch (const std::exception&) {
        // Nothing more can be done about a log that cannot be written.
      }
    }
  }
}
