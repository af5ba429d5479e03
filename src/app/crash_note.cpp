/*
 * Turns a memory fault into a short text file and reads such a file back later. InstallCrashNote
 * prepares the path, the alternate stack and the handler in advance, because the handler may
 * neither allocate nor rely on the normal stack. OnFault formats into a fixed buffer, writes it
 * with plain system calls and raises the signal again. CrashNoteText uses the same formatter, so
 * both give the same text.
 */
#include "app/crash_note.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS};
constexpr std::size_t kPathSize = 4096;
constexpr std::size_t kTextSize = 160;

// Filled before the handlers are installed; the handler only reads it.
char notePath[kPathSize] = {};
// The handler may run on an overflowed stack.
alignas(16) char alternateStack[64 * 1024];

// Appends to a fixed buffer; everything here is safe inside a signal handler.
struct TNoteBuffer {
  char Text[kTextSize] = {};
  std::size_t Length = 0;
  // One byte is always kept for the terminating zero, so at most 159 characters fit and longer
  // text is cut silently.
  void Put(const char* s) {
    while (*s != '\0' && Length + 1 < kTextSize) Text[Length++] = *s++;
  }
  void PutDecimal(int value) {
    char digits[16];
    int n = 0;
    unsigned v = value < 0 ? 0u : static_cast<unsigned>(value);
    // The do loop runs at least once, so 0 prints as "0". Digits come out lowest first and are
    // copied backwards: 11 is stored as '1', '1' and 7 as '7'.
    do {
      digits[n++] = static_cast<char>('0' + v % 10);
      v /= 10;
    } while (v != 0 && n < 16);
    while (n > 0 && Length + 1 < kTextSize) Text[Length++] = digits[--n];
  }
  void PutHex(std::uintptr_t value) {
    Put("0x");
    // Starts at the top four bits, 60 for a 64-bit address, and keeps leading zeros, so the width
    // is fixed: 0x1F ends in "001F" after twelve more zeros.
    for (int shift = static_cast<int>(sizeof value * 8) - 4; shift >= 0; shift -= 4) {
      const unsigned digit = static_cast<unsigned>((value >> shift) & 0xF);
      const char c[2] = {static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10), '\0'};
      Put(c);
    }
  }
};

void FormatNote(TNoteBuffer& note, int signal, const void* address) {
  note.Put("Access violation at address ");
  note.PutHex(reinterpret_cast<std::uintptr_t>(address));
  note.Put(" (signal ");
  note.PutDecimal(signal);
  note.Put(signal == SIGBUS ? ", SIGBUS)" : signal == SIGSEGV ? ", SIGSEGV)" : ")");
}

void OnFault(int signal, siginfo_t* info, void*) {
  TNoteBuffer note;
  FormatNote(note, signal, info != nullptr ? info->si_addr : nullptr);
  // O_TRUNC leaves only the latest note, O_NOFOLLOW refuses a symbolic link as the file itself,
  // and 0600 limits it to the user.
  const int file = ::open(notePath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (file >= 0) {
    [[maybe_unused]] const ssize_t written = ::write(file, note.Text, note.Length);
    ::close(file);
  }
  // The handler was reset on entry: the signal, raised again, ends the process as it would have
  // without us (with its core dump).
  ::raise(signal);
}

}  // namespace

void InstallCrashNote(const AnsiString& path) {
  // Copying at most 4095 bytes leaves the last byte of the zero-filled buffer untouched, so the
  // path stays terminated.
  std::strncpy(notePath, path.c_str(), kPathSize - 1);
  stack_t stack {};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  ::sigaltstack(&stack, nullptr);
  struct sigaction action {};
  action.sa_sigaction = OnFault;
  // SA_ONSTACK selects the alternate stack registered above; SA_RESETHAND restores the default
  // action on entry, which the raise at the end of OnFault depends on.
  action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
  sigemptyset(&action.sa_mask);
  for (int signal : kSignals) ::sigaction(signal, &action, nullptr);
}

void RemoveCrashNote() {
  for (int signal : kSignals) ::signal(signal, SIG_DFL);
}

bool ReadCrashNote(const AnsiString& path, AnsiString& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

AnsiString CrashNoteText(int signal, const void* address) {
  TNoteBuffer note;
  FormatNote(note, signal, address);
  return AnsiString(note.Text, note.Length);
}
