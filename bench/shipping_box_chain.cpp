// Speed of the box of a shipment leg: every candidate plan asks, for each of its legs, for the
// box record, its cost and the shipped weight, and each question works the chain out again
// (wrap, packed volume, inner size, kind, outer size). A leg of 50 kinds of object.
#include <benchmark/benchmark.h>

#include "pricing/named_constants.h"
#include "shipping/shipping_box.h"

namespace {

// Light pieces, or some 45 lb of larger ones.
TShippedObjects FiftyObjects(bool bulky) {
  TShippedObjects objects;
  for (int i = 0; i < 50; ++i) {
    TShippedObjectInfo o;
    o.SizeX = 40 + (i * 37) % 260;
    o.SizeY = 20 + (i * 13) % 90;
    o.SizeZ = 2 + i % 9;
    o.Weight = bulky ? 0.05 + (i % 7) * 0.03 : 0.001 + (i % 5) * 0.001;
    o.Count = 1 + i % 12;
    o.PackedVolume = o.SizeX * o.SizeY * o.SizeZ * o.Count;
    o.WrapIndividually = i % 4 == 0;
    objects.push_back(o);
  }
  return objects;
}

// The general constants with their defaults for the life of the program.
struct Constants {
  Constants() { CreateGeneralConstants(nullptr); }
  ~Constants() { FreeGeneralConstants(); }
};

void BoxChainOfALeg(benchmark::State& state) {
  static Constants constants;
  const CShippingBox box;
  const TShippedObjects objects = FiftyObjects(state.range(0) != 0);
  for (auto _ : state) {
    TShippingBox made;
    box.MakeBox(objects, false, made);
    benchmark::DoNotOptimize(box.GetBoxCost(objects, false, &made, 1));
    benchmark::DoNotOptimize(box.GetShippedWeight(objects, false, &made));
    benchmark::DoNotOptimize(box.NeedsWoodBoxForSize(objects, false));
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(ShippingBoxKindName(box.GetBoxKind(objects, false)));
}
BENCHMARK(BoxChainOfALeg)->Arg(0)->Arg(1);

}  // namespace
