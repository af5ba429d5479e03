// Plain stand-ins for what the drawing tools ask of the machines: laser lines with a cut kind,
// mill lines with their two edge records, tapping lines, a works object that gives each kind its
// parameters, and the bender's and tapper's services.
#pragma once

#include <map>
#include <typeinfo>

#include "drawing/bend_tap_services.h"
#include "drawing/circular.h"
#include "drawing/component_stream.h"
#include "drawing/machine_drawing_prim.h"
#include "drawing/machine_services.h"
#include "drawing/mill_line_params.h"
#include "drawing/sheet_line_params.h"

class TestSheetParams : public CMachineParams, public ISheetLineParams {
public:
  explicit TestSheetParams(TComponent* owner = nullptr) : CMachineParams(owner) {}
  const char* ClassName() const override { return "TestSheetParams"; }
  int GetCutKind() override { return CutKind; }
  void WriteData() override { WriteValue<std::int32_t>(CutKind); }
  void ReadData() override { CutKind = ReadValue<std::int32_t>(); }
  std::int32_t CutKind = 2;
};

// The edge records streamed as: threaded byte, thread type byte, nominal diameter, pitch,
// height, and the height-link byte.
class TestMillParams : public CMachineParams, public IMillLineParams {
public:
  explicit TestMillParams(TComponent* owner = nullptr) : CMachineParams(owner) {}
  const char* ClassName() const override { return "TestMillParams"; }
  TMillEdgeParams& NearEdge() override { return Near; }
  TMillEdgeParams& FarEdge() override { return Far; }
  CMachineOperationParams* GetOppositeOperationParams() override { return nullptr; }
  bool GetInnerRegionMark() override { return false; }
  void SetInnerRegionMark(bool) override {}
  std::uint8_t GetHoleBottom() override { return HoleBottom; }
  void SetHoleBottom(std::uint8_t value) override { HoleBottom = value; }
  bool GetTappedHoleMark() override { return TappedHoleMark; }
  void SetTappedHoleMark(bool value) override { TappedHoleMark = value; }
  std::uint8_t GetTopEdgeKind() override { return TopEdgeKind; }
  void SetTopEdgeKind(std::uint8_t kind) override { TopEdgeKind = kind; }
  std::uint8_t HoleBottom = 1;
  bool TappedHoleMark = false;
  std::uint8_t TopEdgeKind = 0;
  void WriteData() override {
    for (TMillEdgeParams* e : {&Near, &Far}) {
      WriteValue<std::uint8_t>(e->Threaded ? 1 : 0);
      WriteValue<std::uint8_t>(e->Thread.ThreadType);
      WriteValue<double>(e->Thread.NominalDiameter);
      WriteValue<double>(e->Thread.Pitch);
      WriteValue<double>(e->Height);
      WriteValue<std::uint8_t>(e->HeightLinked ? 1 : 0);
    }
  }
  void ReadData() override {
    for (TMillEdgeParams* e : {&Near, &Far}) {
      e->Threaded = ReadValue<std::uint8_t>() != 0;
      e->Thread.ThreadType = ReadValue<std::uint8_t>();
      e->Thread.NominalDiameter = ReadValue<double>();
      e->Thread.Pitch = ReadValue<double>();
      e->Height = ReadValue<double>();
      e->HeightLinked = ReadValue<std::uint8_t>() != 0;
    }
  }
  TMillEdgeParams Near, Far;
};

// What the tapper's services wrote into a tapping line.
class TestTapParams : public CMachineParams {
public:
  explicit TestTapParams(TComponent* owner = nullptr) : CMachineParams(owner) {}
  const char* ClassName() const override { return "TestTapParams"; }
  int Flag = 0;
  TThreadSpec Thread;
  double Height = 0.0;
  bool ByteFlag = false;
};

inline void RegisterTestLineParams() {
  RegisterComponentClass("TestSheetParams", "CMachineParams", [](TComponent* o) { return new TestSheetParams(o); });
  RegisterComponentClass("TestMillParams", "CMachineParams", [](TComponent* o) { return new TestMillParams(o); });
  RegisterComponentClass("TestTapParams", "CMachineParams", [](TComponent* o) { return new TestTapParams(o); });
}

class TestLineMachine : public CLineMachine {
public:
  TestLineMachine(CMachineParams* (*make)(), bool inDepth) : make_(make), inDepth_(inDepth) {}
  AnsiString GetDisplayName() override { return "machine"; }
  CMachineParams* CreateDefaultLineParams() override { return make_ != nullptr ? make_() : nullptr; }
  bool IsFabricationMachine() override { return true; }
  TColorRef GetColor() override { return 0x00808080; }
  AnsiString GetLineDescription(CMachineDrawingPrim*) override { return ""; }
  CLineMachine* GetToolMachine() override { return nullptr; }
  bool WorksInDepth() override { return inDepth_; }

private:
  CMachineParams* (*make_)();
  bool inDepth_;
};

// The mill (0), the laser (5) and the tapper (10); the other kinds keep the lines' parameters.
class TestWorks : public CMachineWorks {
public:
  std::uint8_t GetCurrentMachineType() override { return mttMill; }
  int GetMachineCount() override { return 3; }
  CLineMachine* MachineToolByMTT(std::uint8_t type) override {
    if (type == mttMill) return &Mill;
    if (type == 5) return &Laser;
    if (type == mttTapper) return &Tapper;
    return nullptr;
  }
  AnsiString VolumeToText(double) override { return ""; }
  TestLineMachine Mill{[]() -> CMachineParams* { return new TestMillParams; }, true};
  TestLineMachine Laser{[]() -> CMachineParams* { return new TestSheetParams; }, false};
  TestLineMachine Tapper{[]() -> CMachineParams* { return new TestTapParams; }, false};
};

// The bender and the tapper as their notes and the old-design conversion see them. A hole can be
// tapped as the tapper decides: an exact circle of the mill, a punch, the laser or the CNC punch,
// not raised, no boundary, no auxiliary item unless a linked copy.
class PlainBendTapServices : public IBendTapServices {
public:
  double GetBenderInsideRadius() override { return InsideRadius; }
  double GetBendAngle(CMachineDrawingPrim* line) override {
    auto it = BendAngles.find(line);
    return it == BendAngles.end() ? 0.0 : it->second;
  }
  AnsiString GetTapDescription(CMachineDrawingPrim*) override { return TapDescription; }
  bool CanTapHole(CMachineDrawingPrim* line, bool copyFlag) override {
    const std::uint8_t type = line->GetLineMachineTool();
    if (type != 0 && type != 1 && type != 5 && type != 16) return false;
    if (typeid(*line) != typeid(CCircle) || line->IsRaised() || line->IsBoundary()) return false;
    return !line->Auxiliary || (copyFlag && line->CopySourceIdent != -1);
  }
  void FillTapParams(CMachineDrawingPrim* tapLine, const TMillEdgeParams& edge) override {
    auto* tap = dynamic_cast<TestTapParams*>(tapLine->GetMachineParams());
    if (tap == nullptr) return;
    tap->Flag = 1;
    tap->Thread = edge.Thread;
    tap->Height = edge.GetHeight();
    tap->ByteFlag = edge.HeightLinked;
  }
  double InsideRadius = 1.5;
  std::map<CMachineDrawingPrim*, double> BendAngles;
  AnsiString TapDescription = "M6x1 thru RH";
};

// Installs services and a works object for the life of the scope.
class ScopedBendTapServices {
public:
  explicit ScopedBendTapServices(IBendTapServices* services) : previous_(SetBendTapServices(services)) {}
  ~ScopedBendTapServices() { SetBendTapServices(previous_); }
  ScopedBendTapServices(const ScopedBendTapServices&) = delete;
  ScopedBendTapServices& operator=(const ScopedBendTapServices&) = delete;

private:
  IBendTapServices* previous_;
};

class ScopedWorks {
public:
  explicit ScopedWorks(CMachineWorks* works) : previous_(GetMachineWorks()) { SetMachineWorks(works); }
  ~ScopedWorks() { SetMachineWorks(previous_); }
  ScopedWorks(const ScopedWorks&) = delete;
  ScopedWorks& operator=(const ScopedWorks&) = delete;

private:
  CMachineWorks* previous_;
};
