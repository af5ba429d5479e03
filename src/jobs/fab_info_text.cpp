// The content and order of the purchase order: the primary fabricator's section, then one
// section per vendor it supervises, then the "#param" lines.
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/info_rich_text.h"
#include "drawing/collection.h"
#include "drawing/machine_drawing_container.h"
#include "foundation/app_info.h"
#include "foundation/assertion.h"
#include "foundation/cursor_stack.h"
#include "foundation/number_text.h"
#include "foundation/parent_program.h"
#include "foundation/progress.h"
#include "foundation/units.h"
#include "jobs/decorativeness_manager.h"
#include "jobs/fab_info_composer.h"
#include "jobs/fabricator_properties.h"
#include "jobs/fabricators_shipping.h"
#include "jobs/job.h"
#include "jobs/manufacturing_plan.h"
#include "jobs/part.h"
#include "jobs/record_binding.h"
#include "jobs/single_fab_record.h"
#include "jobs/vellworks.h"
#include "machines/comment_machine.h"
#include "machines/fabrication_machine.h"
#include "machines/material_records.h"
#include "machines/null_machine.h"
#include "shipping/shipping_box.h"
#include "shipping/shipping_manager.h"

namespace {

constexpr std::uint8_t kTappingMTI = 19;
// A machine kind whose records make nothing the fabricator machines.
constexpr std::uint8_t kNotMachinedType = 9;
// The inspection line needs a total above this amount; exactly 2000 does not bring it.
constexpr double kInspectionOrderCost = 2000.0;
// For these two shape kinds WriteGeneral leaves out the raw material size.
constexpr std::int32_t kRawShapeKindA = 3;
constexpr std::int32_t kRawShapeKindB = 4;

AnsiString Equals(std::size_t count) { return AnsiString(count, '='); }

// Takes a long long so that the total of parts in all sets fits as well as plain ids and
// quantities.
AnsiString Decimal(long long value) { return std::to_string(value); }

AnsiString Number(double value) { return FormatNumber(value, 0, -1); }

}  // namespace

// Writes one text per composer: FSubTotal, FExtraPayments and ShownComponents are not cleared
// here, so a second call would add to the first one's figures.
void CFabInfoComposer::Compose() {
  ZASSERT_TEXT(FMfgPlan != nullptr, "FMfgPlan != NULL");
  ZASSERT_TEXT(FJob->GetPart()->GetRawMaterial() != nullptr, "FJob->Part->RawMaterial != NULL");
  ZASSERT_TEXT(FJob->GetPart()->GetShapedMaterial() != nullptr, "FJob->Part->ShapedMaterial != NULL");
  // Held to the end of the function, so that it spans the primary section, the vendors' sections
  // and the closing lines.
  TPlanRecordsBinding binding(FMfgPlan);
  const std::uint8_t runMode = RunFromPzovoSettings.RunMode;
  if (runMode == prmFabInfoDuringOrdering || runMode == prmGenerateFabInfo)
    AddText("This is the fabricator info forwarded by ZOV OrderID:" + Decimal(RunFromPzovoSettings.OrderId) +
            " PrimaryFAB:" + Decimal(FFabID));
  // A supervisor of -1 marks the section that the maker itself sends; WriteSender tests for it.
  ComposeSection(-1, FFabID);
  AddText(Equals(65));
  WriteSupervisedVendors();
  // The subtotal grows only while the calculators report their components, so its "#param" line
  // has to wait until the sections are written. The price tokens come last because they need both
  // that subtotal and the finished text.
  WriteParams();
  ReplacePriceTokens();
}

void CFabInfoComposer::ComposeSection(std::int32_t supervisorID, std::int32_t fabricatorID) {
  TFabricatorProperties* properties = GetFabricatorProperties(fabricatorID);
  ZASSERT_TEXT(properties != nullptr, "FabProp != NULL");
  // A fabricator abroad reads every length of its section in millimetres.
  std::unique_ptr<ScopedLengthUnit> millimetres;
  // The pointer makes the unit change conditional while still tying it to this section: it is
  // undone on return, so a vendor at home that follows one abroad gets the usual unit again.
  if (properties->IsAbroad()) millimetres = std::make_unique<ScopedLengthUnit>(0);
  // The section writers take no parameters and read these three fields, so they must be set before
  // the first writer runs. They keep the last section's values afterwards.
  FSupervisorFabID = supervisorID;
  FCurrentFabID = fabricatorID;
  FbIsPrimaryFab = FFabID == fabricatorID;
  WriteHeader();
  // The text files of a folder leave the shipping to the parent program, with or without it.
  if (!IsRunFromPzovoInMode3() && RunFromPzovoSettings.RunMode != prmGenerateFabInfoTextFiles) WriteShipping();
  WriteGeneral();
  WritePricing();
  WriteMachining();
}

// ---------------------------------------------------------------- header

void CFabInfoComposer::WriteHeader() {
  const bool sample = IsRunFromPzovoInMode3();
  AddText(sample ? "= = = SAMPLE PURCHASE ORDER = = =" : "= = = PURCHASE ORDER %ORDERID% = = =");
  if (FbIsPrimaryFab) AddText("Order type: %ORDERTYPE%");
  // A vendor's section gets an empty line in place of the message type.
  AddText(FbIsPrimaryFab ? "%MESSAGETYPESTR%" : "");
  // The taps are listed only in the section of the fabricator that does the tapping, whether that
  // is the primary one or a vendor.
  if (CSingleFabRecord* tapping = FMfgPlan->FindSFRByMTI(kTappingMTI);
      tapping != nullptr && tapping->GetFabID() == FCurrentFabID) {
    CMachineTool* machine = tapping->GetMachineTool();
    ZASSERT_TEXT(machine != nullptr, "TappingSFR->MachineTool != NULL");
    // INeededTaps is an interface beside the machine class, so it is reached by a dynamic cast. A
    // machine of this kind that does not implement it ends at the assertion.
    auto* taps = dynamic_cast<INeededTaps*>(machine);
    ZASSERT_TEXT(taps != nullptr, "TappingMachine != NULL");
    AddText("Need taps: " + taps->GetNeededTapsText());
    AddText("");
  }
  WriteSender();
  // A sample order ends its header after the sender: no addressee, dates or quantity line follow.
  if (sample) return;
  WriteAddressee();
  if (!FbIsPrimaryFab) {
    AddText("You are welcome to ask any questions about the job or pricing by emailing " + FSender.StaffEmail + " .");
    AddText("");
  }
  // The fabricator's id is part of the placeholder's name, so each section gets its own date: id
  // 12 gives %ORDERDATE_FOR_FAB_12%. The ship-by date below works the same way.
  AddText("Date of order: %ORDERDATE_FOR_FAB_" + Decimal(FCurrentFabID) + "%");
  AnsiString shipBy;
  // The short form asks for the earliest shipping whatever the plan says, so it has neither a date
  // placeholder nor the rush remark.
  if (FOrderTypeCode == kFabInfoShortForm) {
    shipBy = "Ship by: ASAP";
  } else {
    shipBy = "Ship by: %REQUIREDBY_FOR_FAB_" + Decimal(FCurrentFabID) + "%";
    if (FindFabPoint(FCurrentFabID)->IsRush()) shipBy += " - RUSH ORDER - see pricing below";
  }
  shipBy += "\n";
  shipBy += "Shipping early will increase the flow of orders to you. Late shipments will reduce orders significantly.\n";
  AddText(shipBy);
  if (FbIsPrimaryFab) {
    std::int32_t pieces = 0;
    // Only the answer matters here, to choose between "set" and "part"; the number of pieces is
    // written by WriteGeneral.
    const bool set = FJob->GetPart()->HasSeveralPieces(pieces);
    const std::int32_t q = FJob->GetQuantity();
    const AnsiString plural = q == 1 ? "" : "s";
    // The thickness is left out of this summary line; the General section gives it.
    const AnsiString material = GetMaterialText(false);
    if (set)
      AddText("Qty " + Decimal(q) + " custom set" + plural + " of parts - " + material +
              " (file: %USERFILENAME%) - {pzovoPriceOfEachPartBasedOnTotalAmount} per set - {pzovoTotalAmount} total");
    else
      AddText("Qty " + Decimal(q) + " custom part" + plural + " - " + material +
              " (file: %USERFILENAME%) - {pzovoPriceOfEachPartBasedOnTotalAmount} each - {pzovoTotalAmount} total");
    AddText("");
    AddText("%FABINFOPLEASEPARAGRAPH%");
    AddText("");
  }
}

void CFabInfoComposer::WriteSender() {
  // In a vendor's section the supervisor is the primary fabricator, so the order goes out under
  // that fabricator's name and address and shows none of the maker's contact data.
  if (FSupervisorFabID == -1) {
    AddText("From: " + FSender.WebDomain + ", " + FSender.PostalAddress);
    AddText("Tel: " + FSender.OrderPhone + " ext. " + FSender.OrderPhoneExtension + ", " + FSender.OrderEmail +
            ", IM: " + FSender.MessengerID);
    AddText("Federal tax ID# " + FSender.TaxID);
  } else {
    TFabricatorProperties* supervisor = GetFabricatorProperties(FSupervisorFabID);
    AddText("From: " + supervisor->GetName());
    AddText(supervisor->GetAddress());
  }
  AddText("");
}

void CFabInfoComposer::WriteAddressee() {
  TFabricatorProperties* addressee = GetFabricatorProperties(FCurrentFabID);
  AddText("To: " + addressee->GetName());
  const AnsiString contact = addressee->GetContactPerson();
  // Without a contact person the line is dropped, so no bare "Attn:" appears.
  if (!contact.empty()) AddText("Attn: " + contact);
  AddText(addressee->GetAddress());
  AddText("");
}

// ---------------------------------------------------------------- shipping

void CFabInfoComposer::WriteShipping() {
  AddText("================= Shipping ==================");
  AddText("");
  if (FbIsPrimaryFab) {
    AddText(FOrderTypeCode == kFabInfoShortForm ? "On customs form enter:"
                                                : "To avoid customs delays, on customs form enter ALL info:");
    AddText("Quantity: " + Decimal(FJob->GetQuantity()) +
            " at {pzovoPriceOfEachPartBasedOnTotalAmount}, total {pzovoTotalAmount}");
    AddText("Material: " + GetMaterialText(false));
    // The two customer texts are joined before they are cleaned, so that blanks and line breaks
    // where they meet close up too. With both empty, "for" is what remains.
    AddText("Description: " + SafeCustomerText(FJob->FFunctionOfPart + " for " + FJob->FPartUsedIn));
    AddText("Country of origin: " + GetFabricatorProperties(FCurrentFabID)->GetCountryName());
    AddText("Clear, english commercial invoice.");
    AddText("");
  }
  AddText(FbIsPrimaryFab ? "%FABINFOPACKINGINSTRUCTIONSFORALLORDERS%" : "%FABINFOPACKINGINSTRUCTIONSFORSECONDARYFABS%");
  AddText("");
  CFabricatorPoint* point = FindFabPoint(FCurrentFabID);
  // The leg that leaves this fabricator decides box, weight and rounding. Each fabricator with a
  // Shipping section must have one.
  CShipping* leg = point->GetOutgoingShipping();
  ZASSERT_TEXT(leg != nullptr, "FabShipping != NULL");
  CFabricatorsManager* fabricators = FJob->GetShop().GetFabricatorsManager();
  ZASSERT_TEXT(fabricators != nullptr, "FabricatorsManager != NULL");
  CFabricatorsShippingData shippingFabricators(*fabricators);
  CShippingBox box(&FJob->GetPart()->GetMaterialsList());
  // The context draws on the two local objects above and serves only the call below.
  const TShippingLegContext context{*FJob->GetShippingManager(), shippingFabricators, box, FJob->GetPackingType()};
  AddText(GetPackingInstructions(*point, *leg, context));
  AddText("");
  // This reads the total that the plan already holds: WritePricing recalculates the order cost
  // only later in the section. The plan therefore has to be costed before the text is composed.
  if (FbIsPrimaryFab && FMfgPlan->OrderCost.GrandTotal > kInspectionOrderCost) {
    AddText("Obtain inspection from your local tessaline rep before shipping.");
    AddText("");
  }
  if (FbIsPrimaryFab) {
    AddText("%FAB_SHIPMENTS%");
    AddText("");
  }
}

AnsiString CFabInfoComposer::GetPackingInstructions(CFabricatorPoint& point, CShipping& leg,
                                                    const TShippingLegContext& context) {
  std::int32_t partsQty = point.GetCommonQuantity();
  // A common quantity of -1 falls back on the job's quantity. Whichever is used must be above
  // zero.
  if (partsQty == -1) partsQty = FJob->GetQuantity();
  ZASSERT_TEXT(partsQty > 0, "iPartsQty > 0");
  const TPackingCost* packing = leg.ShCosts.Packing.get();
  // A leg without a packing cost is described with a default box.
  const TShippingBox shippingBox = packing != nullptr ? packing->Box : TShippingBox();
  const bool wood = shippingBox.Kind == sbkWood;
  AnsiString text = "Packing instructions for this order:";
  if (wood) {
    text += "\nBox type: Wood (~2 mm x 30 mm nails, plastic strapping).";
    text += "\nWall type: " + Number(shippingBox.SideWallThickness) + " mm plain wood on small sides, " +
            Number(shippingBox.TopAndBottomWallThickness) + " mm plywood on large sides.";
  } else {
    text += "\nBox type: " + Number(shippingBox.SideWallThickness) + " mm corrugated.";
  }
  text += leg.GetPackingInstructions(context);
  text += "\nNumber of boxes: 1";
  // The factor turns cubic millimetres into cubic centimetres: 2,500,000 becomes 2500.
  text += "\nMax volume of box: " + Number(leg.GetBoxVolume(context) * 0.001) +
          " cm^3 (to avoid dimensional weight surcharge)";
  // A leg whose method the tables lack (or a material delivery) rounds by whole pounds.
  bool kilograms = false;
  double step = 1.0;
  // The method is looked up before the step is asked for; when it is not found, step and unit keep
  // the defaults set above.
  if (!leg.IsMaterialDelivery() && context.Manager.FindShippingMethodProperties(leg.MethodID) != nullptr)
    step = leg.GetWeightRoundingStep(context, kilograms);
  const AnsiString unit = kilograms ? "kg" : "lbs";
  // The leg's weights are in pounds, so the kilogram form has to convert, while the pound form
  // prints the value as it is.
  AnsiString rounded = kilograms ? Number(LbToKg(leg.GetRoundedWeight())) + " kg rounded"
                                 : Number(leg.GetRoundedWeight()) + " lbs rounded";
  // A step of 1 is taken for granted and not mentioned; a step of 0.5 adds the remark. The small
  // tolerance absorbs floating-point noise.
  if (std::fabs(step - 1.0) > 1e-9) rounded += " (up to nearest " + Number(step) + " " + unit + " per shipper rules)";
  // Net and gross are given in kilograms whatever unit the shipper rounds in; only the rounded
  // figure follows the shipper's unit.
  text += "\nEstimated weight: " + Number(LbToKg(leg.GetNetWeight())) + " kg net, " +
          Number(LbToKg(leg.GetGrossWeight(context))) + " kg gross, " + rounded + ".";
  if (wood) {
    text += "\nMark only one plywood panel.";
  } else {
    // A first view that is missing or of another class makes the cast null, and the bend remark is
    // then left out.
    auto* top = dynamic_cast<CMachineDrawingContainer*>(FJob->GetPart()->GetFirstDesignView());
    const bool bends = top != nullptr && top->HasSeveralBendLines();
    if (bends) text += "\nInsert a rigid support to insure box will not crush, which would harm bent parts.";
  }
  return text;
}

// ---------------------------------------------------------------- general

AnsiString CFabInfoComposer::GetMaterialText(bool withThickness) {
  CPart* part = FJob->GetPart();
  TRawMaterial* raw = part->GetRawMaterial();
  ZASSERT_TEXT(raw != nullptr, "FJob->Part->RawMaterial != NULL");
  const TJobSettingsInfo& settings = FJob->GetJobSettingsInfo();
  // The requested description is the customer's own typing and has to be cleaned; the material
  // record's name is used as it stands. The record must exist even when the description replaces
  // its name.
  AnsiString text = settings.UseRequestedMaterial ? SafeCustomerText(settings.RequestedMaterialDescription) : raw->Name;
  if (withThickness && !part->HasMachineWithoutSheetStock()) {
    AnsiString t = Number(part->GetThickness()) + " mm";
    if (FJob->IsThicknessToleranceApplicable()) t += " (+/- " + Number(part->FTolerance) + "%)";
    if (!t.empty()) text += ", " + t + " thick";
  }
  return text;
}

AnsiString CFabInfoComposer::GetSubstitutionLine() {
  ZASSERT_TEXT(FbIsPrimaryFab, "FbIsPrimaryFab");
  CFabricationMachine* main = FJob->GetPart()->GetMainFabricationMachine();
  ZASSERT_TEXT(main != nullptr, "FFM != NULL");
  const AnsiString substitutes = main->GetSubstituteMachinesText();
  // All four conditions must hold: the customer's choice, the job's own rule, the order type and a
  // list of substitutes that is not empty. If one fails, the answer is a plain refusal, so the
  // fabricator is not left guessing.
  if (FJob->FAllowMachineSubstitution && FJob->IsMachineSubstitutionAllowed() &&
      FOrderTypeCode != kFabInfoNoSubstitution && !substitutes.empty())
    return "Machine substitution: you may alternatively use: " + substitutes + " if specs are held.";
  return "Machine substitution: not allowed";
}

void CFabInfoComposer::WriteGeneral() {
  // The short form loses only the heading; the lines below are written for it too.
  if (FOrderTypeCode != kFabInfoShortForm) {
    AddText("================= General ===================");
    AddText("");
  }
  AddText("Function of part: " + SafeCustomerText(FJob->FFunctionOfPart + " for " + FJob->FPartUsedIn));
  CPart* part = FJob->GetPart();
  if (FbIsPrimaryFab) {
    CFabricationMachine* main = part->GetMainFabricationMachine();
    ZASSERT_TEXT(main != nullptr, "FFM != NULL");
    // For extrusion the line is left out altogether, which differs from the refusal that
    // GetSubstitutionLine can return.
    if (main->GetMTT() != mtExtrusion) AddText(GetSubstitutionLine());
  }
  std::int32_t pieces = 0;
  const bool set = part->HasSeveralPieces(pieces);
  const std::int32_t q = FJob->GetQuantity();
  std::int32_t low = q, high = q;
  QuantityRange(q, low, high);
  // Both limits come from the upper end of the range, which makes them symmetric: 10 requested
  // with an upper end of 12 gives d = 2, so 8 minimum and 12 maximum.
  const std::int32_t d = high - q;
  AnsiString quantity = AnsiString("Quantity of ") + (set ? "sets" : "parts") + ": " + Decimal(q) + " requested, " +
                        Decimal(q - d) + " minimum, " + Decimal(q + d) + " maximum";
  // The product is widened to 64 bits first: 50,000 sets of 50,000 pieces make 2,500,000,000, more
  // than a 32-bit integer holds.
  if (set)
    quantity += " (" + Decimal(pieces) + " per set, ~" + Decimal(static_cast<long long>(q) * pieces) + " total parts)";
  AddText(quantity);
  // A fabricator that only finishes receives parts already made, so material and sizes are left
  // out of its section.
  if (!FMfgPlan->FabDoesOnlyFinishing(FCurrentFabID)) {
    AddText("Material: " + GetMaterialText(true) + ".");
    if (FbIsPrimaryFab) {
      const AnsiString rawSize = part->GetStockText();
      const AnsiString machinedSize = part->GetSizeText();
      TShapedMaterial* shaped = part->GetShapedMaterial();
      const std::int32_t kind = shaped != nullptr ? shaped->ShapeKind : 0;
      // The texts are compared as they would be printed, so two sizes that read the same are not
      // listed twice.
      if (rawSize != machinedSize && kind != kRawShapeKindA && kind != kRawShapeKindB)
        AddText("Raw material size: " + rawSize);
      AddText("Machined size: " + machinedSize);
    }
  }
  if (FindFabPoint(FCurrentFabID)->HasMachineType(kTappingMTI)) AddText("Tapping: Yes - see drawing");
  if (FJob->IsDecorativeJob()) {
    AddText("Decorative: YES - Appearance is important:");
    // An item may be null and is then passed over.
    for (std::int32_t i = 0; i < FJob->GetDecorativeItemsCount(); ++i)
      if (TDecorativeItem* item = FJob->GetDecorativeItem(i)) AddText("  * " + item->Caption);
  }
  CMachineTool* comments = FJob->GetShop().MachineToolByMTT(mtComment);
  // The remark needs the shop's comment machine as well as a design; without either the check is
  // not made.
  if (comments != nullptr && part->GetDesign() != nullptr &&
      CCommentMachine::HasCommentsToMachinist(*comments, part->GetDesign()))
    AddText("IMPORTANT: See additional instructions on drawing.");
}

// ---------------------------------------------------------------- pricing

void CFabInfoComposer::WritePricing() {
  AddText("");
  AddText("================= Pricing ===================");
  AddText("");
  if (FbIsPrimaryFab) {
    // The short form keeps the heading and then stops: nothing is calculated, no component lines
    // appear and no "#param TotalAmount" line is written.
    if (FOrderTypeCode == kFabInfoShortForm) return;
    // Calculating is what writes the price lines: the calculators that run meanwhile report to
    // this composer through AddComponentLine and AddExtraPayment. The records are marked as not
    // priced first, so that earlier prices do not stand in for the calculation.
    FMfgPlan->SetSFRsPriced(false);
    FMfgPlan->CalculateOrderCost();
    // Has to follow the calculation, which fills FSubTotal and FExtraPayments.
    WritePricingTotals();
    AddText("%FABINFOPRICINGSECTIONCOORCOMMENTS%");
    AddText("Price of order is fixed - does not vary with number of parts shipped.");
  } else {
    FMfgPlan->SetSFRsPriced(false);
    // Only this vendor's point is calculated. Its components get lines because
    // WriteSupervisedVendors has put its id in FSupervisedFabID; they leave the primary
    // fabricator's subtotal alone.
    FindFabPoint(FCurrentFabID)->CalculatePrice();
  }
}

void CFabInfoComposer::WritePricingTotals() {
  AddPairLine("{pzovoExtraPaymentsDescription}", "{-pzovoExtraPaymentsAmount}");
  double total = FSubTotal;
  // Without payments to others the subtotal equals the total, so the separate subtotal line is
  // left out.
  if (!FExtraPayments.empty()) {
    AddText("------------");
    AddPairLine(FindFabPoint(FFabID)->GetTotalCaption() + " subtotal for your part of the job", "{-pzovoSubTotal}");
    for (const TFabInfoComponent& payment : FExtraPayments) {
      // The payment counts even when it is too small for a line. A subtotal of 400 with payments
      // of 75 and 25 gives "#param TotalAmount=500.00".
      total += payment.Amount;
      AddAmountLine(payment.Text, -1, payment.Amount);
    }
  }
  char line[96];
  // Uses the same widths as kComposerAmountFormat, so the rule ends flush with the amounts above
  // it.
  std::snprintf(line, sizeof line, "  %10s   %s", "======", "");
  AddText(line);
  AddText("#param TotalAmount=" + ParamAmount(total));
  AddPairLine("Total amount Tessaline pays to fabricator (you) <<<================", "{-pzovoTotalAmount}");
}

// ---------------------------------------------------------------- machining

void CFabInfoComposer::WriteMachining() {
  // For a vendor the separator waits for the first record that is really written, so a section
  // without machining text shows no stray rule.
  bool separatorDue = false;
  if (FbIsPrimaryFab) {
    AddText("");
    AddText("================= Machining =================");
    AddText("");
  } else {
    separatorDue = true;
  }
  // The composed plan's own records: the text of any plan describes that plan.
  for (std::int32_t i = 0; i < FMfgPlan->GetSFRsCount(); ++i) {
    CSingleFabRecord* record = FMfgPlan->GetSFR(i);
    if (record->GetFabID() != FCurrentFabID) continue;
    CMachineTool* machine = record->GetMachineTool();
    // Records without a real machine, or of the kind that makes nothing, have no instructions to
    // give.
    if (machine == nullptr || dynamic_cast<CNullMachine*>(machine) != nullptr || machine->GetMTT() == kNotMachinedType)
      continue;
    const std::int32_t q = machine->GetQuantity();
    // A machine is skipped only when parts and rejects together come to nothing.
    if (q + machine->GetRejectsCount(q) == 0) continue;
    // The binding lasts for this pass of the loop and has to cover both writing calls below.
    TRecordBinding binding(record);
    if (separatorDue) {
      AddText(Equals(25));
      separatorDue = false;
    }
    // The instructions go straight into the view, while the notes go through the composer, which
    // gives the machine its line operations and state.
    machine->WriteFabInstructions(*FInfoRE);
    machine->WriteFabNotes(*this);
    AddText("");
  }
}

// ---------------------------------------------------------------- vendors

void CFabInfoComposer::WriteSupervisedVendors() {
  std::vector<std::int32_t> ids;
  FMfgPlan->GetRealFabIDs(ids);
  // The list counts the primary fabricator too, so one id means there is nobody to supervise and
  // two ids mean a single vendor.
  if (ids.size() < 2) return;
  AddText("");
  AddText(ids.size() == 2 ? "You will supervise this vendor:" : "You will supervise these vendors:");
  AddText("Please send the message below and drawing to the fabricator/finisher.");
  if (FMfgPlan->AnyFabHasFinisher(ids)) {
    AddText("If quality of finish is not good or not to spec, DO NOT ship to Tessaline - ship back to finisher for "
            "correction.");
    AddText("");
  }
  for (std::int32_t id : ids) {
    if (id == FFabID) continue;
    // Set only around the vendor's section: AddComponentLine accepts this id's components
    // meanwhile, and IsComposingSupervisedFab answers true. Going back to 0 closes the section for
    // late components.
    FSupervisedFabID = id;
    AddText(Equals(65));
    AddText(Equals(65));
    AddText("");
    // Passing the primary fabricator as supervisor makes it the sender of the vendor's order.
    ComposeSection(FFabID, id);
    FSupervisedFabID = 0;
  }
}

// ---------------------------------------------------------------- the plan's own text

AnsiString CManufacturingPlan::GetFabInfoText() {
  ZASSERT_TEXT(FJob != nullptr, "FJob != NULL");
  // The text is composed into a view that no window shows.
  CInfoLineBuffer view;
  AnsiString text;
  {
    CFabInfoComposer composer(FJob, &view, this, GetPrimaryFabID(), kFabInfoOrdinary);
    composer.Compose();
    // The text is copied out while the composer lives; the end of the block then gives the
    // machines back their previous composer before the progress display is hidden.
    text = view.GetText();
  }
  FJob->GetPart()->GetProgress().Hide();
  return text;
}

bool ComposeJobFabInfo(CJob& job, CInfoRE& view, std::uint8_t orderTypeCode) {
  // Both refusals come before the hourglass and the composer, so a false answer leaves the view
  // and the machines' composer untouched.
  if (!job.GetPart()->HasRealMachines()) return false;
  CManufacturingPlan* plan = job.GetSelectedMfgPlan();
  if (plan == nullptr) return false;
  THourglassScope hourglass;
  CFabInfoComposer composer(&job, &view, plan, plan->GetPrimaryFabID(), orderTypeCode);
  composer.Compose();
  return true;
}
