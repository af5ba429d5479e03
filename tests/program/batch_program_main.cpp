// The program as main starts it, with the stand-ins the program tests use for what later
// subsystems bring: the finisher (the shop builds its fabricators' records only once one
// exists) and the part's solid (the plans need the part's extent). The batch verbs' tests run
// it as a separate process, as the order-processing program runs Tessaline.
#include <gtest/gtest.h>

#include "drawing/collection.h"
#include "program/support/plate_job.h"
#include "program_start.h"

namespace {

// Every part, bent or machined, as the 120 x 80 mm plate of 1.5 mm the fixtures draw.
class FixturePlates : public IPartSolidBuilder {
public:
  std::unique_ptr<IPartSolid> BuildBentPart(CPart&, CCollectionDrawingContainer&,
                                            const std::vector<CDrawingPrim*>&) override {
    return Plate();
  }
  std::unique_ptr<IPartSolid> BuildMachinedPart(CPart&, CCollectionDrawingContainer&) override { return Plate(); }

private:
  static std::unique_ptr<IPartSolid> Plate() {
    return std::make_unique<program_test::PlateSolid>(120.0, 80.0, 1.5, 120.0 * 80.0 * 1.5);
  }
};

}  // namespace

int main(int argc, char** argv) {
  program_test::FinisherKind finisher;
  FixturePlates solids;
  SetPartSolidBuilder(&solids);
  const int code = RunTessaline(argc, argv);
  SetPartSolidBuilder(nullptr);
  return code;
}
