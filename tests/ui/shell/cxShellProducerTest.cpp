// The producer protocol with a gatherer whose fetches the test holds and releases: queue order, dedupe,
// priority, pause nesting, cancelling while a fetch is in hand.
#include <condition_variable>
#include <mutex>
#include <thread>

#include "ShellSupport.h"
#include "ui/shell/cxShellControls.h"

using shell_test::ShellTest;

namespace {

// Records what the gatherer reports. ItemInfoFetched and NotifyRequestDone can run while the
// test's own thread goes on, so they write Fetched and Done under M and signal Cond; Wait,
// FetchedNames and DoneCount read under the same mutex.
class TTestProducer : public TcxCustomItemProducer {
  RTL_CLASS(TTestProducer, TcxCustomItemProducer)
public:
  explicit TTestProducer(TcxShellItemsInfoGatherer* g) : TcxCustomItemProducer(nullptr), FGatherer(g) {}
  // Cleared here because virtual calls made after this body no longer reach this class's
  // overrides, GetGatherer among them.
  ~TTestProducer() override { ClearItems(); }
  bool FetchAllInBackground() override { return Background; }
  DWORD GetEnumFlags() override { return SHCONTF_FOLDERS | SHCONTF_NONFOLDERS; }
  TcxShellItemsInfoGatherer* GetGatherer() override { return FGatherer; }
  bool CanShowInfoTips() override { return true; }
  void ItemInfoFetched(TcxShellItemInfo* item) override {
    std::unique_lock<std::mutex> lock(M);
    Fetched.push_back(PidlItemName(item->ItemPidl));
    // An empty Gate holds nothing. Otherwise the fetch of the item with that name stops here until
    // Open is set; the wait gives M up meanwhile, so the test can still look at the records and
    // set Open.
    if (!Gate.empty() && Fetched.back() == Gate) {
      InGate = true;
      Cond.notify_all();
      Cond.wait(lock, [&] { return Open; });
    }
  }
  void NotifyRequestDone(const TcxShellInfoRequest& r) override {
    std::lock_guard<std::mutex> lock(M);
    Done.push_back(r.Index);
    Cond.notify_all();
  }
  void NotifyItemCount(int32_t count) override { Count = count; }

  // Waits (bounded) until pred holds under the producer's test mutex.
  template <class Pred>
  bool Wait(Pred pred) {
    std::unique_lock<std::mutex> lock(M);
    // The predicate runs with M held, so it reads Done or InGate directly; calling DoneCount or
    // FetchedNames from it would lock M a second time on the same thread. A timeout gives false
    // instead of hanging the run.
    return Cond.wait_for(lock, std::chrono::seconds(5), pred);
  }
  std::vector<std::string> FetchedNames() {
    std::lock_guard<std::mutex> lock(M);
    return Fetched;
  }
  size_t DoneCount() {
    std::lock_guard<std::mutex> lock(M);
    return Done.size();
  }
  std::string Name(int32_t i) {
    TcxProducerReadLock read(this);
    return PidlItemName(Item(i)->ItemPidl);
  }

  bool Background = false;
  int32_t Count = -1;
  std::mutex M;
  std::condition_variable Cond;
  std::vector<std::string> Fetched;
  std::vector<int32_t> Done;
  std::string Gate;
  bool InGate = false;
  bool Open = false;

private:
  // Not owned: each test declares its gatherer before its producers, so it is destroyed after
  // them.
  TcxShellItemsInfoGatherer* FGatherer;
};
RTL_DEFINE_CLASS(TTestProducer)

using Queue = std::vector<std::pair<TcxCustomItemProducer*, int32_t>>;

class ProducerTest : public ShellTest {
protected:
  void Fill(TTestProducer& p, int32_t preload = 0) {
    TcxPidlHolder root(T.Pidl());
    p.ProcessFolder(TcxShellFolder::Bind(root.Get()), root.Get(), preload);
  }
  void MakeFiles() {
    T.File("b.txt");
    T.File("A.txt");
    T.Dir("zdir");
    T.Dir("Cdir");
    T.File("bad\xFFname");
  }
};

}  // namespace

TEST_F(ProducerTest, FoldersComeFirstThenNamesIgnoringCase) {
  MakeFiles();
  TcxShellItemsInfoGatherer g(nullptr);
  TTestProducer p(&g);
  Fill(p, 2);
  ASSERT_EQ(p.Count, 5);
  const char* order[] = {"Cdir", "zdir", "A.txt", "b.txt", "bad\xFFname"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(p.Name(i), order[i]);
  int fetched = 0;
  {
    TcxProducerReadLock read(&p);
    for (int i = 0; i < p.ItemCount(); ++i) fetched += p.Item(i)->InfoFetched ? 1 : 0;
  }
  EXPECT_EQ(fetched, 2);  // the preloaded ones only: nothing else was queued
  TcxPidlHolder b(CreateItemPidl("b.txt"));
  EXPECT_EQ(p.IndexOfPidl(b.Get()), 3);
  TcxPidlHolder none(CreateItemPidl("none"));
  EXPECT_EQ(p.IndexOfPidl(none.Get()), -1);
  EXPECT_NE(p.GetInfoTip(3, 200).find("Тип: Text Document"), String::npos);
  // The limit counts letters, not bytes: these three take two bytes each in UTF-8.
  EXPECT_EQ(p.GetInfoTip(3, 3), "Тип");
}

TEST_F(ProducerTest, BackgroundFetchReachesEveryItem) {
  MakeFiles();
  TcxShellItemsInfoGatherer g(nullptr);
  TTestProducer p(&g);
  p.Background = true;
  Fill(p);
  ASSERT_TRUE(p.Wait([&] { return p.Done.size() == 5; }));
  TcxProducerReadLock read(&p);
  for (int i = 0; i < p.ItemCount(); ++i) EXPECT_TRUE(p.Item(i)->InfoFetched) << i;
}

TEST_F(ProducerTest, QueueKeepsOneRequestPerItemAndPriorityGoesFirst) {
  MakeFiles();
  TcxShellItemsInfoGatherer g(nullptr);
  TTestProducer p(&g);
  Fill(p);
  g.Pause();
  g.AddRequest(&p, 0, false);
  g.AddRequest(&p, 1, false);
  g.AddRequest(&p, 2, false);
  g.AddRequest(&p, 1, false);  // already queued
  g.AddRequest(&p, 2, true);   // to the head
  g.AddRequest(&p, 4, true);   // new, at the head
  // 0, 1, 2 are queued in order and the second 1 changes nothing; 2 moves to the head, giving 2,
  // 0, 1; then 4 goes before it, giving 4, 2, 0, 1. The pause keeps them from being taken before
  // the comparison.
  EXPECT_EQ(g.Queue(), (Queue{{&p, 4}, {&p, 2}, {&p, 0}, {&p, 1}}));
  g.Pause();  // nested: no wait, still paused
  g.Resume();
  // One Resume undoes one of the two pauses. The sleep gives a gatherer that wrongly started time
  // to show it in DoneCount.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(p.DoneCount(), 0u);
  g.Resume();
  ASSERT_TRUE(p.Wait([&] { return p.Done.size() == 4; }));
  EXPECT_EQ(p.FetchedNames(), (std::vector<std::string>{"bad\xFFname", "A.txt", "Cdir", "zdir"}));
}

TEST_F(ProducerTest, CancelWhileFetchingReturnsAfterThatFetchIsDone) {
  MakeFiles();
  TcxShellItemsInfoGatherer g(nullptr);
  TTestProducer p(&g);
  Fill(p);
  p.Gate = "Cdir";
  g.Pause();
  // Item 0 is Cdir, the gated one, so its fetch is held while 1 to 3 are still queued.
  for (int i = 0; i < 4; ++i) g.AddRequest(&p, i, false);
  g.Resume();
  ASSERT_TRUE(p.Wait([&] { return p.InGate; }));
  // CancelRequests blocks this thread until the held fetch ends, so another one must open the
  // gate. The delay lets the cancel begin first.
  std::thread later([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    std::lock_guard<std::mutex> lock(p.M);
    p.Open = true;
    p.Cond.notify_all();
  });
  // A message waiting in the queue stays there: the cancel does not run the message loop.
  HWND wnd = CreateWindowEx(0, "STATIC", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The window procedure below is a lambda turned into a plain function pointer, so it can capture
  // nothing. That is why the counter and the old procedure are static, and why the counter is
  // reset for a repeated run.
  static int delivered = 0;
  static WNDPROC inherited = nullptr;
  delivered = 0;
  inherited = reinterpret_cast<WNDPROC>(
      SetWindowLongPtr(wnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
                         if (m == WM_USER + 7) ++delivered;
                         return CallWindowProc(inherited, h, m, w, l);
                       })));
  PostMessage(wnd, WM_USER + 7, 0, 0);
  g.CancelRequests(&p);
  later.join();
  EXPECT_EQ(delivered, 0);
  headless::RunUntilIdle();
  EXPECT_EQ(delivered, 1);
  DestroyWindow(wnd);
  EXPECT_TRUE(g.Queue().empty());
  // The fetch in hand ended and was notified before the cancel returned; no other item was served.
  EXPECT_EQ(p.FetchedNames(), std::vector<std::string>{"Cdir"});
  EXPECT_EQ(p.DoneCount(), 1u);
}

TEST_F(ProducerTest, StaleAndVanishedWork) {
  MakeFiles();
  TcxShellItemsInfoGatherer g(nullptr);
  TTestProducer p(&g);
  Fill(p);
  g.AddRequest(&p, 99, false);  // beyond the items: dropped silently
  // Queued after 99, so once this one is done the stale request has been passed over, and Done
  // holding just 0 shows that 99 was not notified.
  g.AddRequest(&p, 0, false);
  ASSERT_TRUE(p.Wait([&] { return p.Done.size() == 1; }));
  EXPECT_EQ(p.Done, std::vector<int32_t>{0});
  // A folder that went away gives no count and no items.
  T.Dir("gone");
  TcxPidlHolder gone(T.Pidl("gone"));
  auto folder = TcxShellFolder::Bind(gone.Get());
  // Removed only after Bind, so that the listing fails and not the binding.
  rmdir(T.Path("gone").c_str());
  TTestProducer q(&g);
  q.ProcessFolder(folder, gone.Get(), 0);
  EXPECT_EQ(q.Count, -1);
  EXPECT_EQ(q.ItemCount(), 0);
}
