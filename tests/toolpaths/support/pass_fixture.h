// Passes over treatment zones made by hand on a small mill view, with the plain operations and
// face of pass_doubles.h; a zone may draw a toolpath given line by line (HandZone) instead of the
// toolpath geometry's.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "drawing/circular.h"
#include "jobs/fabricator_properties.h"
#include "machines/material_records.h"
#include "mill/mill_params.h"
#include "millops/mill_operation_params.h"
#include "millops/support/mill_view.h"
#include "toolpaths/support/pass_doubles.h"
#include "toolpaths/operation_pass.h"
#include "toolpaths/toolpath_lines.h"
#include "toolpaths/toolpath_moves.h"
#include "toolpaths/zone_builders.h"

// One line of a hand-made toolpath: a straight from (A, B) to (C, D), an arc round (A, B) of
// radius C from angle D through E (radians), or a circle round (A, B) of radius C.
struct THandLine {
  char Shape = 'S';
  double A = 0, B = 0, C = 0, D = 0, E = 0;
  TColorRef Colour = kZoneWorkColor;
};

// A zone of the kind whose toolpath is the lines given, in order, starting and ending where the
// first cutting line starts and the last one ends.
template <class Kind>
class HandZone : public Kind {
public:
  using Kind::Kind;
  CGroup* BuildToolpath(CMachineDrawingContainer* view) override {
    this->DeleteToolpath();
    if (!this->HasTool() || Lines.empty()) return nullptr;
    std::vector<CGraphic*> moves;
    for (const THandLine& l : Lines) {
      CGraphic* line = nullptr;
      if (l.Shape == 'S') line = view->AddStraightForMachine(kMill, true, l.A, l.B, l.C, l.D);
      else if (l.Shape == 'A') line = view->AddArcForMachine(kMill, true, l.A, l.B, l.C, l.D, l.E);
      else line = view->AddCircleForMachine(kMill, true, l.A, l.B, l.C);
      SetToolpathLineStyle(line, this->Tool.Diameter, l.Colour);
      moves.push_back(line);
    }
    this->Toolpath = GroupMoves(view, moves);
    this->ToolpathContainer = view;
    T2DPoint first{kNotLimited, kNotLimited}, last{kNotLimited, kNotLimited};
    if (!GetToolpathEndPoints(this->Toolpath, first, last, kZoneWorkColor)) first = last = {kNotLimited, kNotLimited};
    this->StartPoint[0] = first.x;
    this->StartPoint[1] = first.y;
    this->EndPoint[0] = last.x;
    this->EndPoint[1] = last.y;
    return this->Toolpath;
  }
  std::vector<THandLine> Lines;
};

class PassTest : public MillViewTest {
public:
  // Z moves as (from, to, rapid).
  struct TZMove {
    double From, To;
    bool Rapid;
    bool operator==(const TZMove& o) const {
      return std::fabs(From - o.From) < 1e-9 && std::fabs(To - o.To) < 1e-9 && Rapid == o.Rapid;
    }
  };

protected:
  PassTest() {
    RegisterMillParamsClass();
    previousBuilders_ = SetZoneToolpathBuilders(ToolpathZoneBuilders());
  }
  ~PassTest() override { SetZoneToolpathBuilders(std::move(previousBuilders_)); }

  PassOperations& OnLine(CDrawingPrim* line) { return PassOperationsOn(line); }
  static ctCutToolParams ToolOf(std::int32_t code, double diameter, std::uint8_t type) {
    return PassToolOf(code, diameter, type);
  }
  // A zone of the kind appended to the line's operations: tool, top and height.
  template <class Zone>
  Zone& Add(PassOperations& ops, const ctCutToolParams& tool, double topZ, double height) {
    auto* zone = new Zone(&ops);
    ops.InsertZone(zone, -1);
    zone->SetTool(tool);
    zone->TopZ = topZ;
    zone->ZoneHeight = height;
    return *zone;
  }
  // A pass of the tool over the zones (indexes into the region's operations), owned by the face.
  COperationPass& PassOf(const ctCutToolParams& tool, CDrawingPrim* region, std::initializer_list<int> zones) {
    passes_.push_back(std::make_unique<COperationPass>(tool.Code));
    COperationPass& pass = *passes_.back();
    pass.Tool = tool;
    pass.Owner = &owner;
    for (int z : zones) pass.AddOperation(region, z);
    return pass;
  }

  static std::vector<TZMove> ZMoves(const COperationPass& pass, int from = 0, int to = -1) {
    std::vector<TZMove> moves;
    const int end = to < 0 ? pass.GetSegmentCount() : to;
    for (int i = from; i < end; ++i) {
      const CToolpathSegment* s = pass.GetSegment(i);
      if (s->Kind == kSegmentZ) moves.push_back({s->ZFrom, s->ZTo, s->Rapid});
    }
    return moves;
  }
  static int CountKind(const COperationPass& pass, std::uint8_t kind, int rapid = -1) {
    int n = 0;
    for (int i = 0; i < pass.GetSegmentCount(); ++i) {
      const CToolpathSegment* s = pass.GetSegment(i);
      n += s->Kind == kind && (rapid < 0 || s->Rapid == (rapid != 0)) ? 1 : 0;
    }
    return n;
  }

  PassOwner owner;
  TZoneToolpathBuilders previousBuilders_;
  std::vector<std::unique_ptr<COperationPass>> passes_;
};

inline std::ostream& operator<<(std::ostream& out, const PassTest::TZMove& m) {
  return out << "(" << m.From << " -> " << m.To << (m.Rapid ? ", rapid)" : ")");
}
