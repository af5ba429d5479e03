// A memory fault (an access violation) ends the program: going on after one risks the user's
// data. On the way out a note of the fault is written to a file of the user's data folder; the
// next start finds it and offers it to the maker as an error report.
#pragma once

#include "foundation/types.h"

// Makes SIGSEGV and SIGBUS write the note to the file and then end the process with the signal
// (as they would have). The path is copied; calling again replaces it.
void InstallCrashNote(const AnsiString& path);
// Puts the system's handling back.
void RemoveCrashNote();

// The note a crash left in the file; false when there is none.
bool ReadCrashNote(const AnsiString& path, AnsiString& text);

// The note's text for a signal and fault address, as the handler writes it.
AnsiString CrashNoteText(int signal, const void* address);
