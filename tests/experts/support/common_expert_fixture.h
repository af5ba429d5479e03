// The common machine expert on a six-view design of the plain job: lines of the laser machine
// drawn into any view, the expert that runs one of its checks as a validation runs it, and the
// dialogs that answer its questions.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "drawing/circular.h"
#include "drawing/drawing_classes.h"
#include "drawing/kernel/connection_expert.h"
#include "drawing/group.h"
#include "drawing/machine_drawing_container.h"
#include "drawing/spline.h"
#include "drawing/straight.h"
#include "experts/common_expert.h"
#include "support/expert_dialogs.h"
#include "support/plain_job.h"
#include "support/test_expert.h"

inline constexpr std::uint8_t kLaserLine = mtLaserCutter;
inline constexpr std::uint8_t kMillLine = mtMill;

// Draws outlines of straights, arcs and splines into a machine view.
// Items drawn as the editor draws them: their view's undo knows them.
template <class T>
T* Drawn(T* item) {
  SetUndoTracked(item, true);
  return item;
}

class Drawer {
public:
  explicit Drawer(CMachineDrawingContainer* view) : view_(view) {}

  class Outline {
  public:
    Outline(CMachineDrawingContainer* view, double x, double y, std::uint8_t machine)
        : view_(view), at_{x, y}, machine_(machine) {}
    Outline& Line(double x, double y) {
      lines_.push_back(Drawn(view_->AddStraightForMachine(machine_, true, at_.x, at_.y, x, y)));
      at_ = {x, y};
      return *this;
    }
    // About (cx, cy) from the current point, turning by sweep (negative: clockwise).
    Outline& Arc(double cx, double cy, double sweep) {
      const double r = std::hypot(at_.x - cx, at_.y - cy), a0 = std::atan2(at_.y - cy, at_.x - cx);
      double start = sweep > 0 ? a0 : a0 + sweep;
      while (start < 0) start += 2 * M_PI;
      lines_.push_back(Drawn(view_->AddArcForMachine(machine_, true, cx, cy, r, start, std::fabs(sweep))));
      at_ = {cx + r * std::cos(a0 + sweep), cy + r * std::sin(a0 + sweep)};
      return *this;
    }
    Outline& Spline(double x1, double y1, double x2, double y2, double x, double y) {
      const T2DPoint points[4] = {at_, {x1, y1}, {x2, y2}, {x, y}};
      CSpline* spline = Drawn(view_->AddSpline(true, points));
      spline->SetLineMachineTool(machine_);
      lines_.push_back(spline);
      at_ = {x, y};
      return *this;
    }
    CGroup* Group() {
      CGroup* group = Drawn(view_->NewGroupFromItems(lines_.data(), static_cast<int>(lines_.size())));
      group->SetLineMachineTool(machine_);
      return group;
    }
    const std::vector<CGraphic*>& Lines() const { return lines_; }

  private:
    CMachineDrawingContainer* view_;
    T2DPoint at_;
    std::uint8_t machine_;
    std::vector<CGraphic*> lines_;
  };

  Outline From(double x, double y, std::uint8_t machine = kLaserLine) { return Outline(view_, x, y, machine); }
  CGroup* Polygon(const std::vector<T2DPoint>& points, std::uint8_t machine = kLaserLine) {
    Outline outline(view_, points[0].x, points[0].y, machine);
    for (std::size_t i = 1; i < points.size(); ++i) outline.Line(points[i].x, points[i].y);
    outline.Line(points[0].x, points[0].y);
    return outline.Group();
  }
  CGroup* Rectangle(double x0, double y0, double x1, double y1, std::uint8_t machine = kLaserLine) {
    return Polygon({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, machine);
  }
  CStraight* Straight(double x0, double y0, double x1, double y1, std::uint8_t machine = kLaserLine) {
    return Drawn(view_->AddStraightForMachine(machine, true, x0, y0, x1, y1));
  }
  CCircle* Circle(double cx, double cy, double r, std::uint8_t machine = kLaserLine) {
    return Drawn(view_->AddCircleForMachine(machine, true, cx, cy, r));
  }
  // The lines keep their own machines.
  CGroup* GroupOf(std::vector<CGraphic*> lines) {
    return Drawn(view_->NewGroupFromItems(lines.data(), static_cast<int>(lines.size())));
  }

private:
  CMachineDrawingContainer* view_;
};

// The common expert with a way to run one of its checks as a validation in a mode runs it (a
// check it does not register itself is registered on the design level first).
template <class Base>
class CheckedExpertOf : public Base {
public:
  using Base::Base;
  using TMethod = bool (CExpert::*)();

  template <class E = CExpert>
  CExpertCheck* FindCheck(bool (E::*method)()) {
    if (!this->ChecksRegistered()) this->RegisterAllChecks();
    const TExpertCheckMethod wanted = CheckMethod(static_cast<E*>(this), method);
    for (int i = 0; i < this->GetChecksCount(); ++i)
      if (this->GetCheck(i)->FMethod == wanted) return this->GetCheck(i);
    return nullptr;
  }
  template <class E = CExpert>
  bool Run(bool (E::*method)(), std::uint8_t mode = memNormal, bool perView = false) {
    CExpertCheck* check = FindCheck(method);
    if (check == nullptr)
      check = this->AddCheck(elDesign, NormalPriceAnd3DModes, CheckMethod(static_cast<E*>(this), method), ecError, 0,
                             perView);
    check->ForgetResult();
    this->FMode = mode;
    this->PrepareRun();
    struct TEnd {
      CheckedExpertOf& Expert;
      ~TEnd() { Expert.FMode = kNoExpertRun; }
    } end{*this};
    return this->RunChecks({check});
  }
  // The methods registered on a level, in order, with their per-view flags.
  std::vector<std::pair<TExpertCheckMethod, bool>> Registered(std::uint8_t level, std::uint8_t mode) {
    if (!this->ChecksRegistered()) this->RegisterAllChecks();
    std::vector<std::pair<TExpertCheckMethod, bool>> methods;
    for (int i = 0; i < this->GetChecksCount(); ++i) {
      auto* check = dynamic_cast<CZOVExpertCheck*>(this->GetCheck(i));
      if (check->FLevel == level && check->HasMode(mode)) methods.emplace_back(check->FMethod, check->FPerView);
    }
    return methods;
  }
  TExpertCheckMethod Method(TMethod method) { return CheckMethod(static_cast<CExpert*>(this), method); }
  const AnsiString& Message() { return this->GetExpertError()->FMessage; }
};
using CheckedExpert = CheckedExpertOf<CExpert>;
using Checked3DExpert = CheckedExpertOf<C3DExpert>;

class CommonExpertTest : public MachinesTest {
protected:
  CommonExpertTest() {
    RegisterDrawingClasses();
    job.Part.Design = design.get();
    job.Part.Manufacturing = design.get();
    job.Part.ThreeD = design.get();
    MakeMachine();
  }
  // The laser machine (machine-type ID 8), made anew: it reads its fabricator records when made.
  void MakeMachine() {
    machine = NewMachine<ExpertMachine>(owner, 8);
    machine->SetExpertClass([this](CMachineTool& m) -> std::unique_ptr<IMachineExpert> {
      if (ThreeD) return std::make_unique<Checked3DExpert>(m);
      return std::make_unique<CheckedExpert>(m);
    });
    machine->SetName("Laser Cutter");
    process.MT = machine.get();
    process.Name = "Laser Cut";
  }
  // The machine's expert, examining the design itself.
  CheckedExpert& Expert() {
    auto* expert = dynamic_cast<CheckedExpert*>(machine->GetExpert());
    expert->UseDesign();
    return *expert;
  }
  Checked3DExpert& Expert3D() {
    ThreeD = true;
    auto* expert = dynamic_cast<Checked3DExpert*>(machine->GetExpert());
    expert->UseDesign();
    return *expert;
  }
  // A new empty design in place of the one drawn so far.
  void Fresh() {
    design = MakeDesign();
    job.Part.Design = job.Part.Manufacturing = job.Part.ThreeD = design.get();
  }
  CMachineDrawingContainer* View(int index) {
    return dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(index));
  }
  Drawer Draw(int view = 0) { return Drawer(View(view)); }
  // The error's lines as the error reported them.
  static std::vector<CDrawingPrim*> Lines(const TExpertError& error) {
    std::vector<CDrawingPrim*> lines;
    for (int i = 0; i < error.GetErrorPrimsCount(); ++i) lines.push_back(error.GetErrorPrimRecord(i).Prim);
    return lines;
  }

  std::unique_ptr<CMachineCollectionDrawingContainer> design = MakeDesign();
  PlainJob job;
  ScopedExpertJob installed{&job};
  ExpertDialogs dialogs;
  ScopedDialogs scopedDialogs{&dialogs};
  std::unique_ptr<ExpertMachine> machine;
  TManufacturingProcess process;
  bool ThreeD = false;
};
