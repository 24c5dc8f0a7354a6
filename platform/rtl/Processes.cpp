// Other programs started by ours.
#include "rtl/Processes.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "rtl/ScopeExit.h"

extern char** environ;

bool StartDetachedProgram(const String& program, const std::vector<String>& arguments, String& error) {
  std::vector<char*> argv;
  // posix_spawnp wants non-const pointers but does not write through them. The vector borrows the
  // strings' own storage, so program and arguments must stay unchanged until the call returns.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const String& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Frees the action list on the failing return as well as on the good one.
  ScopeExit freeActions([&] { posix_spawn_file_actions_destroy(&actions); });
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int result = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
  if (result != 0) {
    // posix_spawnp returns the error number instead of setting errno, so the text comes from
    // result.
    error = std::strerror(result);
    return false;
  }
  // The program hands its work on and ends (or runs on); it is reaped aside, never waited for here.
  std::thread([child] {
    // The status is thrown away; waitpid is called so that the ended child does not stay a zombie.
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}
