// The press brake with its expert runnable check by check: a router plate (the part's main
// machine) of the given thickness, the bender's bend lines on it, a press brake of the
// fabricators bound as the record the expert runs for (120 in lines, 6.35 mm sheets, 12 s a
// bend, 0.5 mm least radius, no matchbox bends unless the test says so).
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "forming/bender_expert.h"
#include "sheet/support/runnable_expert.h"
#include "support/bender_fixture.h"
#include "support/plain_bend_geometry.h"

// The expert, runnable check by check, and opened for a run to read its definitions.
class RunnableBenderExpert : public CRunnableExpert<CBenderExpert> {
public:
  using CRunnableExpert<CBenderExpert>::CRunnableExpert;
  void BeginRun(std::uint8_t mode) {
    FMode = mode;
    PrepareRun();
  }
  void EndRun() {
    FinishRun();
    FMode = kNoExpertRun;
  }
};

// A fabricator machine bound to the bender as its record for the life of the binding.
class PressBinding {
public:
  PressBinding(CMachineTool& machine, IMachineProperties* properties) : machine_(machine), record(properties, &machine) {
    machine.SetSFR(&record);
  }
  ~PressBinding() { machine_.SetSFR(nullptr); }
  PressBinding(const PressBinding&) = delete;
  PressBinding& operator=(const PressBinding&) = delete;

private:
  CMachineTool& machine_;

public:
  PlainSingleFabRecord record;
};

class TestBender : public CBender {
public:
  TestBender(IMachineOwner& owner, std::int32_t mti) : CBender(owner, mti) {
    FExpertClass = [](CMachineTool& machine) { return std::make_unique<RunnableBenderExpert>(machine); };
  }
};

inline constexpr std::int32_t kBenderMTI = 10;

class BenderExpertTest : public BenderTest {
protected:
  BenderExpertTest() {
    testBender = NewMachine<TestBender>(owner, kBenderMTI);
    owner.Shop[mtBending] = testBender.get();
    works.Machines[mtBending] = testBender.get();
    owner.SetPartMachines({router.get(), testBender.get()});
    SetThickness(2.0);
    press = &AddPress(13);
    binding = std::make_unique<PressBinding>(*testBender, press);
  }
  ~BenderExpertTest() override { binding.reset(); }

  void SetThickness(double mm) {
    owner.Thickness = mm;
    owner.Shaped.Thickness = mm;
    job.Part.Thickness = mm;
  }
  PlainRecord& AddPress(std::int32_t id, std::map<int, double> more = {}) {
    std::map<int, double> properties{{8, 120}, {9, 120}, {10, 6.35}, {17, 30}, {19, 85}, {36, 12}, {48, 0.5}, {49, 0}};
    for (const auto& [k, v] : more) properties[k] = v;
    return owner.Fabricators.Add(kBenderMTI, id, properties);
  }
  // Binds another press as the record the expert runs for.
  void Bind(PlainRecord& record) {
    binding.reset();
    binding = std::make_unique<PressBinding>(*testBender, &record);
  }
  RunnableBenderExpert& Expert() {
    auto* expert = dynamic_cast<RunnableBenderExpert*>(testBender->GetExpert());
    expert->UseDesign();
    return *expert;
  }
  template <class E>
  std::vector<TExpertError*> Run(bool (E::*method)(), std::uint8_t mode = memNormal, bool* passed = nullptr) {
    return Expert().Run(method, mode, passed);
  }
  // A bend line of the tested bender with its angle (radians).
  CGraphic* BendLine(double x0, double y0, double x1, double y1, double angle = 1.0) {
    CGraphic* line = Top()->AddStraightForMachine(mtBending, true, x0, y0, x1, y1);
    SetUndoTracked(line, true);
    if (CBenderParams* params = BenderParamsOf(line)) params->BendAngle = angle;
    return line;
  }
  static std::vector<AnsiString> Texts(const std::vector<TExpertError*>& errors) {
    std::vector<AnsiString> texts;
    for (const TExpertError* error : errors) texts.push_back(error->FMessage);
    return texts;
  }
  static std::vector<CDrawingPrim*> Prims(const TExpertError* error) {
    std::vector<CDrawingPrim*> prims;
    for (int i = 0; i < error->GetErrorPrimsCount(); ++i) prims.push_back(error->GetErrorPrimRecord(i).Prim);
    return prims;
  }

  std::unique_ptr<TestBender> testBender;
  PlainRecord* press = nullptr;
  std::unique_ptr<PressBinding> binding;
};
