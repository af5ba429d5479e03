// The base of the per-machine stock choosers: a companion that a fabrication machine makes on
// first use and owns. The kinds check a chosen stock piece against their machine and may
// suggest a stock or choose its thickness.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

class CFabricationMachine;
class IMachineOwner;
class TShapedMaterial;

class CShapeChooser {
public:
  // Takes the part from the owning machine.
  explicit CShapeChooser(CFabricationMachine& owner);
  virtual ~CShapeChooser() = default;
  CShapeChooser(const CShapeChooser&) = delete;
  CShapeChooser& operator=(const CShapeChooser&) = delete;

  // 0 when the stock piece suits the machine; other values are the kind's reasons.
  virtual std::uint8_t CheckShapedMaterial(TShapedMaterial& material) = 0;
  // Both answer false in the base: the kind suggests nothing and chooses no thickness.
  virtual bool SuggestStock(TShapedMaterial& material, std::uint8_t option, double thickness);
  virtual bool ChooseThickness(double& thickness);

  // Forgets the stock sizes a kind stored; the material dialog resets every chooser of the
  // part before the user picks a material.
  void Reset();

  CFabricationMachine* GetFabMachine() const { return FFabMachine; }

  // The part (through the shop that owns the machine).
  IMachineOwner* Part;
  // The machine's current stock sizes as a kind last stored them.
  double StockY = 0;
  double StockX = 0;
  double StockZ = 0;

protected:
  CFabricationMachine* FFabMachine;
};

using TShapeChooserFactory = std::function<std::unique_ptr<CShapeChooser>(CFabricationMachine& owner)>;
