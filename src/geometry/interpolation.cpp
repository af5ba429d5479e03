/*
 * Estimates values piecewise linearly from nodes that the caller adds one at a time: either Y over
 * X, or the mean of two separate rules giving Z over X and Z over Y. The add methods store nodes
 * through Append, and Interpolate picks a segment, works out its line and passes the result
 * through ApplyNonNegative. Nothing here sorts the nodes while the segment searches rely on rising
 * arguments, so nodes have to be added in that order. Each list needs at least two nodes before
 * Interpolate is called.
 */
#include "geometry/interpolation.h"

#include "foundation/assertion.h"

namespace {

// Checks a precondition and reports it under the given text.
void Require(bool condition, const char* text, const char* file, int line) {
  if (!condition) AssertionFailed(FormatAssertionText(text, file, line));
}

// Stores a heap copy of the node; the index returned takes the new node to be the last in the
// list.
int Append(CInterpolationNodes& nodes, const TInterpolationNode& node) {
  nodes.Add(new TInterpolationNode(node));
  return nodes.GetCount() - 1;
}

double ArgumentOf(const TInterpolationNode& n, bool useY) { return useY ? n.Y : n.X; }

// The linear rule: the first segment that holds x (the first segment takes everything up to
// its upper node; a node between two segments belongs to the lower one), the last segment above
// the nodes, extrapolated along the chosen segment. argY picks Y as the argument; valueZ picks
// Z as the value.
double LinearRule(const CInterpolationNodes& nodes, double x, bool argY, bool valueZ) {
  const int n = nodes.GetCount();
  // Stays in force when no segment holds x, which is how an x above the last node gets the last
  // segment.
  int seg = n - 2;
  for (int i = 0; i <= n - 2; ++i) {
    const double lo = ArgumentOf(*nodes[i], argY), hi = ArgumentOf(*nodes[i + 1], argY);
    if ((i == 0 && x <= hi) || (lo <= x && x <= hi)) {
      seg = i;
      break;
    }
  }
  const TInterpolationNode& a = *nodes[seg];
  const TInterpolationNode& b = *nodes[seg + 1];
  const double xa = ArgumentOf(a, argY), xb = ArgumentOf(b, argY);
  const double ya = valueZ ? a.Z : a.Y, yb = valueZ ? b.Z : b.Y;
  // The two arguments must differ, as their difference is the divisor. Nodes (0, 0) and (10, 20)
  // give slope 2 and intercept 0, so x = 15 extrapolates to 30.
  const double slope = (ya - yb) / (xa - xb);
  const double intercept = yb - slope * xb;
  return slope * x + intercept;
}

double ApplyNonNegative(TInterpolationOptions options, double value) {
  // The negated comparison also turns NaN into 0, which value < 0 would let through.
  if ((options & ioNonNegative) && !(value >= 0)) return 0;
  return value;
}

}  // namespace

CAbstractInterpolator::CAbstractInterpolator()
    : InterpolationNodes(std::make_unique<CInterpolationNodes>()) {}

CAbstractInterpolator::~CAbstractInterpolator() = default;

int CAbstractInterpolator::AddNode(double x, double y) {
  return Append(*InterpolationNodes, {x, y, 0.0});
}

int CAbstractInterpolator::GetNodesCount() const { return InterpolationNodes->GetCount(); }

// Returns a copy, so changing the result leaves the stored node as it was.
TInterpolationNode CAbstractInterpolator::GetNode(int index) const {
  Require(index < InterpolationNodes->GetCount() && index >= 0,
          "Index < InterpolationNodes->Count && Index >= 0", __FILE__, __LINE__);
  return *(*InterpolationNodes)[index];
}

void CAbstractInterpolator::Clear() { InterpolationNodes->FreeAll(); }

double CLinearInterpolator::Interpolate(TInterpolationOptions options, double x) const {
  // With a single node LinearRule would start from segment -1.
  Require(InterpolationNodes->GetCount() >= 2, "InterpolationNodes->Count >= 2", __FILE__,
          __LINE__);
  return ApplyNonNegative(options, LinearRule(*InterpolationNodes, x, false, false));
}

// Works along straight segments too, but unlike CLinearInterpolator it heeds ioNoExtrapolation,
// holding the end nodes' Y outside their range.
double CQuadraticInterpolator::Interpolate(TInterpolationOptions options, double x) const {
  const CInterpolationNodes& nodes = *InterpolationNodes;
  const int n = nodes.GetCount();
  Require(n > 1, "InterpolationNodes->Count > 1", __FILE__, __LINE__);
  if (options & ioNoExtrapolation) {
    if (!(x >= nodes[0]->X)) return ApplyNonNegative(options, nodes[0]->Y);
    if (x > nodes[n - 1]->X) return ApplyNonNegative(options, nodes[n - 1]->Y);
  }
  // Kept when no node lies above x, so the last segment serves the last node and everything beyond
  // it.
  int a = n - 2, b = n - 1;
  for (int k = 1; k < n; ++k) {
    // The strict comparison gives a node between two segments to the upper one, the reverse of
    // LinearRule. With X at 0, 10 and 20, x = 10 uses the segment from 10 to 20.
    if (nodes[k]->X > x) {
      a = k - 1;
      b = k;
      break;
    }
  }
  const TInterpolationNode& na = *nodes[a];
  const TInterpolationNode& nb = *nodes[b];
  return ApplyNonNegative(options, na.Y + (x - na.X) * (nb.Y - na.Y) / (nb.X - na.X));
}

C3DAbstractInterpolator::C3DAbstractInterpolator()
    : InterpolationNodesX(std::make_unique<CInterpolationNodes>()),
      InterpolationNodesY(std::make_unique<CInterpolationNodes>()) {
  Clear();
}

C3DAbstractInterpolator::~C3DAbstractInterpolator() = default;

// The value goes into Z and Y stays 0, so this list has to be read with LinearRule's valueZ set.
int C3DAbstractInterpolator::AddNodeX(double x, double z) {
  return Append(*InterpolationNodesX, {x, 0.0, z});
}

int C3DAbstractInterpolator::AddNodeY(double y, double z) {
  return Append(*InterpolationNodesY, {0.0, y, z});
}

TInterpolationNode C3DAbstractInterpolator::GetNodeX(int index) const {
  Require(index < InterpolationNodesX->GetCount() && index >= 0,
          "Index < InterpolationNodesX->Count && Index >= 0", __FILE__, __LINE__);
  return *(*InterpolationNodesX)[index];
}

TInterpolationNode C3DAbstractInterpolator::GetNodeY(int index) const {
  Require(index < InterpolationNodesY->GetCount() && index >= 0,
          "Index < InterpolationNodesY->Count && Index >= 0", __FILE__, __LINE__);
  return *(*InterpolationNodesY)[index];
}

void C3DAbstractInterpolator::Clear() {
  InterpolationNodesX->FreeAll();
  InterpolationNodesY->FreeAll();
}

double C3DLinearInterpolator::Interpolate(TInterpolationOptions options, double x,
                                          double y) const {
  Require(InterpolationNodesX->GetCount() >= 2, "InterpolationNodesX->Count >= 2", __FILE__,
          __LINE__);
  Require(InterpolationNodesY->GetCount() >= 2, "InterpolationNodesY->Count >= 2", __FILE__,
          __LINE__);
  const double zx = LinearRule(*InterpolationNodesX, x, false, true);
  const double zy = LinearRule(*InterpolationNodesY, y, true, true);
  // The limit applies to the mean, not to each part: -4 and 10 give 3, where limiting them first
  // would give 5.
  return ApplyNonNegative(options, (zy + zx) / 2);
}
