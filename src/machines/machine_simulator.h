// The base of the machine simulators that animate a machine's work in the 2D editor. A
// machine kind makes its simulator (CreateSimulator) and keeps it for its own life.
#pragma once

#include <cstdint>

#include "machines/machine_companions.h"
#include "machines/machine_types.h"

class C2DEditor;
class CCollectionDrawingContainer;
class CMachineDrawingContainer;
class CMachineTool;

class CMachineSimulator {
public:
  // Idle: no design bound, the view 255; the editor is the part's.
  explicit CMachineSimulator(CMachineTool& owner);
  virtual ~CMachineSimulator() = default;
  CMachineSimulator(const CMachineSimulator&) = delete;
  CMachineSimulator& operator=(const CMachineSimulator&) = delete;

  // Shows the text in the status control, when there is one.
  void SetStatusText(const AnsiString& text);

  // The kinds take their simulation panel out of its form for a host, give it without moving
  // it, and put it back.
  virtual TControlRef TakeControlPanel() { return nullptr; }
  virtual TControlRef GetControlPanel() { return nullptr; }
  virtual void ReturnControlPanel() {}
  // Binds the design and the editor that shows it (none: the editor its owner shows it in), then
  // lets the kind prepare its steps and rewind.
  virtual void Start(CCollectionDrawingContainer* collection, C2DEditor* editor = nullptr);
  virtual void Prepare() = 0;
  virtual void Rewind() {}
  // Unbinds everything and gives the panel back.
  virtual void Stop();

  CMachineTool* GetMachineTool() const { return FMachineTool; }
  TMachineToolTypes GetMTT() const { return FMTT; }
  C2DEditor* GetEditor() const { return FEditor; }
  CMachineDrawingContainer* GetMachineContainer() const { return FMachineContainer; }
  CCollectionDrawingContainer* GetCollection() const { return FCollection; }
  std::uint8_t GetView() const { return FView; }
  void SetStatusControl(IStatusTextControl* control) { FStatusControl = control; }
  IStatusTextControl* GetStatusControl() const { return FStatusControl; }

protected:
  CMachineTool* FMachineTool;
  TMachineToolTypes FMTT;
  C2DEditor* FEditor;
  CMachineDrawingContainer* FMachineContainer = nullptr;
  CCollectionDrawingContainer* FCollection = nullptr;
  std::uint8_t FView = 255;
  // The toolpath resolution the mill's steps use, and whether a kind's steps are ready (the
  // kinds keep the steps themselves).
  std::int32_t FResolution = 1024;
  bool FStepsReady = false;
  IStatusTextControl* FStatusControl = nullptr;
};
