// What the ordering wizard asks of the job's validation and of the ordering expert. The job
// validation installs the checks at start-up; without them the wizard counts no warnings or
// errors and only refuses an empty feedback address.
#pragma once

#include <cstdint>

#include "foundation/types.h"

inline constexpr const char* kWrongFeedbackEmailText = "Wrong email address for feedback.";

struct TJobMessageCounts {
  std::int32_t Warnings = 0;
  std::int32_t Errors = 0;
};

class IOrderingChecks {
public:
  virtual ~IOrderingChecks() = default;
  // Validates the current job for analysis and counts its warnings and errors.
  virtual TJobMessageCounts GetMessageCounts() = 0;
  // The ordering expert's feedback e-mail check of the current job's customer e-mail, run
  // quietly; false when it recorded an error, whose text is then in `error`.
  virtual bool CheckFeedbackEmail(AnsiString& error) = 0;
  // Shows the error the last check recorded, as the expert shows its errors.
  virtual void ShowCurrentError() = 0;
};

// Returns the checks it replaces; null takes them away.
IOrderingChecks* SetOrderingChecks(IOrderingChecks* checks);
IOrderingChecks* GetOrderingChecks();
