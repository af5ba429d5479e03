// The ordering wizard's texts and choices that need no window: the mail of each purpose, the
// caption of the box that ignores the checklist's findings, the order summary's rows, the
// instructions for mailing a file by hand, and the messages that tell the outcome.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/types.h"
#include "ordering/mail_params.h"
#include "ordering/order_file.h"
#include "ordering/order_payment.h"
#include "shipping/geo_location.h"

class CJob;

// Subjects and the values of the remembered message texts (under the key "Wizard Data").
inline constexpr const char* kOrderSubject = "zov Order";
inline constexpr const char* kTroubleshootingSubject = "zov Troubleshooting";
inline constexpr const char* kSuggestionSubject = "zov Suggestion";
inline constexpr const char* kErrorReportSubject = "zov error";
inline constexpr const char* kProblemDescriptionValue = "Problem description";
inline constexpr const char* kFeedbackValue = "Feedback";
inline constexpr const char* kIgnoreWarningsEnding = " (see warnings by choosing menu Job | Analyze)";
inline constexpr const char* kManualOrderingAfterDirectFailure =
    "Placing your order using \"direct mode\" failed. However you can send your order by conventional email. ";
inline constexpr const char* kIndirectNote =
    "\nNote: The above steps are needed because you selected Edit | Preferences | Ordering | Indirect.";

// The subject of a purpose ("zov Order", "zov Troubleshooting", "zov Suggestion", "zov error").
AnsiString OrderSubjectForPurpose(int purpose);
// The recipient constant of a purpose: "OrdersEmail" for orders, "TechEmail" for the others.
AnsiString RecipientConstantForPurpose(int purpose);

// The mail of a purpose: from the job's customer e-mail, to the price file's recipient (its
// default when there are no constants), the subject and one attachment, the purpose's file.
TOrderMailParams MakeMailParams(CJob& job, int purpose);

// "Ignore 3 warnings and 2 errors (see warnings by choosing menu Job | Analyze)"; empty when
// there is nothing to ignore.
AnsiString IgnoreWarningsCaption(std::int32_t warnings, std::int32_t errors);

// The first screen's note on what placing the order sets going, by how the order is paid: a
// card is charged, a purchase order invoiced, a check cashed. It ends where the support address
// follows.
AnsiString OrderPaymentNotice(const TOrderPayment& payment);

// The quantity as the summary shows it: from 10 up with its tolerance, "10 +/- 1".
AnsiString SummaryQuantityText(std::int32_t quantity, std::int32_t tolerance);

struct TSummaryRow {
  AnsiString Label;
  AnsiString Value;
};
// The twelve rows of the order summary; a cancel order in progress shows the first three.
std::vector<TSummaryRow> OrderSummaryRows(const AnsiString& fileName, const TOrderSummary& summary,
                                          bool cancelOrder);

// A piece of the instructions page: plain text or a link.
struct TMarkupPiece {
  AnsiString Text;
  AnsiString Url;  // empty: plain text
};
// Page 8's instructions for mailing the file by hand (troubleshooting and error reports).
std::vector<TMarkupPiece> ManualMailingInstructions(int purpose, bool direct, bool designIncluded,
                                                    const AnsiString& offlinePath, const AnsiString& recipient,
                                                    const AnsiString& subject);

// The message that tells the outcome of a delivery; empty when there is none to show.
struct TResultMessage {
  bool Information = true;  // else nothing, or an error
  AnsiString Text;
};
TResultMessage ResultMessageText(int purpose, std::uint8_t code, const AnsiString& path, bool direct,
                                 const AnsiString& recipient);
