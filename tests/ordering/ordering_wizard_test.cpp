// The ordering wizard's texts: the mail of each purpose, the caption of the box that ignores
// the checklist's findings, the summary's quantity and rows, the instructions for mailing a file
// by hand and the outcome messages.
#include "ordering/ordering_wizard.h"

#include <gtest/gtest.h>

#include "foundation/display_settings_guard.h"
#include "jobs/support/works_fixture.h"

using namespace works_test;

namespace {

// The empty fixture gives the test that needs Job() a suite name of its own. GoogleTest refuses
// TEST and TEST_F under one suite name, so the plain tests below use OrderingWizardText without
// the final s.
class OrderingWizardTexts : public WorksTest {};

TEST_F(OrderingWizardTexts, EachPurposeMailsItsFileWithItsSubjectToItsRecipient) {
  // The customer's address has to be set before the mail is made, because it is expected back as
  // the sender for all four purposes.
  Job().SetCustomerInfo(ciEmail, "ada@example.com");
  // Purpose 1 goes to the orders address, while 2, 4 and 6 go to support.
  struct Case {
    int purpose;
    const char* subject;
    const char* attachment;
    const char* recipient;
  } cases[] = {
      {1, "zov Order", "Order.enc", "orders@example.com"},
      {2, "zov Troubleshooting", "Troubleshooting.enc", "support@example.com"},
      {4, "zov Suggestion", "Suggestion.enc", "support@example.com"},
      {6, "zov error", "ZOVError.enc", "support@example.com"},
  };
  for (const Case& c : cases) {
    const TOrderMailParams mail = MakeMailParams(Job(), c.purpose);
    EXPECT_EQ(mail.Subject, c.subject);
    EXPECT_EQ(mail.Recipient.Address, c.recipient);
    EXPECT_EQ(mail.From.Address, "ada@example.com");
    EXPECT_TRUE(mail.Body.empty());
    // This is an ASSERT because the next line reads attachment 0, which must not happen on an
    // empty list.
    ASSERT_EQ(mail.Attachments.Qty(), 1);
    EXPECT_EQ(mail.Attachments.Get(0).FileName, c.attachment);
    EXPECT_TRUE(mail.IncludeDrawing() && mail.IncludeThumbnail());
  }
}

TEST(OrderingWizardText, IgnoreCaptionCountsWarningsAndErrors) {
  // The hint follows any caption that counts something. With no findings the whole caption is
  // empty, hint included, and a count of zero drops out together with its "and": 0 warnings and 1
  // error read "Ignore 1 error".
  const AnsiString end = " (see warnings by choosing menu Job | Analyze)";
  struct Case {
    int warnings, errors;
    AnsiString caption;
  } cases[] = {
      {0, 0, ""},
      {1, 0, "Ignore 1 warning" + end},
      {3, 2, "Ignore 3 warnings and 2 errors" + end},
      {0, 1, "Ignore 1 error" + end},
      {1, 1, "Ignore 1 warning and 1 error" + end},
  };
  for (const Case& c : cases) EXPECT_EQ(IgnoreWarningsCaption(c.warnings, c.errors), c.caption);
}

// What placing the order sets going follows the payment: only a card is charged.
TEST(OrderingWizardText, TheNoticeSaysHowTheOrderIsPaid) {
  const AnsiString start = "When you place the order, you will receive a confirmation email and ";
  const AnsiString end = " to manufacture and deliver your order. In case of any difficulty please email us at";
  // Both card types share one wording. A missing purchase order number has to vanish with its
  // space, so that "purchase order will" keeps a single blank.
  struct Case {
    std::uint8_t Type;
    const char* Number;
    AnsiString Notice;
  } cases[] = {
      {ptCreditCard, "", start + "your credit card will be charged" + end},
      {ptCreditCardByPhone, "", start + "your credit card will be charged" + end},
      {ptPurchaseOrder, "PO-1187", start + "your purchase order PO-1187 will be invoiced" + end},
      {ptPurchaseOrder, "", start + "your purchase order will be invoiced" + end},
      {ptCheck, "5521", start + "your check 5521 will be cashed" + end},
  };
  for (const Case& c : cases) {
    TOrderPayment payment;
    payment.Type = c.Type;
    // The number goes into the field that belongs to the payment type and the other stays empty,
    // so a notice that read the wrong field would lose its number.
    payment.PONumber = c.Type == ptPurchaseOrder ? c.Number : "";
    payment.CheckNo = c.Type == ptCheck ? c.Number : "";
    EXPECT_EQ(OrderPaymentNotice(payment), c.Notice) << int(c.Type);
  }
}

TEST(OrderingWizardText, SummaryShowsTheToleranceFromTenPiecesAndThreeRowsForACancelOrder) {
  // The tolerance passed is 1 in both calls, so the quantity alone decides: 9 hides it and 10
  // shows it.
  EXPECT_EQ(SummaryQuantityText(9, 1), "9");
  EXPECT_EQ(SummaryQuantityText(10, 1), "10 +/- 1");
  TOrderSummary s;
  s.CustomerEmail = "ada@example.com";
  s.OrderType = "Standard order";
  s.Quantity = 10;
  s.QuantityTolerance = 1;
  s.Price = 1234.5;
  s.DeliveryDays = 12;
  const std::vector<TSummaryRow> rows = OrderSummaryRows("/d/bracket.tes", s, false);
  // The size is asserted before the rows are read by position, up to index 11.
  ASSERT_EQ(rows.size(), 12u);
  EXPECT_EQ(rows[0].Label + "=" + rows[0].Value, "File name=/d/bracket.tes");
  EXPECT_EQ(rows[4].Label + "=" + rows[4].Value, "Quantity=10 +/- 1");
  // The price reads as the Price window writes it: thousands grouped, in the user's locale.
  EXPECT_EQ(rows[9].Label + "=" + rows[9].Value, "Price=$1,234.50");
  {
    // The guard lives for this block, and the row is built again inside it because the price is
    // formatted when the rows are made. 1127.63 then reads 1.127,63, with the point grouping
    // thousands and the comma before the cents.
    ScopedProcessLocale german("de_DE.UTF-8");
    s.Price = 1127.63;
    EXPECT_EQ(OrderSummaryRows("/d/bracket.tes", s, false)[9].Value, "$1.127,63");
  }
  EXPECT_EQ(rows[10].Label + "=" + rows[10].Value, "Delivery time=12 days");
  EXPECT_EQ(rows[11].Label, "Comments to machinist");
  // The last argument turns the same summary into the short form for a cancel order, which ends
  // with the order type.
  const std::vector<TSummaryRow> cancel = OrderSummaryRows("/d/bracket.tes", s, true);
  ASSERT_EQ(cancel.size(), 3u);
  EXPECT_EQ(cancel[2].Label + "=" + cancel[2].Value, "Order type=Standard order");
}

// Joins the pieces into one string so that a whole text can be compared at once. A piece with a
// Url becomes [text|url], which lets a lost or misplaced link show up as a difference.
std::string Flatten(const std::vector<TMarkupPiece>& pieces) {
  std::string out;
  for (const TMarkupPiece& p : pieces) out += p.Url.empty() ? p.Text : "[" + p.Text + "|" + p.Url + "]";
  return out;
}

TEST(OrderingWizardText, ManualInstructionsNameTheFileAndLinkTheRecipient) {
  const std::string path = "/home/ada/.local/share/tessaline/Offline_Orders/Troubleshooting.enc";
  // This part is the same for both modes. The indirect call adds a note after it, and the call for
  // a failed direct sending puts its explanation before it.
  const std::string tail = "\nPlease email the file " + path +
                           " as an attachment (using any email program). \nEmail to "
                           "[support@example.com|mailto:support@example.com?subject=zov Troubleshooting]"
                           " with subject \"zov Troubleshooting\"\n";
  EXPECT_EQ(Flatten(ManualMailingInstructions(2, false, true, path, "support@example.com", "zov Troubleshooting")),
            tail + "\nNote: The above steps are needed because you selected Edit | Preferences | Ordering | Indirect.");
  EXPECT_EQ(Flatten(ManualMailingInstructions(2, true, false, path, "support@example.com", "zov Troubleshooting")),
            "Sending your troubleshooting message using \"direct mode\" failed. Please send by conventional email. "
            "An encrypted file containing your message was created.\n" + tail);
  // Searching backwards from position 0 can match at the very start alone, so this checks the
  // opening words and leaves the rest of the text open.
  EXPECT_EQ(Flatten(ManualMailingInstructions(6, true, true, path, "t@e.com", "zov error")).rfind(
                "Sending the error details using \"direct mode\" failed. Please send to Tessaline for analysis by "
            "conventional email. An encrypted file containing your design and error details was created.\n",
                0),
            0u);
}

TEST(OrderingWizardText, OutcomeMessages) {
  EXPECT_EQ(ResultMessageText(1, 1, "", true, "o@e.com").Text.rfind("Order submitted", 0), 0u);
  // Code 4 comes with a file path. The flag after the path tells a failed direct sending from the
  // indirect mode, and the two must not share the hint about the preference.
  const AnsiString afterFailure = ResultMessageText(1, 4, "/x/Order.enc", true, "o@e.com").Text;
  EXPECT_EQ(afterFailure.rfind("Placing your order using \"direct mode\" failed. However you can send your order by "
                               "conventional email. ", 0), 0u);
  EXPECT_NE(afterFailure.find("/x/Order.enc"), AnsiString::npos);
  EXPECT_EQ(afterFailure.find("Indirect."), AnsiString::npos);
  const AnsiString indirect = ResultMessageText(1, 4, "/x/Order.enc", false, "o@e.com").Text;
  EXPECT_NE(indirect.find("Edit | Preferences | Ordering | Indirect."), AnsiString::npos);
  // Codes 0 and 2 leave the text empty for an order.
  for (int code : {0, 2}) EXPECT_TRUE(ResultMessageText(1, code, "", true, "").Text.empty()) << code;
  // Code 4 has a text for purpose 1 above but none for purpose 2.
  EXPECT_TRUE(ResultMessageText(2, 4, "/x", false, "").Text.empty());
  for (int purpose : {2, 4, 6}) EXPECT_FALSE(ResultMessageText(purpose, 1, "", true, "").Text.empty()) << purpose;
}

}  // namespace
