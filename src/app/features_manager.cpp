/*
 * Runs the application's commands from a table of ids, each with a requirement, a flag for
 * changing the drawing and a handler. Creating the manager copies the table into Features and asks
 * the installed source for each handler, so the source must be set before CreateFeaturesManager.
 * RunFeature then finds the record, checks the selection, asks about a read-only drawing, calls
 * the handler and records the id.
 */
#include "app/features_manager.h"

#include <memory>
#include <mutex>

#include "app/appearance_manager.h"
#include "drawing/circular.h"
#include "drawing/drawing_container.h"
#include "drawing/group.h"
#include "editor/editor_control.h"
#include "foundation/assertion.h"
#include "foundation/message_dialog.h"

CZOVFeaturesManager* ZOVFeaturesManager = nullptr;

namespace {

constexpr const char* kDrawDesignText = "Please draw design.";
constexpr const char* kSelectOneOrMoreText = "Please select at least one line to perform this operation.";
constexpr const char* kSelectTwoText = "Please select at least two lines to perform this operation.";
constexpr const char* kSelectOneText = "Please select one line to perform this operation.";
constexpr const char* kSelectOnlyOneClosedText =
    "Please select only one closed line or a circle to perform this operation.";
constexpr const char* kSelectOneClosedText = "Please select one closed line or a circle to perform this operation.";

// The constant part of a command; the handler is joined to it in RegisterFeatures, because it
// comes from the installed source at run time.
struct TFeatureDef {
  std::uint8_t ID;
  const char* Name;
  TFeatureRequirement Requirement;
  bool ModifiesDrawing;
};

// The commands in the order they are registered.
constexpr TFeatureDef kFeatureTable[] = {
    {6, "Print", frNone, false},
    {1, "New design", frNone, false},
    {3, "Save", frNone, false},
    {7, "Import", frNone, false},
    {10, "Undo", frNone, true},
    {11, "Redo", frNone, true},
    {12, "Cut to clipboard", frNone, true},
    {13, "Copy to clipboard", frNone, false},
    {14, "Paste from clipboard", frNone, true},
    {15, "Delete", frNone, true},
    {16, "Select All", frNone, false},
    {17, "Select Like Lines", frSelection, false},
    {18, "Preferences", frNone, false},
    {26, "View 3D", frNone, false},
    {27, "Top view", frNone, false},
    {19, "Group", frSelection, true},
    {20, "Ungroup", frSelection, true},
    {21, "Intersect", frSelection, true},
    {22, "Divide", frOneLine, true},
    {23, "Corner", frTwoLines, true},
    {24, "Tangent", frDesign, true},
    {25, "Contour", frClosedLineOrCircle, true},
    {35, "Properties", frOneItem, false},
    {37, "Prior Line", frDesign, false},
    {38, "Next Line", frDesign, false},
    {36, "Machine", frNone, false},
    {42, "Statistics", frNone, false},
    {43, "Create Gear", frNone, true},
    {44, "Create Box", frNone, true},
    {45, "Compute Center Of Gravity", frDesign, true},
    {57, "Model Bends", frNone, true},
    {48, "Material", frNone, false},
    {58, "Price", frNone, false},
    {56, "Analyze", frNone, false},
    {49, "Settings", frNone, false},
    {63, "Self Test", frNone, false},
    {64, "Suggestion", frNone, false},
    {65, "About", frNone, false},
};

std::mutex sourceMutex;
TFeatureHandlerSource& HandlerSource() {
  static TFeatureHandlerSource source;
  return source;
}

std::unique_ptr<CZOVFeaturesManager>& OwnedManager() {
  static std::unique_ptr<CZOVFeaturesManager> manager;
  return manager;
}

bool IsCircle(CDrawingPrim* item) { return dynamic_cast<CCircle*>(item) != nullptr; }

}  // namespace

// After the swap the parameter holds the former source, which is returned. Handlers already
// registered stay as they are; a new source counts only for a manager made later.
TFeatureHandlerSource SetFeatureHandlerSource(TFeatureHandlerSource source) {
  std::lock_guard<std::mutex> lock(sourceMutex);
  std::swap(HandlerSource(), source);
  return source;
}

std::uint8_t TAppFeature::Run() const {
  ZASSERT_TEXT(RunFunction != nullptr, "RunFunction != NULL");
  return RunFunction();
}

// ---------------------------------------------------------------- the table

CZOVFeaturesManager::CZOVFeaturesManager() {
  ZASSERT_TEXT(ZOVAppearenceManager != nullptr, "ZOVAppearenceManager != NULL");
  Editor = ZOVAppearenceManager->Editor;
  Views = ZOVAppearenceManager->Views;
  RegisterFeatures();
}

void CZOVFeaturesManager::RegisterFeatures() {
  TFeatureHandlerSource source;
  {
    // Copies the source under the lock and calls it after release, so a source that itself calls
    // SetFeatureHandlerSource does not deadlock on the non-recursive mutex.
    std::lock_guard<std::mutex> lock(sourceMutex);
    source = HandlerSource();
  }
  // Without a source each command gets an empty handler, which CheckRequirements later refuses.
  for (const TFeatureDef& def : kFeatureTable)
    AddFeature(def.ID, def.Name, def.Requirement, def.ModifiesDrawing, source ? source(def.ID) : TFeatureRunFunction());
}

void CZOVFeaturesManager::AddFeature(std::uint8_t id, const AnsiString& name, TFeatureRequirement requirement,
                                     bool modifiesDrawing, TFeatureRunFunction runFunction) {
  TAppFeature feature;
  feature.ID = id;
  feature.Name = name;
  feature.RunFunction = std::move(runFunction);
  feature.Requirement = requirement;
  feature.ModifiesDrawing = modifiesDrawing;
  Features.push_back(std::move(feature));
}

bool CZOVFeaturesManager::FindFeature(std::uint8_t id, TAppFeature& feature) const {
  for (const TAppFeature& f : Features)
    if (f.ID == id) {
      feature = f;
      return true;
    }
  return false;
}

// ---------------------------------------------------------------- running a command

std::uint8_t CZOVFeaturesManager::Run(std::uint8_t id) {
  // Run works on a copy, so a handler that appends to Features cannot invalidate the record in
  // use.
  TAppFeature feature;
  if (!FindFeature(id, feature)) return kFeatureNotFound;
  // Requirements come before the lock question, so nobody is asked to change a locked drawing for
  // a command that would be refused anyway.
  if (!CheckRequirements(feature)) return kFeatureRefused;
  bool relock = false;
  if (feature.ModifiesDrawing && Editor != nullptr && Editor->GetReadOnly()) {
    if (!Editor->ShowReadOnlyWarningMessageWithChageStateCapability()) return kFeatureRefused;
    relock = true;
  }
  // The lock and the current command come back also when the handler throws.
  struct TRestore {
    CZOVFeaturesManager& Manager;
    std::uint8_t SavedFeature;
    bool Relock;
    ~TRestore() {
      if (Relock && Manager.Editor != nullptr) Manager.Editor->SetReadOnly(true);
      Manager.CurrentFeature = SavedFeature;
    }
  } restore{*this, CurrentFeature, relock};
  // Set after the guard has saved the outer id: if command 21 runs 15, CurrentFeature goes 21, 15,
  // then back to 21 and finally 0.
  CurrentFeature = id;
  const std::uint8_t result = feature.Run();
  // Recorded whatever the handler answers, 4 included; a nested command is recorded before the one
  // that ran it.
  AddLastOperation(id);
  // The commands cut, join and replace the view's lines and its selection behind the editor's
  // back; the editor's listeners (status bar, numeric panel, commands) hear of it once done.
  if (feature.ModifiesDrawing && Editor != nullptr && Editor->OnSelectionModification)
    Editor->OnSelectionModification(Editor, false);
  // The guard acts on return, so the listeners above still find id as the current command, and the
  // relock comes after them.
  return result;
}

bool CZOVFeaturesManager::CheckRequirements(const TAppFeature& feature) {
  // Refused without a message; this also keeps the assertion in TAppFeature::Run from being
  // reached through the manager's Run.
  if (!feature.RunFunction) return false;
  if (feature.Requirement == frNone) return true;
  CDrawingContainer* view = Editor != nullptr ? Editor->GetCurrDrawingContainer() : nullptr;
  if (view == nullptr || view->GetGraphObjCount() == 0) {
    ShowWarning(kDrawDesignText);
    return false;
  }
  CGroup* selection = Editor->GetSelectionGroup();
  const int n = selection != nullptr ? selection->GetItemsCount() : 0;
  switch (feature.Requirement) {
    case frNone:
    case frDesign:
      return true;
    case frSelection:
      if (n > 0) return true;
      ShowWarning(kSelectOneOrMoreText);
      return false;
    case frTwoLines:
      if (n >= 2) return true;
      ShowWarning(kSelectTwoText);
      return false;
    case frOneLine:
    case frOneItem:
      if (n > 0) return true;
      ShowWarning(kSelectOneText);
      return false;
    case frClosedLineOrCircle: {
      const int groups = selection != nullptr ? selection->GetNestedGroupCount() : 0;
      if (groups == 1 && selection->GetNestedGroup(0)->IsClosedWP()) return true;
      if (n == 1 && IsCircle(selection->GetItem(0))) return true;
      const bool twoCircles = n == 2 && IsCircle(selection->GetItem(0)) && IsCircle(selection->GetItem(1));
      // Two nested groups or exactly two circles get the "only one" text. Two selected circles
      // give n 2 and that text; one open line with no group gives n 1 and the general text.
      ShowWarning(groups == 2 || twoCircles ? kSelectOnlyOneClosedText : kSelectOneClosedText);
      return false;
    }
  }
  // Reached only by a value outside the enumeration, since each case above returns.
  return false;
}

// ---------------------------------------------------------------- last operations

void CZOVFeaturesManager::AddLastOperation(std::uint8_t id) {
  // Drops the oldest id at the front first, so the 51st entry leaves the size at 50.
  if (LastOperations.size() >= kLastOperationsCount) LastOperations.erase(LastOperations.begin());
  LastOperations.push_back(id);
}

std::vector<AnsiString> CZOVFeaturesManager::GetLastOperationsLines() const {
  std::vector<AnsiString> lines;
  lines.reserve(LastOperations.size());
  // Walks backwards because the newest id is at the end: recorded 19 then 20 reads "Ungroup",
  // "Group".
  for (auto it = LastOperations.rbegin(); it != LastOperations.rend(); ++it) {
    TAppFeature feature;
    lines.push_back(FindFeature(*it, feature) ? feature.Name : "Feature " + std::to_string(*it));
  }
  return lines;
}

// ---------------------------------------------------------------- the one manager

void CreateFeaturesManager() {
  // The new manager is fully built before a former one is destroyed, so an exception from the
  // constructor leaves the old pair in place.
  OwnedManager() = std::make_unique<CZOVFeaturesManager>();
  ZOVFeaturesManager = OwnedManager().get();
}

void DestroyFeaturesManager() {
  ZASSERT_TEXT(ZOVFeaturesManager != nullptr, "ZOVFeaturesManager != NULL");
  // Cleared before the object is destroyed, so code that runs during destruction finds null.
  ZOVFeaturesManager = nullptr;
  OwnedManager().reset();
}

std::uint8_t RunFeature(std::uint8_t id) {
  ZASSERT_TEXT(ZOVFeaturesManager != nullptr, "ZOVFeaturesManager != NULL");
  return ZOVFeaturesManager->Run(id);
}
