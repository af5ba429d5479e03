#include "drawing/kernel/connection_expert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "drawing/drawing_container.h"
#include "drawing/graphic.h"
#include "drawing/group.h"
#include "foundation/assertion.h"
#include "geometry/spatial_index.h"

bool ChainPointsCoincide(const T2DPoint& a, const T2DPoint& b) {
  return std::fabs(a.x - b.x) <= kChainPointTolerance && std::fabs(a.y - b.y) <= kChainPointTolerance;
}

namespace {

T2DPoint EndOf(CGraphic* line, int end) { return CGraphic::GetEndPoint(line, end); }

bool HasEndAt(CGraphic* line, const T2DPoint& p) {
  return ChainPointsCoincide(EndOf(line, spFIRSTPOINT), p) ||
         ChainPointsCoincide(EndOf(line, spSECONDPOINT), p);
}

CGraphic* MemberOf(CDrawingPrim* item, int index) {
  return dynamic_cast<CGraphic*>(item->GetItem(index));
}

// Both ends of line i under id i.
CSpatialIndex IndexLineEnds(const std::vector<T2DPoint>& first, const std::vector<T2DPoint>& second) {
  std::vector<TIndexBox> boxes;
  boxes.reserve(2 * first.size());
  for (std::size_t i = 0; i < first.size(); ++i) {
    boxes.push_back(TIndexBox{first[i].x, first[i].y, first[i].x, first[i].y});
    boxes.push_back(TIndexBox{second[i].x, second[i].y, second[i].x, second[i].y});
  }
  // Point k is an end of line k / 2; the ids are folded after the query.
  return CSpatialIndex(boxes);
}

// The lines (ascending, each once) with an end point near p, from an index made by IndexLineEnds.
void LinesNear(const CSpatialIndex& ends, const T2DPoint& p, std::vector<int>& out) {
  ends.QuerySorted(TIndexBox::Around(p.x, p.y, 2.0 * kChainPointTolerance), out);
  for (int& k : out) k /= 2;
  out.erase(std::unique(out.begin(), out.end()), out.end());
}

}  // namespace

T2DPoint OtherEndOfLine(CGraphic* line, const T2DPoint& p) {
  const T2DPoint first = EndOf(line, spFIRSTPOINT);
  if (ChainPointsCoincide(first, p)) return EndOf(line, spSECONDPOINT);
  return first;
}

void ReverseLineList(TListT<CGraphic>& list) {
  const int n = list.GetCount();
  for (int i = 0; i < n / 2; ++i) list.Exchange(i, n - 1 - i);
}

TListT<CGraphic>* ChainOpenGroupPrimitives(CDrawingPrim* item) {
  if (item == nullptr) return nullptr;
  std::vector<CGraphic*> members;
  for (int i = 0; i < item->GetItemsCount(); ++i)
    if (CGraphic* member = MemberOf(item, i)) members.push_back(member);
  if (members.empty()) return nullptr;
  CConnectionExpert expert;
  expert.AnalyzeItem(item);
  if (expert.GetClosedLines()->GetCount() != 0 || expert.GetOpenedLines()->GetCount() != 1) return nullptr;
  const COpenedLine* chain = expert.GetOpenedLines()->GetItem(0);
  // A member walked twice or left out means the lines branch.
  std::unordered_set<CGraphic*> walked(chain->FItems.begin(), chain->FItems.end());
  if (chain->GetCount() != static_cast<int>(members.size()) || walked.size() != members.size()) return nullptr;
  for (CGraphic* member : members)
    if (walked.count(member) == 0) return nullptr;
  auto list = std::make_unique<TListT<CGraphic>>(false, true);
  chain->FItems.AppendTo(*list);
  return list.release();
}

// ---- collections

TListT<CGraphic>* CClosedLinesCollection::Add(const TListT<CGraphic>& chain) {
  auto* copy = new TListT<CGraphic>(false, true);
  chain.AppendTo(*copy);
  FChains.Add(copy);
  return copy;
}

int CClosedLinesCollection::Remove(TListT<CGraphic>* chain) {
  const int index = FChains.IndexOf(chain);
  if (index >= 0) {
    FChains.Delete(index);
    delete chain;
  }
  return index;
}

void COpenedLine::UpdateEnds() {
  ZASSERT_TEXT(FItems.GetCount() > 0, "FItems->Count > 0");
  const int n = FItems.GetCount();
  FirstLine = FItems[0];
  LastLine = FItems[n - 1];
  CGraphic* second = n > 1 ? FItems[1] : FirstLine;
  CGraphic* beforeLast = n > 1 ? FItems[n - 2] : LastLine;
  StartPoint = EndOf(FirstLine, spFIRSTPOINT);
  if (HasEndAt(second, StartPoint)) StartPoint = EndOf(FirstLine, spSECONDPOINT);
  EndPoint = EndOf(LastLine, spSECONDPOINT);
  if (HasEndAt(beforeLast, EndPoint)) EndPoint = EndOf(LastLine, spFIRSTPOINT);
}

CGraphic* COpenedLine::GetItem(int index) const {
  ZASSERT_TEXT(index >= 0 && index < FItems.GetCount(), "Index >= 0 && Index < FItems->Count");
  return FItems[index];
}

int COpenedLinesCollection::AddChain(const TListT<CGraphic>& lines) {
  auto* chain = new COpenedLine();
  for (CGraphic* line : lines) chain->Add(line);
  return Add(chain);
}

int COpenedLinesCollection::Add(COpenedLine* chain) {
  chain->UpdateEnds();
  FList.Add(chain);
  return FList.GetCount() - 1;
}

void COpenedLinesCollection::Delete(int index) {
  COpenedLine* chain = FList.GetItem(index);
  FList.Delete(index);
  delete chain;
}

// ---- closed-chain search

// The ends of the finder's lines in the kernel's spatial index (both ends of line i under id
// i), so that the lines meeting at a point are found without a scan of all lines.
struct CBaseLinesFinder::TEndIndex {
  std::vector<T2DPoint> First, Second;
  std::vector<char> InSearch;
  std::unordered_map<CGraphic*, std::vector<int>> Places;
  CSpatialIndex Ends;

  // Every line with an end within the coincidence box of p (some more), ascending.
  void Candidates(const T2DPoint& p, std::vector<int>& out) const {
    if (!SpatialIndexingEnabled()) {
      out.resize(First.size());
      for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<int>(i);
      return;
    }
    LinesNear(Ends, p, out);
  }
};

CBaseLinesFinder::CBaseLinesFinder(const TListT<CGraphic>& lines, std::uint8_t machineToolType)
    : FMachineToolType(machineToolType), FIndex(new TEndIndex) {
  lines.AppendTo(FLines);
  const int n = FLines.GetCount();
  FIndex->First.resize(static_cast<std::size_t>(n));
  FIndex->Second.resize(static_cast<std::size_t>(n));
  FIndex->InSearch.assign(static_cast<std::size_t>(n), 1);
  for (int i = 0; i < n; ++i) {
    CGraphic* line = FLines[i];
    const auto k = static_cast<std::size_t>(i);
    FIndex->First[k] = EndOf(line, spFIRSTPOINT);
    FIndex->Second[k] = EndOf(line, spSECONDPOINT);
    FIndex->Places[line].push_back(i);
  }
  FIndex->Ends = IndexLineEnds(FIndex->First, FIndex->Second);
}

CBaseLinesFinder::~CBaseLinesFinder() { delete FIndex; }

void CBaseLinesFinder::MeetingsAt(const T2DPoint& p, CGraphic* own, std::vector<TMeeting>& out) const {
  out.clear();
  std::vector<int> candidates;
  FIndex->Candidates(p, candidates);
  for (int i : candidates) {
    const auto k = static_cast<std::size_t>(i);
    if (!FIndex->InSearch[k]) continue;
    CGraphic* line = FLines[i];
    if (line == own) continue;
    if (FMachineToolType != mttAllMachines && line->GetLineMachineTool() != FMachineToolType) continue;
    if (ChainPointsCoincide(FIndex->First[k], p)) out.push_back(TMeeting{i, FIndex->Second[k]});
    else if (ChainPointsCoincide(FIndex->Second[k], p)) out.push_back(TMeeting{i, FIndex->First[k]});
  }
}

void CBaseLinesFinder::Drop(int index) { FIndex->InSearch[static_cast<std::size_t>(index)] = 0; }

int CBaseLinesFinder::IndexInSearch(CGraphic* line) const {
  auto it = FIndex->Places.find(line);
  if (it == FIndex->Places.end()) return -1;
  for (int i : it->second)
    if (FIndex->InSearch[static_cast<std::size_t>(i)]) return i;
  return -1;
}

void CBaseLinesFinder::GetLinesAtPoint(const TLineAndPoint& record, CLineAndPointsList* list) {
  ZASSERT_TEXT(list != nullptr, "_LAPsList != NULL");
  list->FreeAll();
  std::vector<TMeeting> meetings;
  MeetingsAt(record.Point, record.Line, meetings);
  for (const TMeeting& m : meetings) list->Add(new TLineAndPoint{FLines[m.Index], m.Far});
}

bool CClosedLinesFinder::FindClosedLines(CClosedLinesCollection* collection) {
  ZASSERT_TEXT(collection != nullptr, "_CLCollection != NULL");
  collection->Clear();
  bool found = false;
  const int n = FLines.GetCount();
  // The first line still in the search only moves forward: a round removes it or a loop
  // that leaves it for the next round.
  for (int first = 0;;) {
    while (first < n && !FIndex->InSearch[static_cast<std::size_t>(first)]) ++first;
    if (first >= n) break;
    CGraphic* start = FLines[first];
    TListT<CGraphic> chain(false, true);
    chain.Add(start);
    if (FindClosedLine(TLineAndPoint{start, FIndex->First[static_cast<std::size_t>(first)]}, &chain, nullptr)) {
      collection->Add(chain);
      found = true;
      for (CGraphic* line : chain) {
        const int index = IndexInSearch(line);
        ZASSERT_TEXT(index != -1, "Index != -1");
        Drop(index);
      }
      // A loop found further down leaves the start line in the search; it is tried again
      // with the loop's lines gone (every round still removes at least one line).
    } else {
      Drop(first);
    }
  }
  FLines.SetCount(0);
  return found;
}

bool CClosedLinesFinder::FindClosedLine(const TLineAndPoint& record, TListT<CGraphic>* closedLine,
                                        const TListT<TLineAndPoint>* seen) {
  ZASSERT_TEXT(closedLine != nullptr, "_ClosedLine != NULL");
  // The walk so far and where each of its lines stands in it.
  std::vector<CGraphic*> path(closedLine->begin(), closedLine->end());
  std::unordered_map<CGraphic*, int> inPath;
  for (int i = 0; i < static_cast<int>(path.size()); ++i) inPath[path[static_cast<std::size_t>(i)]] = i;
  // How often each line was offered at a point further up the walk: such a line is not
  // walked again below (the seen list of the search).
  std::unordered_map<CGraphic*, int> offered;
  if (seen != nullptr)
    for (TLineAndPoint* r : *seen) ++offered[r->Line];

  // A way on from a line that found nothing looked at a set of lines E: none of them was in the
  // walk, and some were passed over as offered. Entered again where none of E is in the walk
  // and at least those are offered, it looks at no line outside E and finds nothing again, so
  // it is not walked twice (on junction-dense drawings the walks would otherwise multiply).
  // The plain search keeps no such record.
  struct TFailure {
    std::vector<CGraphic*> Examined;
    std::vector<char> WasOffered;
  };
  const bool remember = SpatialIndexingEnabled();
  std::unordered_map<std::uint64_t, std::vector<TFailure>> failures;
  auto keyOf = [&](const TMeeting& m) {
    const T2DPoint& first = FIndex->First[static_cast<std::size_t>(m.Index)];
    const bool farIsFirst = m.Far.x == first.x && m.Far.y == first.y;
    return static_cast<std::uint64_t>(m.Index) * 2 + (farIsFirst ? 0 : 1);
  };
  auto isOffered = [&](CGraphic* line) {
    auto it = offered.find(line);
    return it != offered.end() && it->second > 0;
  };

  struct TStep {
    std::vector<TMeeting> Meetings;
    std::size_t Next = 0;
    std::uint64_t Key = 0;
    std::unordered_set<CGraphic*> Examined;
  };
  std::vector<TStep> stack(1);
  MeetingsAt(record.Point, record.Line, stack.back().Meetings);
  while (!stack.empty()) {
    TStep& step = stack.back();
    if (step.Next == step.Meetings.size()) {
      // Nothing closes from here: back to the step before, which offered this line.
      if (remember && stack.size() > 1) {
        // The offered counts are again those met on entering this line.
        TFailure failure;
        for (CGraphic* e : step.Examined) {
          failure.Examined.push_back(e);
          failure.WasOffered.push_back(isOffered(e) ? 1 : 0);
        }
        failures[step.Key].push_back(std::move(failure));
        TStep& before = stack[stack.size() - 2];
        before.Examined.insert(step.Examined.begin(), step.Examined.end());
      }
      stack.pop_back();
      if (stack.empty()) break;
      inPath.erase(path.back());
      path.pop_back();
      for (const TMeeting& m : stack.back().Meetings) --offered[FLines[m.Index]];
      continue;
    }
    const TMeeting meeting = step.Meetings[step.Next++];
    CGraphic* line = FLines[meeting.Index];
    if (remember) step.Examined.insert(line);
    auto at = inPath.find(line);
    if (at != inPath.end()) {
      // Back at the chain's first line, or at a line inside it: the loop starts there and the
      // lines in front of it only led there.
      closedLine->SetCount(0);
      for (std::size_t i = static_cast<std::size_t>(at->second); i < path.size(); ++i) closedLine->Add(path[i]);
      return true;
    }
    auto was = offered.find(line);
    if (was != offered.end() && was->second > 0) continue;
    for (const TMeeting& m : step.Meetings) ++offered[FLines[m.Index]];
    if (remember) {
      const std::uint64_t key = keyOf(meeting);
      bool again = false;
      auto known = failures.find(key);
      if (known != failures.end()) {
        for (const TFailure& failure : known->second) {
          again = true;
          for (std::size_t i = 0; i < failure.Examined.size() && again; ++i) {
            CGraphic* e = failure.Examined[i];
            again = e != line && inPath.find(e) == inPath.end() && (!failure.WasOffered[i] || isOffered(e));
          }
          if (again) {
            step.Examined.insert(failure.Examined.begin(), failure.Examined.end());
            break;
          }
        }
      }
      if (again) {
        for (const TMeeting& m : step.Meetings) --offered[FLines[m.Index]];
        continue;
      }
    }
    inPath[line] = static_cast<int>(path.size());
    path.push_back(line);
    TStep next;
    if (remember) next.Key = keyOf(meeting);
    MeetingsAt(meeting.Far, line, next.Meetings);
    stack.push_back(std::move(next));
  }
  return false;
}

// ---- the expert

CConnectionExpert::CConnectionExpert() : FMachineToolType(mttAllMachines) {}

CConnectionExpert::CConnectionExpert(std::uint8_t machineToolType) : FMachineToolType(machineToolType) {}

CConnectionExpert::~CConnectionExpert() = default;

bool CConnectionExpert::PassesFilter(CDrawingPrim* item) const {
  return FMachineToolType == mttAllMachines || item->GetLineMachineTool() == FMachineToolType;
}

void CConnectionExpert::SetPrimitives(const TListT<CGraphic>& lines) {
  FPrimitives.SetCount(0);
  lines.AppendTo(FPrimitives);
}

void CConnectionExpert::CollectFromItem(CDrawingPrim* item) {
  FPrimitives.SetCount(0);
  const int count = item->GetItemsCount();
  for (int i = 0; i < count; ++i) {
    CGraphic* member = MemberOf(item, i);
    if (member != nullptr && PassesFilter(member)) FPrimitives.Add(member);
  }
}

void CConnectionExpert::AnalyzeItem(CDrawingPrim* item) {
  CollectFromItem(item);
  Analyze(nullptr);
}

void CConnectionExpert::AnalyzeItemMembers(CDrawingPrim* startItem, CDrawingPrim* item) {
  CollectFromItem(item);
  Analyze(MemberOf(startItem, 0));
}

bool CConnectionExpert::HasMultipleContours(CDrawingPrim* item) {
  FPrimitives.SetCount(0);
  const int count = item->GetItemsCount();
  for (int i = 0; i < count; ++i) {
    CGraphic* member = MemberOf(item, i);
    if (member != nullptr) FPrimitives.Add(member);
  }
  Analyze(nullptr);
  return FClosedLines.GetCount() > 1;
}

int CConnectionExpert::FindNeighbour(int primitiveIndex, double x, double y) {
  ZASSERT_TEXT(primitiveIndex >= 0 && primitiveIndex < FPrimitives.GetCount(),
              "_PrimitiveIndex >= 0 && _PrimitiveIndex < FPrimitives->Count");
  CGraphic* own = FPrimitives[primitiveIndex];
  const T2DPoint p{x, y};
  int lastGrouped = -1;
  // Tests line i; true when the search ends with it.
  auto test = [&](int i) {
    if (i == primitiveIndex) return false;
    CGraphic* candidate = FPrimitives[i];
    if (FMachineToolType != mttAllMachines &&
        candidate->GetLineMachineTool() != own->GetLineMachineTool())
      return false;
    if (!HasEndAt(candidate, p)) return false;
    if (!candidate->InGroup) return true;
    lastGrouped = i;
    return false;
  };
  if (FEndIndex != nullptr && SpatialIndexingEnabled()) {
    // Only lines with an end near the point can have an end at it.
    std::vector<int> near;
    LinesNear(*FEndIndex, p, near);
    for (int i : near)
      if (test(i)) return i;
  } else {
    for (int i = 0; i < FPrimitives.GetCount(); ++i)
      if (test(i)) return i;
  }
  return lastGrouped;
}

void CConnectionExpert::Analyze(CGraphic* startLine) {
  ZASSERT_TEXT(FPrimitives.GetCount() > 0, "FPrimitives->Count > 0");
  FContainer = FPrimitives[0]->GetParent();
  FClosedLines.Clear();
  FOpenedLines.Clear();
  const int n = FPrimitives.GetCount();
  std::vector<char> used(static_cast<std::size_t>(n), 0);
  std::vector<char> linked(static_cast<std::size_t>(n), 1);
  auto at = [](std::vector<char>& flags, int i) -> char& { return flags[static_cast<std::size_t>(i)]; };
  // Where each line stands in FPrimitives (its last place, as IndexOf answers).
  std::unordered_map<CGraphic*, int> placeOf;
  for (int i = 0; i < n; ++i) placeOf[FPrimitives[i]] = i;
  auto indexOf = [&](CGraphic* line) {
    auto it = placeOf.find(line);
    return it == placeOf.end() ? -1 : it->second;
  };
  // The walk's run and where each of its lines stands in it.
  TListT<CGraphic> chain(false, true);
  std::unordered_map<CGraphic*, int> inChain;
  auto chainIndexOf = [&](CGraphic* line) {
    auto it = inChain.find(line);
    return it == inChain.end() ? -1 : it->second;
  };
  auto addToChain = [&](CGraphic* line) {
    chain.Add(line);
    inChain[line] = chain.GetCount() - 1;
  };
  auto truncateChain = [&](int count) {
    for (int i = count; i < chain.GetCount(); ++i) inChain.erase(chain[i]);
    chain.SetCount(count);
  };
  auto reverseChain = [&]() {
    ReverseLineList(chain);
    for (int i = 0; i < chain.GetCount(); ++i) inChain[chain[i]] = i;
  };
  // The ends of every line, for FindNeighbour during the walk.
  struct IndexScope {
    std::unique_ptr<CSpatialIndex>& index;
    ~IndexScope() { index.reset(); }
  } indexScope{FEndIndex};
  if (SpatialIndexingEnabled()) {
    std::vector<T2DPoint> first(static_cast<std::size_t>(n)), second(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      first[static_cast<std::size_t>(i)] = EndOf(FPrimitives[i], spFIRSTPOINT);
      second[static_cast<std::size_t>(i)] = EndOf(FPrimitives[i], spSECONDPOINT);
    }
    FEndIndex = std::make_unique<CSpatialIndex>(IndexLineEnds(first, second));
  }
  // The first line not used yet only moves forward: lines never become unused.
  int firstUnused = 0;
  for (;;) {
    for (CGraphic* line : chain) {
      const int index = indexOf(line);
      if (index >= 0) at(linked, index) = 0;
    }
    truncateChain(0);

    int first = -1;
    if (startLine != nullptr) {
      for (int i = 0; i < n && first < 0; ++i)
        if (FPrimitives[i] == startLine) first = i;
    } else {
      while (firstUnused < n && at(used, firstUnused)) ++firstUnused;
      if (firstUnused < n) first = firstUnused;
    }
    if (first < 0) break;
    CGraphic* start = FPrimitives[first];
    at(used, first) = 1;
    addToChain(start);

    if (start->IsClosedWP()) {
      FClosedLines.Add(chain);
      truncateChain(0);
    } else {
      // ends[i] and ends[i + 1] are where chain[i] begins and ends in walking order, so that a
      // walk meeting its own run again can tell which of its lines make the loop.
      std::vector<T2DPoint> ends{EndOf(start, spFIRSTPOINT), EndOf(start, spSECONDPOINT)};
      bool finished = false;
      for (int k = spFIRSTPOINT; k <= spSECONDPOINT && !finished; ++k) {
        T2DPoint p = EndOf(start, k);
        const int firstIndex = indexOf(start);
        ZASSERT_TEXT(firstIndex != -1, "FirstIndex != -1");
        int cur = firstIndex;
        reverseChain();
        std::reverse(ends.begin(), ends.end());
        for (;;) {
          const int next = FindNeighbour(cur, p.x, p.y);
          if (next < 0) {
            at(linked, cur) = 0;
            break;
          }
          at(linked, cur) = 1;
          CGraphic* nextLine = FPrimitives[next];
          const int inRun = chainIndexOf(nextLine);
          // A line of a loop found before belongs to that loop: the run ends where it meets it.
          if (at(used, next) && at(linked, next) && inRun < 0) break;
          const T2DPoint meeting = p;
          if (inRun < 0) {
            addToChain(nextLine);
            ends.push_back(OtherEndOfLine(nextLine, p));
          }
          p = OtherEndOfLine(nextLine, p);
          if (!at(used, next)) {
            at(used, next) = 1;
            cur = next;
            continue;
          }
          // A line met again closes a loop only when it is one of this run's and the walk
          // comes back to where the loop through it begins: from that line on, or from the
          // line after it. Otherwise (a line of an open run of an earlier pass, a side loop
          // met at its far end) this direction ends.
          if (!at(linked, next)) break;
          int loopStart = -1;
          if (ChainPointsCoincide(ends[static_cast<std::size_t>(inRun)], meeting)) loopStart = inRun;
          else if (ChainPointsCoincide(ends[static_cast<std::size_t>(inRun) + 1], meeting)) loopStart = inRun + 1;
          if (loopStart < 0) break;
          TListT<CGraphic> loop(false, true);
          for (int i = loopStart; i < chain.GetCount(); ++i) loop.Add(chain[i]);
          FClosedLines.Add(loop);
          // The lines that only led to the loop stay a run of their own; when the start line
          // is among them, its other side is still to be walked.
          truncateChain(loopStart);
          ends.resize(static_cast<std::size_t>(loopStart) + 1);
          finished = chainIndexOf(start) < 0 || k == spSECONDPOINT;
          break;
        }
      }
    }
    if (chain.GetCount() > 0) FOpenedLines.AddChain(chain);
    if (startLine != nullptr) break;
  }
}

bool CConnectionExpert::FindClosedChainsInPrimitives() {
  CClosedLinesFinder finder(FPrimitives, FMachineToolType);
  return finder.FindClosedLines(&FClosedLines);
}

std::uint8_t CConnectionExpert::FindGroupEnds(CDrawingPrim* item) {
  std::vector<CGraphic*> members;
  const int count = item->GetItemsCount();
  for (int i = 0; i < count; ++i) {
    CGraphic* member = MemberOf(item, i);
    if (member != nullptr) members.push_back(member);
  }
  if (members.empty()) return 1;  // nothing to close
  if (members.size() == 1) {
    if (members[0]->IsClosedWP()) return 0;
    FStartPoint = EndOf(members[0], spFIRSTPOINT);
    FEndPoint = EndOf(members[0], spSECONDPOINT);
    return 1;
  }

  const std::size_t n = members.size();
  std::vector<char> reached(n, 0);
  std::unique_ptr<CSpatialIndex> ends;
  if (SpatialIndexingEnabled()) {
    std::vector<T2DPoint> first(n), second(n);
    for (std::size_t i = 0; i < n; ++i) {
      first[i] = EndOf(members[i], spFIRSTPOINT);
      second[i] = EndOf(members[i], spSECONDPOINT);
    }
    ends = std::make_unique<CSpatialIndex>(IndexLineEnds(first, second));
  }
  std::vector<int> near;
  // The first member other than cur with an end at p.
  auto nextAt = [&](std::size_t cur, const T2DPoint& p) -> int {
    if (ends != nullptr) {
      LinesNear(*ends, p, near);
      for (int i : near)
        if (static_cast<std::size_t>(i) != cur && HasEndAt(members[static_cast<std::size_t>(i)], p)) return i;
      return -1;
    }
    for (std::size_t i = 0; i < n; ++i)
      if (i != cur && HasEndAt(members[i], p)) return static_cast<int>(i);
    return -1;
  };
  // Walks from member 0 over the point p until a dead end or a member already reached; every
  // step marks a member, so the walk ends. Returns the member it stopped on and the point.
  auto walk = [&](T2DPoint p, std::size_t& cur) {
    for (;;) {
      const int next = nextAt(cur, p);
      if (next < 0 || reached[static_cast<std::size_t>(next)]) return p;
      p = OtherEndOfLine(members[static_cast<std::size_t>(next)], p);
      reached[static_cast<std::size_t>(next)] = 1;
      cur = static_cast<std::size_t>(next);
    }
  };

  reached[0] = 1;
  std::size_t cur = 0;
  const T2DPoint p = walk(EndOf(members[0], spFIRSTPOINT), cur);
  if (nextAt(cur, p) < 0) {
    FStartPoint = p;
    // The other way from member 0. A walk that runs into a loop of its own (or back to
    // member 0) stops on the reached member and leaves FEndPoint alone.
    std::size_t cur2 = 0;
    const T2DPoint q = walk(EndOf(members[0], spSECONDPOINT), cur2);
    if (nextAt(cur2, q) < 0) FEndPoint = q;
    return 1;
  }
  for (std::size_t i = 0; i < n; ++i) {
    if (reached[i]) continue;
    const T2DPoint firstEnd = EndOf(members[i], spFIRSTPOINT);
    FStartPoint = nextAt(i, firstEnd) >= 0 ? EndOf(members[i], spSECONDPOINT) : firstEnd;
    return 2;
  }
  return 0;
}

// ---- whole views

void CConnectionExpert::CollectFromContainer(CDrawingContainer* container, bool skipClosed) {
  FPrimitives.SetCount(0);
  CGroup* selection = container->ftmpGroup.get();
  std::vector<CDrawingPrim*> items;
  for (int i = 0; i < container->GetGroupObjCount(); ++i) {
    CGroup* g = container->GetGroupObj(i);
    CGroup* parent = g->GetParentGroup();
    if (parent == nullptr || parent == selection) items.push_back(g);
  }
  for (int i = 0; i < container->GetGraphObjCount(); ++i) {
    CGraphic* p = container->GetGraphObj(i);
    CDrawingPrim* parent = p->GetGroup();
    if (parent == nullptr || parent == selection) items.push_back(p);
  }
  for (CDrawingPrim* item : items) {
    if (!PassesFilter(item)) continue;
    if (skipClosed && item->IsClosedWP()) continue;
    if (item->Auxiliary) continue;
    const int count = item->GetItemsCount();
    for (int i = 0; i < count; ++i)
      if (CGraphic* member = MemberOf(item, i)) FPrimitives.Add(member);
  }
  if (FPrimitives.GetCount() > 0) FContainer = FPrimitives[0]->GetParent();
}

void CConnectionExpert::AnalyzeContainer(CDrawingContainer* container) { AnalyzeContainerWithout(container, {}); }

void CConnectionExpert::AnalyzeContainerWithout(CDrawingContainer* container, const std::vector<CGraphic*>& leftOut) {
  CollectFromContainer(container, false);
  if (!leftOut.empty()) {
    const std::unordered_set<CGraphic*> skip(leftOut.begin(), leftOut.end());
    TListT<CGraphic> kept(false, true);
    for (CGraphic* line : FPrimitives)
      if (skip.count(line) == 0) kept.Add(line);
    SetPrimitives(kept);
  }
  if (FPrimitives.GetCount() == 0) {
    // An empty view has no chains; the walk itself insists on lines.
    FClosedLines.Clear();
    FOpenedLines.Clear();
    return;
  }
  Analyze(nullptr);
}

void CConnectionExpert::AnalyzeGroup(CDrawingPrim* item, CDrawingContainer* container, bool skipClosed) {
  CollectFromContainer(container, skipClosed);
  Analyze(MemberOf(item, 0));
}

bool CConnectionExpert::FindClosedChains(CDrawingContainer* container) {
  CollectFromContainer(container, true);
  FClosedLines.Clear();
  return FindClosedChainsInPrimitives();
}

bool CConnectionExpert::GroupFirstClosedChain(CDrawingContainer* container, CChainGroupingEditor* editor) {
  ZASSERT_TEXT(FindClosedChains(container), "Fine");
  return GroupClosedChains(editor, false);
}

bool CConnectionExpert::SplitIntoContours(CDrawingPrim* item, CChainGroupingEditor* editor) {
  ZASSERT_TEXT(HasMultipleContours(item), "Fine");
  return GroupClosedChains(editor, true);
}

bool CConnectionExpert::GroupClosedChains(CChainGroupingEditor* editor, bool everyChain) {
  struct UpdateBracket {
    CChainGroupingEditor* editor;
    explicit UpdateBracket(CChainGroupingEditor* e) : editor(e) {
      if (editor != nullptr) editor->BeginUpdate();
    }
    ~UpdateBracket() {
      if (editor != nullptr) editor->EndUpdate();
    }
  } bracket(editor);
  auto* view = dynamic_cast<CDrawingContainer*>(FContainer);
  ZASSERT_TEXT(view != nullptr, "FContainer != NULL");
  CGroup* selection = view->ftmpGroup.get();
  view->ClearSelection();
  {
    // The selection's box is worked out once, when all are in.
    CGroupUpdateLock lock(selection);
    for (CGraphic* line : FPrimitives) {
      CDrawingPrim* outer = CGraphic::GetOutermostGroupOf(line);
      if (outer == selection) outer = nullptr;
      view->SelectItem(outer != nullptr ? outer : line);
    }
  }
  // The ungrouping and each new group are steps of their own, joined into one at the end: undone
  // in one transaction, the old groups would come back before the new ones let go of the lines.
  const int undoStart = view->UndoList->GetCount();
  view->UndoBeginModify(selection, nullptr);
  // Each round dissolves the selected groups; nested ones surface in the next round.
  for (int last = -1; selection->GetGroupCount() > 0 && selection->GetGroupCount() != last;) {
    last = selection->GetGroupCount();
    view->UnGroupPersistentGroup(false);
  }
  view->ClearSelection();
  view->UndoEndModify(false, true);
  bool outcome = false;
  for (int i = 0; i < FClosedLines.GetCount(); ++i) {
    TListT<CGraphic>* chain = FClosedLines.GetItem(i);
    if (chain->GetCount() < 2) {
      outcome = true;
    } else {
      {
        CGroupUpdateLock lock(selection);
        for (CGraphic* line : *chain) view->SelectItem(line);
      }
      CGroup* group = view->GroupSelection();
      outcome = group != nullptr;
      if (group != nullptr) {
        view->UndoRecordGroupAdded(group, true);
        view->ClearSelection();
        if (!group->IsClosedWP()) {
          // Not one outline after all: its lines stay loose.
          view->DeleteItem(group);
          outcome = false;
        }
      }
      view->ClearSelection();
    }
    if (!everyChain) break;
  }
  view->UndoJoinTransactionsSince(undoStart);
  return outcome;
}
