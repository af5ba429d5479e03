// The channel to the parent program PZOVO on this system: texts go through a POSIX shared
// memory object of 50,000 bytes (owner-only), messages through a local stream socket that the
// parent listens on, named by its window handle.
//
// The socket lives in the abstract namespace under the name kPzovoSocketPrefix followed by the
// handle as eight upper-case hexadecimal digits ("PZOVO-0012ABCD"). One connection carries one
// message: three 32-bit little-endian words (message, wParam, lParam); the parent answers with
// one 32-bit little-endian word once it has handled the message, then either side closes. The
// parent must run as the same user: a peer of another user gets nothing. The shared object of
// another user is refused, and an answer that does not come within the timeout ends the wait.
#pragma once

#include <chrono>
#include <mutex>

#include "foundation/parent_program.h"

inline constexpr const char* kPzovoSocketPrefix = "PZOVO-";

// Texts of the channel's own failures.
inline constexpr const char* kPzovoUnreachable = "Cannot reach PZOVO: it does not listen.";
inline constexpr const char* kPzovoForeignPeer =
    "Cannot reach PZOVO: its channel belongs to another user.";
inline constexpr const char* kPzovoNoAnswer = "PZOVO did not answer in time.";

// The socket name of a handle, without the leading zero byte of the abstract namespace.
AnsiString PzovoSocketName(TPzovoWindowHandle handle);

class CPzovoChannel : public IPzovoChannel {
public:
  struct TOptions {
    AnsiString SharedMemoryName = kPzovoSharedMemoryName;
    // How long a message may wait for the parent, connecting included.
    std::chrono::milliseconds AnswerTimeout{30000};
  };

  CPzovoChannel() : CPzovoChannel(TOptions()) {}
  explicit CPzovoChannel(TOptions options);
  // The block stays open until the channel goes (the end of the program); a block that this
  // channel made is then removed, unless its name has since passed to another object. A
  // channel in use is taken out of use.
  ~CPzovoChannel() override;
  CPzovoChannel(const CPzovoChannel&) = delete;
  CPzovoChannel& operator=(const CPzovoChannel&) = delete;

  // Without a handle nothing; the text and its terminating zero must fit the block; it is
  // copied to the block's start (bytes after the zero stay as they were), then message 0x600
  // with wParam 0x401 waits for the parent. Throws Exception with kPzovoTextTooLarge,
  // kPzovoSharedMemoryError, kPzovoUnreachable, kPzovoForeignPeer or kPzovoNoAnswer.
  void SendText(TPzovoWindowHandle handle, const AnsiString& text) override;
  TPzovoSendResult SendMessage(TPzovoWindowHandle handle, std::uint32_t message,
                               std::uint32_t wParam, std::uint32_t lParam) override;

private:
  void WriteBlock(const AnsiString& text);
  TPzovoSendResult Deliver(TPzovoWindowHandle handle, std::uint32_t message, std::uint32_t wParam,
                           std::uint32_t lParam);
  void CloseBlock();

  TOptions options_;
  std::mutex mutex_;  // one message at a time
  int blockFd_ = -1;
  bool madeBlock_ = false;
};
