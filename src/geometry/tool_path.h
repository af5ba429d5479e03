// The path of the centre of a circular tool that travels along a closed contour of straights
// and arcs on one side of it, touching the contour without crossing it. The contour is walked
// in small steps; where the tool meets another part of the contour the walk moves on to that
// part, and around vertices that turn away from the tool it rolls on an arc about the vertex.
//
// The routines work on plain coordinates; the drawing kernel turns items into pieces and the
// resulting path pieces back into items.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "geometry/spatial_index.h"

// One piece of a contour: a straight from (X0, Y0) to (X1, Y1), or a counter-clockwise arc
// about (Cx, Cy) whose end 0 lies at Start and end 1 at Start + Sweep.
struct TToolPathPiece {
  bool IsArc = false;
  double X0 = 0.0, Y0 = 0.0, X1 = 0.0, Y1 = 0.0;
  double Cx = 0.0, Cy = 0.0, R = 0.0, Start = 0.0, Sweep = 0.0;

  static TToolPathPiece Straight(double x0, double y0, double x1, double y1);
  static TToolPathPiece Arc(double cx, double cy, double r, double start, double sweep);
  double Length() const;
  // A straight's ends are its fields, read in place; an arc's are worked out.
  void EndPoint(int end, double& x, double& y) const {
    if (IsArc) {
      ArcEndPoint(end, x, y);
      return;
    }
    x = end == 0 ? X0 : X1;
    y = end == 0 ? Y0 : Y1;
  }

private:
  void ArcEndPoint(int end, double& x, double& y) const;
};

// One piece of the tool-centre path. Source is the index of the contour piece along which it
// was made, or -1 for an arc rolled about a vertex (and for a straight that joins two arcs, see
// CToolPathWalker::Walk). Backward: the path runs the arc from its end 1 to its end 0.
struct TToolPathSegment {
  TToolPathPiece Piece;
  int Source = -1;
  bool Backward = false;
};

// One closed (or, where the walk gave up, open) run of the path.
using TToolPathRun = std::vector<TToolPathSegment>;

// The signed area enclosed by a chain of pieces walked in order, each from its end 0 to its
// end 1 unless reversed: positive when the chain runs counter-clockwise.
double SignedChainArea(const std::vector<TToolPathPiece>& pieces, const std::vector<bool>& reversed);

class CToolPathWalker {
public:
  // A piece's end points as TToolPathPiece::EndPoint gives them, and for an arc the unit
  // vector to the middle of its range with the cosines of half its sweep less and more a hair
  // (Fast when the sweep leaves room for both): a point whose direction from the centre lies
  // clearly inside or outside the range is told without its angle.
  struct TPieceEnds {
    double X0, Y0, X1, Y1;
    bool Fast;
    double MidX, MidY, CosInside, CosOutside;
  };

  // The contour as chained pieces (any order of their ends; at least one piece). side true:
  // the tool works inside the contour, false: outside.
  CToolPathWalker(std::vector<TToolPathPiece> pieces, double toolRadius, bool side);

  // Orders the pieces into the closed walking sequence: the first piece as it is, each
  // further one turned to continue where the last ended (within 0.01), the whole sequence
  // brought to counter-clockwise, starting at its longest piece. Throws the "Debug error:
  // Algorithm inaccuracy" exception when two chained pieces do not meet.
  void BuildSequence();
  // Walks every run; the runs are then in Runs(). Each piece of a run begins where the piece
  // before it ends (the last one's next: the first, where the run comes round within a joint's
  // reach): where a piece is dropped as too short, or an arc begins where the tool's place falls
  // on its circle a hair off the end of the piece before (the offsets of two arcs that all but
  // touch, as corner arcs joined by a hair of a drawing give them once the hair is welded), a
  // straight's end moves onto the other piece's, or between two arcs a straight joins them.
  void Walk();
  // Walk, its runs then checked: inside, where a run would take the tool into the contour or out
  // of it (RunsKeepClear), the runs are made from polygons instead (RunsFromPolygons).
  void WalkKeepingClear();

  const std::vector<TToolPathRun>& Runs() const { return runs_; }
  // The area the contour encloses (after BuildSequence; not signed).
  double Area() const { return area_; }
  // Convex arcs of the contour (the region lies on their centre's side) and concave ones, as
  // piece indexes (after BuildSequence).
  const std::vector<int>& OuterArcs() const { return outerArcs_; }
  const std::vector<int>& InnerArcs() const { return innerArcs_; }

  // Contacts kept by one collision test at most; further ones are dropped.
  static constexpr int kMaxContacts = 50;

  // The collision test on its own, for the tool circle at (x, y) beside the sequence item j:
  // the number of contacts with other pieces (capped at kMaxContacts).
  int CountContactsAt(double x, double y, int j, bool keepEnds);
  // The start search's inside test on its own (after BuildSequence): whether (x, y) lies inside
  // the outline of the contour's items (a straight's start, an arc's points every 2 degrees) or
  // within 0.0001 of it.
  bool ContainsPoint(double x, double y) const { return IsInside(x, y); }

private:
  struct TSequenceItem {
    int Piece = 0;
    bool Reversed = false;
    bool Visited = false;
  };
  struct TContact {
    double X = 0.0, Y = 0.0;
    int Piece = -1;  // the piece the tool touched
  };
  struct TBox {
    double MinX, MinY, MaxX, MaxY;
  };

  // The cheap look that passes over pieces the tool cannot meet (for a straight its line's unit
  // normal and offset, with Straight set; for an arc the squares of the centre distances
  // outside which the circles cannot meet).
  struct TQuickLook {
    bool Straight = false, Arc = false;
    // Straight: the unit normal (A, B), the line's offset C, |x0| + |y0| as D, and along the
    // unit direction (B, -A) the start's offset E and the length L. Arc: the centre (A, B) and
    // the squared distances C (outer) and D (inner, or -1).
    double A = 0.0, B = 0.0, C = 0.0, D = 0.0, E = 0.0, L = 0.0;
  };
  // A candidate near the tool with what the collision test reads first, side by side: its
  // reach, and its piece's quick look (which most candidates, failing the box test, never read).
  struct TCandidate {
    double MinX, MinY, MaxX, MaxY;
    int Item, Piece;
    const TQuickLook* Look;
  };
  // A run of candidates that follow one another in the sequence (candidates_[Begin] up to
  // End), with the box of all their reaches: where that box fails the tool's box test, every
  // one of them fails it. Along a finely drawn contour the runs are short stretches of it, and
  // the runs far along the contour from the tool fall out by their boxes alone.
  // Straights marks a run of straights only, each with its quick look, the largest of whose
  // |x0| + |y0| + |x1| + |y1| is Scale. Its straights lie within Rho of the chord from (Ax, Ay)
  // to (Ax + Dx, Ay + Dy) (InvLength2 the inverse of its squared length, 0 for a point): a run
  // whose chord lies farther from the tool than its radius and Rho, by more than the rounding,
  // holds none that the quick look passes, however its box lies (a slanted run's box reaches
  // far nearer the tool than its straights tangent to the tool do).
  struct TCandidateRun {
    double MinX, MinY, MaxX, MaxY;
    double Ax, Ay, Dx, Dy, InvLength2, Rho;
    double Scale;
    int Begin, End;
    bool Straights;
    // The chord and Rho are made the first time the run passes the box test.
    bool ChordMade;
  };
  // The most candidates of one run: a handful keeps the runs' boxes tight along a curve, and
  // the runs few.
  static constexpr int kRunLength = 8;
  // The fewest candidates whose runs the collision test looks at first (fewer are scanned
  // one by one).
  static constexpr std::size_t kRunsFrom = 32;
  // The fewest runs that the collision test picks from a list made for some steps ahead (fewer
  // are looked at whole).
  static constexpr std::size_t kNearRunsFrom = 16;
  // cursor
  // The cursor on the piece; a straight's length may be given (as TToolPathPiece::Length gives it).
  void SetCursor(const TToolPathPiece& piece, bool reversed, const double* length = nullptr);
  void SetCursorOnItem(int j);
  // Moves the cursor on by the step (move) or not; the tool is placed on it unless place is false.
  void AdvanceCursor(bool move, bool place = true);
  // The tool at the cursor.
  void PlaceOnCursor();
  void ShiftCursor(double d);
  void MoveCursorTo(double x, double y);
  void StepBack();
  double GetStepLength() const;
  void PlaceTool(double x, double y);

  // Whether the tool meets another piece than item j's, with the contacts (the first one only
  // short of the finest step). With items given, those alone (ascending) are looked at: every
  // other item near the tool must be one it cannot meet.
  bool ToolCollides(int j, bool keepEnds, const std::vector<int>* items = nullptr);
  // Whether every place where the tool at (toolX_, toolY_) meets the straight of the quick look
  // (false for an arc) is one of its ends as CircleMeetsPiece tells them: the tool touches or
  // all but touches the straight's line with the foot of its centre next to an end.
  bool TouchesOnlyAtEnd(const TQuickLook& look) const;
  // Walks the cursor until the end of its piece or a contact refined to the finest step.
  void WalkToContactOrEnd(int j, bool keepEnds);
  int NextStartIndex();
  bool IsInside(double x, double y) const;
  bool IsSmoothJoint(int j) const;
  void WalkingStart(int j, double& x, double& y) const;
  void WalkingEnd(int j, double& x, double& y) const;
  void AddCornerArc(double fromX, double fromY, double toX, double toY, double vx, double vy);
  void EmitAlongCursor(int j, bool atEnd);
  void Emit(const TToolPathPiece& piece, int source, bool backward = false);
  // Makes the run in hand continuous (see Walk).
  void JoinRun();
  // Whether every run keeps the tool on its side of the contour and off every piece by its
  // radius, but for a slack far above the walk's own errors.
  bool RunsKeepClear();
  // The runs made again from polygons, for the inside: the region less what the tool reaches
  // along the chords of every piece (a hair beyond its radius), each piece left one run of
  // straights round it, counter-clockwise.
  void RunsFromPolygons();
  int Cyclic(int n) const { return ((n % count_) + count_) % count_; }
  void MakeCurrent(int j);
  // Moves j on to the farthest item ahead whose piece the tool touches, and gives that contact's
  // point. With startItem >= 0, a contact with the run's first piece wins at once: the run has
  // come round.
  void ChooseContactPiece(int& j, int startItem, double& pointX, double& pointY);
  // Moves j back one item and puts the cursor and the tool at the last output point, from where
  // the walk goes on after a jump.
  void ResumeOnPreviousItem(int& j);

  // A stretch of the cursor (along its straight or its arc) on which the positions that no piece
  // can touch are known beforehand: a step that stops at such a position needs no collision
  // test, its answer is "free". Made for the cursor's parameters from `from` to `to` (then
  // stretchLo_ to stretchHi_) beside item j; the pieces may meet the tool only at the parameters
  // within reachable_. Kept while the cursor stays on its line (SetCursor drops it).
  void PrepareStretch(int j, double from, double to);
  // For the positions a dozen refined steps ahead of the cursor, unless the stretch made serves.
  void PrepareFreeStretch(int j);
  // ToolCollides at the cursor's position, asking only the items that may meet the tool there
  // where the stretch holds the position (where it shows none, the tool is placed only if place
  // is set).
  bool CollidesOnCursor(int j, bool keepEnds, bool place);
  // On a straight with the stretch made for the walk's item: takes the steps ahead that the
  // stretch shows free, short of the straight's end, as the walk would take them one by one
  // (AdvanceCursor without placing the tool, the answer free, the refined free advances
  // counted), without asking CollidesOnCursor each time. Stops before a step that the stretch
  // does not show free or after which the refined step would be reset.
  void SkipFreeSteps(double normalStep, int& freeAdvances);
  // The step to `next` as AdvanceCursor takes it, without placing the tool, and its answer: free
  // (a refined step counted among the refined free advances).
  void TakeFreeStep(double next, bool refined, int& freeAdvances);
  // On a straight without a stretch: takes the steps ahead, short of the straight's end, at which
  // the collision test would keep its candidates and its list along the path and find nothing in
  // that list but the walk's own item j where the tool stands, as the walk would take them one by
  // one (AdvanceCursor without placing the tool, the answer free, the refined free advances
  // counted).
  void SkipStepsClearAlongPath(int j, double normalStep, int& freeAdvances);

  // The sequence items near the tool, ascending: those whose boxes meet the box about
  // (cacheX_, cacheY_) that reaches cacheSlack_ beyond the tool's own test box. Good while the
  // tool stays within the slack of that centre.
  // Moves (x, y), the tool's place, most of the slack ahead along the straight it walks (not
  // along an arc, nor where that would leave the slack).
  void AheadOfTool(double slack, double& x, double& y) const;
  const std::vector<TCandidate>& CandidatesNearTool();
  // The items whose reach meets the box, ascending, as a grid of the items' reach answers: an
  // item whose reach is no finite box answers every query, and a query box that is none is
  // answered by every item. True where one of them may have a reach that is no finite box.
  bool ItemsMeeting(const TIndexBox& box, std::vector<int>& ids);
  // Makes the candidates those of the box about (x, y) that reaches slack beyond the tool's test
  // box.
  void FillCandidates(double x, double y, double slack);
  // The run's chord and Rho (a run of straights).
  void MakeChord(TCandidateRun& run) const;
  // The candidate runs, ascending, that the tool's box test and chord test may pass while the
  // tool stays within nearSlack_ of (nearX_, nearY_) on either axis; the others fail them there.
  // Made again once the tool leaves that square or the candidates change. The tool stands
  // somewhere (finite).
  const std::vector<int>& RunsNearTool();
  // Keeps in aheadSpans_ the candidates, ascending, that the tool's box test and quick look may
  // pass while the tool stays within aheadReach_ of the segment from (aheadX_, aheadY_) along
  // the unit vector (aheadDx_, aheadDy_) for aheadLength_; the others fail them there. Made
  // along the cursor's straight, from a step behind the tool to some steps ahead of it, and
  // again once the tool leaves that reach or the candidates change. The tool stands somewhere
  // (finite). along: the tool's place along the segment. False where no finite segment can be
  // made.
  bool CandidatesAlongPath(double& along);

  std::vector<TToolPathPiece> pieces_;
  std::vector<TBox> boxes_;
  std::vector<TSequenceItem> seq_;
  // Where each piece stands in the sequence.
  std::vector<int> seqOfPiece_;
  // The pieces' lengths (TToolPathPiece::Length), worked out once.
  std::vector<double> lengths_;
  // The pieces' end points (x0, y0, x1, y1), worked out once.
  std::vector<TPieceEnds> ends_;
  // The sequence items' reach (every place where the tool can meet their pieces) and its grid,
  // built with the sequence.
  std::vector<TIndexBox> reach_;
  std::unique_ptr<CBoxGrid> index_;
  // The grid's boxes: chunk c holds the items chunkBegin_[c] up to chunkBegin_[c + 1], its box
  // is the union of their reach (no finite box where one of theirs is none, chunkUnbounded_).
  static constexpr int kChunkItems = 16;
  std::vector<TIndexBox> chunkReach_;
  std::vector<int> chunkBegin_, chunkIds_;
  std::vector<char> chunkUnbounded_;
  std::vector<TQuickLook> quick_;
  std::vector<int> candidateIds_;
  // A stretch of the cursor's parameter where item Item may meet the tool.
  struct TStretch {
    double Lo, Hi;
    int Item;
  };
  bool stretchValid_ = false;
  int stretchItem_ = -1;
  double stretchLo_ = 0.0, stretchHi_ = 0.0, stretchBend_ = 0.0;
  std::vector<TStretch> reachable_;
  std::vector<int> stretchIds_, candidateScratch_, inReach_;
  std::vector<TCandidate> candidates_;
  std::vector<TCandidateRun> candidateRuns_;
  bool candidatesValid_ = false;
  // The runs RunsNearTool keeps for the square about (nearX_, nearY_).
  std::vector<int> nearRuns_;
  bool nearRunsValid_ = false;
  double nearX_ = 0.0, nearY_ = 0.0, nearSlack_ = 0.0;
  double cacheX_ = 0.0, cacheY_ = 0.0, cacheSlack_ = 0.0;
  // The candidates CandidatesAlongPath keeps for the segment ahead of the tool: for each, the
  // span of the tool's place along the segment outside which the quick look passes it over, its
  // item and its place in candidates_.
  struct TAheadSpan {
    double Lo, Hi;
    int Item, At;
  };
  std::vector<TAheadSpan> aheadSpans_;
  bool aheadValid_ = false;
  double aheadX_ = 0.0, aheadY_ = 0.0, aheadDx_ = 1.0, aheadDy_ = 0.0, aheadLength_ = 0.0, aheadReach_ = 0.0;
  // Whether each item's walking end lies within twice the chain gap of the next one's start.
  std::vector<char> chainedOn_;
  std::vector<int> outerArcs_, innerArcs_;
  std::vector<TToolPathRun> runs_;
  double r_;
  bool side_;
  int count_ = 0;
  // Every item before it is visited (items are never unvisited): the search for the next start
  // begins there instead of at the first item.
  int firstOpen_ = 0;
  // The item whose piece the collision test met last (-1 for none yet), and whether the test asks
  // for the start search.
  int witness_ = -1;
  bool searchingStart_ = false;
  // Whether the start search's last test met anything: a free place is most often followed by
  // another, where the item met before is not asked first.
  bool startMet_ = false;
  double area_ = 0.0;

  // tool circle centre
  double toolX_ = 0.0, toolY_ = 0.0;
  // cursor
  TToolPathPiece cursorPiece_;
  bool cursorOnArc_ = false;
  int current_ = 0;  // sequence item under the cursor
  int advanceCount_ = 0;
  double step_ = 0.0;
  double savedParam_ = 0.0;
  bool endReached_ = false;
  double lineStartX_ = 0.0, lineStartY_ = 0.0;
  double lineDirX_ = 1.0, lineDirY_ = 0.0;
  double lineParam_ = 0.0, lineEndParam_ = 0.0;
  double arcAngle_ = 0.0, arcEndAngle_ = 0.0, arcWalkStart_ = 0.0;
  bool arcIncreasing_ = true;
  double offsetRadius_ = 0.0;
  // walk state
  bool rolling_ = false;
  double rollVertexX_ = 0.0, rollVertexY_ = 0.0;
  bool jumpPending_ = false;
  double lastX_ = 0.0, lastY_ = 0.0;
  double trajectoryStartX_ = 0.0, trajectoryStartY_ = 0.0;
  double startVertexX_ = 0.0, startVertexY_ = 0.0;
  std::array<TContact, kMaxContacts> contacts_{};
  int contactCount_ = 0;
  TToolPathRun* run_ = nullptr;
};
