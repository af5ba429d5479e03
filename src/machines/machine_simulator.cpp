/*
 * Binds a simulator to a design and its editor and releases it again, leaving the animation steps
 * to the machine kinds.
 */
#include "machines/machine_simulator.h"

#include "machines/machine_owner.h"
#include "machines/machine_tool.h"

CMachineSimulator::CMachineSimulator(CMachineTool& owner)
    : FMachineTool(&owner), FMTT(owner.GetMTT()), FEditor(owner.GetOwner().GetPartEditor()) {}

void CMachineSimulator::SetStatusText(const AnsiString& text) {
  if (FStatusControl != nullptr) FStatusControl->SetText(text);
}

void CMachineSimulator::Start(CCollectionDrawingContainer* collection, C2DEditor* editor) {
  FMachineContainer = nullptr;
  FView = 255;
  FCollection = collection;
  FEditor = editor != nullptr ? editor : FMachineTool->GetOwner().GetCollectionEditor(collection);
  // Design and editor are set by now, so a kind can build its steps from them before Rewind.
  Prepare();
  Rewind();
}

void CMachineSimulator::Stop() {
  FMachineContainer = nullptr;
  FCollection = nullptr;
  FView = 255;
  FStatusControl = nullptr;
  ReturnControlPanel();
}
