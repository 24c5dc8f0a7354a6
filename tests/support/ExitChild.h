#pragma once
// A test that needs a process of its own to end: the test executable runs itself again, with only the
// named child case and an environment variable that lets that case run (it is skipped otherwise). The
// parent gets the child's exit status and everything it wrote (the sanitizers' reports included).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace exit_child {

inline constexpr const char* kVariable = "VORN_EXIT_CHILD";

// True in the child run: the child case does its work and leaves the process its own way.
inline bool InChild() { return std::getenv(kVariable) != nullptr; }

struct TResult {
  int ExitStatus = -1;  // -1: the child did not exit normally (a signal)
  std::string Output;   // its standard output and error
};

// Runs the child case `test` (Suite.Name) of this executable.
inline TResult Run(const std::string& test) {
  TResult r;
  const std::string command =
      std::string(kVariable) + "=1 /proc/" + std::to_string(getpid()) + "/exe --gtest_filter=" + test + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return r;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.Output.append(buffer, n);
  const int status = pclose(pipe);
  if (WIFEXITED(status)) r.ExitStatus = WEXITSTATUS(status);
  return r;
}

// The child's end is clean: status 0 and no sanitizer report.
inline void ExpectCleanExit(const TResult& r) {
  EXPECT_EQ(r.ExitStatus, 0) << r.Output;
  EXPECT_EQ(r.Output.find("Sanitizer"), std::string::npos) << r.Output;
  EXPECT_EQ(r.Output.find("runtime error"), std::string::npos) << r.Output;
}

}  // namespace exit_child
