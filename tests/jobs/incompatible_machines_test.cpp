// The rows of the incompatible-machines window without the window: which errors are taken,
// machines of the same message in one row, reason and suggestion, the caption's count and the
// numbered lists' choice of errors.
#include <gtest/gtest.h>

#include "experts/expert_error.h"
#include "jobs/incompatible_machines.h"
#include "jobs/support/coordinator_fixture.h"

namespace works_test {
namespace {

class IncompatibleMachines : public CoordinatorRecordsTest {
protected:
  // An empty machine text gives an error that still depends on the fabricator but has no record,
  // so it is taken as a machine's error and its row shows no machine.
  TExpertError* MachineError(const AnsiString& machine, const AnsiString& message,
                             std::uint8_t errorClass = ecError) {
    TExpertError* error = Errors.AddError(message);
    error->FErrorClass = errorClass;
    error->FFabricatorDependent = true;
    error->SFR = machine.empty() ? nullptr : Record(machine);
    return error;
  }
  CExpertErrorsManager Errors;
};

// Four of the six errors are taken: the one added directly is not marked as fabricator-dependent,
// and the last has the class that is not counted.
TEST_F(IncompatibleMachines, EqualMessagesShareOneRowInListOrder) {
  MachineError("9", "Error: Too thick. Use a thinner sheet.");
  MachineError("5", "Hole too small.");
  MachineError("12", "Error: Too thick. Use a thinner sheet.");
  MachineError("112", "Error: Too thick. Use a thinner sheet.");
  // Not a machine's: the whole job's error, and one not counted as a failed machine.
  Errors.AddError("Error: Too thick. Use a thinner sheet.");
  MachineError("5", "Too thick for the bed.", ecErrorNotCountedAsFailedMachine);

  const std::vector<TExpertError*> taken = TakeMachineErrors(&Errors);
  ASSERT_EQ(taken.size(), 4u);
  // The caption counts errors, not rows: four machines failed, though they fill two rows.
  EXPECT_EQ(IncompatibleMachinesCaption(static_cast<int>(taken.size())), "4 incompatible machines");
  const std::vector<TIncompatibleMachinesRecord> rows = GroupIncompatibleMachines(taken);
  ASSERT_EQ(rows.size(), 2u);
  // Machines keep the order in which their errors were added, and the row points to the first
  // error of its group.
  EXPECT_EQ(rows[0].MachineText, "9, 12, 112");
  EXPECT_EQ(rows[0].Error, taken[0]);
  EXPECT_EQ(rows[1].MachineText, "5");
  EXPECT_EQ(rows[1].Message, "Hole too small.");
}

TEST_F(IncompatibleMachines, MessagesAreOneLineAndEmptyRowsAreDropped) {
  MachineError("", "Line one\nline two");
  MachineError("", "");
  MachineError("5", "Hole too small.");
  const std::vector<TIncompatibleMachinesRecord> rows = GroupIncompatibleMachines(TakeMachineErrors(&Errors));
  // Only the error with neither machine nor message is dropped; one of the two is enough for a
  // row.
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].MachineText, "");
  EXPECT_EQ(rows[0].Message, "Line one line two");
  EXPECT_EQ(rows[1].MachineText, "5");
  EXPECT_TRUE(TakeMachineErrors(nullptr).empty());
}

TEST(IncompatibleMachinesText, ReasonAndSuggestion) {
  // Leading labels go first, so both "Error: " and "Wall: " vanish in the second case. The rest is
  // cut after its last ". ", not counting one in the final two characters: the third message
  // splits after "Enlarge it. ", while "A. " stays whole as the reason.
  const struct {
    AnsiString Message, Reason, Suggestion;
  } cases[] = {
      {"Error: A. B.", "A. ", "B."},
      {"Error: Wall: too thin here. Make it 2 mm thick.", "too thin here. ", "Make it 2 mm thick."},
      {"Hole is too small. Enlarge it. Or drill later.", "Hole is too small. Enlarge it. ", "Or drill later."},
      // No ". " before the last two characters: all reason.
      {"Error: Bend too close to the edge.", "Bend too close to the edge.", ""},
      {"A. ", "A. ", ""},
      {"", "", ""},
      {"ab", "ab", ""},
  };
  for (const auto& c : cases) {
    const TReasonAndSuggestion parts = SplitReasonAndSuggestion(c.Message);
    EXPECT_EQ(parts.Reason, c.Reason) << c.Message;
    EXPECT_EQ(parts.Suggestion, c.Suggestion) << c.Message;
  }
  EXPECT_EQ(IncompatibleMachinesCaption(1), "1 incompatible machine");
  EXPECT_EQ(IncompatibleMachinesCaption(0), "0 incompatible machines");
}

TEST_F(IncompatibleMachines, ListsTakeUnshownErrorsOnce) {
  TExpertError* first = Errors.AddError("Sharp corner.");
  Errors.AddError("Sharp corner.");  // the same message and lines
  TExpertError* shown = Errors.AddError("Thin wall.");
  // A shown error is passed over before messages are compared, so it does not stop the later "Thin
  // wall." from being taken, whereas the second "Sharp corner." is dropped as a repeat.
  shown->FShown = true;
  TExpertError* other = Errors.AddError("Thin wall.");
  const std::vector<TExpertError*> taken = TakeUnshownDistinctErrors(&Errors);
  EXPECT_EQ(taken, (std::vector<TExpertError*>{first, other}));
}

}  // namespace
}  // namespace works_test
