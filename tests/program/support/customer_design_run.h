// The solid check over the seeded designs customers draw (tests/part3d/support/customer_designs.h),
// in the running program: each design drawn in the program's Top view as the part of its job,
// its facts computed by the part as the program computes them (with the solid builder start-up
// installed, watched so that the solid it builds is kept as meshes), and its 3D preview built
// from the request the preview window makes. Checked from outside:
//  - every solid of the facts and of the preview, as the triangle mesh an exporter writes (corners
//    welded at 0.0001): CGAL finds it closed, facing out, not crossing itself; admesh's exact
//    check finds one part (a bent piece may be two shells), no loose facet, no edge walked the
//    wrong way;
//  - the facts' volume and area, the solid's and the preview's (scaled back to millimetres),
//    each within 0.2 % of the figure shapely works out from the drawing
//    (tests/part3d/customer_design_check.py): the facts as drawn, the solids as their builders
//    read the drawing (tops and floors a tenth lower, circles as the polygons they make);
//  - a milled block's levels: the heights of the solid's and the preview's flat tops and floors
//    are the drawing's (a floor left out, a boss lost, a pocket cut to the wrong depth), each
//    within 0.2 % of the block's height;
//  - every tenth design's facts, taken again on a thread of their own, the same to the bit.
// A sound solid meets its figure to a few thousandths of a percent (float32 corners; the circles
// counted as the polygons the builders make of them, their start angles aside), as the summary's
// largest passing deviations show, so 0.2 % leaves the rounding alone and still catches the
// walls of a few pockets moved out by a tenth, a crossing filled back, a notch or a cut left out.
//
// A run prints a summary: the designs, the failures by kind with their seeds, and for each kind
// the smallest failing design in a few lines; a design is run again alone by its seed.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/ui/main_form.h"
#include "common/command_output.h"
#include "drawing/machine_drawing_container.h"
#include "editor/editor_control.h"
// Qt's emit keyword would stand for nothing in the exporter's header, which names a step so.
#pragma push_macro("emit")
#undef emit
#include "geometry/solid_mesh_export.h"
#pragma pop_macro("emit")
#include "jobs/job.h"
#include "jobs/part.h"
#include "jobs/part_solids.h"
#include "jobs/vellworks.h"
#include "part3d/part_solid_builder.h"
#include "part3d/preview_model.h"
#include "part3d/support/customer_designs.h"
#include "program/support/ordered_part.h"
#include "program/support/plate_job.h"
#include "program/support/run_program.h"

namespace customer_check {

using customer_designs::TDesign;
using customer_designs::TKind;
using solid_mesh_export::TMesh;

// 0.2 %: see the head comment.
inline constexpr double kTolerance = 0.002;

// The seeds a test runs: its own range, or what the variable (TESS_CUSTOMER_DESIGNS unless
// another is named) asks ("nN": N designs from the range's first seed; "A-B": seeds A to B; "S":
// the one seed S).
struct TSeeds {
  std::uint64_t First = 0, Last = 0;
};

inline TSeeds SeedsToRun(std::uint64_t first, std::uint64_t count, const char* variable = "TESS_CUSTOMER_DESIGNS") {
  TSeeds s{first, first + count - 1};
  const char* asked = std::getenv(variable);
  if (asked == nullptr || *asked == '\0') return s;
  const std::string text(asked);
  const std::size_t dash = text.find('-');
  if (dash != std::string::npos) {
    s.First = std::stoull(text.substr(0, dash));
    s.Last = std::stoull(text.substr(dash + 1));
  } else if (text.size() > 1 && text[0] == 'n') {
    s.Last = first + std::stoull(text.substr(1)) - 1;
  } else {
    s.First = s.Last = std::stoull(text);
  }
  return s;
}

// ------------------------------------------------------------------------------ the watched builder

struct TSolidMeshes {
  std::vector<TMesh> Meshes;
  double Volume = 0.0, Area = 0.0;  // measured on the solid's faces, as the facts measure it
  bool Built = false;
  // The heights of the meshes' flat faces facing up or down, each once (to a thousandth).
  std::vector<double> Levels;
};

// The heights at which a mesh has faces facing straight up or down, scaled by the factor, added
// to the levels (kept ascending, one per thousandth).
inline void AddLevels(const TMesh& mesh, double scale, std::vector<double>& levels) {
  for (const auto& t : mesh.Triangles) {
    const auto& a = mesh.Points[static_cast<std::size_t>(t[0])];
    const auto& b = mesh.Points[static_cast<std::size_t>(t[1])];
    const auto& c = mesh.Points[static_cast<std::size_t>(t[2])];
    const double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
    const double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    const double n = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (n <= 0.0 || std::fabs(nz) < 0.99999 * n) continue;
    const double z = (a.z + b.z + c.z) / 3.0 / scale;
    const auto at = std::lower_bound(levels.begin(), levels.end(), z - 1e-3);
    if (at != levels.end() && *at <= z + 1e-3) continue;
    levels.insert(at, z);
  }
}

// The part's solid handed back as built, its meshes taken when the part is done with it (a bent
// part's pieces folded by then).
class TWatchedSolid : public IPartSolid {
public:
  TWatchedSolid(std::unique_ptr<IPartSolid> solid, TSolidMeshes& out) : solid_(std::move(solid)), out_(out) {}
  ~TWatchedSolid() override {
    out_.Built = true;
    auto take = [&](C3DPrimitive& s) {
      out_.Meshes.push_back(solid_mesh_export::ToMesh(s));
      AddLevels(out_.Meshes.back(), 1.0, out_.Levels);
      double centre[3];
      out_.Volume += SolidVolumeFromFaces(s, centre);
      out_.Area += s.GetSurfaceArea();
    };
    if (auto* machined = dynamic_cast<CMachinedPartSolid*>(solid_.get())) take(machined->Solid());
    if (auto* bent = dynamic_cast<CBentPartSolid*>(solid_.get()))
      for (C3DPrimitive* s : bent->Solids())
        if (s != nullptr) take(*s);
  }
  void ApplyPendingTransformations() override { solid_->ApplyPendingTransformations(); }
  double GetVolume() override { return solid_->GetVolume(); }
  double GetSurfaceArea() override { return solid_->GetSurfaceArea(); }
  void GetBounds(double minimum[3], double maximum[3]) override { solid_->GetBounds(minimum, maximum); }
  void GetCenterOfMass(double center[3]) override { solid_->GetCenterOfMass(center); }
  double GetFacingFacesArea() override { return solid_->GetFacingFacesArea(); }

private:
  std::unique_ptr<IPartSolid> solid_;
  TSolidMeshes& out_;
};

// Passes every build to the builder start-up installed and watches what it gives.
class TWatchingBuilder : public IPartSolidBuilder {
public:
  explicit TWatchingBuilder(IPartSolidBuilder& builder) : builder_(builder) {}
  std::unique_ptr<IPartSolid> BuildBentPart(CPart& part, CCollectionDrawingContainer& drawing,
                                            const std::vector<CDrawingPrim*>& bendLines) override {
    return Watch(builder_.BuildBentPart(part, drawing, bendLines));
  }
  std::unique_ptr<IPartSolid> BuildMachinedPart(CPart& part, CCollectionDrawingContainer& drawing) override {
    return Watch(builder_.BuildMachinedPart(part, drawing));
  }
  std::unique_ptr<IPartSolid> BuildFlatPart(CPart& part, CCollectionDrawingContainer& drawing) override {
    return Watch(builder_.BuildFlatPart(part, drawing));
  }
  TSolidMeshes Last;

private:
  std::unique_ptr<IPartSolid> Watch(std::unique_ptr<IPartSolid> solid) {
    Last = TSolidMeshes();
    if (solid == nullptr) return nullptr;
    return std::make_unique<TWatchedSolid>(std::move(solid), Last);
  }
  IPartSolidBuilder& builder_;
};

// ------------------------------------------------------------------------------ one design

inline std::string Percent(double ours, double theirs) {
  using customer_designs::Number;
  const double percent = theirs != 0 ? 100.0 * (ours - theirs) / theirs : 0.0;
  return Number(ours) + " against " + Number(theirs) + " (" + (percent >= 0 ? "+" : "") + Number(percent, 3) + " %)";
}

// OFF with C numbers whatever the program's locale.
inline void WriteCOff(const TMesh& mesh, const std::string& path) {
  std::ofstream out(path);
  out.imbue(std::locale::classic());
  out << "OFF\n" << mesh.Points.size() << ' ' << mesh.Triangles.size() << " 0\n";
  for (const auto& p : mesh.Points)
    out << customer_designs::Number(p.x, 17) << ' ' << customer_designs::Number(p.y, 17) << ' '
        << customer_designs::Number(p.z, 17) << '\n';
  for (const auto& t : mesh.Triangles) out << "3 " << t[0] << ' ' << t[1] << ' ' << t[2] << '\n';
}


// The number of straights the builders turn a circle of radius r into at the chord step.
inline int CircleSides(double r, double step) {
  constexpr double kTwoPi = 2 * std::numbers::pi;
  double a = step / r;
  if (kTwoPi / a < 16.0) a = std::numbers::pi / 8.0;
  else if (kTwoPi / a > 96.0) a = kTwoPi / 96.0;
  return static_cast<int>(kTwoPi / a);
}

// A circle's chord step in a build whose base step is the base: 1 % of its diameter, at least
// the base step and 1.
inline double ChordStep(double r, double base) { return std::max({0.02 * r, base, 1.0}); }

struct TDesignRun {
  TDesign Design;
  TPartProperties Facts;
  TSolidMeshes Solid;
  TSolidMeshes Preview;
  double PreviewScale = 1.0;
  std::string PreviewWarning;
  std::vector<std::string> MeshFiles;  // OFF and STL stems, facts' first
  std::vector<std::string> MeshLabels;
  std::string Json;
  std::string Repeat;  // how the facts taken again on another thread differ; empty when alike
};

// Every tenth design's facts are taken a second time, on a thread of their own: to the bit the
// same as the first time's.
inline constexpr std::uint64_t kRepeatEvery = 10;

inline std::string FactsDiffer(const TPartProperties& a, const TPartProperties& b) {
  std::ostringstream out;
  out.imbue(std::locale::classic());
  out.precision(17);
  auto differs = [&](const char* what, double x, double y) {
    if (std::memcmp(&x, &y, sizeof x) != 0) out << what << " " << x << " then " << y << "; ";
  };
  differs("weight", a.Weight, b.Weight);
  differs("volume", a.Volume, b.Volume);
  differs("area", a.SurfaceArea, b.SurfaceArea);
  for (int k = 0; k < 3; ++k) {
    differs("extent", a.ModelExtent[k], b.ModelExtent[k]);
    differs("centre", a.CenterOfMass[k], b.CenterOfMass[k]);
  }
  return out.str();
}

// Draws the design as the job's part in the running program, takes its facts and its preview.
inline TDesignRun RunDesign(const TDesign& d, TWatchingBuilder& watch, const std::string& folder) {
  TDesignRun run;
  run.Design = d;
  MainForm->Editor().ClearSelection();
  CMachineDrawingContainer* top = program_test::TopView();
  CCollectionDrawingContainer* design = MainForm->Editor().GetDesign();
  for (int v = 0; v < design->GetCount(); ++v)
    if (auto* view = dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(v))) view->ClearAll();
  customer_designs::DrawDesign(d, *top, dynamic_cast<CMachineDrawingContainer*>(design->GetContainer(1)));
  CJob& job = *Vellworks->GetJob();
  // A milled block is cut from a plate thicker than its bosses; a sheet is its thickness.
  double stock = d.Thickness;
  if (d.Kind == TKind::Milled)
    for (const auto& o : d.Outlines) stock = std::max(stock, o.Height + 2.0);
  program_test::GiveJobCustomerAndMaterial(job, stock, 1);
  MainForm->Works()->UpdateUsedMachines();
  MainForm->UpdateMachineMenus();
  CPart& part = *job.GetPart();
  part.SetAllOutdated(true);
  part.ComputeProperties(nullptr, run.Facts, false, false);
  run.Solid = std::move(watch.Last);
  watch.Last = TSolidMeshes();
  if (d.Seed % kRepeatEvery == 0) {
    TPartProperties again;
    part.SetAllOutdated(true);
    std::thread([&] { part.ComputeProperties(nullptr, again, false, false); }).join();
    watch.Last = TSolidMeshes();
    run.Repeat = FactsDiffer(run.Facts, again);
  }

  std::unique_ptr<TPreviewModelRequest> request = MakePreviewModelRequest(*design, &part, PreviewModelKindOf(part));
  if (request != nullptr) {
    const TPreviewModelResult shown = BuildPreviewModel(*request);
    run.PreviewScale = shown.Scale;
    run.PreviewWarning = shown.Warning;
    if (shown.Model != nullptr) {
      run.Preview.Built = shown.Model->GetCount() > 0;
      const double s = shown.Scale;
      for (C3DPrimitive* solid : *shown.Model) {
        if (solid == nullptr || solid->Faces.GetCount() == 0) continue;
        run.Preview.Meshes.push_back(solid_mesh_export::ToMesh(*solid));
        AddLevels(run.Preview.Meshes.back(), s, run.Preview.Levels);
        double centre[3];
        run.Preview.Volume += SolidVolumeFromFaces(*solid, centre) / (s * s * s);
        run.Preview.Area += solid->GetSurfaceArea() / (s * s);
      }
    }
  }

  // The meshes for the checkers.
  const std::string stem = folder + "/" + std::to_string(d.Seed);
  auto write = [&](const TSolidMeshes& m, const char* label) {
    for (std::size_t k = 0; k < m.Meshes.size(); ++k) {
      const std::string name = stem + "-" + label + "-" + std::to_string(k);
      WriteCOff(m.Meshes[k], name + ".off");
      solid_mesh_export::WriteBinaryStl(m.Meshes[k], name + ".stl");
      run.MeshFiles.push_back(name);
      run.MeshLabels.push_back(label);
    }
  };
  write(run.Solid, "facts");
  write(run.Preview, "preview");
  run.Solid.Meshes.clear();
  run.Preview.Meshes.clear();

  // The circles' polygons in the solid the facts are measured on and in the preview.
  double w = 0, h = 0;
  {
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const auto& p : d.Outlines.front().Points) {
      x0 = std::min(x0, p.X), y0 = std::min(y0, p.Y), x1 = std::max(x1, p.X), y1 = std::max(y1, p.Y);
    }
    w = x1 - x0, h = y1 - y0;
  }
  const double base = d.Kind == TKind::Bent ? 1.0 : std::max(std::max(w, h) / 300.0, 1.0);
  const double previewBase = std::max(std::max(w, h) * run.PreviewScale / 300.0, 1.0);
  std::vector<std::vector<int>> sides;
  for (const auto& o : d.Outlines)
    if (o.IsCircle)
      sides.push_back({0, CircleSides(o.R, ChordStep(o.R, base)),
                       CircleSides(o.R * run.PreviewScale, ChordStep(o.R * run.PreviewScale, previewBase))});
  run.Json = customer_designs::DesignJson(d, sides, {"drawn", "solid", "preview"}, {1.0, 1.0, run.PreviewScale});
  return run;
}

// ------------------------------------------------------------------------------ the checks

struct TFailure {
  std::string Kind;
  std::uint64_t Seed;
  std::string Detail;
};

struct TFigure {
  double Volume = 0.0, Area = 0.0;
  int Pieces = 1;  // the separate pieces the material falls into, seen from above
  double LargestVolume = 0.0, LargestArea = 0.0;  // the largest piece's alone
  std::vector<double> Levels;  // the heights of the material's tops and bottoms, ascending
};

// The levels the drawing has and the solid lacks, and those the solid has and the drawing lacks,
// each within the tolerance; empty when they agree.
inline std::string LevelsDiffer(const std::vector<double>& drawn, const std::vector<double>& built, double tolerance) {
  auto near = [&](double z, const std::vector<double>& in) {
    for (double w : in)
      if (std::fabs(w - z) <= tolerance) return true;
    return false;
  };
  std::string missing, extra;
  for (double z : drawn)
    if (!near(z, built)) missing += " " + customer_designs::Number(z, 6);
  for (double z : built)
    if (!near(z, drawn)) extra += " " + customer_designs::Number(z, 6);
  std::string s;
  if (!missing.empty()) s += "the drawing's levels" + missing + " missing; ";
  if (!extra.empty()) s += "levels" + extra + " not drawn; ";
  return s;
}

inline std::string Scratch(const std::string& name) {
  const char* dir = std::getenv("TEST_TMPDIR");
  std::string folder = std::string(dir != nullptr ? dir : "/tmp/") + name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

// Runs the designs and checks them; every failure is one line of the test's output and one entry
// of the summary. range: what the summary calls them. Returns the failures. Each design's
// seed names it in the summary and the scratch files.
inline std::vector<TFailure> CheckDesignList(const std::string& name, const std::string& range,
                                             const std::vector<TDesign>& designs) {
  const std::string folder = Scratch("customer-designs-" + name);
  std::vector<TFailure> failures;
  std::vector<TDesignRun> runs;
  IPartSolidBuilder* installed = GetPartSolidBuilder();
  EXPECT_NE(dynamic_cast<CPartSolidBuilder*>(installed), nullptr) << "start-up installs the part's solid builder";
  if (installed == nullptr) return failures;
  TWatchingBuilder watch(*installed);
  SetPartSolidBuilder(&watch);
  for (const TDesign& d : designs) runs.push_back(RunDesign(d, watch, folder));
  SetPartSolidBuilder(installed);
  auto fail = [&](const std::string& kind, std::uint64_t seed, const std::string& detail) {
    failures.push_back({kind, seed, detail});
  };

  // The drawing's figures, all designs in one run of python.
  std::map<std::pair<std::uint64_t, std::string>, TFigure> figures;
  {
    const std::string input = folder + "/designs.jsonl";
    std::ofstream out(input);
    out.imbue(std::locale::classic());
    for (const TDesignRun& r : runs) out << r.Json << '\n';
    out.close();
    std::istringstream answer(CommandOutput("/usr/bin/python3 '" + std::string(TESS_SOURCE_DIR) +
                                            "/tests/part3d/customer_design_check.py' '" + input + "' 2>&1"));
    answer.imbue(std::locale::classic());
    std::string line;
    while (std::getline(answer, line)) {
      std::istringstream words(line);
      words.imbue(std::locale::classic());
      std::uint64_t seed = 0;
      std::string figure;
      TFigure f;
      std::string levels;
      if (words >> seed >> figure >> f.Volume >> f.Area >> f.Pieces >> f.LargestVolume >> f.LargestArea >> levels) {
        std::istringstream each(levels);
        each.imbue(std::locale::classic());
        for (double z = 0.0; each >> z;) {
          f.Levels.push_back(z);
          if (each.peek() == ',') each.get();
        }
        figures[{seed, figure}] = f;
      } else {
        ADD_FAILURE() << "the drawing's measure: " << line;
      }
    }
  }

  // CGAL over every mesh, in batches of one process each.
  std::map<std::string, std::string> cgal;
  {
    std::vector<std::string> all;
    for (const TDesignRun& r : runs)
      for (const std::string& m : r.MeshFiles) all.push_back(m);
    const std::string checker = std::string(TESS_BINARY_DIR) + "/cgal_solid_check";
    for (std::size_t at = 0; at < all.size(); at += 200) {
      std::string command = checker;
      for (std::size_t k = at; k < std::min(all.size(), at + 200); ++k) command += " '" + all[k] + ".off'";
      if (all.size() - at == 1) command += " '" + all[at] + ".off'";  // always the batch form
      std::istringstream answer(CommandOutput(command + " 2>/dev/null"));
      std::string line;
      while (std::getline(answer, line)) {
        const std::size_t space = line.find(".off ");
        if (space != std::string::npos) cgal[line.substr(0, space)] = line.substr(space + 5);
      }
    }
  }

  // By figure: the largest deviation that passed and the seed of its design.
  std::map<std::string, std::pair<double, std::uint64_t>> largestPassing;
  for (const TDesignRun& r : runs) {
    const TDesign& d = r.Design;
    const std::uint64_t seed = d.Seed;
    const bool milled = d.Kind == TKind::Milled;
    if (!r.Solid.Built) fail("no solid for the facts", seed, "");
    if (!r.Repeat.empty()) fail("facts differ when taken again on another thread", seed, r.Repeat);
    if (!r.Preview.Built) fail("no preview model", seed, r.PreviewWarning);
    // The preview shows one plate: a plate the cuts break into pieces (a sliver between two
    // notches, a corner cut free by a hole between them) is shown as its largest piece, measured
    // so, and a piece more than a sliver is said as a lacking item.
    const TFigure& previewFigure = figures[{seed, "preview"}];
    const bool piecesLeftOut = previewFigure.Pieces > 1 && r.Preview.Built &&
                               std::fabs(r.Preview.Volume - previewFigure.LargestVolume) <
                                   std::fabs(r.Preview.Volume - previewFigure.Volume);
    if (!r.PreviewWarning.empty() && !(piecesLeftOut && r.PreviewWarning.rfind("The model lacks", 0) == 0))
      fail("preview warns", seed, r.PreviewWarning);
    // Each mesh, from outside.
    std::set<std::string> kinds;
    for (std::size_t k = 0; k < r.MeshFiles.size(); ++k) {
      const std::string& m = r.MeshFiles[k];
      const std::string who = r.MeshLabels[k];
      std::istringstream words(cgal[m]);
      words.imbue(std::locale::classic());
      std::string word;
      int closed = -1, outward = -1, crossing = -1;
      while (words >> word) {
        if (word == "closed") words >> closed;
        else if (word == "outward") words >> outward;
        else if (word == "selfintersecting") words >> crossing;
      }
      if (closed != 1) kinds.insert(who + " mesh open at the 0.0001 weld");
      else if (outward != 1) kinds.insert(who + " mesh facing in");
      if (crossing != 0) kinds.insert(who + " mesh crosses itself");
      // The exact check alone (-e) with the facets' directions (-d): the mesh is welded already,
      // and admesh's search for nearby edges would mend a crack (or take minutes on a broken mesh).
      const std::string report = CommandOutput("admesh -e -d '" + m + ".stl' 2>&1");
      auto figure = [&](const char* label) { return solid_mesh_export::AdmeshFigure(report, label); };
      // A bent sheet's piece may be two shells (a flat or a zone cut through by a hole beside the
      // bend, in the preview's fan of facets): each closed, as CGAL says. Cuts may cut a sliver of
      // a plate free (two notches overlapping just inside the edge): in the drawing or in the
      // circles' polygons the figure is made of, the facts' solid then has that many shells too.
      const double parts = figure("Number of parts");
      const int pieces = std::max({1, figures[{seed, "drawn"}].Pieces, figures[{seed, who == "facts" ? "solid" : "preview"}].Pieces});
      if ((d.Kind == TKind::Bent ? parts < 1.0 : parts < 1.0 || parts > pieces) || figure("Total disconnected facets") != 0.0 ||
          figure("Backwards edges") != 0.0)
        kinds.insert(who + " mesh not whole for admesh");
    }
    for (const std::string& k : kinds) fail(k, seed, "");
    // The figures.
    const TFigure drawn = figures[{seed, "drawn"}], solid = figures[{seed, "solid"}], shown = figures[{seed, "preview"}];
    // Each figure within the tolerance; the largest deviation that passed is kept for the
    // summary (what the tolerance leaves to rounding).
    auto check = [&](const std::string& what, double ours, double theirs) {
      const double off = theirs != 0 ? std::fabs(ours - theirs) / std::fabs(theirs) : std::fabs(ours);
      if (off > kTolerance) {
        fail(what + " off the drawing", seed, Percent(ours, theirs));
        return;
      }
      const std::string key = std::string(customer_designs::KindName(d.Kind)) + " " + what;
      std::pair<double, std::uint64_t>& largest = largestPassing[key];
      if (off > largest.first) largest = {off, seed};
    };
    // The facts are the drawing's: a milled block's measured on its drawing, a plate's and a
    // sheet's the drawn sheet's.
    const TFigure& factsFigure = drawn;
    check("facts' volume", r.Facts.Volume, factsFigure.Volume);
    check("facts' area", r.Facts.SurfaceArea, factsFigure.Area);
    if (r.Solid.Built) {
      check("solid's volume", r.Solid.Volume, solid.Volume);
      check("solid's area", r.Solid.Area, solid.Area);
    }
    if (r.Preview.Built) {
      check("preview's volume", r.Preview.Volume, piecesLeftOut ? shown.LargestVolume : shown.Volume);
      // A bent sheet's preview shows a bend with an inside radius as a fan of folded facets, each
      // a closed piece of its own: its faces where the pieces meet are not the facts' (its
      // volume is the sheet's all the same).
      if (d.Kind != TKind::Bent) check("preview's area", r.Preview.Area, piecesLeftOut ? shown.LargestArea : shown.Area);
    }
    // A block's tops and floors stand where the drawing puts them.
    if (milled) {
      const double height = solid.Levels.empty() ? d.Thickness : solid.Levels.back() - solid.Levels.front();
      const double tolerance = std::max(1e-3, kTolerance * height);
      if (r.Solid.Built)
        if (const std::string differ = LevelsDiffer(solid.Levels, r.Solid.Levels, tolerance); !differ.empty())
          fail("solid's levels off the drawing", seed, differ);
      if (r.Preview.Built)
        if (const std::string differ = LevelsDiffer(shown.Levels, r.Preview.Levels, tolerance); !differ.empty())
          fail("preview's levels off the drawing", seed, differ);
    }
  }

  // The summary.
  std::map<std::string, std::vector<const TFailure*>> byKind;
  for (const TFailure& f : failures) byKind[f.Kind].push_back(&f);
  std::set<std::uint64_t> failing;
  for (const TFailure& f : failures) failing.insert(f.Seed);
  std::ostringstream summary;
  summary.imbue(std::locale::classic());
  summary << "customer designs " << name << ": " << range << ", " << runs.size() << " designs, " << failing.size()
          << " failing\n";
  for (const auto& [kind, list] : byKind) {
    summary << "  " << kind << ": " << list.size() << " (seeds";
    for (const TFailure* f : list) summary << ' ' << f->Seed;
    summary << ")\n";
    // The smallest failing design of the kind, to draw again.
    const TDesignRun* smallest = nullptr;
    for (const TFailure* f : list)
      for (const TDesignRun& r : runs)
        if (r.Design.Seed == f->Seed && (smallest == nullptr || r.Design.Outlines.size() < smallest->Design.Outlines.size()))
          smallest = &r;
    if (smallest != nullptr) {
      for (const TFailure* f : list)
        if (f->Seed == smallest->Design.Seed && !f->Detail.empty()) summary << "    " << f->Detail << "\n";
      std::string text = customer_designs::Describe(smallest->Design);
      for (std::size_t at = text.find("\n  "); at != std::string::npos; at = text.find("\n  ", at + 5)) text.insert(at + 1, "    ");
      summary << "    " << text;
    }
  }
  summary << "  the largest deviation among the figures that passed:";
  for (const auto& [what, largest] : largestPassing)
    summary << "\n    " << what << " " << customer_designs::Number(100 * largest.first, 2) << " % (seed " << largest.second << ")";
  summary << "\nrun one again: TESS_CUSTOMER_DESIGNS=<seed> ctest -R customer_solids_<k>_ (any of the files)\n";
  std::printf("%s", summary.str().c_str());
  std::fflush(stdout);
  // The log keeps every failing design in full, with what failed.
  if (const char* logs = std::getenv("TEST_LOG_DIR")) {
    std::filesystem::create_directories(logs);
    std::ofstream log(std::string(logs) + "/customer-designs-" + name + ".txt");
    log.imbue(std::locale::classic());
    log << summary.str() << "\nthe failing designs:\n";
    for (const TDesignRun& r : runs) {
      if (failing.count(r.Design.Seed) == 0) continue;
      log << customer_designs::Describe(r.Design);
      for (const TFailure& f : failures)
        if (f.Seed == r.Design.Seed) log << "  -> " << f.Kind << (f.Detail.empty() ? "" : ": ") << f.Detail << "\n";
    }
  }
  for (const TFailure& f : failures) ADD_FAILURE() << "seed " << f.Seed << ": " << f.Kind << (f.Detail.empty() ? "" : ": ") << f.Detail;
  return failures;
}

// The seeds' designs (or those TESS_CUSTOMER_DESIGNS asks for), checked; TESS_CUSTOMER_KIND
// (plate, milled or bent) keeps one kind of them.
inline std::vector<TFailure> CheckDesigns(const std::string& name, std::uint64_t first, std::uint64_t count) {
  const TSeeds seeds = SeedsToRun(first, count);
  const char* kind = std::getenv("TESS_CUSTOMER_KIND");
  std::vector<TDesign> designs;
  for (std::uint64_t seed = seeds.First; seed <= seeds.Last; ++seed) {
    TDesign d = customer_designs::Generate(seed);
    if (kind == nullptr || *kind == '\0' || std::string(kind) == customer_designs::KindName(d.Kind))
      designs.push_back(std::move(d));
  }
  return CheckDesignList(name, "seeds " + std::to_string(seeds.First) + "-" + std::to_string(seeds.Last), designs);
}

}  // namespace customer_check
