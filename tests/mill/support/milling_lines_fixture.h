// The milling expert on the works object with mill lines that carry the mill's own parameters:
// a price file whose cutting-tool catalogue holds chamfer mills, the fabricator mill bound through
// one record, the checks of walls, edges, grooves and heights installed, and helpers that draw
// regions of a height and shape their walls.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "drawing/circular.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "experts/support/plain_job.h"
#include "foundation/number_text.h"
#include "foundation/unit_text.h"
#include "jobs/machine_facts.h"
#include "jobs/support/records_fixture.h"
#include "machines/material_records.h"
#include "mill/mill.h"
#include "mill/mill_params.h"
#include "mill/milling_expert.h"
#include "mill/support/catalogue_fixture.h"
#include "sheet/support/runnable_expert.h"

namespace milling_lines {

using LinesExpert = CRunnableExpert<CMillingExpert>;

// The mill with the runnable expert and the material the test gives.
class LinesMill : public CMill {
public:
  LinesMill(IMachineOwner& owner, std::int32_t mti) : CMill(owner, mti) {
    FExpertClass = [](CMachineTool& machine) -> std::unique_ptr<IMachineExpert> {
      return std::make_unique<LinesExpert>(machine);
    };
  }
  TRawMaterial* GetRawMaterial() override { return Material; }
  double GetPartHeight() override { return 20.0; }
  bool IsTurned() override { return false; }
  TRawMaterial* Material = nullptr;
};

// The chamfer mills of the catalogue: 45 degrees up to 1/4 in (6.35 mm), 60 degrees up to 1/8 in.
inline std::string ChamferCatalogue() {
  mill_test::ToolRow short45, long45, tilted;
  short45.Code = 1;
  short45.Type = "4";
  short45.SubType = "C";
  short45.Angle = "45";
  short45.Length = "0.125";
  long45 = short45;
  long45.Code = 2;
  long45.SubType = "T";
  long45.Length = "0.25";
  tilted = short45;
  tilted.Code = 3;
  tilted.Angle = "60";
  tilted.Length = "0.125";
  return mill_test::ToolsSection({short45, long45, tilted});
}

class MillingLinesTest : public works_test::RecordsTest {
public:
  MillingLinesTest() {
    RegisterMachineKind(mtMill, [](IMachineOwner& owner, std::int32_t mti) -> std::unique_ptr<CMachineTool> {
      return NewMachine<LinesMill>(owner, mti);
    });
    RegisterMillParamsClass();
    PriceFile = &store_.store;
    job.Part.Design = job.Part.Manufacturing = job.Part.ThreeD = &Design();
    material.Code = 5;
    material.GroupCode = 1;
    material.Name = "Aluminium 6061";
    previousFamilies_ = SetMillingCheckFamilies({});
    InstallMillingEdgeChecks();
  }
  ~MillingLinesTest() override {
    SetMillingCheckFamilies(std::move(previousFamilies_));
    DestroyWorks();
  }

  LinesMill& Mill() { return Machine<LinesMill>(mtMill); }
  CMachineDrawingContainer& View(int v) { return dynamic_cast<CMachineDrawingContainer&>(*Design().GetContainer(v)); }
  CMachineDrawingContainer& Top() { return View(0); }
  // The expert bound to the fabricator mill through one record, examining the design.
  LinesExpert& Expert() {
    auto* expert = dynamic_cast<LinesExpert*>(Mill().GetExpert());
    expert->UseDesign();
    if (job.Records.empty()) {
      job.AddRecord(&Mill(), 11).Properties = &fab;
      Mill().Material = &material;
    }
    expert->SetSingleFabRecords(job.RecordList());
    return *expert;
  }
  // The errors and the messages of one run of a check.
  std::vector<TExpertError*> Errors(bool (CMillingExpert::*method)(), std::uint8_t mode = memNormal) {
    return Expert().Run(method, mode);
  }
  std::vector<std::string> Messages(bool (CMillingExpert::*method)(), std::uint8_t mode = memNormal) {
    std::vector<std::string> texts;
    for (TExpertError* error : Errors(method, mode)) texts.push_back(error->FMessage);
    return texts;
  }

  // Every line of the item gets the mill's own parameters (new lines of the plain shop carry
  // plain ones) and the height.
  static void MakeMillLine(CDrawingPrim* item, double height) {
    std::vector<CDrawingPrim*> lines;
    Lines(item, lines);
    for (CDrawingPrim* line : lines) line->ReplaceMachineParams(new CMillParams(), true);
    item->SetHeight(1, height);
  }
  // The same change of the wall on every line of the item.
  static void Shape(CDrawingPrim* item, const std::function<void(TMillEdgeParams&)>& change) {
    std::vector<CDrawingPrim*> lines;
    Lines(item, lines);
    for (CDrawingPrim* line : lines) change(dynamic_cast<CMillParams*>(line->GetMachineParams())->FNearSide);
  }
  static TMillEdgeParams& EdgeOf(CDrawingPrim* item) {
    std::vector<CDrawingPrim*> lines;
    Lines(item, lines);
    return dynamic_cast<CMillParams*>(lines.front()->GetMachineParams())->FNearSide;
  }
  static void Lines(CDrawingPrim* item, std::vector<CDrawingPrim*>& lines) {
    if (auto* group = dynamic_cast<CGroup*>(item)) {
      for (int i = 0; i < group->GetObjCount(); ++i) lines.push_back(group->GetObj(i));
      for (int i = 0; i < group->GetGroupCount(); ++i) Lines(group->GetSubGroup(i), lines);
    } else {
      lines.push_back(item);
    }
  }

  CGroup* Rect(CMachineDrawingContainer& view, T2DPoint a, T2DPoint b, double height) {
    CGroup* group = view.AddRectangle(true, false, a, b);
    group->SetLineMachineTool(mtMill);
    MakeMillLine(group, height);
    return group;
  }
  CGroup* Rect(T2DPoint a, T2DPoint b, double height) { return Rect(Top(), a, b, height); }
  CCircle* Circle(CMachineDrawingContainer& view, double x, double y, double radius, double height) {
    CCircle* circle = view.AddCircleForMachine(mtMill, true, x, y, radius);
    MakeMillLine(circle, height);
    return circle;
  }
  // A closed outline of straights through the points.
  CGroup* Outline(CMachineDrawingContainer& view, const std::vector<T2DPoint>& points, double height) {
    std::vector<CGraphic*> lines;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const T2DPoint& a = points[i];
      const T2DPoint& b = points[(i + 1) % points.size()];
      lines.push_back(view.AddStraightForMachine(mtMill, true, a.x, a.y, b.x, b.y));
    }
    CGroup* group = view.NewGroupFromItems(lines.data(), static_cast<int>(lines.size()));
    group->SetLineMachineTool(mtMill);
    MakeMillLine(group, height);
    return group;
  }
  // The part: a plate of 120 x 80 mm, 20 mm high.
  CGroup* Plate(CMachineDrawingContainer& view) { return Rect(view, {0, 0}, {120, 80}, 20.0); }
  CGroup* Plate() { return Plate(Top()); }

  PlainJob job;
  ScopedExpertJob installedJob{&job};
  PlainRecord fab{11, {{10, 100}, {11, 0.01}, {12, 0.02}, {56, 0}, {58, 2}, {59, 0}}};
  TRawMaterial material;

private:
  fab_test::Store store_{fab_test::PriceText().Fabricator(101, 3).Text() + ChamferCatalogue()};
  TMillingCheckFamilies previousFamilies_;
};

// The texts as the expert reports them outside a validation (the dialog placeholders dropped).
inline std::string Text(const char* format, std::initializer_list<AnsiString> values = {}) {
  AnsiString text = values.size() == 0 ? AnsiString(format) : FormatExpertText(format, values);
  const std::string placeholder = " _UsingLineInfoParticularMachineDlg_";
  const std::size_t at = text.find(placeholder);
  if (at != std::string::npos) text.erase(at, placeholder.size());
  return text;
}
inline AnsiString Mm(double mm) { return FormatLengthInDisplayUnitsDefault(mm); }
inline AnsiString Degrees(double degrees) { return FormatAngleInCurrentUnits(degrees * M_PI / 180.0); }
inline double Radians(double degrees) { return degrees * M_PI / 180.0; }

}  // namespace milling_lines
