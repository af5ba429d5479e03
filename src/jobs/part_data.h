// One fabricated piece of the job's part: the piece's own design (six views, restricted to the
// piece) when the part is made of several pieces, or none when the record stands for the whole
// part, which then uses the part's design. The part keeps one record per piece while its model
// is current (the computed properties of each piece join the record with the part's properties).
#pragma once

#include <memory>

class CCollectionDrawingContainer;
class CDrawingContainer;
class CPart;

class TPartData {
public:
  // A record of the part, without a design of its own.
  explicit TPartData(CPart& part) : FPart(part) {}
  // Frees the piece's design, never the part's.
  ~TPartData();
  TPartData(const TPartData&) = delete;
  TPartData& operator=(const TPartData&) = delete;

  CPart& GetPart() const { return FPart; }
  // The piece's own design; null for the whole part.
  CCollectionDrawingContainer* GetDesign() const { return FDesign.get(); }
  // The record takes the design over (a former one is freed).
  void SetDesign(std::unique_ptr<CCollectionDrawingContainer> design);
  // Back to a record of the whole part: the piece's design is freed.
  void Clear();
  // The Top view of the piece's design, else the Top view of the part's; null when neither has one.
  CDrawingContainer* GetFirstView() const;

private:
  CPart& FPart;
  std::unique_ptr<CCollectionDrawingContainer> FDesign;
};
