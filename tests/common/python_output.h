// Runs an independent checker script through the system's python3 (the one first on PATH may
// lack its modules) with one input file, and gathers what it prints.
#pragma once

#include <cstdio>
#include <string>

// The script's exit status (-1 when it could not be started); its output in answer.
inline int RunPythonForOutput(const std::string& script, const std::string& input, std::string& answer) {
  const std::string command = "/usr/bin/python3 '" + script + "' '" + input + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[256];
  while (fgets(buffer, sizeof buffer, pipe) != nullptr) answer += buffer;
  return pclose(pipe);
}
