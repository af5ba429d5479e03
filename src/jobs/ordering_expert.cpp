/*
 * Checks the order data a customer entered in the job and reports the first gap it finds, in most
 * cases together with the command that opens the page to correct it. RegisterDesignChecks enters
 * three checks at design level, and Validate runs that level after the base class's own
 * validation. The address and order detail checks pass at once while a stored plan is being
 * priced; the test value check does not. A check that has reported returns the negated Error flag
 * of FExpertError, so its result follows the state the report left there.
 */
#include "jobs/ordering_expert.h"

#include <cctype>

#include "foundation/common.h"
#include "foundation/system_helpers.h"
#include "jobs/job.h"
#include "pricing/pricing_modes.h"
#include "shipping/geo_location.h"

namespace {

// The plan stored in the design is priced unchanged: the customer's data come with it.
bool PricesStoredPlan() { return AppPricingModesManager != nullptr && GetPricingMode() == pmPzovo; }

// The cast to unsigned char is required: isalpha and isdigit are undefined for the negative values
// a plain char can hold.
bool StartsWord(char c) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalpha(u) != 0 || std::isdigit(u) != 0 || c == '"' || c == '\'';
}

}  // namespace

// Counts blanks that stand right before a word, so the first word goes uncounted unless a blank
// precedes it, and a count of 2 means three words. "front panel" and "enclosure" give 2 and pass;
// "knob" and "oven" give 1 and fail. A run of blanks counts once, because only its last blank
// touches the word.
bool HasPartDescriptionWords(const AnsiString& function, const AnsiString& usedIn) {
  const AnsiString text = function + " " + usedIn;
  int words = 0;
  for (std::size_t i = 0; i + 1 < text.size() && words < 2; ++i)
    if (text[i] == ' ' && StartsWord(text[i + 1])) ++words;
  return words >= 2;
}

COrderingExpert::COrderingExpert(CJob& job) : FOwnerJob(job) { FName = "Ordering Expert"; }

void COrderingExpert::RegisterDesignChecks() {
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &COrderingExpert::CheckAddress), ecError, 0, false);
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &COrderingExpert::CheckTestValues), ecError, 0, false)
      ->FAlwaysRun = true;
  AddCheck(elDesign, NormalAndPriceModes, CheckMethod(this, &COrderingExpert::CheckOrderDetails), ecError, 0, false)
      ->FAlwaysRun = true;
}

bool COrderingExpert::Validate() {
  CZOVAbstractExpert::Validate();
  return RunLevel(elDesign);
}

// The correction is set before the error is reported, the order kept wherever this file sets one.
void COrderingExpert::ReportAddressError(const AnsiString& text) {
  SetManualCorrection(kJobCommandAddress, false, AnsiString());
  ReportError(text);
}

// The text is taken by value so the hint can be appended to a private copy; with
// FDoNotRecordErrors set the message goes out without the hint.
void COrderingExpert::ReportFeedbackError(AnsiString text) {
  if (!FDoNotRecordErrors) text += " See Job | Settings | Address.";
  ReportAddressError(text);
}

// Tests the fields in a fixed order and reports only the first that fails. Values are trimmed
// first, so a field holding only blanks counts as missing.
bool COrderingExpert::CheckAddress() {
  if (PricesStoredPlan()) return true;
  const TShippingAddress address = FOwnerJob.GetShippingAddress();
  const AnsiString email = TrimBlanks(address.Email);
  AnsiString missing;
  if (TrimBlanks(address.FirstName).empty())
    missing = "your first name";
  else if (TrimBlanks(address.LastName).empty())
    missing = "your last name";
  else if (email.find('@') == AnsiString::npos || email.find('.') == AnsiString::npos || email.size() < 5) {
    ReportAddressError(
        "Entered E-mail address is invalid.\nPlease enter your correct email address using Job | Settings | "
        "Address. Your e-mail address is needed so you can be reached if there are any questions about your "
        "order.");
    return !FExpertError->Error;
  } else if (TrimBlanks(address.Phone).empty())
    missing = "your phone number";
  else if (TrimBlanks(address.Address1).empty())
    missing = "your address";
  else if (TrimBlanks(address.City).empty())
    missing = "your city";
  else if (TrimBlanks(address.State).empty())
    missing = "your state or province";
  else if (TrimBlanks(address.ZipCode).empty())
    missing = "your Zip code";
  else if (TrimBlanks(address.Country).empty())
    missing = "your Country";
  if (missing.empty()) return true;
  AnsiString text = FormatMessageText("Error: Please enter %s using Job | Settings | Address.", missing);
  // The stored address is loaded only to see whether there is a default worth offering; without a
  // first name in it the hint is left out.
  TShippingAddress stored;
  stored.LoadFromRegistry();
  if (!stored.FirstName.empty()) text += "\nConsider using Job | Settings | Address | Load default.";
  ReportAddressError(text);
  return !FExpertError->Error;
}

bool COrderingExpert::CheckFeedbackEmail() {
  const AnsiString email = FOwnerJob.GetCustomerInfo(ciEmail);
  if (email.empty() || SameTextAscii(email, kAddressTestEmail)) ReportFeedbackError("Wrong email address for feedback.");
  return !FExpertError->Error;
}

// The e-mail is tested first and a failure there ends the check; the remaining tests form one
// chain, so a call reports one error at most.
bool COrderingExpert::CheckTestValues() {
  if (!CheckFeedbackEmail()) return false;
  const TShippingAddress address = FOwnerJob.GetShippingAddress();
  if (SameTextAscii(address.LastName, kAddressTestLastName))
    ReportFeedbackError("Wrong last name for feedback.");
  else if (SameTextAscii(address.BusinessName, kAddressTestCompany))
    ReportFeedbackError("Wrong business name for feedback.");
  else if (SameTextAscii(address.City, kAddressTestCity))
    ReportFeedbackError("Wrong city name for feedback.");
  return !FExpertError->Error;
}

bool COrderingExpert::CheckOrderDetails() {
  if (PricesStoredPlan()) return true;
  const TJobSettingsInfo& settings = FOwnerJob.GetJobSettingsInfo();
  // A friend is the one source of sale that needs no detail.
  if (settings.CustomerSOSID == sosNotGiven ||
      (settings.CustomerSOSID != sosFriend && settings.SourceOfSaleDetail.empty())) {
    ReportError("Error: Please specify how you found us using Job | Settings | Special.");
    return !FExpertError->Error;
  }
  if (settings.CustomerSOSID == 2) {
    // The upper-case copy serves only the comparison, so "Google" matches while the message still
    // quotes the customer's spelling. The whole text must match: "Google ads" is let through.
    const AnsiString engine = UpperCaseAscii(settings.SourceOfSaleDetail);
    if (engine == "GOOGLE" || engine == "YAHOO") {
      SetManualCorrection(kJobCommandSpecial, false, AnsiString());
      ReportError(FormatMessageText(
          "You have specified that you found us using %s.\nPlease choose the search engine option instead in Job | "
          "Settings | Special.",
          settings.SourceOfSaleDetail));
      return !FExpertError->Error;
    }
  }
  if (settings.OrderType == otChangeInProgress && settings.ChangesSummary.empty()) {
    SetManualCorrection(kJobCommandOrderOptions, false, AnsiString());
    ReportError("Error: Please specify Summary of changes for your design, using Job | Settings | Order Options.");
    return !FExpertError->Error;
  }
  // Empty texts are handled before the word count so that the correction can name the edit box to
  // fill. The word count spans both fields, so its correction names no box.
  if (FOwnerJob.FFunctionOfPart.empty()) {
    SetManualCorrection(kJobCommandGeneral, false, "FunctionOfPartEdit");
    ReportError("Error: Please specify function of part (e.g. enclosure, knob, support) using Job | Settings | General.");
  } else if (FOwnerJob.FPartUsedIn.empty()) {
    SetManualCorrection(kJobCommandGeneral, false, "PartUsedInEdit");
    ReportError(
        "Error: Please specify part is used in (e.g. electronic product, oven, bracket bicycle) using Job | Settings "
        "| General.");
  } else if (!HasPartDescriptionWords(FOwnerJob.FFunctionOfPart, FOwnerJob.FPartUsedIn)) {
    SetManualCorrection(kJobCommandGeneral, false, AnsiString());
    ReportError(
        "Error: Please specify description of part in a few (4 or more) words (e.g. front panel ... electronic "
        "enclosure) using Job | Settings | General | Part description.");
  }
  return !FExpertError->Error;
}
