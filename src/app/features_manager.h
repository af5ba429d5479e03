// The features manager: the main window's editing and tool commands run through one table by a
// one-byte id. Running a command checks the selection it needs, asks before it changes a locked
// drawing (and locks it again afterwards), runs its handler and remembers the id among the last
// 50 operations, which error and order reports list. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/system_helpers.h"
#include "foundation/types.h"

class C2DEditor;
class CMachineCollectionDrawingContainer;

// What must be selected before a command runs.
enum TFeatureRequirement : std::uint8_t {
  frNone = 0,
  frDesign = 1,     // the view holds at least one line
  frSelection = 2,  // at least one line selected
  frTwoLines = 3,   // at least two selected
  frOneLine = 4,    // a non-empty selection (the two values behave alike)
  frOneItem = 5,
  frClosedLineOrCircle = 6,  // one closed line or one circle
};

// What RunFeature answers.
inline constexpr std::uint8_t kFeatureNotFound = 1;
inline constexpr std::uint8_t kFeatureDone = 2;
inline constexpr std::uint8_t kFeatureValueRefused = 3;  // only the Corner command
inline constexpr std::uint8_t kFeatureRefused = 4;

// The size of the list of last operations.
inline constexpr std::size_t kLastOperationsCount = 50;

// A command's handler: the result byte (2 done, 3 value refused, 4 refused).
using TFeatureRunFunction = std::function<std::uint8_t()>;

// One command of the table; copied by value. An empty record has id 0, no name, no handler.
struct TAppFeature {
  // The handler's result; a command without a handler is an internal error here.
  std::uint8_t Run() const;

  std::uint8_t ID = 0;
  AnsiString Name;
  TFeatureRunFunction RunFunction;
  TFeatureRequirement Requirement = frNone;
  bool ModifiesDrawing = false;
};

// The command handlers are plugged in from above: the source is asked for each id as the table is
// registered, and a command it has no handler for answers 4 like the commands the main window
// performs itself. Installed at start-up by the command handlers' subsystem; returns the source
// it replaces.
using TFeatureHandlerSource = std::function<TFeatureRunFunction(std::uint8_t id)>;
TFeatureHandlerSource SetFeatureHandlerSource(TFeatureHandlerSource source);

class CZOVFeaturesManager {
public:
  // Takes the editor and the views of the appearance manager, which must exist; registers the
  // table.
  CZOVFeaturesManager();
  CZOVFeaturesManager(const CZOVFeaturesManager&) = delete;
  CZOVFeaturesManager& operator=(const CZOVFeaturesManager&) = delete;

  // Appends a command; the caller keeps the ids unique.
  void AddFeature(std::uint8_t id, const AnsiString& name, TFeatureRequirement requirement, bool modifiesDrawing,
                  TFeatureRunFunction runFunction);
  // The first command with the id, copied out.
  bool FindFeature(std::uint8_t id, TAppFeature& feature) const;
  // 1 for an id outside the table, else what the command answers (2, 3, 4). A handler's
  // exception passes to the caller after the lock and the current command are restored; its id
  // is then not recorded.
  std::uint8_t Run(std::uint8_t id);
  // Records an id (any id, repeats too), keeping the newest 50.
  void AddLastOperation(std::uint8_t id);
  // The recorded operations from the newest to the oldest: the command's name, or "Feature "
  // and the id for an id outside the table.
  std::vector<AnsiString> GetLastOperationsLines() const;
  // Writes them into section "LastOperations": "ItemCount", then "Item0" (the newest) onwards.
  // Any ini store with WriteInteger and WriteString will do.
  template <class TIni>
  void WriteLastOperations(TIni& ini) const {
    WriteStringListToIni(ini, "LastOperations", "Item", GetLastOperationsLines());
  }

  std::uint8_t GetCurrentFeature() const { return CurrentFeature; }
  const std::vector<std::uint8_t>& GetLastOperations() const { return LastOperations; }
  const std::vector<TAppFeature>& GetFeatures() const { return Features; }

  C2DEditor* Editor;
  CMachineCollectionDrawingContainer* Views;

private:
  void RegisterFeatures();
  // Shows the message of an unmet requirement and answers false.
  bool CheckRequirements(const TAppFeature& feature);

  // The command now running, 0 when none; nested runs restore the outer one.
  std::uint8_t CurrentFeature = 0;
  std::vector<std::uint8_t> LastOperations;  // oldest first
  std::vector<TAppFeature> Features;         // in registration order
};

// The one features manager (null before the main window makes it and after it goes).
extern CZOVFeaturesManager* ZOVFeaturesManager;
void CreateFeaturesManager();
// Without a features manager this is an internal error.
void DestroyFeaturesManager();
// Runs a command of the one features manager (which must exist).
std::uint8_t RunFeature(std::uint8_t id);
