// The fabricator information as the windows reach it: the purchase order of the chosen plan,
// written into a rich-text view. The plan chooser is the order pricing's
// (TOrderPricingServices); the parent program's pricing details file, written by ordering,
// comes through TJobInfoServices, installed at start-up; tests install plain ones.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/types.h"

class CInfoRE;
class CJob;

inline constexpr const char* kNothingOrderedText =
    "Info can not be shown since nothing is ordered.\nPlease order a tool using Job | Settings or at least one part "
    "using Job | Analyze & Price.";
inline constexpr const char* kFabInfoCaptionFormat = "%s - Fabricator Info";
// The title of every printed information document.
inline constexpr const char* kInfoDocumentTitle = "ZOV information document";

struct TJobInfoServices {
  // The order pricing details file for the parent program, and the parent told it is saved.
  std::function<void(CJob& job)> SaveOrderPricingDetails;
};
// Returns the services replaced.
TJobInfoServices SetJobInfoServices(TJobInfoServices services);
const TJobInfoServices& GetJobInfoServices();

// The owner named in a fabricator information window's caption: "unknown - Fabricator Info".
AnsiString FabInfoCaption(std::int32_t ownerCode);

// Has the user choose a plan (not in the pricing mode that keeps the stored plan) and composes
// the selected plan's purchase order into the view for its main fabricator, with the run mode
// as the order type. False when no usable plan was chosen; true without writing when the part
// uses no machine.
bool WriteFabricatorInfo(CInfoRE& view, CJob& job, std::uint8_t runMode);
