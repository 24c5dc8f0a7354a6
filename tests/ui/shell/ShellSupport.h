#pragma once
// Shared pieces of the shell tests: a fixture that brings up the headless window system with the shell units,
// and a temporary tree of files made per case.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "ContextMenuSteps.h"
#include "ScratchFolder.h"
#include "UnitsEnvironment.h"
#include "forms/Forms.h"
#include "forms/Menus.h"
#include "ui/shell/cxShellCommon.h"
#include "winapi/Headless.h"

namespace shell_test {

// A file's bytes, and a file written with the bytes given.
inline std::string Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}
inline void Write(const std::string& path, const std::string& bytes) {
  std::ofstream f(path, std::ios::binary);
  f << bytes;
}

// A temporary folder with helpers to make entries below it.
class Tree {
public:
  Tree() : FFolder("vorn-shell") {}
  const std::string& Root() const { return FFolder.Path(); }
  std::string Path(const std::string& rel) const { return Root() + "/" + rel; }
  void Dir(const std::string& rel) const { ASSERT_EQ(mkdir(Path(rel).c_str(), 0755), 0) << rel; }
  void File(const std::string& rel, size_t size = 0) const {
    std::ofstream f(Path(rel), std::ios::binary);
    f << std::string(size, 'x');
  }
  void Link(const std::string& target, const std::string& rel) const {
    ASSERT_EQ(symlink(target.c_str(), Path(rel).c_str()), 0) << rel;
  }
  LPITEMIDLIST Pidl(const std::string& rel = std::string()) const {
    return PathToPidl(rel.empty() ? Root() : Path(rel));
  }

private:
  scratch::Folder FFolder;
};

// Clicks the item of the open popup menu whose caption (without "&") is the one given; a step for
// headless::WhenIdle while the menu runs its loop.
inline void ChooseMenuItem(const char* caption) {
  ASSERT_GE(TMenu::OpenLevelCount(), 1) << "no menu is open";
  if (!ctxmenu::ClickItem(caption)) FAIL() << "the menu has no enabled item " << caption;
}

// The captions of the open popup menu's items ("-" for a line; disabled items in brackets).
inline std::vector<std::string> MenuCaptions() {
  std::vector<std::string> out;
  if (TMenu::OpenLevelCount() < 1) return out;
  TMenuItem* parent = TMenu::OpenLevelItem(0);
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    if (!item->Visible()) continue;
    const std::string c = StripHotkey(item->Caption());
    out.push_back(item->Enabled() ? c : "[" + c + "]");
  }
  return out;
}

class ShellTest : public ::testing::Test {
protected:
  void SetUp() override {
    headless::Init(800, 600);
    units_test::UnitsEnvironment::StartCaseUnits();
    // The cases' forms are owned by the application, which the units' finish empties; without it a form
    // would have no owner and outlive its case with every window in it.
    ASSERT_NE(Application, nullptr);
  }
  void TearDown() override {
    units_test::UnitsEnvironment::FinishCaseUnits();
    headless::Shutdown();
  }
  // Runs the message loop until pred holds or the time is up (messages posted from other threads). The
  // default limit is generous: the background threads run late on a loaded machine, and a wait that holds
  // returns as soon as it does.
  template <class Pred>
  static bool WaitFor(Pred pred, int ms = 60000) {
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
      headless::RunUntilIdle();
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    headless::RunUntilIdle();
    return pred();
  }
  Tree T;
};

}  // namespace shell_test
