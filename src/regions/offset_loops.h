// Turns the raw offset chain of one region into clean closed loops: the chain is copied, every
// piece is cut at every crossing, the pieces are walked into loops by always taking, of the
// pieces that leave a junction forwards, the sharpest left turn, and the loops that are open,
// run clockwise, share a piece with such a loop or lie inside another loop are thrown away. The first surviving loop
// replaces the target's chain; the others follow it as further regions through Next.
//
// Every piece and every region that a run makes belongs to the run until the surviving loops
// are handed to the target, so that pieces shared between traces are freed exactly once.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "regions/ce_region.h"

class CEPrimitiveGrid;

class CERegionMultiplier {
public:
  CERegionMultiplier();
  ~CERegionMultiplier();
  CERegionMultiplier(const CERegionMultiplier&) = delete;
  CERegionMultiplier& operator=(const CERegionMultiplier&) = delete;

  // Resolves the target's chain. A chain without crossings, or one from which no loop
  // survives, is left as it is. With the source outline and the offset distance, the stretches
  // of the chain between crossings that come nearer to the source than the distance (its
  // folds) are no part of the offset and are left out of the loops. False, with the chain left
  // as it is, when cutting the chain at its crossings would make more pieces than the chain's
  // length and its crossings allow (the cutting has gone wrong): never a run without end.
  bool Run(CERegion* target, const CERegion* source = nullptr, double distance = 0.0);

  // Moves from the loops to the discard list, in this order: the loops that are open, broken,
  // clockwise or (with a source) nearer to the source than the distance; those that share a
  // piece with a discarded loop; those that lie inside another loop. The loops keep their
  // order.
  static void FilterLoops(std::vector<CERegion*>& loops, std::vector<CERegion*>& discarded,
                          const CERegion* source = nullptr, double distance = 0.0);

private:
  class TClearance;

  // What the run knows of one piece, by the piece's number.
  struct TPieceState {
    std::uint32_t CutRound = 0;       // the round of the cutting that made the piece
    const CERegion* Trace = nullptr;  // the trace the piece is linked in, if any
    int TraceSeq = 0;                 // its place in that trace
    const CERegion* Loop = nullptr;   // the region of Loops the piece is linked in, if any
    int Place = -1;                   // in Pieces; -1 when left out
    bool IsConsumed = false;
    bool StartsAtCrossing = false;    // where the chain crosses itself
    bool EndsAtCrossing = false;
  };

  void CopyRegion(const CERegion* target);
  CEPrimitive* CopyPiece(const CEPrimitive* piece);
  static std::unique_ptr<CEPrimitive> CopyAtZero(const CEPrimitive* piece);
  int Adopt(std::unique_ptr<CEPrimitive> piece);
  // The run's number of one of its pieces (its Tag).
  static int IdOf(const CEPrimitive* piece) { return piece->Tag; }
  void BuildGrid();
  bool WorkHasNoSelfIntersections();
  void SplitAtIntersections();
  void SplitPieceAt(CEPrimitive* piece, const CEPoint& point);
  void LabelAfter(int id, const CEPrimitive* before);
  void RelabelWork();
  void CollectPieces(const CERegion* source, double distance);
  void NumberPieces();
  void TraceAllLoops();
  CEPrimitive* FindFreePiece();
  CERegion* NewTrace();
  void TraceLoop(CEPrimitive* start);
  void AppendToTrace(CERegion* trace, CEPrimitive* last, CEPrimitive* piece);
  std::vector<CEPrimitive*> FindCandidates(const CERegion* trace, const CEPrimitive* last, bool forward);
  static bool LastPieceRunsForward(const CEPrimitive* last);
  static std::unique_ptr<CEPrimitive> GetReversedCopy(const CEPrimitive* piece);
  static CEPrimitive* ChooseCandidate(const CEPrimitive* cur, const std::vector<CEPrimitive*>& candidates);
  static double GetTurnAngle(const CEPrimitive* cur, const CEPrimitive* candidate, bool startsHere);
  static CEStraight GetArcTangent(const CEArc& arc, const CEPoint& point);
  CEPrimitive* FindTouchedPiece(const CERegion* trace, const CEPrimitive* last);
  CEPrimitive* FindTracePieceOn(const CERegion* trace, const CEPrimitive* last, const CEPoint& point);
  // The pieces whose grid boxes come near the point (the grid is fixed while tracing); the last
  // two answers are kept.
  const std::vector<int>& PiecesNear(const CEPoint& point);
  static void NormalizeLoop(CERegion* trace);
  bool IsDuplicateLoop(const CERegion* trace) const;
  void AddLoop(CERegion* trace);
  static bool IsChainConnected(const CERegion* loop);
  void HandOver(CERegion* target);
  void FreeRun();

  // The copy of the target's chain; its chain is no longer walked once tracing starts.
  std::unique_ptr<CERegion> Work;
  // Every piece after cutting, in Work's chain order.
  std::vector<CEPrimitive*> Pieces;
  // Pieces cut off the front of a trace that closed on an earlier junction.
  std::vector<CEPrimitive*> Consumed;
  // Traced loops in the order they were found.
  std::vector<CERegion*> Loops;

  // The run's own pieces and regions, by number; each piece carries its number as its Tag.
  std::vector<std::unique_ptr<CEPrimitive>> OwnedPieces;
  std::vector<TPieceState> State;
  // Rising along Work's chain while pieces are cut, by number (apart from State, as the cutting
  // reads little else).
  std::vector<std::uint64_t> Labels;
  std::vector<std::unique_ptr<CERegion>> OwnedRegions;
  std::unique_ptr<CEPrimitiveGrid> Grid;
  struct TNearPieces {
    CEPoint At;
    bool Valid = false;
    std::vector<int> Pieces;
  };
  TNearPieces Near[2];
  int NextNear = 0;
  std::size_t FreeCursor = 0;
  // The most pieces this run may make, and whether it reached them.
  std::size_t PieceLimit = 0;
  bool GaveUp = false;
  std::uint32_t CutRound = 0;
  int TraceLength = 0;
};
