// The ordering expert: before an order goes out it checks the customer's data in the job: the
// shipping address and e-mail, that none of the address page's test values was left in, how the
// customer found the maker, the summary of a change order and a short description of the part.
#pragma once

#include "experts/abstract_expert.h"

class CJob;

// The values the address page's test button fills in; an order never goes out with them.
inline constexpr const char* kAddressTestEmail = "test.order@tessaline.invalid";
inline constexpr const char* kAddressTestLastName = "Testorder";
inline constexpr const char* kAddressTestCompany = "Test Order Company";
inline constexpr const char* kAddressTestCity = "Testorder City";

// The job commands the corrections open.
inline constexpr std::uint8_t kJobCommandMaterial = 48;
inline constexpr std::uint8_t kJobCommandGeneral = 50;
inline constexpr std::uint8_t kJobCommandAddress = 51;
inline constexpr std::uint8_t kJobCommandSpecial = 52;
inline constexpr std::uint8_t kJobCommandOrderOptions = 53;

class COrderingExpert : public CZOVAbstractExpert {
public:
  explicit COrderingExpert(CJob& job);

  void RegisterDesignChecks() override;
  bool Validate() override;

  bool CheckAddress();
  bool CheckTestValues();
  bool CheckOrderDetails();
  // The customer's e-mail is given and is not the test address.
  bool CheckFeedbackEmail();

  CJob& GetOwnerJob() const { return FOwnerJob; }

private:
  void ReportAddressError(const AnsiString& text);
  void ReportFeedbackError(AnsiString text);

  CJob& FOwnerJob;
};

// Whether the words of the two texts, joined by a blank, make at least three: a word begins where
// a blank is followed by a letter, a digit, a double quote or an apostrophe.
bool HasPartDescriptionWords(const AnsiString& function, const AnsiString& usedIn);
