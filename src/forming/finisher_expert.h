// The finisher's expert: whether the finishing methods chosen for the part can be applied. The
// powder coat needs its colour, brushing and mechanical finishing a thick enough part, corner
// rounding a radius within the fabricator's limits, and every method a fabricator that offers
// it, a material it suits and a part that fits the fabricator's tanks and booths. In an analysis
// two notices more: a rack plating or a powder coat without a hole for the electrical contact,
// and a glossy or matte powder coat where a textured one would hide imperfections.
//
// A finishing process is priced once per fabricator's offer, so every error belongs to the
// offers it was found with: the Price window lists them with the incompatible machines, and the
// other processes of the part still validate.
#pragma once

#include <cstdint>

#include "experts/machine_expert.h"

class CCollectionDrawingContainer;
class CFinisher;
struct TFinPricingRecord;
struct TFinishingMethod;

// The messages of the checks, as the user reads them.
inline constexpr const char* kPowderCoatColorMissing =
    "Error: The color of the Powder Coat is not specified.\nPlease choose a color in Job | Settings | Finishing.";
inline constexpr const char* kFinishThicknessTooSmall =
    "Error: \"%s\" cannot be used because part thickness is too small (%s). Consider removing this finishing method "
    "using Job | Settings | Finishing or increasing part thickness above %s using Job | Material.";
inline constexpr const char* kCornerRadiusTooSmall =
    "Error: Specified corner rounding radius (%s) is too small.\nPlease enlarge to at least %s using Job | Settings | "
    "Finishing.";
inline constexpr const char* kCornerRadiusTooLarge =
    "Error: Specified corner rounding radius (%s) is too large.\nPlease limit it to %s using Job | Settings | "
    "Finishing.";
inline constexpr const char* kFinishNotAvailable = "Error: %s is not available.";
inline constexpr const char* kFinishNotCompatible =
    "Error: Selected finishing method %s is not compatible with the material you selected.\nPlease change finishing "
    "method (Job | Settings | Finishing) or material selection (Job | Material).";
inline constexpr const char* kFinishPartTooLarge =
    "Error: Part size (%s) is too large for the %s Finish machine. Maximum dimension is %s.\nPlease revise your "
    "design.";
inline constexpr const char* kElectricalContactNotice =
    "You specified a finishing method \"%s\" which requires an electrical contact during processing. Ideally contact "
    "occurs inside a hole but no thru holes exist in your design. The contact point will have a visible mark. "
    "Consider adding a hole or use comments to machinist to specify location of electrical contact.";
inline constexpr const char* kPowderCoatGlossNotice =
    "You specified a %s powder coating. Consider using Textured which is less susceptible to imperfections.";

// The powder coats whose sheen the analysis comments on.
inline constexpr std::int32_t kMattePowderCoatMethodID = 77;
inline constexpr std::int32_t kGlossyPowderCoatMethodID = 82;

// Whether one of the six views of the drawing has a hole through the part: a closed item inside
// another region that cuts through (comment and export lines left out).
bool HasThroughHoles(CCollectionDrawingContainer& drawing);

class CFinisherExpert : public CBasicMachineExpert {
public:
  // The owner must be the finisher ("MACHINEISFINISHER(FFinisher)").
  explicit CFinisherExpert(CMachineTool& machine);

  // ---- overrides of the framework
  // The eight finishing checks, all of the design level.
  void RegisterDesignChecks() override;
  // Every finishing check runs afresh each time: the choices live on the Finishing page, not
  // in the drawing whose changes forget remembered results.
  CZOVExpertCheck* AddCheck(std::uint8_t level, const TExpertModes& modes, TExpertCheckMethod method,
                            std::uint8_t errorClass, std::uint8_t reserved, bool perView) override;
  bool RunDesignChecks() override { return CBasicMachineExpert::RunDesignChecks(); }

  // ---- what the Finishing page and the checks ask
  bool IsMethodCompatibleWithMaterial(std::int32_t methodID);
  // Some offer of the method belongs to an active fabricator (status 3 or 4).
  bool IsMethodAvailable(std::int32_t methodID);

  // ---- the checks, in their order of registration
  bool CheckPowderCoatColor();
  bool CheckMinThickness();
  bool CheckCornerRadius();
  bool CheckAvailability();
  bool CheckMaterialCompatibility();
  bool CheckPartSize();
  bool CheckElectricalContact();
  bool CheckPowderCoatGloss();

  // The smallest part thickness of a Brush or Mechanical method, inches; 0 for none.
  static double MinThicknessInches(std::int32_t methodID);

  CFinisher& GetFinisher() const { return *FFinisher; }

private:
  // The checked process's method ("FMfgProcess != NULL", "FMfgProcess->IsDefined()").
  std::int32_t GetMethodID();
  const TFinishingMethod& GetMethod();
  // The bound fabricator's offer ("FSFR != NULL", "FPR != NULL").
  TFinPricingRecord& BoundOffer();
  // The running check speaks for the offer bound while it runs.
  void ConcernsBoundOffer();

  CFinisher* FFinisher;
};
