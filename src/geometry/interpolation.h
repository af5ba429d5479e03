// Piecewise-linear tables that turn a tabulated curve into a value at any argument, as the
// price calculators build them from their tabulated machine values.
#pragma once

#include <memory>

#include "foundation/lists.h"

// One node. A one-argument table uses X as argument and Y as value; the two-argument table
// keeps (X, Z) nodes in its X list and (Y, Z) nodes in its Y list.
struct TInterpolationNode {
  double X = 0.0;
  double Y = 0.0;
  double Z = 0.0;
};

// Owns its nodes, keeps them in the order added, allows duplicates.
class CInterpolationNodes : public TListT<TInterpolationNode> {
public:
  CInterpolationNodes() : TListT<TInterpolationNode>(true, true) {}
};

enum TInterpolationOption : unsigned {
  ioNonNegative = 1u << 0,      // a result that is not >= 0 (NaN included) is returned as 0
  ioNoExtrapolation = 1u << 1,  // outside the nodes the nearer end node's value is returned
};
using TInterpolationOptions = unsigned;

class CAbstractInterpolator {
public:
  CAbstractInterpolator();
  virtual ~CAbstractInterpolator();
  CAbstractInterpolator(const CAbstractInterpolator&) = delete;
  CAbstractInterpolator& operator=(const CAbstractInterpolator&) = delete;

  // Appends a node; returns its index. Callers add nodes in ascending order of x.
  int AddNode(double x, double y);
  int GetNodesCount() const;
  TInterpolationNode GetNode(int index) const;
  void Clear();
  virtual double Interpolate(TInterpolationOptions options, double x) const = 0;

  std::unique_ptr<CInterpolationNodes> InterpolationNodes;
};

// Straight segments between the nodes, extrapolated along the end segments whatever the
// options say (only ioNonNegative is honoured).
class CLinearInterpolator : public CAbstractInterpolator {
public:
  double Interpolate(TInterpolationOptions options, double x) const override;
};

// Straight segments between the two enclosing nodes; honours both options.
class CQuadraticInterpolator : public CAbstractInterpolator {
public:
  double Interpolate(TInterpolationOptions options, double x) const override;
};

// Two independent one-argument curves, z over x and z over y; a value is their mean.
class C3DAbstractInterpolator {
public:
  C3DAbstractInterpolator();
  virtual ~C3DAbstractInterpolator();
  C3DAbstractInterpolator(const C3DAbstractInterpolator&) = delete;
  C3DAbstractInterpolator& operator=(const C3DAbstractInterpolator&) = delete;

  int AddNodeX(double x, double z);
  int AddNodeY(double y, double z);
  TInterpolationNode GetNodeX(int index) const;
  TInterpolationNode GetNodeY(int index) const;
  void Clear();
  virtual double Interpolate(TInterpolationOptions options, double x, double y) const = 0;

  std::unique_ptr<CInterpolationNodes> InterpolationNodesX;
  std::unique_ptr<CInterpolationNodes> InterpolationNodesY;
};

// Linear rule on each curve (always extrapolating); honours ioNonNegative.
class C3DLinearInterpolator : public C3DAbstractInterpolator {
public:
  double Interpolate(TInterpolationOptions options, double x, double y) const override;
};
