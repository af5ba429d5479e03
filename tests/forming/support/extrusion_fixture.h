// The extrusion on the plain shop of the sheet tests: the composite made as the shop makes it
// (run 5, die 4), its cross-sections drawn in the Top view as closed outlines of its own lines,
// an extrusion press of the fabricators bound to the run as the record it works for.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "forming/extrusion.h"
#include "sheet/support/sheet_fixture.h"

inline constexpr std::uint8_t kExtrusionLine = mtExtrusion;

// A fabricator machine bound to a machine as its record for the life of the binding.
class ExtrusionBinding {
public:
  ExtrusionBinding(CMachineTool& machine, IMachineProperties* properties)
      : machine_(machine), record(properties, &machine) {
    machine.SetSFR(&record);
  }
  ~ExtrusionBinding() { machine_.SetSFR(nullptr); }
  ExtrusionBinding(const ExtrusionBinding&) = delete;
  ExtrusionBinding& operator=(const ExtrusionBinding&) = delete;

private:
  CMachineTool& machine_;

public:
  PlainSingleFabRecord record;
};

class ExtrusionTest : public SheetTest {
protected:
  ExtrusionTest() {
    owner.Materials[1].Code = 1;
    owner.Materials[1].Name = "Aluminium 6061-T6";
    owner.Materials[1].Density = 0.098;
    owner.Materials[91].Code = 91;
    owner.Materials[91].Name = "Tool steel D2";
    owner.Materials[91].Density = 0.278;
    RemakeExtrusion();
  }
  ~ExtrusionTest() override { binding.reset(); }

  // The extrusion made anew (it reads its fabricator records and its area table when made).
  void RemakeExtrusion() {
    binding.reset();
    extrusion = NewMachine<CExtrusion>(owner, 5);
    owner.Shop[mtExtrusion] = extrusion.get();
    works.Machines[mtExtrusion] = extrusion.get();
    works.Current = kExtrusionLine;
  }
  CExtrusionRun& Run() { return *extrusion->GetRun(); }
  CExtrusionTool& Die() { return *extrusion->GetTool(); }

  // An extrusion press of the fabricators (lengths 50 to 6000 mm, tolerance 0.1 mm, 400 lb/h),
  // bound to the run.
  PlainRecord& BindPress(std::int32_t id = 16, std::map<int, double> more = {}) {
    std::map<int, double> properties{{7, 50}, {10, 6000}, {11, 0.1}, {31, 400}, {44, 1}};
    for (const auto& [k, v] : more) properties[k] = v;
    PlainRecord& press = owner.Fabricators.Add(5, id, properties);
    binding.reset();
    binding = std::make_unique<ExtrusionBinding>(Run(), &press);
    return press;
  }

  CGroup* Section(const std::vector<T2DPoint>& points) { return Polygon(points, kThroughCut, kExtrusionLine); }
  CGroup* Bar(double x0, double y0, double x1, double y1) { return Rectangle(x0, y0, x1, y1, kThroughCut, kExtrusionLine); }
  CCircle* Round(double cx, double cy, double r) { return Circle(cx, cy, r, kThroughCut, kExtrusionLine); }

  std::unique_ptr<CExtrusion> extrusion;
  std::unique_ptr<ExtrusionBinding> binding;
};
