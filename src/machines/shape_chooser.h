// The base of the per-machine stock choosers: a companion that a fabrication machine makes on
// first use and owns. The kinds check a chosen stock piece against their machine.
#pragma once

#include <functional>
#include <memory>

class CFabricationMachine;

class CShapeChooser {
public:
  explicit CShapeChooser(CFabricationMachine& owner) : FFabMachine(&owner) {}
  virtual ~CShapeChooser() = default;
  CShapeChooser(const CShapeChooser&) = delete;
  CShapeChooser& operator=(const CShapeChooser&) = delete;

  CFabricationMachine* GetFabMachine() const { return FFabMachine; }

protected:
  CFabricationMachine* FFabMachine;
};

using TShapeChooserFactory = std::function<std::unique_ptr<CShapeChooser>(CFabricationMachine& owner)>;
