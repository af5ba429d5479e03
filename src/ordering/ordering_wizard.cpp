/*
 * Turns a purpose number, a job or a delivery's outcome into the mail parameters and texts that
 * the ordering wizard shows; nothing is sent or displayed here. MakeMailParams brings together the
 * choices that hang on the purpose: subject, recipient constant and attachment name. After a
 * delivery, ResultMessageText words the outcome from its code, and ManualMailingInstructions
 * spells out the steps for mailing by hand as pieces of text and link. No function keeps state
 * between calls.
 */
#include "ordering/ordering_wizard.h"

#include <cstdio>

#include "foundation/number_text.h"
#include "jobs/job.h"
#include "jobs/plan_list.h"
#include "ordering/order_purpose.h"
#include "pricing/named_constants.h"

AnsiString OrderSubjectForPurpose(int purpose) {
  switch (purpose) {
    case 1: return kOrderSubject;
    case 2: return kTroubleshootingSubject;
    case 4: return kSuggestionSubject;
    // Purpose 6 and every number without a case land here. RecipientConstantForPurpose agrees with
    // this, as it gives "TechEmail" for everything but 1.
    default: return kErrorReportSubject;
  }
}

AnsiString RecipientConstantForPurpose(int purpose) { return purpose == 1 ? "OrdersEmail" : "TechEmail"; }

TOrderMailParams MakeMailParams(CJob& job, int purpose) {
  TOrderMailParams params;
  params.From.Address = job.GetCustomerInfo(ciEmail);
  if (AppGeneralConstants != nullptr)
    params.Recipient.Address = AppGeneralConstants->GetTextConst(RecipientConstantForPurpose(purpose));
  params.Subject = OrderSubjectForPurpose(purpose);
  params.Attachments.Add(OrderFileNameForPurpose(purpose == 6 ? 6 : purpose), kOrderFileName);
  return params;
}

AnsiString IgnoreWarningsCaption(std::int32_t warnings, std::int32_t errors) {
  // Negative counts are treated like zero, both here and in the parts below.
  if (warnings <= 0 && errors <= 0) return AnsiString();
  AnsiString text = "Ignore ";
  // The plural starts at 2, and " and " needs both counts: 1 and 0 give "Ignore 1 warning", 0 and
  // 2 give "Ignore 2 errors", each followed by the ending.
  if (warnings > 0) text += std::to_string(warnings) + " warning" + (warnings > 1 ? "s" : "");
  if (warnings > 0 && errors > 0) text += " and ";
  if (errors > 0) text += std::to_string(errors) + " error" + (errors > 1 ? "s" : "");
  return text + kIgnoreWarningsEnding;
}

AnsiString OrderPaymentNotice(const TOrderPayment& payment) {
  // An empty number drops the space before it too, so a check without one reads "your check will
  // be cashed".
  const auto numbered = [](const char* what, const AnsiString& number) {
    return number.empty() ? AnsiString(what) : AnsiString(what) + " " + number;
  };
  AnsiString what;
  switch (payment.Type) {
    case ptPurchaseOrder: what = numbered("your purchase order", payment.PONumber) + " will be invoiced"; break;
    case ptCheck: what = numbered("your check", payment.CheckNo) + " will be cashed"; break;
    // Any payment type without its own case reads as a credit card, so a new type needs a case
    // here.
    default: what = "your credit card will be charged"; break;
  }
  return "When you place the order, you will receive a confirmation email and " + what +
         " to manufacture and deliver your order. In case of any difficulty please email us at";
}

AnsiString SummaryQuantityText(std::int32_t quantity, std::int32_t tolerance) {
  // A small quantity hides its tolerance even if there is one: 9 with 1 gives "9", 10 with 1 gives
  // "10 +/- 1".
  if (quantity < 10) return std::to_string(quantity);
  // Two 32-bit numbers take at most 11 characters each, so with " +/- " and the final zero 28
  // bytes are enough.
  char text[64];
  std::snprintf(text, sizeof text, "%d +/- %d", quantity, tolerance);
  return text;
}

std::vector<TSummaryRow> OrderSummaryRows(const AnsiString& fileName, const TOrderSummary& s, bool cancelOrder) {
  std::vector<TSummaryRow> rows = {
      {"File name", fileName},
      {"Customer email", s.CustomerEmail},
      {"Order type", s.OrderType},
  };
  // A row added above this line also shows for cancel orders; one added below shows only for the
  // others.
  if (cancelOrder) return rows;
  rows.push_back({"Shipping to", s.ShipTo});
  rows.push_back({"Quantity", SummaryQuantityText(s.Quantity, s.QuantityTolerance)});
  rows.push_back({"Material", s.Material});
  rows.push_back({"Used views", std::to_string(s.UsedViews)});
  rows.push_back({"Used machines", s.UsedMachines});
  rows.push_back({"Finishing", s.Finishing});
  // As the Price window and the plan chooser write the plan's total: thousands grouped.
  rows.push_back({"Price", FormatPlanMoney(s.Price)});
  rows.push_back({"Delivery time", std::to_string(s.DeliveryDays) + " days"});
  rows.push_back({"Comments to machinist", s.CommentsCount});
  return rows;
}

std::vector<TMarkupPiece> ManualMailingInstructions(int purpose, bool direct, bool designIncluded,
                                                    const AnsiString& offlinePath, const AnsiString& recipient,
                                                    const AnsiString& subject) {
  std::vector<TMarkupPiece> pieces;
  // The empty second member marks the piece as plain text; the recipient's piece below is the one
  // that carries a link.
  auto text = [&pieces](const AnsiString& t) { pieces.push_back({t, AnsiString()}); };
  if (direct) {
    if (purpose == 2)
      text(AnsiString("Sending your troubleshooting message using \"direct mode\" failed. ") +
                        "Please send by conventional email. " +
                        (designIncluded ? "An encrypted file containing your design and message was created.\n"
                                        : "An encrypted file containing your message was created.\n"));
    else
      text(AnsiString("Sending the error details using \"direct mode\" failed. ") +
                        "Please send to Tessaline for analysis by conventional email. " +
                        (designIncluded ? "An encrypted file containing your design and error details was created.\n"
                                        : "An encrypted file containing the error details was created.\n"));
  }
  text("\nPlease email the file " + offlinePath + " as an attachment (using any email program). \n");
  text("Email to ");
  pieces.push_back({recipient, "mailto:" + recipient + "?subject=" + subject});
  text(" with subject \"" + subject + "\"\n");
  // Direct mode opened with the failure text instead, so a reader gets either that opening or this
  // note.
  if (!direct) text(kIndirectNote);
  return pieces;
}

TResultMessage ResultMessageText(int purpose, std::uint8_t code, const AnsiString& path, bool direct,
                                 const AnsiString& recipient) {
  TResultMessage m;
  // The codes are the values of TPlaceOrderCode: 1 is pocMailed and 4 is pocSavedForUser. A change
  // to that enum has to be repeated here.
  if (code == 1) {
    switch (purpose) {
      case 1:
        m.Text = "Order submitted. You will receive a confirmation email.";
        break;
      case 2:
        m.Text = "Your troubleshooting message was sent. A reply will be sent to your email address.";
        break;
      case 4:
        m.Text = "Your suggestion was sent. Thank you for helping us to improve Tessaline.";
        break;
      default:
        m.Text = "The error details were sent to Tessaline for analysis. Thank you.";
        break;
    }
    return m;
  }
  // A file saved for another purpose gets no text from this function.
  if (code == 4 && purpose == 1) {
    const AnsiString steps = "Manual ordering\n\nYour order was saved in the file\n" + path +
                             "\n\nTo place the order, email this file as an attachment (using any email program) to " +
                             recipient + " with subject \"" + kOrderSubject + "\".";
    // In direct mode the failure is told before the steps; in indirect mode the note on the
    // preference follows them.
    m.Text = direct ? AnsiString(kManualOrderingAfterDirectFailure) + steps : steps + "\n" + kIndirectNote;
  }
  // Codes 0 and 2 arrive here with Text empty and Information still true, so a caller has to test
  // Text to know whether there is something to show.
  return m;
}
