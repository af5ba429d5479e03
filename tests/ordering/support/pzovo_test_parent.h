// A stand-in for the parent order-processing program (tests/ordering/pzovo_test_parent.py,
// written without our code), started on the socket of a window handle and read line by line.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/parent_program.h"
#include "ordering/parent_link.h"

extern char** environ;

inline std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stand-in parent: started on the handle's socket, read line by line from its stdout.
class TestParent {
public:
  TestParent(TPzovoWindowHandle handle, const std::string& block, const std::string& mode) {
    char folder[] = "/tmp/tess-pzovo-XXXXXX";
    if (::mkdtemp(folder)) out_ = folder;
    if (mode == "foreign") ::chmod(folder, 0777);
    int fds[2];
    if (::pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const std::string script = TESS_SOURCE_DIR "/tests/ordering/pzovo_test_parent.py";
    const std::string socketName = PzovoSocketName(handle);
    std::vector<std::string> args = {"/usr/bin/python3", script, socketName, block, out_, mode};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    fd_ = fds[0];
    ready_ = NextLine(std::chrono::seconds(10)) == "READY";
  }
  ~TestParent() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      ::waitpid(pid_, nullptr, 0);
    }
    if (fd_ >= 0) ::close(fd_);
    std::error_code ec;
    if (!out_.empty()) std::filesystem::remove_all(out_, ec);
  }
  bool Ready() const { return ready_; }

  // The parent's next line; empty when none comes in time.
  std::string NextLine(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
      if (const auto eol = buffer_.find('\n'); eol != std::string::npos) {
        std::string line = buffer_.substr(0, eol);
        buffer_.erase(0, eol + 1);
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || fd_ < 0) return {};
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return {};
      char chunk[256];
      const ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n <= 0) return {};
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // The text the parent found in the block with its n-th message.
  std::string Text(int n) const { return ReadWhole(out_ + "/text-" + std::to_string(n) + ".bin"); }

private:
  pid_t pid_ = -1;
  int fd_ = -1;
  bool ready_ = false;
  std::string out_;
  std::string buffer_;
};

