// The companions a machine makes of its kind: expert, price calculator, operation assigner,
// property panel. They live in the subsystems above the machine framework; a kind stores a
// factory for each one it has (an empty factory means it has none), and the machine calls
// them only through these small interfaces.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "foundation/types.h"

class CMachineTool;
class CFabricationMachine;
class CMachineDrawingPrim;
class CMachineParams;
class CProgressManager;

// A control of a property panel as the core passes it between the panel and its hosts (the
// UI layer's widget; the core never looks inside).
using TControlRef = void*;

// What the machine asks of its expert.
class IMachineExpert {
public:
  virtual ~IMachineExpert() = default;
  // Registers the expert's checks; called once, right after the expert is made.
  virtual void RegisterAllChecks() = 0;
  // The part's progress indicator, handed over when the expert is made.
  virtual void SetProgressManager(CProgressManager* progress) = 0;
  // Forgets the current error; called on every hand-out.
  virtual void ResetError() = 0;
  // Examine the design itself (editor tools) or the part's manufacturing copy.
  virtual void UseDesign() = 0;
  virtual void UseManufacturingCopy() = 0;
  // How many checks run in a validation mode.
  virtual std::int32_t CountChecksInMode(std::uint8_t mode) = 0;
};
using TExpertFactory = std::function<std::unique_ptr<IMachineExpert>(CMachineTool& owner)>;

// The machine's price calculator; the pricing engine's calculators derive from it.
class IMachinePriceCalculator {
public:
  virtual ~IMachinePriceCalculator() = default;
  // Prices the single-fab record bound to the machine (mode 2 clears its price and time
  // components first) and answers the total of the cost for the job's quantity.
  virtual double Calculate(std::uint8_t mode) = 0;
};
using TPriceCalculatorFactory = std::function<std::unique_ptr<IMachinePriceCalculator>(CMachineTool& owner)>;

// Assigns the machining operations of the machine's lines; lives for one assignment.
class IOperationAssigner {
public:
  virtual ~IOperationAssigner() = default;
  virtual void AssignOperations(std::int32_t argument) = 0;
};
using TOperationAssignerFactory = std::function<std::unique_ptr<IOperationAssigner>(CMachineTool& owner)>;

// The machine's property panel as the machine drives it.
class IMachineControlsForm {
public:
  virtual ~IMachineControlsForm() = default;
  // Set once, right after the panel is made; then AttachToMachine runs.
  virtual void SetOwnerMachine(CMachineTool* machine) = 0;
  virtual void AttachToMachine() = 0;
  // Shows a line's parameters in the line-settings controls / writes the controls into them.
  virtual void LoadLineParams(CMachineDrawingPrim* line, CMachineParams* params) = 0;
  virtual void SaveLineParams(CMachineDrawingPrim* line, CMachineParams* params) = 0;
  // The containers of the per-line settings, of a composite's tool settings and of the
  // specification controls (null when the panel has none).
  virtual TControlRef GetRunMachineControlsPanel() = 0;
  virtual TControlRef GetToolMachineControlsPanel() = 0;
  virtual TControlRef GetSpecificationsPanel() = 0;
  // Moves a specification control into the specifications container.
  virtual void MoveToSpecificationsPanel(TControlRef control) = 0;
  // Fills again the value lists that show lengths, after the length unit or the number of
  // significant digits changed; panels without such lists do nothing.
  virtual void RefillValueLists() {}
};
// Makes the panel with the application as its owner: the machine keeps it but never frees it.
using TControlsFormFactory = std::function<IMachineControlsForm*()>;

// The panels by class name. The machines' UI library registers its panel classes at start-up;
// a kind of the core names its panel class, and where none is registered (batch runs, tests of
// the core) the kind has no panel. Registering a name again replaces its factory.
void RegisterControlsFormClass(const AnsiString& className, TControlsFormFactory factory);
void UnregisterControlsFormClass(const AnsiString& className);
// A factory that makes the named panel through the factory registered at the time of the call,
// and answers null while none is.
TControlsFormFactory ControlsFormClass(const AnsiString& className);

// The main window's status bar as a machine writes to it.
class IStatusPanels {
public:
  virtual ~IStatusPanels() = default;
  virtual void SetPanelText(int panel, const AnsiString& text) = 0;
};

// A control that shows a text (a simulator's status line).
class IStatusTextControl {
public:
  virtual ~IStatusTextControl() = default;
  virtual void SetText(const AnsiString& text) = 0;
};
