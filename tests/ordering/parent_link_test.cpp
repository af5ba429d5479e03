// The channel to the parent program, against a stand-in parent written in python3 (socket,
// mmap) that reads the shared block as the parent does. Every test uses a block and a handle
// of its own, so that parallel runs never meet.
#include "ordering/parent_link.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/exceptions.h"
#include "foundation/internal_error.h"
#include "foundation/parent_program.h"
#include "foundation/registry.h"
#include "foundation/registry_manager.h"
#include "support/pzovo_test_parent.h"

extern char** environ;

namespace {

using namespace std::chrono_literals;

// A name and a handle no other test process uses.
std::string UniqueBlockName() {
  // The process number keeps parallel test processes apart and the counter keeps the tests within
  // one process apart.
  static int n = 0;
  return "/tess-pzovo-test-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}
TPzovoWindowHandle UniqueHandle() {
  static TPzovoWindowHandle n = 0;
  // Bit 30 keeps the handle from ever being 0, which would mean no parent. The process number sits
  // above six bits of counter, so process 1000 gets 0x4000FA01 first. The counter wraps after 64
  // calls, which bounds how many handles one process can hold apart.
  return 0x40000000u | (static_cast<TPzovoWindowHandle>(::getpid()) << 6) | (++n & 0x3f);
}

// The block's bytes as another process sees them; empty when there is no block.
std::string BlockBytes(const std::string& name) {
  // Linux keeps POSIX shared memory under /dev/shm. The block name brings its own leading slash,
  // so the two parts join into a path.
  return ReadWhole("/dev/shm" + name);
}
bool BlockExists(const std::string& name) { return std::filesystem::exists("/dev/shm" + name); }

class ParentLink : public ::testing::Test {
protected:
  void SetUp() override {
    // Without this the channel would use the fixed default name, and parallel runs would share one
    // block.
    options.SharedMemoryName = block;
    options.AnswerTimeout = 5s;
  }
  void TearDown() override {
    // The channel and the handle are process-wide, so they are cleared here even when an assertion
    // ended the test early. Removing the block may find nothing, and that result is ignored.
    SetPzovoChannel(nullptr);
    PzovoWindowHandle = 0;
    ::shm_unlink(block.c_str());
  }
  const std::string block = UniqueBlockName();
  const TPzovoWindowHandle handle = UniqueHandle();
  CPzovoChannel::TOptions options;
};

// The parent finds the block and the socket by these names, so a change here breaks the link. The
// handle is written as eight upper-case hexadecimal digits with leading zeros: 0x12ab becomes
// 000012AB.
TEST(ParentLinkNames, FixedBlockAndSocketNamedByTheHandle) {
  EXPECT_STREQ(kPzovoSharedMemoryName, "/MTO_UQK_JNBR80732226641");
  EXPECT_EQ(kPzovoSharedMemorySize, 50000u);
  EXPECT_EQ(CPzovoChannel::TOptions().SharedMemoryName, kPzovoSharedMemoryName);
  EXPECT_EQ(PzovoSocketName(0x12ab), "PZOVO-000012AB");
  EXPECT_EQ(PzovoSocketName(0xFFFFFFFFu), "PZOVO-FFFFFFFF");
}

TEST_F(ParentLink, WithoutAHandleNothingIsSentAndNoBlockIsMade) {
  // A listening parent and a working channel are both in place, so the zero handle is the one
  // thing that stops the sending.
  TestParent parent(handle, block, "answer");
  ASSERT_TRUE(parent.Ready());
  CPzovoChannel channel(options);
  SetPzovoChannel(&channel);
  SendTextToPzovo(0, "ID of order which data is about to transfer: 7");
  EXPECT_EQ(SendFabInfoErrorToPzovo(0), TPzovoSendResult::NoHandle);
  EXPECT_EQ(SendMessageToPzovo(0, kPzovoTextReadyWParam, 0), TPzovoSendResult::NoHandle);
  EXPECT_EQ(channel.SendMessage(0, kPzovoFileChangedMessage, 0, 0), TPzovoSendResult::NoHandle);
  // Even a text too large is no error when it goes nowhere.
  EXPECT_NO_THROW(SendTextToPzovo(0, std::string(60000, 'x')));
  EXPECT_FALSE(BlockExists(block));
  // An empty line after the short wait means that the parent reported nothing.
  EXPECT_EQ(parent.NextLine(300ms), "");
}

TEST_F(ParentLink, WithoutAChannelNothingIsSent) {
  TestParent parent(handle, block, "answer");
  ASSERT_TRUE(parent.Ready());
  SetPzovoChannel(nullptr);
  SendTextToPzovo(handle, "ZOV finished data transmission");
  // The handle is valid here, yet a missing channel gives the same result as a missing handle.
  EXPECT_EQ(SendFabInfoErrorToPzovo(handle), TPzovoSendResult::NoHandle);
  EXPECT_FALSE(BlockExists(block));
  EXPECT_EQ(parent.NextLine(300ms), "");
}

TEST_F(ParentLink, TheParentReadsTheLargestTextAndATooLargeOneIsRefused) {
  TestParent parent(handle, block, "answer");
  ASSERT_TRUE(parent.Ready());
  CPzovoChannel channel(options);
  SetPzovoChannel(&channel);

  // The block has 50,000 bytes and the text needs a closing zero, so 49,999 characters is the
  // longest that fits. The repeating alphabet makes a shifted or lost stretch visible.
  std::string largest(49999, ' ');
  for (std::size_t i = 0; i < largest.size(); ++i) largest[i] = static_cast<char>('a' + i % 26);
  SendTextToPzovo(handle, largest);
  // The parent reports the message number, its two parameters and a running count of messages. The
  // text is fetched from the parent by that count.
  EXPECT_EQ(parent.NextLine(), "MSG 0x600 0x401 0 1");
  EXPECT_EQ(parent.Text(1), largest);

  try {
    SendTextToPzovo(handle, std::string(50000, 'z'));
    // Reached when no exception came, which would otherwise let the test pass unnoticed.
    ADD_FAILURE() << "a text of 50,000 characters was sent";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Size of data being transferred to PZOVO exceeds maximal allowed size");
  }
  EXPECT_EQ(parent.NextLine(300ms), "");
  // The block still holds the text before.
  const std::string bytes = BlockBytes(block);
  // The size check has to come before any write, or the refused text would have damaged the one
  // already in the block.
  ASSERT_EQ(bytes.size(), 50000u);
  EXPECT_EQ(bytes.substr(0, 49999), largest);
  EXPECT_EQ(bytes[49999], '\0');
}

TEST_F(ParentLink, ASecondShorterTextOverwritesOnlyTheBlocksStart) {
  TestParent parent(handle, block, "answer");
  ASSERT_TRUE(parent.Ready());
  CPzovoChannel channel(options);
  SetPzovoChannel(&channel);
  const std::string first = "ZOV File Saved /home/someone/designs/bracket with a long name.zov";
  const std::string second = "ZOV finished data transmission";
  SendTextToPzovo(handle, first);
  SendTextToPzovo(handle, second);
  EXPECT_EQ(parent.NextLine(), "MSG 0x600 0x401 0 1");
  EXPECT_EQ(parent.NextLine(), "MSG 0x600 0x401 0 2");
  // The first text is still right although the block has been overwritten, because the parent took
  // its copy before the second send replaced the bytes.
  EXPECT_EQ(parent.Text(1), first);
  EXPECT_EQ(parent.Text(2), second);
  const std::string bytes = BlockBytes(block);
  EXPECT_EQ(bytes.substr(0, second.size() + 1), second + '\0');
  // The first text has 65 characters and the second 30. Bytes 0 to 30 hold the second text and its
  // zero, bytes 31 to 64 still hold the end of the first, and byte 65 is the first one's zero. A
  // reader must therefore stop at the first zero.
  EXPECT_EQ(bytes.substr(second.size() + 1, first.size() - second.size()),
            first.substr(second.size() + 1) + '\0');
  // Owner-only, of the agreed size.
  struct stat st {};
  ASSERT_EQ(::stat(("/dev/shm" + block).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 50000);
}

TEST_F(ParentLink, MessagesReachTheParentInOrderWithTheirParameters) {
  TestParent parent(handle, block, "answer");
  ASSERT_TRUE(parent.Ready());
  CPzovoChannel channel(options);
  SetPzovoChannel(&channel);
  // One call makes two messages: the error text through the block, then a message of its own with
  // 0x40 as parameter.
  EXPECT_EQ(SendFabInfoErrorToPzovo(handle), TPzovoSendResult::Sent);
  EXPECT_EQ(parent.NextLine(), "MSG 0x600 0x401 0 1");
  EXPECT_EQ(parent.Text(1), "Error getting fab info");
  EXPECT_EQ(parent.NextLine(), "MSG 0x450 0x40 0 2");
  EXPECT_EQ(SendPzovoMessage(handle, kPzovoFileChangedMessage, 0, 0), TPzovoSendResult::Sent);
  EXPECT_EQ(parent.NextLine(), "MSG 0x408 0x0 0 3");
  // The largest positive 32-bit value shows that the second parameter arrives uncut.
  EXPECT_EQ(SendMessageToPzovo(handle, 0x1234, 0x7fffffff), TPzovoSendResult::Sent);
  EXPECT_EQ(parent.NextLine(), "MSG 0x600 0x1234 2147483647 4");
}

TEST_F(ParentLink, AParentThatDoesNotAnswerEndsTheWaitAndNoParentIsUnreachable) {
  {
    TestParent parent(handle, block, "silent");
    ASSERT_TRUE(parent.Ready());
    // The timeout is shortened before the channel is built, because the channel gets its options
    // in the constructor.
    options.AnswerTimeout = 300ms;
    CPzovoChannel channel(options);
    const auto start = std::chrono::steady_clock::now();
    try {
      channel.SendText(handle, "ZOV Order Pricing Details File Saved");
      ADD_FAILURE() << "an unanswered text counted as sent";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), kPzovoNoAnswer);
    }
    const auto waited = std::chrono::steady_clock::now() - start;
    // The lower bound lies 50 ms under the timeout to leave room for timer slack. The upper one
    // shows that the wait ends long before the fixture's usual 5 seconds.
    EXPECT_GE(waited, 250ms);
    EXPECT_LT(waited, 3s);
    // The message did arrive, so a missing answer does not mean that the parent saw nothing.
    EXPECT_EQ(parent.NextLine(), "MSG 0x600 0x401 0 1");
    // SendMessage returns its failure as a result, while SendText throws.
    EXPECT_EQ(channel.SendMessage(handle, kPzovoFileChangedMessage, 0, 0), TPzovoSendResult::NoAnswer);
  }
  // Nobody listens on the handle any more.
  CPzovoChannel channel(options);
  // The parent above ended with its block, so the same handle now has no listener. That is told
  // apart from a parent that stays silent.
  EXPECT_EQ(channel.SendMessage(handle, kPzovoFileChangedMessage, 0, 0), TPzovoSendResult::Unreachable);
  try {
    channel.SendText(handle, "ZOV File Changed");
    ADD_FAILURE() << "a text to no parent counted as sent";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), kPzovoUnreachable);
  }
}

TEST_F(ParentLink, APeerOfAnotherUserGetsNothing) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's parent needs root to start";
  TestParent parent(handle, block, "foreign");
  ASSERT_TRUE(parent.Ready());
  CPzovoChannel channel(options);
  // The peer's user is checked once the connection stands and before anything is written to it.
  EXPECT_EQ(channel.SendMessage(handle, kPzovoFileChangedMessage, 0, 0), TPzovoSendResult::ForeignPeer);
  try {
    channel.SendText(handle, "ID of order which data is about to transfer: 31");
    ADD_FAILURE() << "a text went to another user's parent";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), kPzovoForeignPeer);
  }
  // The parent saw two connections and not one message.
  EXPECT_EQ(parent.NextLine(), "EMPTY");
  EXPECT_EQ(parent.NextLine(), "EMPTY");
}

TEST_F(ParentLink, ABlockOfAnotherUserIsRefusedAndALooseOneOfOursTightened) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's block needs root to make";
  {
    const int fd = ::shm_open(block.c_str(), O_RDWR | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 50000), 0);
    // The block is given away after it is sized. User 65534 is by custom the unprivileged
    // "nobody", which differs from the root user running this test.
    ASSERT_EQ(::fchown(fd, 65534, 65534), 0);
    ::close(fd);
  }
  CPzovoChannel channel(options);
  try {
    // No parent is listening yet, but the error is about the block and not about an unreachable
    // parent, so the block is opened before the connection is tried.
    channel.SendText(handle, "ID of order which data is about to transfer: 31");
    ADD_FAILURE() << "a text went into another user's block";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Sharedmemory create handle error");
  }
  // ftruncate filled the new block with zeros, so any other byte would be part of the refused
  // text.
  EXPECT_EQ(BlockBytes(block), std::string(50000, '\0'));
  EXPECT_TRUE(BlockExists(block));  // not ours to remove

  ::shm_unlink(block.c_str());
  {
    // This block is ours but open to all users, and it is left at length 0. The channel has to
    // both narrow its mode and bring it to 50,000 bytes.
    const int fd = ::shm_open(block.c_str(), O_RDWR | O_CREAT | O_EXCL, 0666);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::fchmod(fd, 0666), 0);  // past the umask
    ::close(fd);
  }
  TestParent parent(handle, block, "answer");
  ASSERT_TRUE(parent.Ready());
  // The same channel that was refused above now succeeds, so a failed opening must not be
  // remembered.
  channel.SendText(handle, "ZOV File Changed");
  EXPECT_EQ(parent.NextLine(), "MSG 0x600 0x401 0 1");
  EXPECT_EQ(parent.Text(1), "ZOV File Changed");
  struct stat st {};
  ASSERT_EQ(::stat(("/dev/shm" + block).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 50000);
}

TEST_F(ParentLink, TheBlockLastsAsLongAsTheChannelAndOnlyAMadeOneIsRemoved) {
  TestParent parent(handle, block, "answer");
  ASSERT_TRUE(parent.Ready());
  {
    CPzovoChannel channel(options);
    // The channel is deliberately left registered when its scope ends. Its destructor has to
    // withdraw it, or later sends would reach a destroyed object.
    SetPzovoChannel(&channel);
    SendTextToPzovo(handle, "first");
    EXPECT_TRUE(BlockExists(block));
  }
  EXPECT_FALSE(BlockExists(block));
  // The channel that went is out of use.
  EXPECT_EQ(SetPzovoChannel(nullptr), nullptr);
  // A block the parent made stays after the channel.
  {
    // O_EXCL guarantees that the block is made here and not left over from the first channel, so
    // the next channel meets one that it did not make.
    const int fd = ::shm_open(block.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  {
    CPzovoChannel channel(options);
    channel.SendText(handle, "second");
  }
  EXPECT_TRUE(BlockExists(block));
  EXPECT_EQ(parent.NextLine(), "MSG 0x600 0x401 0 1");
  // The count goes on to 2 because both channels talked to the same parent.
  EXPECT_EQ(parent.NextLine(), "MSG 0x600 0x401 0 2");
  EXPECT_EQ(parent.Text(2), "second");
}

// ---------------------------------------------------------------- the run for the parent

TEST(ParentRun, TheHandleOptionTakesOneToEightHexadecimalDigits) {
  // The handle starts at 7, so a rejected argument also shows that the parser left the caller's
  // value alone. The prefix is accepted in either case, and "/H=0X0" parses although handle 0
  // stands for no parent.
  struct Case {
    const char* argument;
    bool parsed;
    TPzovoWindowHandle handle;
  } cases[] = {
      {"/H=0X12345678", true, 0x12345678},
      {"/h=0xabcDEF", true, 0xabcdef},
      {"/H=0X0", true, 0},
      {"/H=0X1", true, 1},
      {"/H=0XFFFFFFFF", true, 0xffffffffu},
      {"/H=0X123456789", false, 7},  // nine digits
      {"/H=0X", false, 7},
      {"/H=0X12G4", false, 7},
      {"/H=0X 12", false, 7},
      {"/H=12345678", false, 7},
      {"H=0X12", false, 7},
      {"design.zov", false, 7},
  };
  for (const Case& c : cases) {
    TPzovoWindowHandle handle = 7;
    EXPECT_EQ(ParsePzovoWindowHandle(c.argument, handle), c.parsed) << c.argument;
    EXPECT_EQ(handle, c.handle) << c.argument;
  }
}

TEST(ParentRun, ModesCountOnlyWithAParentHandle) {
  // These settings are globals, so they are cleared first and again at the end to keep this test
  // independent of its neighbours.
  RunFromPzovoSettings.Clear();
  PzovoWindowHandle = 0;
  // The mode alone counts for nothing while the handle is 0.
  RunFromPzovoSettings.RunMode = prmGenerateFabInfo;
  EXPECT_FALSE(IsRunFromPzovoInMode1());
  EXPECT_FALSE(IsRunFromPzovo());
  PzovoWindowHandle = 0x1234;
  EXPECT_TRUE(IsRunFromPzovo());
  EXPECT_TRUE(IsRunFromPzovoInMode1());
  EXPECT_FALSE(IsRunFromPzovoInMode3());
  EXPECT_FALSE(IsRunFromPzovoInMode6());
  RunFromPzovoSettings.RunMode = prmGenerateFabInfoTextFiles;
  EXPECT_TRUE(IsRunFromPzovoInMode3());
  RunFromPzovoSettings.RunMode = prmFabInfoDuringOrdering;
  EXPECT_TRUE(IsRunFromPzovoInMode6());
  EXPECT_FALSE(IsRunFromPzovoInMode1());
  // A parent keeps its child: an internal error starts no second instance.
  EXPECT_FALSE(ShouldRestartAfterInternalError());
  PzovoWindowHandle = 0;
  RunFromPzovoSettings.Clear();
  EXPECT_EQ(RunFromPzovoSettings.RunMode, prmNone);
  EXPECT_EQ(RunFromPzovoSettings.OrderId, 0);
  EXPECT_FALSE(RunFromPzovoSettings.FabInfoNeeded);
}

}  // namespace

namespace {

class ParentFiles : public ::testing::Test {
protected:
  // The folder setting is removed before and after, so neither a leftover value nor this test's
  // own can steer another test.
  void SetUp() override { Forget(); }
  void TearDown() override {
    Forget();
    if (home_) ::setenv("HOME", home_->c_str(), 1);
  }
  static void Forget() {
    TRegistry registry;
    // The key is opened without creating it, since a missing key has no value to delete.
    if (registry.OpenKey(kAppSettingsKey, false)) registry.DeleteValue(kPzovoFolderSetting);
  }
  void SetHome(const char* home) {
    // The old value is saved on the first call only, so a second call could not replace it with a
    // test folder. TearDown restores it if it was saved.
    if (!home_) home_ = std::string(std::getenv("HOME") ? std::getenv("HOME") : "/root");
    ::setenv("HOME", home, 1);
  }
  std::optional<std::string> home_;
};

TEST_F(ParentFiles, TheTwoFilesLieInTheFolderTheSettingNames) {
  SetHome("/home/ines");
  EXPECT_EQ(GetPzovoOrderFileName(), "/home/ines/zov.ord");
  EXPECT_EQ(GetPzovoDesignImageFileName(), "/home/ines/zov_design.jpg");
  TRegistry registry;
  ASSERT_TRUE(registry.OpenKey(kAppSettingsKey, true));
  // The trailing slash must not be doubled when the file name is added. Each lookup reads the
  // setting anew, so the changes below take effect at once.
  registry.WriteString(kPzovoFolderSetting, "/srv/pzovo/exchange/");
  EXPECT_EQ(GetPzovoOrderFileName(), "/srv/pzovo/exchange/zov.ord");
  EXPECT_EQ(GetPzovoDesignImageFileName(), "/srv/pzovo/exchange/zov_design.jpg");
  registry.WriteString(kPzovoFolderSetting, "");
  EXPECT_EQ(GetPzovoOrderFileName(), "/home/ines/zov.ord");
  registry.WriteInteger(kPzovoFolderSetting, 3);  // not a folder: the default serves
  EXPECT_EQ(GetPzovoOrderFileName(), "/home/ines/zov.ord");
}

TEST(ParentQuestion, WithoutADialogTheFirstStateIsTakenWithOK) {
  SetPzovoTransferQuestion(nullptr);
  // The price flag has to come back as it went in, whichever value it had, while the design flag
  // starts false and has to come back true.
  for (bool changed : {false, true}) {
    bool price = changed, design = false;
    EXPECT_EQ(AskTransferToPzovo(price, design), kPzovoAnswerYes);
    EXPECT_EQ(price, changed);
    EXPECT_TRUE(design);
  }
  // An installed dialog decides both flags and the answer. Its changes to the flags reach the
  // caller even when it answers Cancel, so a caller has to look at the answer first.
  SetPzovoTransferQuestion([](bool& price, bool& design) {
    price = false;
    design = false;
    return kPzovoAnswerCancel;
  });
  bool price = true, design = true;
  EXPECT_EQ(AskTransferToPzovo(price, design), kPzovoAnswerCancel);
  EXPECT_FALSE(price);
  EXPECT_FALSE(design);
  // The question is process-wide, so it is taken out again before other tests run.
  SetPzovoTransferQuestion(nullptr);
}

}  // namespace
