// What the through cuts of a flat part leave of its outlines, seen from above: the material as
// pieces, each an outline with its holes. The part's facts and its flat solid both ask this, each
// with its own outlines, so that they agree on what every cut takes out:
//  - cuts that cross or touch are one opening (their union); material an opening closes round
//    is an island, a piece of its own; a cut within another opening takes out nothing more;
//  - an opening over an outline's edge is a notch: the outline less the opening, which may fall
//    into pieces (two notches a few hundredths apart cut a sliver free);
//  - every other opening is a hole of the piece that holds it, the smallest one (an island's
//    cut is the island's hole); an opening within no piece takes out nothing.
// Rings the cutting makes have no bridges: an outline with its holes is the piece's outline and
// its hole rings, each a plain loop.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "geometry/polygon.h"

// One outline handed to the cutting: an outline of the part or a cut through it. Its properties
// are current; the cutting does not change it.
struct TFlatShape {
  const CPolygon* Polygon = nullptr;
  bool Cut = false;
};

// A ring of the material: a given shape as it is, or one the cutting made of several.
struct TFlatRing {
  // The shape's index when the ring is the shape as given; -1 for a made ring.
  std::int32_t Given = -1;
  // The ring made (its properties current), for Given -1.
  std::unique_ptr<CPolygon> Made;
  // The shapes it came of, ascending (the given one alone for a given ring).
  std::vector<std::int32_t> From;

  const CPolygon& Polygon(const std::vector<TFlatShape>& shapes) const {
    return Made != nullptr ? *Made : *shapes[static_cast<std::size_t>(Given)].Polygon;
  }
};

struct TFlatPiece {
  TFlatRing Outline;
  std::vector<TFlatRing> Holes;
  // The given outline the piece is of.
  std::int32_t Of = -1;
  // An island: material an opening closes round (inside the outline it is of).
  bool Island = false;
};

struct TFlatCutting {
  // Each given outline's pieces in the order of the outlines, its largest piece first, then the
  // islands.
  std::vector<TFlatPiece> Pieces;
  // The cuts that take out nothing: within another opening, or where no piece holds material.
  std::vector<std::int32_t> Idle;
  // Pieces and islands left out for their size (a speck where three cuts nearly meet).
  std::int32_t Specks = 0;
};

struct TFlatCuttingOptions {
  // The polygon a shape's unions and differences are worked out on: one closer to the drawing
  // than the shape's (the facts); null, or no function, for the shape's own. Where the shapes
  // meet and what holds what is told on the shapes themselves.
  std::function<const CPolygon*(std::int32_t shape)> Finer;
  // Points of a made ring nearer than this are one (CPolygon::RemoveRedundantPoints).
  double NearPoints = kRedundantPointTolerance;
  // A piece or an island of less than this share of the area of the outline it is of is a
  // speck, left out.
  double Speck = 1e-6;
};

TFlatCutting CutFlatOutlines(const std::vector<TFlatShape>& shapes, const TFlatCuttingOptions& options = {});

// The openings alone: cuts that cross or touch united, cuts within another left out; no outline.
// Each ring's From names the cuts it is made of; every cut is in one ring or in Idle. Islands
// are not kept (each opening is its outer loop).
struct TFlatOpenings {
  std::vector<TFlatRing> Rings;
  std::vector<std::int32_t> Idle;
};
TFlatOpenings UniteCrossingCuts(const std::vector<TFlatShape>& cuts, const TFlatCuttingOptions& options = {});
