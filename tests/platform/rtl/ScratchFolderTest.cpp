// The tests' scratch folders carry their process's id: the folders a process killed midway left are removed
// by the next folder made with the same prefix, those of a process still there and those of other prefixes
// stay.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ScratchFolder.h"

namespace {

TEST(ScratchFolder, TheFoldersOfAnEndedProcessAreRemovedByTheNextOneOfTheirPrefix) {
  // A process that has ended (and been waited for): its id names no process now.
  const pid_t ended = fork();
  if (ended == 0) _exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(waitpid(ended, nullptr, 0), ended);
  ASSERT_NE(kill(ended, 0), 0) << "the id was given to another process already: the case is not made";
  const std::string root = scratch::TempRoot() + "/";
  const std::string prefix = "vorn-scratch-test";
  struct Left {
    std::string name;
    bool stays;
  } left[] = {
      {prefix + "-" + std::to_string(ended) + "-AbC123", false},
      {prefix + "-" + std::to_string(getppid()) + "-AbC123", true},  // its process is there
      {prefix + "-other-" + std::to_string(ended) + "-AbC123", true},  // another prefix
      {prefix + "-" + std::to_string(ended) + "-AbC12", true},  // not a name the folder makes
      {prefix + "-" + std::to_string(ended), true},
  };
  for (const Left& l : left) {
    std::filesystem::create_directories(root + l.name + "/inner");
    std::ofstream(root + l.name + "/inner/file") << "16 MB, say";
  }
  {
    scratch::Folder made(prefix.c_str());
    EXPECT_EQ(std::filesystem::path(made.Path()).filename().string().rfind(prefix + "-" + std::to_string(getpid()) + "-", 0), 0u)
        << made.Path();
    for (const Left& l : left) EXPECT_EQ(std::filesystem::exists(root + l.name), l.stays) << l.name;
  }
  for (const Left& l : left) std::filesystem::remove_all(root + l.name);
}

}  // namespace
