// Also: a shell tree's folder of 10,000 files with one file added outside, reconciled with its node (the
// change notification's work): target well under 50 ms; baseline beside it (counter rebuild_ms) the
// tree's whole rebuild, which is what a change cost before. The check: the node has the new file's child.
//
// Opening a shell list view with details on a folder of 10,000 files (and, for scale, 100,000) to its first
// painted page, on the headless backend: the list's window made, the folder read and sorted, the count set
// and the visible rows painted. The details (size, type, date) are gathered afterwards on the list's
// item-info thread and are not part of a frame. Target (Release, 10,000 files): at most 200 ms. Baseline
// beside it (counter baseline_ms): the bare file-system cost of the same listing, readdir and lstat of
// every entry. The check after each run: every row there, the first one "file00000.txt".
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "forms/Forms.h"
#include "rtl/Units.h"
#include "ui/shell/cxShellControls.h"
#include "ui/shell/cxShellLibrary.h"
#include "winapi/Headless.h"

namespace {

std::string MakeFolder(int files) {
  char templ[] = "/tmp/vorn-shell-bench-XXXXXX";
  if (!mkdtemp(templ)) return std::string();
  for (int i = 0; i < files; ++i) {
    char name[64];
    std::snprintf(name, sizeof(name), "%s/file%05d.txt", templ, i);
    if (FILE* f = std::fopen(name, "wb")) {
      std::fputs("some text", f);
      std::fclose(f);
    }
  }
  return templ;
}

double BareListingMs(const std::string& folder) {
  const auto start = std::chrono::steady_clock::now();
  int seen = 0;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      struct stat st {};
      if (lstat((folder + "/" + e->d_name).c_str(), &st) == 0) ++seen;
    }
    closedir(d);
  }
  benchmark::DoNotOptimize(seen);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The window system and the shell units up, a shown form for the views; the folder of files made.
TForm* StartBench(benchmark::State& state, int files, std::string& folder) {
  folder = MakeFolder(files);
  if (folder.empty()) {
    state.SkipWithError("no temporary folder");
    return nullptr;
  }
  headless::Init(1024, 768);
  StartUnits({&cxShellLibraryUnit});
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(0, 0, 800, 600);
  form->Show();
  Application->ProcessMessages();
  return form;
}

void FinishBench(TForm* form, const std::string& folder) {
  form->Free();
  FinishUnits();
  headless::Shutdown();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

void BM_ShellListFirstPage(benchmark::State& state) {
  const int kFiles = static_cast<int>(state.range(0));
  std::string folder;
  TForm* form = StartBench(state, kFiles, folder);
  if (!form) return;
  for (auto _ : state) {
    auto* list = New<TcxCustomInnerShellListView>(form);
    list->SetViewStyle(vsReport);
    list->Options()->SetTrackShellChanges(false);
    list->Root()->SetBrowseFolder(bfCustomPath);
    list->Root()->SetCustomPath(folder);
    list->SetParent(form);
    list->SetBounds(0, 0, 780, 560);
    UpdateWindow(list->Handle());
    if (list->Items()->Count() != kFiles || list->Items()->Item(0)->Caption() != "file00000.txt")
      state.SkipWithError("the folder's rows are not all there");
    state.PauseTiming();
    list->Free();
    Application->ProcessMessages();
    state.ResumeTiming();
  }
  state.counters["baseline_ms"] = BareListingMs(folder);
  state.counters["target_ms"] = kFiles == 10000 ? 200 : 0;  // the target is for 10,000 files
  FinishBench(form, folder);
}
BENCHMARK(BM_ShellListFirstPage)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(5);

TTreeNode* ChildNamed(TTreeNode* parent, const std::string& text) {
  for (int32_t i = 0; parent && i < parent->Count(); ++i)
    if (parent->Item(i)->Text() == text) return parent->Item(i);
  return nullptr;
}

void BM_ShellTreeReconcileOneAdded(benchmark::State& state) {
  const int kFiles = static_cast<int>(state.range(0));
  std::string folder;
  TForm* form = StartBench(state, kFiles, folder);
  if (!form) return;
  auto* tree = New<TcxCustomInnerShellTreeView>(form);
  tree->Options()->SetTrackShellChanges(false);
  tree->Root()->SetBrowseFolder(bfCustomPath);
  tree->Root()->SetCustomPath(folder);
  tree->SetParent(form);
  tree->SetBounds(0, 0, 400, 560);
  Application->ProcessMessages();
  TTreeNode* root = tree->Items()->GetFirstNode();
  root->Expand(false);
  Application->ProcessMessages();
  auto* producer = tree->ProducerOf(root);
  const std::string added = folder + "/file05000a.txt";
  for (auto _ : state) {
    state.PauseTiming();
    if (FILE* f = std::fopen(added.c_str(), "wb")) std::fclose(f);
    state.ResumeTiming();
    tree->Reconcile(producer);
    state.PauseTiming();
    if (root->Count() != kFiles + 1 || !ChildNamed(root, "file05000a.txt")) state.SkipWithError("the new file's node is missing");
    unlink(added.c_str());
    tree->Reconcile(producer);
    state.ResumeTiming();
  }
  // The baseline: the whole tree rebuilt from the folder (what the change cost without the reconcile).
  const auto start = std::chrono::steady_clock::now();
  tree->RefreshTree();
  state.counters["rebuild_ms"] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  state.counters["target_ms"] = 50;
  FinishBench(form, folder);
}
BENCHMARK(BM_ShellTreeReconcileOneAdded)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
