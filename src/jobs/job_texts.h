// The texts the job composes for ordering: the job overview behind the ordering wizard's order
// summary and the order file, the lines of the job-settings summary page, and what the ordering
// code must be told by the machines and the run settings that sit above this library.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/types.h"

// The job overview as the job fills it (CJob::GetJobOverview); the ordering code keeps it.
struct TJobOverview {
  AnsiString OrderType;  // "Consistent order #1234, change recommended by ..., machines: 12,14"
  AnsiString ShipTo;     // address line 1, city, state, country
  AnsiString UsedMachines;
  AnsiString Finishing;  // the finisher's methods joined by "; ", "None" without
  bool HasComments = false;  // the design carries comments to the machinist
  std::int32_t Quantity = 0;
  std::int32_t QuantityTolerance = 0;  // the upper end of the quantity range less the quantity
  AnsiString Material;
  AnsiString Thickness;
  AnsiString ThicknessTolerance;
  std::int32_t UsedViews = 0;
  double Price = 0.0;
  std::int32_t DeliveryDays = 0;
  AnsiString CommentsCount;  // the machinist's comment texts, "None" without
  AnsiString CustomerEmail;
  AnsiString Customer;
  AnsiString Packing;
  AnsiString SourceOfSale;
  AnsiString OrderRemark;
  AnsiString Option;               // "Decorative part"
  AnsiString MachineSubstitution;  // "Allowed"
  AnsiString FunctionOfPart;
  AnsiString PartUsedIn;
};

inline constexpr const char* kStaffRecommendationText = ", change recommended by Tessaline staff";
inline constexpr const char* kUnspecifiedMaterialText = "Unspecified";
inline constexpr const char* kDecorativePartText = "Decorative part";
inline constexpr const char* kSubstitutionAllowedText = "Allowed";
inline constexpr const char* kNoneText = "None";
// The packing texts by packing type, and the placeholders the parent program fills in its
// fabricator information.
inline constexpr const char* kPackingTexts[] = {
    "Wrap stacks of parts in paper or poly bags before packing",
    "Wrap parts individually in paper or poly bags before packing",
    "Pack parts in bulk (placed randomly with no projection in box or poly bag)"};
inline constexpr const char* kFabInfoWrapStacksText = "%FabInfoWrapStacksOfParts%";
inline constexpr const char* kFabInfoWrapIndividuallyText = "%FabInfoWrapPartsIndividually%";
// The groups of the specification lines.
inline constexpr const char* kSpecificationsGroup = "Specifications";
inline constexpr const char* kToolingGroup = "Tooling";
inline constexpr const char* kFinishingGroup = "Finishing";

// The finisher's selected methods as texts ("Anodize - Black"). The finisher kind implements it
// beside its machine; the job finds it on the shop's machine of code 3.
class IFinisherSelection {
public:
  virtual ~IFinisherSelection() = default;
  virtual int GetSelectedMethodsCount() = 0;
  virtual AnsiString GetSelectedMethodText(int index) = 0;
};

// Whether the program runs for the parent order-processing program in its fabricator-information
// mode; the run settings install the test. Without one it is false.
using TFabInfoModeTest = std::function<bool()>;
TFabInfoModeTest SetParentFabInfoModeTest(TFabInfoModeTest test);
bool IsParentFabInfoMode();

// The order-type text: the kind of order, then " #" and the earlier order when there is one, the
// staff's recommendation and ", machines: " with the machine IDs when given.
AnsiString OrderTypeText(std::uint8_t orderType, std::int32_t orderID, bool recommendedByStaff,
                         const AnsiString& machineIDs);
