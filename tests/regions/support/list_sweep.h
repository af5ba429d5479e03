// The plain form of the sweep, for comparing: the front as a list searched from the left, the
// event queue rebuilt from every triple of neighbouring arcs after every event, breakpoints of
// the whole front worked out before every use. It makes one vertex per event in the box, with
// no merging; the diagram's vertices must be these with coincident ones merged.
#pragma once

#include <cfloat>
#include <cmath>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <vector>

#include "geometry/distances.h"
#include "geometry/fit_circle.h"
#include "geometry/point.h"

struct TListSweepVertex {
  float x, y;
  const T2DCoordDef* Sites[3];
};

class CListSweep {
public:
  std::vector<TListSweepVertex> Run(const std::vector<const T2DCoordDef*>& input, double minX, double minY,
                                    double maxX, double maxY) {
    minX_ = minX, minY_ = minY, maxX_ = maxX, maxY_ = maxY;
    std::vector<const T2DCoordDef*> sites = input;
    std::stable_sort(sites.begin(), sites.end(), [](auto a, auto b) { return a->y > b->y; });
    std::size_t next = 0;
    for (;;) {
      const Event* e = queue_.empty() ? nullptr : &queue_.front();
      const T2DCoordDef* s = next < sites.size() ? sites[next] : nullptr;
      if (!s && e && CanStop(e->Position)) break;
      if (!s && !e) break;
      if (e && (!s || e->Position >= s->y - kTol)) {
        const Event taken = *e;
        queue_.pop_front();
        HandleCircle(taken);
      } else {
        HandleSite(s);
        ++next;
      }
    }
    return vertices_;
  }

private:
  static constexpr double kTol = static_cast<double>(0.0001f);
  struct Arc {
    const T2DCoordDef* Site;
    float BreakX = FLT_MAX, BreakY = FLT_MAX;
  };
  using Iter = std::list<Arc*>::iterator;
  struct Event {
    float CentreX, CentreY;
    Arc* Arcs[3];
    double Position;
  };

  Arc* NewArc(const T2DCoordDef* site) {
    arcs_.push_back(std::make_unique<Arc>(Arc{site}));
    return arcs_.back().get();
  }

  static std::optional<T2DCoordDef> Breakpoint(const Arc* l, const Arc* r, double L) {
    const double x1 = l->Site->x, y1 = l->Site->y, x2 = r->Site->x, y2 = r->Site->y;
    const double d1 = y1 - L, d2 = y2 - L;
    auto parabola = [&](double px, double py, double x) { return ((x - px) * (x - px) + py * py - L * L) / (2 * (py - L)); };
    double x = 0, y = 0;
    if (std::fabs(d1) > kTol && std::fabs(d2) > kTol) {
      const double A = 1 / (2 * d1) - 1 / (2 * d2), B = x2 / d2 - x1 / d1;
      const double C = (x1 * x1 + y1 * y1 - L * L) / (2 * d1) - (x2 * x2 + y2 * y2 - L * L) / (2 * d2);
      double roots[2];
      const int n = SolveQuadratic(A, B, C, roots);
      if (n == 0) return std::nullopt;
      if (n == 2) {
        if (y2 + kTol >= y1) x = roots[0] <= x1 + kTol ? roots[1] : roots[0];
        else x = roots[0] >= x2 - kTol ? roots[1] : roots[0];
      } else {
        x = roots[0];
      }
      y = parabola(x1, y1, x);
    } else if (std::fabs(d1) <= kTol) {
      if (std::fabs(d2) <= kTol) return std::nullopt;
      x = x1;
      y = parabola(x2, y2, x1);
    } else {
      x = x2;
      y = parabola(x1, y1, x2);
    }
    return T2DCoordDef{static_cast<float>(x), static_cast<float>(y)};
  }

  void UpdateBreakpoints(double L) {
    if (front_.size() < 2) return;
    for (Iter it = front_.begin(); std::next(it) != front_.end(); ++it) {
      if (auto p = Breakpoint(*it, *std::next(it), L)) {
        (*it)->BreakX = p->x;
        (*it)->BreakY = p->y;
      } else {
        (*it)->BreakX = (*it)->Site->x;
      }
    }
  }

  void HandleSite(const T2DCoordDef* s) {
    const double L = s->y;
    if (front_.empty()) {
      front_.push_back(NewArc(s));
      return;
    }
    UpdateBreakpoints(L);
    for (Iter it = front_.begin(); it != front_.end(); ++it) {
      Arc* a = *it;
      const bool onLine = std::fabs(a->Site->y - L) <= kTol;
      if (s->x < a->BreakX && !onLine) {
        Arc* copy = NewArc(a->Site);
        copy->BreakX = a->BreakX;
        copy->BreakY = a->BreakY;
        Iter added = front_.insert(it, NewArc(s));
        front_.insert(added, copy);
        break;
      }
      if (onLine) {
        if (a->Site->x - kTol > s->x) {
          front_.insert(it, NewArc(s));
          break;
        }
        if (std::next(it) == front_.end()) {
          front_.push_back(NewArc(s));
          break;
        }
      }
    }
    Rebuild(L);
  }

  void Rebuild(double L) {
    queue_.clear();
    if (front_.size() <= 2) return;
    UpdateBreakpoints(L);
    for (Iter a = front_.begin(); std::next(a, 2) != front_.end(); ++a) Check(*a, *std::next(a), *std::next(a, 2), L);
  }

  void Check(Arc* a, Arc* b, Arc* c, double L) {
    if (a->Site == b->Site || b->Site == c->Site || a->Site == c->Site) return;
    if (!(b->Site->y > a->Site->y || b->Site->y > c->Site->y)) return;
    const CFit3PCircle circle(a->Site->x, a->Site->y, b->Site->x, b->Site->y, c->Site->x, c->Site->y);
    if (circle.Radius == -1) return;
    Event e{static_cast<float>(circle.Centre.x), static_cast<float>(circle.Centre.y), {a, b, c}, 0};
    const double dx = static_cast<double>(a->Site->x) - e.CentreX, dy = static_cast<double>(a->Site->y) - e.CentreY;
    e.Position = e.CentreY - std::sqrt(dx * dx + dy * dy);
    if (e.Position > L + kTol) return;
    const auto p1 = Breakpoint(a, b, e.Position - 0.001), p2 = Breakpoint(b, c, e.Position - 0.001);
    if (!p1 || !p2 || !(p1->x - 1e-9 > p2->x)) return;
    auto at = queue_.begin();
    while (at != queue_.end() && at->Position >= e.Position) ++at;
    queue_.insert(at, e);
  }

  void HandleCircle(const Event& e) {
    front_.remove(e.Arcs[1]);
    const double cx = e.CentreX, cy = e.CentreY;
    if (minX_ - kTol <= cx && cx <= maxX_ + kTol && minY_ - kTol <= cy && cy <= maxY_ + kTol)
      vertices_.push_back({e.CentreX, e.CentreY, {e.Arcs[0]->Site, e.Arcs[1]->Site, e.Arcs[2]->Site}});
    Rebuild(e.Position);
  }

  bool CanStop(double P) {
    UpdateBreakpoints(P);
    for (const Arc* a : front_)
      if (minX_ - kTol <= a->BreakX && a->BreakX <= maxX_ + kTol && a->BreakY >= minY_ - kTol) return false;
    return true;
  }

  double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
  std::vector<std::unique_ptr<Arc>> arcs_;
  std::list<Arc*> front_;
  std::list<Event> queue_;
  std::vector<TListSweepVertex> vertices_;
};
