// What the plan's cost-saving hints read beyond the plan and its job: the part's pieces as they
// travel and the bender's view of mating parts. Both come from subsystems that land later (the
// part's shipping and the bender); without them the hints that need them stay silent.
#pragma once

#include <functional>

#include "shipping/shipped_objects.h"

class CJob;

// The bender's questions: whether two outer regions of the part view each enclose a bend line
// (the part may have mating parts), and its option "Machinist should test fit of mating parts
// during setup of bending".
class IMatingPartsBender {
public:
  virtual ~IMatingPartsBender() = default;
  virtual bool MayHaveMatingParts() = 0;
  virtual bool TestFitsMatingParts() = 0;
};

struct TPlanHintSources {
  // The part's shipped objects, one per piece, sizes in millimetres.
  std::function<TShippedObjects(CJob&)> PartShippedObjects;
  // The job's bender; null when the shop has none.
  std::function<IMatingPartsBender*(CJob&)> Bender;
};
// Returns the sources replaced.
TPlanHintSources SetPlanHintSources(TPlanHintSources sources);
const TPlanHintSources& GetPlanHintSources();

inline constexpr const char* kPackingHintText =
    "Parts do not pack efficiently. This can increase your cost significantly.\nConsider designing parts to "
    "pack more efficiently or using multiple simpler parts.";
inline constexpr const char* kBendsHintText =
    "The bends used do not nest efficiently. This can increase your cost significantly.\nConsider designing "
    "parts that stack more efficiently or using multiple simpler parts.";
inline constexpr const char* kFlatPartsHintText =
    "A small quantity of large flat parts may significantly increase packing or shipping costs.\nConsider "
    "dividing your part in two, adding holes for bolts, and attaching together upon arrival.";
inline constexpr const char* kSteelHintText = "Changing the material to aluminum will likely decrease your price.";
inline constexpr const char* kWrappingHintText =
    "Parts of this size (%s) are often not wrapped individually.\nConsider lowering your cost by wrapping in "
    "stacks using Job | Settings | Packing.";
inline constexpr const char* kWoodBoxHintText =
    "The size of your part requires a custom wood box which increases your cost.\nConsider dividing your part "
    "in two, adding holes for bolts, and attaching together upon arrival.";
inline constexpr const char* kMatingPartsHintText =
    "It is recommended to check \"Job | Settings | Specifications: Bend | Mating parts | Machinist should test "
    "fit of mating parts during setup of bending\".";
