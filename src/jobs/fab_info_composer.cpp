// The composer's state and line operations; the text itself is fab_info_text.cpp.
#include "jobs/fab_info_composer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "app/info_rich_text.h"
#include "foundation/assertion.h"
#include "foundation/number_text.h"
#include "foundation/registry_manager.h"
#include "jobs/job.h"
#include "jobs/manufacturing_plan.h"

namespace {

// An amount shows when it is at least a cent either way.
bool ShowsAsMoney(double amount) { return std::fabs(RoundTo(amount, 2)) > 1e-10; }

// The composer's formats take two texts in order: "%s" fills in turn, "%10s" right-aligns in ten
// places, "%%" is a percent sign.
AnsiString FormatTwo(const AnsiString& format, const AnsiString& first, const AnsiString& second) {
  // The format is walked once, so percent signs inside the inserted texts are copied as they are.
  // With "  %10s   %s", a first text of seven characters gets three blanks before it and the
  // second goes in unpadded.
  AnsiString out;
  int next = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') {
      out += format[i];
      continue;
    }
    std::size_t j = i + 1;
    if (j < format.size() && format[j] == '%') {
      out += '%';
      i = j;
      continue;
    }
    std::size_t width = 0;
    while (j < format.size() && format[j] >= '0' && format[j] <= '9') width = width * 10 + (format[j++] - '0');
    // Anything but digits and an "s" after the percent sign is no placeholder: the sign is written
    // alone and the scan goes on right after it, so "5% off" comes out unchanged.
    if (j >= format.size() || format[j] != 's') {
      out += format[i];
      continue;
    }
    const AnsiString& value = next == 0 ? first : second;
    ++next;
    // A text wider than its field is not cut. The test also keeps the unsigned subtraction from
    // wrapping round.
    if (value.size() < width) out += AnsiString(width - value.size(), ' ');
    out += value;
    i = j;
  }
  return out;
}

// A value of blanks and tabs alone counts as not set. A value that is used comes back untrimmed.
AnsiString ReadSetting(CRegistryManager& settings, const char* name, const char* fallback) {
  try {
    const AnsiString value = settings.ReadStringDef(name, "");
    if (value.find_first_not_of(" \t") != AnsiString::npos) return value;
  } catch (const ERegistryException&) {
    // A value of another type: the default still names the maker.
  }
  return fallback;
}

}  // namespace

// std::to_chars groups no thousands and writes no closing zero, hence the length taken from
// result.ptr: 1234.5 becomes "1234.50".
AnsiString ParamAmount(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, RoundTo(value, 2), std::chars_format::fixed, 2);
  return AnsiString(text, result.ptr);
}

// Each field falls back by itself, so a partly filled settings key mixes stored values with
// defaults.
TMakerSenderData ReadMakerSenderData() {
  CRegistryManager settings(kAppSettingsKey, false);
  TMakerSenderData data;
  data.WebDomain = ReadSetting(settings, kMakerWebDomainSetting, "www.tessaline.com");
  data.PostalAddress = ReadSetting(settings, kMakerPostalAddressSetting, "100 Example Street, Chicago, IL 60601, U.S.A.");
  data.OrderPhone = ReadSetting(settings, kMakerOrderPhoneSetting, "+1 312 555 0100");
  data.OrderPhoneExtension = ReadSetting(settings, kMakerOrderPhoneExtensionSetting, "200");
  data.OrderEmail = ReadSetting(settings, kMakerOrderEmailSetting, "orders@tessaline.com");
  data.MessengerID = ReadSetting(settings, kMakerMessengerIDSetting, "tessaline.orders");
  data.TaxID = ReadSetting(settings, kMakerTaxIDSetting, "00-0000000");
  data.StaffEmail = ReadSetting(settings, kMakerStaffEmailSetting, "staff@tessaline.com");
  return data;
}

// The first pass may leave runs of blanks, which the second closes up: "50% off", a line break and
// "{A}" end as "50 percent off (A)". A leading "#param" is kept, so callers must write the result
// behind a label of their own.
AnsiString SafeCustomerText(const AnsiString& text) {
  AnsiString widened;
  for (char c : text) {
    if (c == '\r' || c == '\n' || c == '\t') widened += ' ';
    else if (c == '%') widened += " percent ";
    else if (c == '{') widened += '(';
    else if (c == '}') widened += ')';
    else widened += c;
  }
  AnsiString out;
  for (char c : widened) {
    if (c == ' ' && (out.empty() || out.back() == ' ')) continue;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

CFabInfoComposer::CFabInfoComposer(CJob* job, CInfoRE* view, CManufacturingPlan* plan, std::int32_t fabID,
                                   std::uint8_t orderTypeCode)
    : FMfgPlan(plan), FFabID(fabID), FJob(job), FInfoRE(view), FOrderTypeCode(orderTypeCode) {
  // The quantity is taken once: a change to the job during the composition reaches neither the
  // "#param" line nor the price each.
  FQuantity = FJob != nullptr ? FJob->GetQuantity() : 0;
  FSender = ReadMakerSenderData();
  // The previous composer has to be read before this one takes its place; the destructor puts it
  // back. The pointer is not owned.
  FPreviousComposer = GetFabInfoComposer();
  SetFabInfoComposer(this);
}

CFabInfoComposer::~CFabInfoComposer() {
  // Restores only while this composer is still the current one, so a composer set later is not
  // pushed out.
  if (GetFabInfoComposer() == this) SetFabInfoComposer(FPreviousComposer);
}

// Recorded component positions are not corrected here. A caller that inserts above shown
// components must shift them itself, as AddLine does.
std::int32_t CFabInfoComposer::AddText(const AnsiString& text, std::int32_t lineIndex) {
  ZASSERT_TEXT(FInfoRE != nullptr, "FInfoRE != NULL");
  if (lineIndex < 0) {
    FInfoRE->AddLine(text);
    return FInfoRE->GetLineCount() - 1;
  }
  FInfoRE->InsertLine(lineIndex, text);
  return lineIndex;
}

// The parameters are in the opposite order to the output: the key fills the first "%s" and the
// description the second.
void CFabInfoComposer::AddPairLine(const AnsiString& description, const AnsiString& key, const AnsiString& format) {
  ZASSERT_TEXT(FInfoRE != nullptr, "FInfoRE != NULL");
  AddText(FormatTwo(format.empty() ? AnsiString(kPairLineFormat) : format, key, description));
}

std::int32_t CFabInfoComposer::AddLine(const AnsiString& name, const AnsiString& format, std::int32_t lineIndex,
                                       double amount) {
  ZASSERT_TEXT(FInfoRE != nullptr, "FInfoRE != NULL");
  const AnsiString text = FormatTwo(format.empty() ? AnsiString(kComposerAmountFormat) : format,
                                    FormatMoney(amount, 2), name);
  const std::int32_t before = FInfoRE->GetLineCount();
  const std::int32_t index = AddText(text, lineIndex);
  // An insert moves the shown components below it.
  if (lineIndex >= 0) ShiftComponentLines(lineIndex, FInfoRE->GetLineCount() - before);
  return index;
}

std::int32_t CFabInfoComposer::AddAmountLine(const AnsiString& name, std::int32_t lineIndex, double amount) {
  // 0.004 rounds to nothing and gets no line, while -0.01 does. AddLine itself has no such test
  // and writes zero amounts too.
  if (!ShowsAsMoney(amount)) return -1;
  return AddLine(name, "", lineIndex, amount);
}

// Components without a line hold -1 and stay put, since the callers pass a position of 0 or more.
void CFabInfoComposer::ShiftComponentLines(std::int32_t from, std::int32_t by) {
  if (by == 0) return;
  for (TFabInfoComponent& component : ShownComponents)
    if (component.RELinePosition >= from) component.RELinePosition += by;
}

bool CFabInfoComposer::AddComponentLine(const AnsiString& name, std::int32_t fabricatorID, std::int32_t* existingIndex,
                                        bool merge, double amount) {
  bool belongs = false;
  if (fabricatorID > 0) {
    // The subtotal grows before the cent test: two components of 0.004 show no line and still add
    // 0.008.
    if (fabricatorID == FFabID) {
      FSubTotal += amount;
      belongs = true;
    } else if (fabricatorID == FSupervisedFabID) {
      belongs = true;
    }
  }
  if (!belongs) return false;
  // A first surcharge that showed no cent left no component to merge into: this one starts it.
  if (merge && (existingIndex == nullptr || *existingIndex < 0)) merge = false;
  if (!merge) {
    if (!ShowsAsMoney(amount)) {
      // No line, no component: a later merge must not land on another component's line.
      if (existingIndex != nullptr) *existingIndex = -1;
      return true;
    }
    const std::int32_t line = AddAmountLine(name, -1, amount);
    ShownComponents.push_back({fabricatorID, name, amount, line});
    // The caller keeps this index for later merges. It stays valid because components are only
    // appended to the list, even when their line goes.
    if (existingIndex != nullptr) *existingIndex = static_cast<std::int32_t>(ShownComponents.size()) - 1;
    return true;
  }
  ZASSERT_TEXT(*existingIndex < static_cast<std::int32_t>(ShownComponents.size()),
               "*_ExistingFabInfoComponentIndex < ( int ) ShownComponents.size()");
  // The new line goes in exactly where the old one was deleted, so the lines below keep their
  // positions. This counts on a component's text being a single line.
  TFabInfoComponent current = ShownComponents[static_cast<std::size_t>(*existingIndex)];
  current.Text += name;
  current.Amount += amount;
  std::int32_t position = current.RELinePosition;
  if (position >= 0 && position < FInfoRE->GetLineCount()) {
    FInfoRE->DeleteLine(position);
    if (ShowsAsMoney(current.Amount)) {
      position = AddText(FormatTwo(kComposerAmountFormat, FormatMoney(current.Amount, 2), current.Text), position);
    } else {
      // The merged amount shows no cent: its line goes and the lines below move up.
      current.RELinePosition = -1;
      ShownComponents[static_cast<std::size_t>(*existingIndex)] = current;
      ShiftComponentLines(position + 1, -1);
      return true;
    }
  } else {
    // The component has no usable line, so its whole accumulated amount is appended at the end.
    // Had 10.00 and -10.00 cancelled out, a later 3.00 would appear here as 3.00; an amount below
    // a cent leaves the position at -1.
    position = AddAmountLine(current.Text, -1, current.Amount);
  }
  current.RELinePosition = position;
  ShownComponents[static_cast<std::size_t>(*existingIndex)] = current;
  return true;
}

// The payment is only collected here and left out of FSubTotal; WritePricingTotals later writes it
// and adds it to the total. The stored line position of 0 is not used.
void CFabInfoComposer::AddExtraPayment(const AnsiString& description, std::int32_t fabricatorID, double amount) {
  CFabricatorPoint* point = FindFabPoint(fabricatorID);
  const AnsiString text = "Amount you should pay " + point->GetName(false) + " for \"" + description + "\" ";
  FExtraPayments.push_back({fabricatorID, text, amount, 0});
}

CFabricatorPoint* CFabInfoComposer::FindFabPoint(std::int32_t fabricatorID) {
  // A missing plan ends at the same assertion as an unknown id, and callers use the result without
  // a null test.
  CFabricatorPoint* point = FMfgPlan != nullptr ? FMfgPlan->FindFabPoint(fabricatorID) : nullptr;
  ZASSERT_TEXT(point != nullptr, "FabPoint != NULL");
  return point;
}

TFabricatorProperties* CFabInfoComposer::GetFabricatorProperties(std::int32_t fabricatorID) {
  CFabricatorPoint* point = FindFabPoint(fabricatorID);
  TFabricatorProperties* properties = point->GetFabricator();
  ZASSERT_TEXT(properties != nullptr, "FabricatorProperties != NULL");
  return properties;
}

void CFabInfoComposer::WriteParams() {
  AddText("#param QtyOfParts=" + std::to_string(FQuantity));
  AddText("#param SubTotal=" + ParamAmount(FSubTotal));
}

// Has to run after all sections and pricing, when both the text and FSubTotal are complete.
void CFabInfoComposer::ReplacePriceTokens() {
  AnsiString text = FInfoRE->GetText();
  const AnsiString total = FormatMoney(FSubTotal, 2);
  const bool hasEach = FQuantity > 0;
  // The price each is rounded by itself: a subtotal of 100 for 3 parts shows 33.33 each, which
  // does not multiply back to 100.
  const AnsiString each = hasEach ? FormatMoney(FSubTotal / FQuantity, 2) : AnsiString();
  AnsiString out;
  const AnsiString eachToken = kPriceEachToken, totalToken = kPriceTotalToken;
  // One pass: a filled value is never searched again.
  for (std::size_t i = 0; i < text.size();) {
    // Near the end of the text compare sees only the characters left, so a token cut short simply
    // does not match.
    if (hasEach && text.compare(i, eachToken.size(), eachToken) == 0) {
      out += each;
      i += eachToken.size();
    } else if (text.compare(i, totalToken.size(), totalToken) == 0) {
      out += total;
      i += totalToken.size();
    } else {
      out += text[i++];
    }
  }
  if (out != text) FInfoRE->SetText(out);
}
