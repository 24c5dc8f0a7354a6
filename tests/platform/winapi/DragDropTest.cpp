// Drag and drop: the drag loop over registered targets (enter once, over at each step, leave, drop with
// the keys), cancelling, another program's windows as targets and as sources (the XDND messages the
// headless driver plays), and the text of a list of files.

#include <unistd.h>

#include <cctype>

#include "MutationLoop.h"
#include "Support.h"
#include "winapi/DragDrop.h"

using namespace wt;

namespace {

// A target that logs what it is asked and answers with a fixed effect (restricted to what is allowed).
class RecordingTarget : public IDropTarget {
public:
  explicit RecordingTarget(std::string name, DWORD answer = DROPEFFECT_COPY) : FName(std::move(name)), FAnswer(answer) {}
  HRESULT DragEnter(IDataObject* data, DWORD keys, POINT pt, DWORD* effect) override {
    std::string bytes;
    data->GetData(CFSTR_URILIST, bytes);
    Log.push_back(FName + " enter " + Keys(keys) + " " + At(pt) + " " + bytes);
    *effect &= FAnswer;
    return S_OK;
  }
  HRESULT DragOver(DWORD keys, POINT pt, DWORD* effect) override {
    Log.push_back(FName + " over " + Keys(keys) + " " + At(pt));
    *effect &= FAnswer;
    return S_OK;
  }
  HRESULT DragLeave() override {
    Log.push_back(FName + " leave");
    return S_OK;
  }
  HRESULT Drop(IDataObject* data, DWORD keys, POINT pt, DWORD* effect) override {
    std::string bytes;
    data->GetData(CFSTR_URILIST, bytes);
    Log.push_back(FName + " drop " + Keys(keys) + " " + At(pt) + " " + bytes);
    *effect &= FAnswer;
    return S_OK;
  }
  static std::string Keys(DWORD k) {
    std::string s;
    if (k & MK_LBUTTON) s += "L";
    if (k & MK_CONTROL) s += "C";
    if (k & MK_SHIFT) s += "S";
    return s.empty() ? "-" : s;
  }
  static std::string At(POINT p) { return std::to_string(p.x) + "," + std::to_string(p.y); }
  std::vector<std::string> Log;

private:
  std::string FName;
  DWORD FAnswer;
};

class Source : public IDropSource {
public:
  HRESULT QueryContinueDrag(BOOL escape, DWORD keys) override {
    if (escape) return DRAGDROP_S_CANCEL;
    return (keys & MK_LBUTTON) ? S_OK : DRAGDROP_S_DROP;
  }
  HRESULT GiveFeedback(DWORD effect) override {
    Effects.push_back(effect);
    return DRAGDROP_S_USEDEFAULTCURSORS;
  }
  std::vector<DWORD> Effects;
};

class DragDrop : public WinapiTest {
protected:
  void SetUp() override {
    WinapiTest::SetUp();
    A = Make("A", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 200);
    B = Make("B", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 0, 200, 200);
    BChild = Make("BC", WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, B);
    Run();
    // The button goes down on A: the drag starts from there.
    headless::MouseMove(50, 50);
    headless::MouseDown();
    Run();
  }
  HWND A = nullptr, B = nullptr, BChild = nullptr;
  TMemoryDataObject Data{CFSTR_URILIST, "file:///tmp/a\r\n"};
  Source Src;
};

}  // namespace

TEST_F(DragDrop, RegisteredTargetIsEnteredAskedAndDroppedOnWithTheKeys) {
  RecordingTarget t("B");
  ASSERT_EQ(RegisterDragDrop(B, &t), S_OK);
  EXPECT_EQ(RegisterDragDrop(B, &t), DRAGDROP_E_ALREADYREGISTERED);
  headless::MouseMove(360, 60);  // over B's child: B's target takes it
  headless::KeyDown(VK_CONTROL);
  headless::MouseMove(361, 61);
  headless::MouseUp();
  DWORD effect = 99;
  EXPECT_EQ(DoDragDrop(&Data, &Src, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_FALSE(IsInDragLoop());
  EXPECT_EQ(t.Log, (Lines{"B enter L 360,60 file:///tmp/a\r\n", "B over LC 360,60", "B over LC 361,61",
                          "B drop C 361,61 file:///tmp/a\r\n"}));
  EXPECT_EQ(Src.Effects, (std::vector<DWORD>{DROPEFFECT_NONE, DROPEFFECT_COPY, DROPEFFECT_COPY, DROPEFFECT_COPY}));
  EXPECT_EQ(RevokeDragDrop(B), S_OK);
  EXPECT_EQ(RevokeDragDrop(B), DRAGDROP_E_NOTREGISTERED);
  // The input went to the loop, not to the windows.
  Log({WM_MOUSEMOVE, WM_LBUTTONUP, WM_KEYDOWN});
  Run();
  EXPECT_TRUE(Logged().empty());
  headless::KeyUp(VK_CONTROL);
  Run();
}

TEST_F(DragDrop, LeavingATargetAndEscapeCancel) {
  RecordingTarget t("B");
  RegisterDragDrop(B, &t);
  headless::MouseMove(360, 60);
  headless::KeyPress(VK_F24);     // (moves queued one after the other would make one)
  headless::MouseMove(100, 100);  // back over A: B is left
  headless::KeyPress(VK_F24);
  headless::MouseMove(360, 60);  // and entered again
  headless::KeyPress(VK_ESCAPE);
  DWORD effect = 99;
  EXPECT_EQ(DoDragDrop(&Data, &Src, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(t.Log, (Lines{"B enter L 360,60 file:///tmp/a\r\n", "B over L 360,60", "B over L 360,60", "B leave",
                          "B enter L 360,60 file:///tmp/a\r\n", "B leave"}));
  headless::MouseUp();
  Run();
}

TEST_F(DragDrop, ATargetThatTakesNothingIsLeftInsteadOfDroppedOn) {
  RecordingTarget t("B", DROPEFFECT_LINK);
  RegisterDragDrop(B, &t);
  headless::MouseMove(360, 60);
  headless::MouseUp();
  DWORD effect = 99;
  EXPECT_EQ(DoDragDrop(&Data, &Src, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
  EXPECT_EQ(effect, DROPEFFECT_NONE);
  EXPECT_EQ(t.Log.back(), "B leave");
}

TEST_F(DragDrop, AnotherProgramsWindowIsAskedInItsProtocol) {
  RecordingTarget t("B");
  RegisterDragDrop(B, &t);
  headless::AddForeignWindow(RECT{600, 300, 700, 400}, {"text/plain", CFSTR_URILIST}, DROPEFFECT_COPY);
  headless::MouseMove(360, 60);
  headless::KeyDown(VK_SHIFT);    // proposes a move; the other program copies all the same
  headless::MouseMove(650, 350);  // B is left for the other program's window
  headless::KeyUp(VK_SHIFT);
  headless::MouseMove(651, 351);
  headless::MouseUp();
  DWORD effect = 99;
  EXPECT_EQ(DoDragDrop(&Data, &Src, DROPEFFECT_COPY | DROPEFFECT_MOVE, &effect), DRAGDROP_S_DROP);
  EXPECT_EQ(effect, DROPEFFECT_COPY);
  EXPECT_EQ(t.Log.back(), "B leave");
  EXPECT_EQ(headless::ForeignLog(),
            (Lines{"XdndEnter text/uri-list", "XdndPosition 650,350 move", "XdndPosition 650,350 copy",
                   "XdndPosition 651,351 copy", "XdndDrop", "data text/uri-list file:///tmp/a\r\n",
                   "XdndFinished copy"}));
}

TEST_F(DragDrop, AnotherProgramsWindowThatTakesNoneOfTheFormatsHearsLeave) {
  headless::AddForeignWindow(RECT{600, 300, 700, 400}, {"image/png"}, DROPEFFECT_COPY);
  headless::MouseMove(650, 350);
  headless::MouseUp();
  DWORD effect = 99;
  EXPECT_EQ(DoDragDrop(&Data, &Src, DROPEFFECT_COPY, &effect), DRAGDROP_S_CANCEL);
  EXPECT_EQ(headless::ForeignLog(), (Lines{"XdndEnter text/uri-list", "XdndPosition 650,350 copy", "XdndLeave"}));
}

TEST_F(DragDrop, AnotherProgramsDragOverOurWindows) {
  headless::MouseUp();
  Run();
  RecordingTarget t("B", DROPEFFECT_COPY | DROPEFFECT_MOVE);
  RegisterDragDrop(B, &t);
  headless::XdndEnter({"text/plain", CFSTR_URILIST});
  EXPECT_EQ(headless::XdndPosition(100, 100, DROPEFFECT_COPY), DROPEFFECT_NONE);  // A takes nothing
  EXPECT_EQ(headless::XdndPosition(360, 60, DROPEFFECT_MOVE), DROPEFFECT_MOVE);
  EXPECT_EQ(headless::XdndPosition(362, 62, DROPEFFECT_LINK), DROPEFFECT_NONE);  // B does not link
  EXPECT_EQ(headless::XdndPosition(363, 63, DROPEFFECT_COPY), DROPEFFECT_COPY);
  std::string format;
  EXPECT_EQ(headless::XdndDrop("file:///x%20y\r\n", &format), DROPEFFECT_COPY);
  EXPECT_EQ(format, CFSTR_URILIST);
  EXPECT_EQ(t.Log, (Lines{"B enter L 360,60 ", "B over L 362,62", "B over L 363,63", "B drop - 363,63 file:///x%20y\r\n"}));
  // A drag that leaves: the target hears it; a drop without a drag does nothing.
  t.Log.clear();
  headless::XdndEnter({CFSTR_URILIST});
  headless::XdndPosition(360, 60, DROPEFFECT_COPY);
  headless::XdndLeave();
  EXPECT_EQ(t.Log, (Lines{"B enter L 360,60 ", "B leave"}));
  EXPECT_EQ(headless::XdndDrop("file:///x\r\n"), DROPEFFECT_NONE);
}

// ---- the text of a list of files -----------------------------------------------------------------------------

TEST(FileUris, PathsRoundTripPercentEncoded) {
  const std::vector<std::string> paths = {"/tmp/a b/файл.txt", "/x/100%#?&=+;", "/only-safe_chars.~/x"};
  const std::string text = FileUrisFromPaths(paths);
  EXPECT_EQ(text.substr(0, text.find("\r\n")), "file:///tmp/a%20b/%D1%84%D0%B0%D0%B9%D0%BB.txt");
  EXPECT_NE(text.find("file:///x/100%25%23%3F%26%3D%2B%3B\r\n"), std::string::npos);
  EXPECT_EQ(PathsFromFileUris(text), paths);
}

TEST(FileUris, ReadsOnlyLocalFileUris) {
  struct Case {
    const char* text;
    std::vector<std::string> paths;
  };
  const Case cases[] = {
      {"file:///a\r\nfile:///b\n", {"/a", "/b"}},
      {"FILE://localhost/c%2fd", {"/c/d"}},
      {"# a comment\r\nfile:///e\r\n\r\n", {"/e"}},
      {"file://otherhost/f\r\nhttp://example/g\r\nfile:h\r\nfile://\r\n", {}},
      {"file:///bad%2\r\nfile:///bad%zz\r\nfile:///nul%00x\r\nfile:///q?x=1\r\nfile:///ok", {"/ok"}},
      {"file:///tab\there", {"/tab\there"}},
  };
  for (const Case& c : cases) EXPECT_EQ(PathsFromFileUris(c.text), c.paths) << c.text;
  // Longer than the limit: passed over.
  EXPECT_TRUE(PathsFromFileUris("file:///" + std::string(MaxUriPathBytes + 1, 'x')).empty());
}

TEST(FileUris, ThisMachinesOwnHostNameIsLocal) {
  char host[256] = {};
  ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
  ASSERT_NE(host[0], 0);
  std::string upper = host;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The host as the machine names itself, in any case; a name that only begins or ends like it is another.
  const std::string text = "file://" + std::string(host) + "/tmp/a%20b\r\nfile://" + upper + "/c\r\nfile://" +
                           std::string(host) + "x/d\r\nfile://x" + std::string(host) + "/e\r\n";
  EXPECT_EQ(PathsFromFileUris(text), (std::vector<std::string>{"/tmp/a b", "/c"}));
}

TEST(FileUris, DamagedListsAreReadWithinBounds) {
  const std::string valid =
      FileUrisFromPaths({"/tmp/a b/файл.txt", "/home/u/Backups/db 1.fbk", "/x/%y"}) + "# end\r\nfile://localhost/z\r\n";
  mutation::Run(valid, [](const std::string& input) {
    for (const std::string& p : PathsFromFileUris(input)) {
      ASSERT_FALSE(p.empty());
      ASSERT_EQ(p[0], '/');
      ASSERT_LE(p.size(), MaxUriPathBytes);
      ASSERT_EQ(p.find('\0'), std::string::npos);
    }
  });
}
