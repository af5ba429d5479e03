#include "app/instance_slot.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;

TEST(InstanceSlot, EachCopyHoldsItsOwnSlotUntilItEnds) {
  const fs::path dir = fs::temp_directory_path() / ("tess_slots_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir);
  const AnsiString prefix = (dir / "Slot").string();
  {
    auto first = std::make_unique<CInstanceSlot>(prefix);
    EXPECT_EQ(first->Index(), 0);
    EXPECT_EQ(first->Name("autosave"), "autosave");
    EXPECT_EQ(first->Name("RUN"), "RUN");
    // flock belongs to the open file, so a second open in this process stands for a second copy.
    CInstanceSlot second(prefix);
    EXPECT_EQ(second.Index(), 1);
    EXPECT_EQ(second.Name("autosave"), "autosave1");
    EXPECT_EQ(second.Name("RUN"), "RUN1");
    // A copy that ends (however it ends) frees its slot for the next start.
    first.reset();
    CInstanceSlot third(prefix);
    EXPECT_EQ(third.Index(), 0);
  }
  // A copy killed outright leaves its slot free as well.
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CInstanceSlot held(prefix);
    const char done = held.Index() == 0 ? 'y' : 'n';
    if (::write(ready[1], &done, 1) != 1) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  char done = 0;
  ASSERT_EQ(::read(ready[0], &done, 1), 1);
  EXPECT_EQ(done, 'y');
  ::close(ready[0]);
  ::close(ready[1]);
  {
    CInstanceSlot next(prefix);
    EXPECT_EQ(next.Index(), 1) << "the living child holds slot 0";
  }
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
  CInstanceSlot after(prefix);
  EXPECT_EQ(after.Index(), 0);
  fs::remove_all(dir);
}

TEST(InstanceSlot, NoFolderMeansTheLastSlotUnlocked) {
  CInstanceSlot slot("/nonexistent-folder-for-slots/Slot");
  EXPECT_FALSE(slot.Locked());
  EXPECT_EQ(slot.Index(), kInstanceSlotCount - 1);
}
