// The order keys' facts of the job as the job model and its part answer them: the part's
// largest extent and pieces count, and the overview's finishing, used machines and comments.
#pragma once

#include "ordering/order_file.h"

class CJobOrderFacts : public IOrderJobFacts {
public:
  // The largest extent along any axis over the part's pieces (its solids), mm; a piece whose
  // solid is not built measures as its stock.
  double GetMaxDimension(CJob& job) override;
  std::int32_t GetPiecesCount(CJob& job) override;
  // From the job overview as the order-key writer asks it; an overview the job cannot give
  // leaves the texts empty.
  TOrderJobOverview GetJobOverview(CJob& job) override;
};

// Installs the job's facts for the order file (at start-up); the removal puts back what was
// there before.
void InstallOrderJobFacts();
void RemoveOrderJobFacts();
