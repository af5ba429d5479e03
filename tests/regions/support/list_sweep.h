// The plain form of the sweep, for comparing: the front as a list searched from the left, the
// event queue rebuilt from every triple of neighbouring arcs after every event, breakpoints of
// the whole front worked out before every use, all in doubles relative to the highest site. It
// makes one vertex per event in the box, with no merging; the diagram's vertices must be these
// with coincident ones merged.
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <list>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/point.h"

// Finds the Voronoi vertices of a set of sites inside a box by sweeping a line downwards. Run
// takes sites from the highest down and weaves them with the circle events in queue_, where three
// neighbouring arcs close on one point. HandleSite and HandleCircle change front_ and then call
// Rebuild, which refills queue_ through Check. A vertex holds the sites of its three arcs from
// left to right, as pointers into the caller's data.
struct TListSweepVertex {
  double x, y;
  const T2DCoordDef* Sites[3];
};

class CListSweep {
public:
  // Needs at least one site, since the highest becomes the origin. The front, queue and vertices
  // are not reset here, so use a new object for each run.
  std::vector<TListSweepVertex> Run(const std::vector<const T2DCoordDef*>& input, double minX, double minY,
                                    double maxX, double maxY) {
    minX_ = minX, minY_ = minY, maxX_ = maxX, maxY_ = maxY;
    std::vector<const T2DCoordDef*> sites = input;
    std::stable_sort(sites.begin(), sites.end(), [](auto a, auto b) { return a->y > b->y; });
    ox_ = sites.front()->x;
    oy_ = sites.front()->y;
    std::size_t next = 0;
    for (;;) {
      const Event* e = queue_.empty() ? nullptr : &queue_.front();
      const T2DCoordDef* s = next < sites.size() ? sites[next] : nullptr;
      if (!s && e && CanStop(e->Position)) break;
      if (!s && !e) break;
      if (e && (!s || e->Position >= Y(s) - kTol)) {
        // Copied because pop_front destroys the node and Rebuild clears the queue while the event
        // is still in use.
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
  static constexpr double kTol = 1e-9;                                // the sweep's order
  static constexpr double kBoxTol = static_cast<double>(0.0001f);  // the box's edges
  // BreakX and BreakY are where this arc meets its right neighbour. The last arc has none and
  // keeps FLT_MAX, so a search from the left ends there at the latest.
  struct Arc {
    const T2DCoordDef* Site;
    double BreakX = FLT_MAX, BreakY = FLT_MAX;
  };
  using Iter = std::list<Arc*>::iterator;
  struct Event {
    double CentreX, CentreY;
    Arc* Arcs[3];
    double Position;
  };
  double X(const T2DCoordDef* p) const { return static_cast<double>(p->x) - ox_; }
  double Y(const T2DCoordDef* p) const { return static_cast<double>(p->y) - oy_; }

  Arc* NewArc(const T2DCoordDef* site) {
    arcs_.push_back(std::make_unique<Arc>(Arc{site}));
    return arcs_.back().get();
  }

  // Where the parabolas of l and r meet for a sweep line at L, or nothing if one site is below the
  // line or both lie on it.
  std::optional<std::pair<double, double>> Breakpoint(const Arc* l, const Arc* r, double L) const {
    const double x1 = X(l->Site), y1 = Y(l->Site), x2 = X(r->Site), y2 = Y(r->Site);
    const double d1 = y1 - L, d2 = y2 - L;
    auto parabola = [&](double px, double py, double x) { return (x - px) * (x - px) / (2 * (py - L)) + (py + L) / 2; };
    double x = 0;
    if (std::fabs(d1) > kTol && std::fabs(d2) > kTol) {
      if (d1 * d2 <= 0) return std::nullopt;
      const double dx = x2 - x1, dy = y2 - y1;
      if (dy == 0) {
        x = x1 + dx / 2;
      } else {
        const double S = std::sqrt(d1 * d2 * (dx * dx + dy * dy));
        // Both forms give the same root; the choice avoids subtracting nearly equal numbers. Sites
        // (0, 2) and (2, 1) with L = 0 give d1 * dx = 4 and S = 3.162, so x = 6 / 7.162 = 0.838.
        x = x1 + (d1 * dx > 0 ? d1 * (dx * dx + d2 * dy) / (S + d1 * dx) : (S - d1 * dx) / dy);
      }
      return std::make_pair(x, parabola(x1, y1, x));
    }
    // A site on the sweep line has a vertical ray for its parabola, so the meeting point is
    // straight above it on the other arc.
    if (std::fabs(d1) <= kTol) {
      if (std::fabs(d2) <= kTol) return std::nullopt;
      return std::make_pair(x1, parabola(x2, y2, x1));
    }
    return std::make_pair(x2, parabola(x1, y1, x2));
  }

  void UpdateBreakpoints(double L) {
    if (front_.size() < 2) return;
    for (Iter it = front_.begin(); std::next(it) != front_.end(); ++it) {
      if (auto p = Breakpoint(*it, *std::next(it), L)) {
        (*it)->BreakX = p->first;
        (*it)->BreakY = p->second;
      } else {
        (*it)->BreakX = X((*it)->Site);
      }
    }
  }

  void HandleSite(const T2DCoordDef* s) {
    const double L = Y(s);
    if (front_.empty()) {
      front_.push_back(NewArc(s));
      return;
    }
    UpdateBreakpoints(L);
    for (Iter it = front_.begin(); it != front_.end(); ++it) {
      Arc* a = *it;
      const bool onLine = std::fabs(Y(a->Site) - L) <= kTol;
      // The new site splits this arc: the copy becomes the left part, the original stays as the
      // right part.
      if (X(s) < a->BreakX && !onLine) {
        Arc* copy = NewArc(a->Site);
        copy->BreakX = a->BreakX;
        copy->BreakY = a->BreakY;
        Iter added = front_.insert(it, NewArc(s));
        front_.insert(added, copy);
        break;
      }
      // Sites level with the new one have no width yet, so they are ordered by x alone.
      if (onLine) {
        if (X(a->Site) - kTol > X(s)) {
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

  // An event where the sites turn right from a through b to c, its circle's bottom not above L.
  void Check(Arc* a, Arc* b, Arc* c, double L) {
    if (a->Site == b->Site || b->Site == c->Site || a->Site == c->Site) return;
    // A middle arc whose site is above neither neighbour's does not shrink, so it has no event.
    if (!(Y(b->Site) > Y(a->Site) || Y(b->Site) > Y(c->Site))) return;
    const double ax = X(a->Site), ay = Y(a->Site);
    const double bx = X(b->Site) - ax, by = Y(b->Site) - ay, cx = X(c->Site) - ax, cy = Y(c->Site) - ay;
    const double D = 2 * (bx * cy - by * cx);
    if (!(D < 0)) return;
    const double b2 = bx * bx + by * by, c2 = cx * cx + cy * cy;
    Event e{ax + (cy * b2 - by * c2) / D, ay + (bx * c2 - cx * b2) / D, {a, b, c}, 0};
    const double dx = e.CentreX - ax, dy = e.CentreY - ay, r = std::sqrt(dx * dx + dy * dy);
    // Centre height less radius, written without cancellation when dy > 0: dx = 3, dy = 4, r = 5
    // gives -9 / 9 = -1, the same as 4 - 5.
    e.Position = ay + (dy > 0 ? -(dx * dx) / (dy + r) : dy - r);
    if (e.Position > L + kTol) return;
    auto at = queue_.begin();
    while (at != queue_.end() && at->Position >= e.Position) ++at;
    queue_.insert(at, e);
  }

  void HandleCircle(const Event& e) {
    // Removes by arc pointer, not by site, so other arcs of the same site stay.
    front_.remove(e.Arcs[1]);
    const double cx = e.CentreX, cy = e.CentreY;
    const double minX = minX_ - ox_, maxX = maxX_ - ox_, minY = minY_ - oy_, maxY = maxY_ - oy_;
    if (minX - kBoxTol <= cx && cx <= maxX + kBoxTol && minY - kBoxTol <= cy && cy <= maxY + kBoxTol)
      vertices_.push_back({ox_ + cx, oy_ + cy, {e.Arcs[0]->Site, e.Arcs[1]->Site, e.Arcs[2]->Site}});
    Rebuild(e.Position);
  }

  // True once no breakpoint lies within the box's width at or above its bottom; those above the
  // top still count, as they may come down into it.
  bool CanStop(double P) {
    UpdateBreakpoints(P);
    for (const Arc* a : front_)
      if (minX_ - ox_ - kBoxTol <= a->BreakX && a->BreakX <= maxX_ - ox_ + kBoxTol && a->BreakY >= minY_ - oy_ - kBoxTol)
        return false;
    return true;
  }

  double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
  double ox_ = 0, oy_ = 0;
  // Owns every arc until the object dies, so the raw pointers in front_ and queue_ stay valid
  // after an arc leaves the front.
  std::vector<std::unique_ptr<Arc>> arcs_;
  std::list<Arc*> front_;
  std::list<Event> queue_;
  std::vector<TListSweepVertex> vertices_;
};
