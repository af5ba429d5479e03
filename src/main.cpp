// The program entry: everything it starts is in program_start.cpp, where a test can reach it.
#include "program_start.h"

int main(int argc, char** argv) { return RunTessaline(argc, argv); }
