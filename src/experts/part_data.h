// The part's pieces as the experts read them: one record per separate piece of the part, with
// its facts (among them the sizes the size checks compare and the line that stands for the piece
// in messages). The part computes them (and keeps them until the design changes); the experts
// reach them through IExpertPart::Get3DModel. A record of one of several pieces owns the piece's
// own design (six views restricted to the piece); a record of the whole part has none and uses
// the part's.
#pragma once

#include <memory>
#include <vector>

#include "machines/part_facts.h"

class CCollectionDrawingContainer;
class CDrawingContainer;

struct TPartData : TPartProperties {
  TPartData();
  // A record of the part whose design is given (not owned; may be null).
  explicit TPartData(CCollectionDrawingContainer* partDesign);
  // Frees the piece's own design, never the part's.
  ~TPartData();
  TPartData(const TPartData&) = delete;
  TPartData& operator=(const TPartData&) = delete;

  // The piece's own design; null for the whole part.
  CCollectionDrawingContainer* GetDesign() const { return FDesign.get(); }
  // The record takes the design over (a former one is freed).
  void SetDesign(std::unique_ptr<CCollectionDrawingContainer> design);
  // Back to a record of the whole part: the piece's design is freed at once.
  void Clear();
  // The Top view of the piece's design, else the Top view of the part's; null when neither has one.
  CDrawingContainer* GetFirstView() const;

private:
  CCollectionDrawingContainer* FPartDesign = nullptr;
  std::unique_ptr<CCollectionDrawingContainer> FDesign;
};

using TPartDataList = std::vector<std::unique_ptr<TPartData>>;
