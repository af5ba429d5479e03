/*
 * Keeps one shared object that passes requests on to closures supplied at its creation and holds a
 * list of error points. A static unique_ptr owns the object, while the global pointer is what
 * other code reads; the create and destroy functions change both together. The job-command
 * dispatcher is a separate global that does not depend on the object's lifetime.
 */
#include "app/appearance_manager.h"

#include <memory>

#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
#include "foundation/assertion.h"

CZOVAppearenceManager* ZOVAppearenceManager = nullptr;
TJobCommandFunc JobCommandFunc;

namespace {
// The owner sits in a function-local static, so it exists from its first use, whatever the order
// in which other globals are initialised.
std::unique_ptr<CZOVAppearenceManager>& OwnedManager() {
  static std::unique_ptr<CZOVAppearenceManager> manager;
  return manager;
}
}  // namespace

CZOVAppearenceManager::CZOVAppearenceManager(C2DEditor* editor, CMachineCollectionDrawingContainer* views,
                                             TSwitchViewFunc switchView, TWindowFunc applyPreferences,
                                             TWindowFunc setAllPrimitivesColor)
    : Editor(editor),
      Views(views),
      FSwitchViewFunc(std::move(switchView)),
      FApplyPreferencesFunc(std::move(applyPreferences)),
      FSetAllPrimitivesColorFunc(std::move(setAllPrimitivesColor)) {}

void CZOVAppearenceManager::ShowView(TViewEnum view) {
  if (Editor == nullptr) return;
  // With no current container, or one of another class, the cast gives null and the switch is
  // still requested.
  auto* shown = dynamic_cast<CMachineDrawingContainer*>(Editor->GetCurrDrawingContainer());
  if (shown != nullptr && shown->GetViewKind() == view) return;
  if (FSwitchViewFunc) FSwitchViewFunc(view);
}

void CZOVAppearenceManager::ApplyPreferences() {
  if (FApplyPreferencesFunc) FApplyPreferencesFunc();
}

void CZOVAppearenceManager::SetAllPrimitivesColor() {
  // Unlike the other two closures, which are skipped when empty, this one is required.
  ZASSERT_TEXT(FSetAllPrimitivesColorFunc != nullptr, "FSetAllPrimitivesColorFunc != NULL");
  FSetAllPrimitivesColorFunc();
}

void CZOVAppearenceManager::ClearErrorPoints() { ErrorPoints.clear(); }

void CZOVAppearenceManager::AddErrorPoint(double x, double y) { ErrorPoints.push_back(T2DPoint{x, y}); }

T2DPoint CZOVAppearenceManager::GetErrorPoint(int index) const {
  ZASSERT_TEXT(index >= 0 && index < GetErrorPointsCount(), "_Index >= 0 && _Index < GetErrorPointsCount()");
  return ErrorPoints[static_cast<std::size_t>(index)];
}

void CreateAppearenceManager(C2DEditor* editor, CMachineCollectionDrawingContainer* views,
                             CZOVAppearenceManager::TSwitchViewFunc switchView,
                             CZOVAppearenceManager::TWindowFunc applyPreferences,
                             CZOVAppearenceManager::TWindowFunc setAllPrimitivesColor) {
  // An earlier manager goes first, so creating twice never leaves two; pointers to the old one
  // become invalid.
  DestroyAppearenceManager();
  OwnedManager() = std::make_unique<CZOVAppearenceManager>(editor, views, std::move(switchView),
                                                           std::move(applyPreferences), std::move(setAllPrimitivesColor));
  ZOVAppearenceManager = OwnedManager().get();
}

void DestroyAppearenceManager() {
  if (ZOVAppearenceManager == nullptr) return;
  ZOVAppearenceManager->ClearErrorPoints();
  // The global is cleared before the object is freed, so code running during its destruction finds
  // null and not a half-destroyed manager.
  ZOVAppearenceManager = nullptr;
  OwnedManager().reset();
}

int CallJobCommand(std::uint8_t id, const AnsiString& text) {
  // The copy keeps the dispatcher alive for the whole call even if the command replaces
  // JobCommandFunc.
  const TJobCommandFunc command = JobCommandFunc;
  return command ? command(id, text) : 0;
}
