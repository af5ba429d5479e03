/*
 * Composes the purchase order of the selected manufacturing plan into a rich-text view and builds
 * the caption that goes with it. Outside pmPzovo the installed chooser runs first and has to leave
 * a selected plan; the composer then writes for that plan's primary fabricator. The installed
 * services sit in one static object that the setter swaps as a whole.
 */
#include "jobs/job_info.h"

#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

#include "app/info_rich_text.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/cursor_stack.h"
#include "foundation/progress.h"
#include "jobs/fab_info_composer.h"
#include "jobs/job.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/order_price_calculator.h"
#include "jobs/part.h"
#include "pricing/pricing_modes.h"

namespace {

TJobInfoServices& Services() {
  static TJobInfoServices services;
  return services;
}

}  // namespace

TJobInfoServices SetJobInfoServices(TJobInfoServices services) {
  // After the swap the parameter holds the replaced services, so the caller can put them back
  // later.
  std::swap(Services(), services);
  return services;
}

const TJobInfoServices& GetJobInfoServices() { return Services(); }

AnsiString FabInfoCaption(std::int32_t ownerCode) {
  const AnsiString owner = MaterialOwnerName(ownerCode);
  // The two characters of "%s" are counted though not printed, so the buffer is slightly larger
  // than needed: "unknown" gives 7 + 20 + 1 = 28 bytes for 26 used.
  std::vector<char> caption(owner.size() + std::strlen(kFabInfoCaptionFormat) + 1);
  std::snprintf(caption.data(), caption.size(), kFabInfoCaptionFormat, owner.c_str());
  return caption.data();
}

bool WriteFabricatorInfo(CInfoRE& view, CJob& job, std::uint8_t runMode) {
  CPart& part = *job.GetPart();
  // In pmPzovo nobody is asked and the plan already selected is taken; there a missing plan meets
  // the assertion below instead of returning false.
  if (GetPricingMode() != pmPzovo) {
    const auto& choose = GetOrderPricingServices().ChooseManufacturingPlan;
    // A chooser that answers without leaving a plan (pricing not allowed) gave no usable plan.
    if (!choose || !choose(job, true, false) || job.GetSelectedMfgPlan() == nullptr) {
      part.GetProgress().Hide();
      return false;
    }
  }
  CManufacturingPlan* plan = job.GetSelectedMfgPlan();
  ZASSERT_TEXT(plan != nullptr, "MfgPlan != NULL");
  if (part.GetMachinesCount() == 0) return true;
  {
    THourglassScope hourglass;
    // Hides the progress on leaving the block, also when composing throws. It is declared before
    // the composer, so the composer is destroyed first.
    struct THideProgress {
      CPart& Part;
      ~THideProgress() { Part.GetProgress().Hide(); }
    } hide{part};
    CFabInfoComposer composer(&job, &view, plan, plan->GetPrimaryFabID(), runMode);
    composer.Compose();
  }
  return true;
}
