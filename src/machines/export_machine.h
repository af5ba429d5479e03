// Export lines: lines and texts prepared for machine-controller software, not made by the
// shop's machines. The export machine owns their cutting order (one line ident per position),
// keeps it in step with the drawing, offers the moves the cut-order dialog combines and stores
// the order in the machine's settings block.
#pragma once

#include <cstdint>
#include <vector>

#include "machines/null_machine.h"

class CMachineDrawingContainer;

class CExportMachine : public CNullMachine {
public:
  CExportMachine(IMachineOwner& owner, std::int32_t mti);

  // The base's notice, then the cut-order optimizer orders the export lines of the design's
  // first view and the order is rebuilt from them.
  void OnAddedToPart() override;
  AnsiString GetLineKindText(CMachineDrawingPrim* line) override;
  // After the fabrication machine's data: marker 1003, the count and the idents (int32 each).
  // A stream without the marker leaves the order as it was and the marker's bytes unread; a
  // count the stream cannot hold is a load error (EReadError) that changes nothing.
  void SaveToStream(TStream& stream) override;
  bool LoadFromStream(TStream& stream) override;

  // ---- the cutting order; positions count from 0. Moves of a line that is not in the order
  // change nothing.
  // The idents of the view's export lines, in the view's item order.
  void RebuildOrder(CMachineDrawingContainer* view);
  // The first position holding the ident; -1 when none does.
  int IndexOfLine(std::int32_t ident) const;
  void MoveLineToLast(std::int32_t ident);
  void MoveLineToFirst(std::int32_t ident);
  // Exchanges the positions of line i and line n-1-i of the list, for i below n/2.
  void ReverseLinePositions(const std::vector<std::int32_t>& lines);
  // The lines of b, then those of a, one after another from a's first line's old position,
  // wrapping past the last position to 0. a must not be empty.
  void PlaceLinesAt(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b);
  // Drops the entries no item of the view carries (whatever its machine now) and appends the
  // view's export lines that are missing, in item order.
  void SyncOrder(CMachineDrawingContainer* view);

  const std::vector<std::int32_t>& GetOrder() const { return FOrder; }
  void SetOrder(std::vector<std::int32_t> order) { FOrder = std::move(order); }

private:
  // Takes the entry at position from out and puts it at position to (positions of the list as
  // it stands before and after the removal).
  void MoveEntry(int from, int to);

  std::vector<std::int32_t> FOrder;
};
