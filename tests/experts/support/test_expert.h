// An expert whose checks the test writes: five check methods A to E, each running the body the
// test gives (passing when it has none) and counting its calls; the registration is the test's
// too. Validate runs the design level, as the job-level experts do.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "drawing/collection.h"
#include "experts/abstract_expert.h"

class TestExpert : public CZOVAbstractExpert {
public:
  bool CheckA() { return Call(0); }
  bool CheckB() { return Call(1); }
  bool CheckC() { return Call(2); }
  bool CheckD() { return Call(3); }
  bool CheckE() { return Call(4); }

  TExpertCheckMethod Method(int i) {
    static constexpr bool (TestExpert::*methods[])() = {&TestExpert::CheckA, &TestExpert::CheckB, &TestExpert::CheckC,
                                                         &TestExpert::CheckD, &TestExpert::CheckE};
    return CheckMethod(this, methods[i]);
  }
  // Registers check i on a level with the modes, class and per-view flag given.
  CZOVExpertCheck* Add(int i, std::uint8_t level, const TExpertModes& modes = NormalAndPriceModes,
                       std::uint8_t errorClass = ecError, bool perView = false) {
    return AddCheck(level, modes, Method(i), errorClass, 0, perView);
  }

  void RegisterSpecificationChecks() override {
    if (OnSpecifications) OnSpecifications(*this);
  }
  void RegisterMaterialChecks() override {
    if (OnMaterial) OnMaterial(*this);
  }
  void RegisterDesignChecks() override {
    if (OnDesign) OnDesign(*this);
  }
  bool Validate() override {
    CAbstractExpert::Validate();
    return RunLevel(elDesign);
  }

  // What the checks see.
  CMachineDrawingContainer* WorkingView() const { return FWorkingView; }
  CMachineDrawingContainer* DesignView() const { return FDesignView; }
  void SetMode(std::uint8_t mode) { FMode = mode; }
  void SetName(const AnsiString& name) { FName = name; }
  void SetProgress(CProgressManager* progress) { FProgressManager = progress; }

  std::array<std::function<bool()>, 5> Bodies;
  std::array<int, 5> Calls{};
  std::function<void(TestExpert&)> OnSpecifications, OnMaterial, OnDesign;

private:
  bool Call(int i) {
    ++Calls[static_cast<std::size_t>(i)];
    return Bodies[static_cast<std::size_t>(i)] ? Bodies[static_cast<std::size_t>(i)]() : true;
  }
};

// A design of six empty views.
inline std::unique_ptr<CMachineCollectionDrawingContainer> MakeDesign() {
  auto design = std::make_unique<CMachineCollectionDrawingContainer>();
  for (int i = 0; i < 6; ++i) design->AddContainer();
  return design;
}
