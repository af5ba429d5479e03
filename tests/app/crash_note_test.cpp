// A memory fault ends the program as the signal would, and leaves its note for the next start.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/crash_note.h"

namespace {

std::string NotePath() {
  const char* base = std::getenv("TEST_TMPDIR");
  const std::string folder = std::string(base != nullptr ? base : "/tmp/") + "crash-note";
  ::mkdir(folder.c_str(), 0700);
  return folder + "/Crash.txt";
}

}  // namespace

TEST(CrashNote, AFaultEndsTheProgramWithItsSignalAndLeavesTheNote) {
  const std::string path = NotePath();
  std::remove(path.c_str());
  for (const int signal : {SIGSEGV, SIGBUS}) {
    // The fault has to happen in a child, since it ends the process that raises it. The parent
    // then reads the wait status and the note file the child left.
    const pid_t child = ::fork();
    if (child == 0) {
      InstallCrashNote(path);
      ::raise(signal);
      ::_exit(0);  // never reached: the signal ends the process
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A handler that wrote the note and then called exit would fail here: the status must show
    // death by a signal, and the next check that it is the same signal.
    ASSERT_TRUE(WIFSIGNALED(status)) << "the program must stop, not go on";
    EXPECT_EQ(WTERMSIG(status), signal);
    AnsiString note;
    ASSERT_TRUE(ReadCrashNote(path, note));
    EXPECT_NE(note.find("Access violation at address 0x"), AnsiString::npos) << note;
    EXPECT_NE(note.find(signal == SIGSEGV ? "SIGSEGV" : "SIGBUS"), AnsiString::npos) << note;
    // Removed after each round so that the SIGBUS round cannot pass on the note left by SIGSEGV.
    std::remove(path.c_str());
  }
}

TEST(CrashNote, NoNoteWithoutACrashAndTheTextNamesTheAddress) {
  AnsiString note = "unchanged";
  EXPECT_FALSE(ReadCrashNote(NotePath() + ".missing", note));
  // The address is padded to 16 hexadecimal digits, so 0x1234 gets twelve leading zeros.
  EXPECT_EQ(CrashNoteText(SIGSEGV, reinterpret_cast<const void*>(0x1234)),
            "Access violation at address 0x0000000000001234 (signal 11, SIGSEGV)");
}
