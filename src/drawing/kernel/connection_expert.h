// How the lines of a drawing meet end to end: closed chains (runs of lines that come back to
// where they began) and open chains (runs with two free ends), among all lines or among the
// lines of one machine-tool type. Also tells whether the members of one item form a single
// closed outline and, when not, where its open ends lie.
//
// Two points coincide when both |dx| and |dy| are at most 0.0001 (a square box, not a
// distance). The chains refer to the drawing's lines without owning them: read them right
// after the analysis, while the drawing is unchanged.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "drawing/machine_services.h"
#include "foundation/lists.h"
#include "geometry/point.h"

class CDrawingPrim;
class CGraphic;
class CDrawingViewCallbacks;
class CSpatialIndex;

// The only tolerance of line chaining, per coordinate.
inline constexpr double kChainPointTolerance = 0.0001;

// Whether two points coincide within kChainPointTolerance in x and in y.
bool ChainPointsCoincide(const T2DPoint& a, const T2DPoint& b);

// The other end of a line relative to p: its second point when its first point coincides with
// p, else its first point.
T2DPoint OtherEndOfLine(CGraphic* line, const T2DPoint& p);

// Reverses a line list in place.
void ReverseLineList(TListT<CGraphic>& list);

// The member lines of an item whose outline is open, in walking order from one free end to the
// other: null when they do not make exactly one such chain (a loop, a branch, a second run).
// The caller frees the list.
TListT<CGraphic>* ChainOpenGroupPrimitives(CDrawingPrim* item);

// The closed chains of one analysis; each chain is a non-owning list of lines in walking order.
class CClosedLinesCollection {
public:
  void Clear() { FChains.FreeAll(); }
  // Stores a new list holding a copy of the chain's lines and returns it.
  TListT<CGraphic>* Add(const TListT<CGraphic>& chain);
  int IndexOf(const TListT<CGraphic>* chain) const { return FChains.IndexOf(chain); }
  // Takes the chain out (and frees it); the former index, or -1.
  int Remove(TListT<CGraphic>* chain);
  int GetCount() const { return FChains.GetCount(); }
  // An index outside the list throws "TVoidList - index overflow".
  TListT<CGraphic>* GetItem(int index) const { return FChains.GetItem(index); }

private:
  TListT<TListT<CGraphic>> FChains{true, true};
};

// One open chain: its lines in walking order and its two free ends.
class COpenedLine {
public:
  void Add(CGraphic* line) { FItems.Add(line); }
  // Works out FirstLine, LastLine, StartPoint and EndPoint from the lines.
  void UpdateEnds();
  int GetCount() const { return FItems.GetCount(); }
  CGraphic* GetItem(int index) const;

  T2DPoint StartPoint;
  T2DPoint EndPoint;
  CGraphic* FirstLine = nullptr;
  CGraphic* LastLine = nullptr;
  TListT<CGraphic> FItems{false, true};
};

class COpenedLinesCollection {
public:
  void Clear() { FList.FreeAll(); }
  // A new open chain of the given lines, handed to Add; returns its index.
  int AddChain(const TListT<CGraphic>& lines);
  // Updates the chain's ends, appends it (the collection owns it) and returns its index.
  int Add(COpenedLine* chain);
  int IndexOf(const COpenedLine* chain) const { return FList.IndexOf(chain); }
  int GetCount() const { return FList.GetCount(); }
  COpenedLine* GetItem(int index) const { return FList.GetItem(index); }
  // Takes the chain at the index out and frees it (not its lines); an index outside the list
  // throws "TVoidList - index overflow".
  void Delete(int index);

private:
  TListT<COpenedLine> FList{true, true};
};

// A line met at a point, with the end of that line away from the point.
struct TLineAndPoint {
  CGraphic* Line = nullptr;
  T2DPoint Point;
};
using CLineAndPointsList = TListT<TLineAndPoint>;

class CBaseLinesFinder {
public:
  CBaseLinesFinder(const TListT<CGraphic>& lines, std::uint8_t machineToolType);
  virtual ~CBaseLinesFinder();

  // Fills the (owning) list with the lines other than the record's one that have an end at
  // the record's point, each with its far end, in the order of FLines.
  void GetLinesAtPoint(const TLineAndPoint& record, CLineAndPointsList* list);

  std::uint8_t FMachineToolType;
  // The lines still to search. The finder keeps an index of their ends, taken when it is
  // made: the lines are consumed through the finder, never changed from outside.
  TListT<CGraphic> FLines{false, true};

protected:
  // One line met at a point: its place in FLines and its far end.
  struct TMeeting {
    int Index;
    T2DPoint Far;
  };
  // The lines of FLines still in the search, other than the one at `own` (-1: none), with an
  // end at p, in the order of FLines.
  void MeetingsAt(const T2DPoint& p, CGraphic* own, std::vector<TMeeting>& out) const;
  // Takes the line at FLines index i out of the search.
  void Drop(int index);
  // The FLines index of the first entry of the line still in the search, or -1.
  int IndexInSearch(CGraphic* line) const;

  struct TEndIndex;
  TEndIndex* FIndex;  // owned
};

class CClosedLinesFinder : public CBaseLinesFinder {
public:
  using CBaseLinesFinder::CBaseLinesFinder;
  // Consumes FLines; true when at least one chain was found.
  bool FindClosedLines(CClosedLinesCollection* collection);
  // Depth-first search for a way back into the chain; seen holds the records already offered
  // on the way down (not owned). On success the chain holds the loop. The search keeps its own
  // stack: its time and memory grow with the lines it walks, however long the outline.
  bool FindClosedLine(const TLineAndPoint& record, TListT<CGraphic>* closedLine,
                      const TListT<TLineAndPoint>* seen);
};

class CDrawingContainer;

// What the contour grouping asks of the editor that shows the view: an update bracket around
// the regrouping (so that it repaints once).
class CChainGroupingEditor {
public:
  virtual ~CChainGroupingEditor() = default;
  virtual void BeginUpdate() = 0;
  virtual void EndUpdate() = 0;
};

class CConnectionExpert {
public:
  CConnectionExpert();
  explicit CConnectionExpert(std::uint8_t machineToolType);
  ~CConnectionExpert();
  CConnectionExpert(const CConnectionExpert&) = delete;
  CConnectionExpert& operator=(const CConnectionExpert&) = delete;

  // Chains every line of the view's top-level items (an empty view gives no chains).
  void AnalyzeContainer(CDrawingContainer* container);
  // The same, leaving the given lines out of the chaining.
  void AnalyzeContainerWithout(CDrawingContainer* container, const std::vector<CGraphic*>& leftOut);
  // Chains the view's lines starting from the item's first member (one pass).
  void AnalyzeGroup(CDrawingPrim* item, CDrawingContainer* container, bool skipClosed);
  // The closed chains among the view's lines that are not closed by themselves.
  bool FindClosedChains(CDrawingContainer* container);
  // Makes the first closed chain of the view a group; only after FindClosedChains found one.
  bool GroupFirstClosedChain(CDrawingContainer* container, CChainGroupingEditor* editor);
  // Regroups the item's lines so that each closed chain is a group of its own; only after
  // HasMultipleContours said so.
  bool SplitIntoContours(CDrawingPrim* item, CChainGroupingEditor* editor);
  // Ungroups the analysed lines and groups each closed chain (or only the first); the outcome
  // of the last chain handled: false when none was grouped or its group did not close.
  bool GroupClosedChains(CChainGroupingEditor* editor, bool everyChain);

  // Chains the members of the item (machine-type filter applied).
  void AnalyzeItem(CDrawingPrim* item);
  // The same, starting from the first member of startItem.
  void AnalyzeItemMembers(CDrawingPrim* startItem, CDrawingPrim* item);
  // Every member of the item, no filter; true when more than one closed chain results.
  bool HasMultipleContours(CDrawingPrim* item);
  // Whether the members of an item form one closed outline: 0 closed; 1 open, with
  // FStartPoint and FEndPoint at its free ends (FEndPoint left alone when the second free
  // end cannot be reached); 2 a closed run with members hanging off it, FStartPoint at the
  // first unreached member's free end.
  std::uint8_t FindGroupEnds(CDrawingPrim* item);

  // The lines under analysis; callers that collect lines themselves fill this and call Analyze.
  void SetPrimitives(const TListT<CGraphic>& lines);
  // The chain walk over FPrimitives, from one start line (one pass) or from every line.
  void Analyze(CGraphic* startLine);
  // The closed-chain search over FPrimitives; true when one was found.
  bool FindClosedChainsInPrimitives();

  CClosedLinesCollection* GetClosedLines() { return &FClosedLines; }
  COpenedLinesCollection* GetOpenedLines() { return &FOpenedLines; }
  TListT<CGraphic>* GetPrimitives() { return &FPrimitives; }
  CDrawingViewCallbacks* GetContainer() const { return FContainer; }
  std::uint8_t GetMachineToolType() const { return FMachineToolType; }
  T2DPoint GetStartPoint() const { return FStartPoint; }
  T2DPoint GetEndPoint() const { return FEndPoint; }

  // The index of the first line after _PrimitiveIndex's own that has an end at (x, y); lines
  // outside groups are preferred. -1 when there is none.
  int FindNeighbour(int primitiveIndex, double x, double y);

protected:
  void CollectFromContainer(CDrawingContainer* container, bool skipClosed);
  void CollectFromItem(CDrawingPrim* item);
  bool PassesFilter(CDrawingPrim* item) const;

  TListT<CGraphic> FPrimitives{false, true};
  CDrawingViewCallbacks* FContainer = nullptr;
  CClosedLinesCollection FClosedLines;
  COpenedLinesCollection FOpenedLines;
  std::uint8_t FMachineToolType;
  T2DPoint FStartPoint{0.0, 0.0};
  T2DPoint FEndPoint{0.0, 0.0};

private:
  // The ends of FPrimitives while Analyze walks them (both ends of primitive i under ids 2i and
  // 2i + 1), for FindNeighbour; null outside the walk.
  std::unique_ptr<CSpatialIndex> FEndIndex;
};
