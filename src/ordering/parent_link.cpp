/*
 * Hands texts and messages to the parent program through shared memory and an abstract Unix
 * socket, and waits for its answer. SendText fills the shared block before it signals, so the text
 * is complete when the parent hears of it; SendMessage only signals. Both hold the mutex
 * throughout, which keeps a second text from replacing one still being delivered, and both go
 * through Deliver. Failures of Deliver become exceptions in SendText but plain results in
 * SendMessage. The block's descriptor stays open between calls until the destructor closes it.
 */
#include "ordering/parent_link.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <thread>

#include "foundation/exceptions.h"

AnsiString PzovoSocketName(TPzovoWindowHandle handle) {
  // Eight digits and the terminating zero.
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(handle));
  return AnsiString(kPzovoSocketPrefix) + hex;
}

CPzovoChannel::CPzovoChannel(TOptions options) : options_(std::move(options)) {}

CPzovoChannel::~CPzovoChannel() {
  WithdrawPzovoChannel(this);
  CloseBlock();
}

namespace {

// Device and inode together identify an object even when its name has been given to another. A
// failed fstat counts as different.
bool SameObject(int fd, const struct stat& other) {
  struct stat st {};
  return ::fstat(fd, &st) == 0 && st.st_dev == other.st_dev && st.st_ino == other.st_ino;
}

class FdGuard {
public:
  explicit FdGuard(int fd) : fd_(fd) {}
  ~FdGuard() {
    if (fd_ >= 0) ::close(fd_);
  }
  FdGuard(const FdGuard&) = delete;
  FdGuard& operator=(const FdGuard&) = delete;
  int get() const { return fd_; }
  // Leaves -1 behind, so the destructor closes nothing and the caller owns the descriptor.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }

private:
  int fd_;
};

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait without end".
int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits until the socket is ready for the event or the deadline passes.
bool WaitFor(int fd, short event, Clock::time_point deadline) {
  for (;;) {
    pollfd p{fd, event, 0};
    const int r = ::poll(&p, 1, MillisecondsLeft(deadline));
    // This includes an error or hang-up on the socket; the send or recv that follows then reports
    // it.
    if (r > 0) return true;
    if (r == 0) return false;
    // After a signal the loop polls again with the time that is left, so signals cannot stretch
    // the deadline.
    if (errno != EINTR) return false;
  }
}

void PutWord(unsigned char* out, std::uint32_t value) {
  // Lowest byte first on any machine: 0x600 goes out as 00 06 00 00.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

void CPzovoChannel::WriteBlock(const AnsiString& text) {
  const char* name = options_.SharedMemoryName.c_str();
  // Opened by name for every text: a block the parent has removed and made anew is the one it
  // reads.
  bool made = true;
  // O_EXCL makes this succeed only for a new block, which is how the channel learns whether it
  // made the block itself.
  int fd = ::shm_open(name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST) {
    made = false;
    fd = ::shm_open(name, O_RDWR | O_CLOEXEC, 0);
  }
  if (fd < 0) throw Exception(kPzovoSharedMemoryError);
  FdGuard guard(fd);
  struct stat st {};
  // A block another user made could be read by that user: the text does not go there.
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid();
  // A block of this user that is open to group or others is narrowed to the owner before the text
  // is written, and refused if that fails.
  if (ok && (st.st_mode & 0077) != 0) ok = ::fchmod(fd, 0600) == 0;
  // A new object has size 0, and touching mapped pages beyond an object's end raises SIGBUS. A
  // larger block keeps its size.
  if (ok && st.st_size < static_cast<off_t>(kPzovoSharedMemorySize))
    ok = ::ftruncate(fd, static_cast<off_t>(kPzovoSharedMemorySize)) == 0;
  void* view = ok ? ::mmap(nullptr, kPzovoSharedMemorySize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                  : MAP_FAILED;
  if (view == MAP_FAILED) {
    // A block that existed before this call is left in place.
    if (made) ::shm_unlink(name);
    throw Exception(kPzovoSharedMemoryError);
  }
  // Relies on SendText having checked that the text and its zero fit the block.
  std::memcpy(view, text.c_str(), text.size() + 1);
  ::munmap(view, kPzovoSharedMemorySize);

  // The block stays open until the program ends.
  struct stat held {};
  // For the block already held, the guard closes the second descriptor and madeBlock_ keeps its
  // value. Taking over "made" here would lose the fact that an earlier call created the block, and
  // CloseBlock would leave it behind.
  if (blockFd_ >= 0 && ::fstat(blockFd_, &held) == 0 && SameObject(fd, held)) return;
  if (blockFd_ >= 0) ::close(blockFd_);  // its name has passed to another object: not ours to remove
  blockFd_ = guard.release();
  madeBlock_ = made;
}

void CPzovoChannel::CloseBlock() {
  if (blockFd_ < 0) return;
  if (madeBlock_) {
    struct stat held {};
    // Unlinking works by name, so the name is opened again to see whether it still leads to the
    // block held here.
    const int named = ::shm_open(options_.SharedMemoryName.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (named >= 0) {
      if (::fstat(blockFd_, &held) == 0 && SameObject(named, held))
        ::shm_unlink(options_.SharedMemoryName.c_str());
      ::close(named);
    }
  }
  ::close(blockFd_);
  blockFd_ = -1;
  madeBlock_ = false;
}

TPzovoSendResult CPzovoChannel::Deliver(TPzovoWindowHandle handle, std::uint32_t message,
                                        std::uint32_t wParam, std::uint32_t lParam) {
  // One deadline covers connecting, sending and the answer together. The socket is non-blocking,
  // so each wait can be cut off by it.
  const Clock::time_point deadline = Clock::now() + options_.AnswerTimeout;
  FdGuard fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (fd.get() < 0) return TPzovoSendResult::Unreachable;

  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const AnsiString name = PzovoSocketName(handle);
  std::memcpy(address.sun_path + 1, name.data(), name.size());  // abstract: a leading zero byte
  // The length of an abstract name counts, as trailing zeros would belong to it. "PZOVO-" and
  // eight digits make 14 bytes, 15 with the leading zero.
  const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  // A local socket connects at once, or is busy (its queue is full) and is tried again.
  while (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) {
    if (errno == EINTR) continue;
    if (errno != EAGAIN) return TPzovoSendResult::Unreachable;
    if (MillisecondsLeft(deadline) == 0) return TPzovoSendResult::NoAnswer;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  ucred peer{};
  socklen_t peerSize = sizeof peer;
  if (::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &peerSize) != 0)
    return TPzovoSendResult::Unreachable;
  // Abstract names carry no file permissions, so the peer's user is checked before the first byte
  // goes out.
  if (peer.uid != ::geteuid()) return TPzovoSendResult::ForeignPeer;

  unsigned char request[12];
  PutWord(request, message);
  PutWord(request + 4, wParam);
  PutWord(request + 8, lParam);
  std::size_t sent = 0;
  while (sent < sizeof request) {
    // With MSG_NOSIGNAL a parent that has closed the connection yields an error here instead of a
    // SIGPIPE, which would by default end the program.
    const ssize_t n = ::send(fd.get(), request + sent, sizeof request - sent, MSG_NOSIGNAL);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(fd.get(), POLLOUT, deadline)) return TPzovoSendResult::NoAnswer;
    } else {
      return TPzovoSendResult::Unreachable;
    }
  }

  unsigned char answer[4];
  std::size_t got = 0;
  // The answer is only awaited, its value is not looked at: Sent means that four bytes came back.
  while (got < sizeof answer) {
    const ssize_t n = ::recv(fd.get(), answer + got, sizeof answer - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      if (!WaitFor(fd.get(), POLLIN, deadline)) return TPzovoSendResult::NoAnswer;
    } else {
      return TPzovoSendResult::NoAnswer;  // closed (or failed) before it answered
    }
  }
  return TPzovoSendResult::Sent;
}

void CPzovoChannel::SendText(TPzovoWindowHandle handle, const AnsiString& text) {
  if (handle == 0) return;
  if (text.size() + 1 > kPzovoSharedMemorySize) throw Exception(kPzovoTextTooLarge);
  std::lock_guard lock(mutex_);
  WriteBlock(text);
  switch (Deliver(handle, kPzovoTextMessage, kPzovoTextReadyWParam, 0)) {
    case TPzovoSendResult::Sent:
    case TPzovoSendResult::NoHandle: return;
    case TPzovoSendResult::Unreachable: throw Exception(kPzovoUnreachable);
    case TPzovoSendResult::ForeignPeer: throw Exception(kPzovoForeignPeer);
    case TPzovoSendResult::NoAnswer: throw Exception(kPzovoNoAnswer);
  }
}

TPzovoSendResult CPzovoChannel::SendMessage(TPzovoWindowHandle handle, std::uint32_t message,
                                            std::uint32_t wParam, std::uint32_t lParam) {
  // SendText returns silently in this case; here the caller is told.
  if (handle == 0) return TPzovoSendResult::NoHandle;
  std::lock_guard lock(mutex_);
  return Deliver(handle, message, wParam, lParam);
}
