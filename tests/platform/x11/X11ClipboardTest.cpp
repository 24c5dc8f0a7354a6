// The clipboard against other programs that hold it, on the real X server: the real xclip and xsel with
// long texts (xsel's 15 MB on busy cores too), and a holder of the tests' own that answers late, never, in
// pieces without a size, slowly, stops half way, switches type or format half way, or holds more than the
// program takes; a slow transfer keeps the windows on the screen; a holder given up on, a text refused as
// too long and a switch half way are told to the program, and a holder given up on, like one that got the
// window of one that has gone, is asked again at the next paste; a paste asks once however often its
// editor reads; and a loss of the clipboard older than the program's last copy leaves the clipboard the
// program's.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "X11ClipboardHolder.h"
#include "X11FormsFixture.h"
#include "X11Steps.h"
#include "forms/Forms.h"
#include "ui/editors/cxTextEdit.h"
#include "winapi/Windows.h"
#include "winapi/X11Backend.h"

// A namespace of its own: the folder's sources are built in batches, where anonymous namespaces meet.
namespace x11clipboard_test {

constexpr unsigned long kXkControlL = 0xFFE3, kXkV = 0x0076;

// The text on our clipboard as a paste reads it (empty when it holds none).
std::string PastedText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return "(the clipboard is open)";
  if (HANDLE d = GetClipboardData(CF_TEXT)) {
    text = static_cast<const char*>(GlobalLock(d));
    GlobalUnlock(d);
  }
  CloseClipboard();
  return text;
}

// Puts text on our clipboard as a copy in the program does.
void CopyText(const std::string& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
  std::memcpy(GlobalLock(g), text.c_str(), text.size() + 1);
  GlobalUnlock(g);
  SetClipboardData(CF_TEXT, g);
  CloseClipboard();
}

// Lines of about the size given, ended by LF as another program's text is.
std::string LongLfText(size_t bytes) {
  std::string out;
  for (int i = 0; out.size() < bytes; ++i) out += "строка " + std::to_string(i) + " текста из другой программы\n";
  return out;
}

std::string WithCrLf(const std::string& lf) {
  std::string out;
  for (char c : lf) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Runs `reads` as the handling of a message the loop took: the reads of one user action (a key's).
void InOneAction(const std::function<void()>& reads) {
  PostThreadMessage(GetCurrentThreadId(), WM_NULL, 0, 0);
  MSG m;
  ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
  reads();
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
}

using Script = x11clip::Holder::Script;

class X11ClipboardTest : public x11steps::FormsFixture {
protected:
  void SetUp() override {
    FormsFixture::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    watcher_ = std::make_unique<x11clip::Watcher>(display_);
    ASSERT_TRUE(watcher_->Ok());
  }
  void TearDown() override {
    watcher_.reset();
    FormsFixture::TearDown();
  }
  // What another program gets when it asks for our clipboard as text.
  std::string FetchedByAnotherProgram() {
    return watcher_->Fetch("UTF8_STRING", [] {
      Application->ProcessMessages();
      winapi::FlushX11Backend();
    });
  }

  std::unique_ptr<x11clip::Watcher> watcher_;
};

// xclip and xsel holding long texts: pasted whole. xclip sends a text past a megabyte in pieces announced
// without a size; xsel in pieces of a few KiB announced with it.
TEST_F(X11ClipboardTest, LongTextsOfRealProgramsArePastedWhole) {
  if (!x11clip::OnPath("xclip") || !x11clip::OnPath("xsel"))
    GTEST_SKIP() << "xclip or xsel is not installed (scripts/deps.sh installs them)";
  scratch::Folder folder("vorn-clipboard");
  const std::string file = folder.File("copied.txt");
  struct Case {
    const char* program;
    size_t bytes;
  } cases[] = {{"xclip", 1258291}, {"xclip", 4u << 20}, {"xsel", 1258291}, {"xsel", 4u << 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.program) + ", " + std::to_string(c.bytes) + " bytes");
    const std::string text = LongLfText(c.bytes);
    std::ofstream(file, std::ios::binary) << text;
    const bool xclip = std::string(c.program) == "xclip";
    std::vector<std::string> argv = xclip ? std::vector<std::string>{"xclip", "-quiet", "-selection", "clipboard", "-i", file}
                                          : std::vector<std::string>{"xsel", "--nodetach", "--clipboard", "--input"};
    {
      x11clip::ProgramHolder holder(display_, argv, xclip ? "" : file);
      ASSERT_TRUE(holder.Started());
      ASSERT_TRUE(watcher_->AwaitOwnerOtherThan(0, 30000, [&] { return !holder.Running(); }))
          << c.program << " never held the clipboard";
      const std::string pasted = PastedText();
      EXPECT_EQ(pasted.size(), WithCrLf(text).size());
      EXPECT_TRUE(pasted == WithCrLf(text)) << "the text pasted differs";
    }
    // Gone with its program: the next one is told from it by the server, whatever window it gets.
    ASSERT_TRUE(watcher_->AwaitNoOwner(10000));
  }
}

// An announcement of pieces without a size is a text of unknown size: taken piece by piece.
TEST_F(X11ClipboardTest, PiecesAnnouncedWithoutASizeArePastedWhole) {
  x11clip::Holder holder(display_);
  ASSERT_TRUE(holder.Ok());
  for (const bool sizeless : {true, false}) {
    SCOPED_TRACE(sizeless ? "without a size" : "with its size");
    const std::string text = LongLfText(600u << 10) + (sizeless ? "без размера" : "с размером");
    holder.Copy(text, Script{.pieceBytes = 64u << 10, .sizeless = sizeless});
    const std::string pasted = PastedText();
    EXPECT_EQ(pasted.size(), WithCrLf(text).size());
    EXPECT_TRUE(pasted == WithCrLf(text)) << "the text pasted differs";
  }
}

// A holder that sends its text steadily but slowly, in pieces each well within the wait for one, is read
// however long the whole takes (here past 15 s). Meanwhile the program shows it is busy and its windows
// stay on the screen: what another program's window uncovered goes back, and a window's change waiting to
// be painted is painted and put.
struct LongRead {
  bool reading = false;
  const x11clip::Holder* holder = nullptr;
  int lastPiece = 0;  // the holder has written the whole text once it has written this many pieces
  HWND covered = nullptr, changed = nullptr;
  int coveredPuts = 0, changedPuts = 0, puts = 0, busyPuts = 0;
};
LongRead gLongRead;

void NoteLongReadPut(HWND window, const RECT&) {
  LongRead& r = gLongRead;
  if (!r.reading || r.holder->Pieces() >= r.lastPiece) return;
  ++r.puts;
  if (GetCursor() == LoadCursor(nullptr, IDC_WAIT)) ++r.busyPuts;
  if (window == r.covered && r.holder->Exposed()) ++r.coveredPuts;
  if (window == r.changed) ++r.changedPuts;
}

TEST_F(X11ClipboardTest, ASteadyButSlowHolderIsPastedWholeWhileTheWindowsKeepShowing) {
  auto* covered = New<TForm>(Application, 0);
  covered->SetCaption("долгая вставка: открытое окно");
  covered->SetBounds(100, 100, 300, 150);
  covered->Show();
  auto* changed = New<TForm>(Application, 0);
  changed->SetCaption("долгая вставка: окно с изменением");
  changed->SetBounds(450, 100, 300, 150);
  changed->Show();
  x11peer::WmPeer looker(display_);
  ASSERT_TRUE(looker.Ok());
  unsigned long coveredWindow = 0;
  ASSERT_TRUE(x11steps::PumpUntil(
      [&] { return winapi::X11BackendSettled() && (coveredWindow = looker.Find("долгая вставка: открытое окно")) != 0; }, 20000));
  // 12 pieces and the empty last one, each 1.5 s after the one before was taken: about 19.5 s in all.
  constexpr size_t kPiece = 176u << 10;
  constexpr int kPieces = 12;
  const std::string text = LongLfText(kPieces * kPiece - 4096);
  ASSERT_GT(text.size(), (kPieces - 1) * kPiece);
  ASSERT_LE(text.size(), kPieces * kPiece);
  x11clip::Holder holder(display_);
  ASSERT_TRUE(holder.Ok());
  holder.Copy(text, Script{.pieceBytes = kPiece, .pieceGapMs = 1500});
  holder.ExposeAfter(3, coveredWindow);
  gLongRead = LongRead{false, &holder, kPieces + 1, covered->Handle(), changed->Handle()};
  winapi::SetX11PresentObserver(&NoteLongReadPut);
  std::string pasted;
  const auto start = std::chrono::steady_clock::now();
  InOneAction([&] {
    InvalidateRect(changed->Handle(), nullptr, TRUE);
    gLongRead.reading = true;
    pasted = PastedText();
    gLongRead.reading = false;
  });
  const auto took = std::chrono::steady_clock::now() - start;
  winapi::SetX11PresentObserver(nullptr);
  ASSERT_GE(took, std::chrono::seconds(15)) << "the transfer took no more than 15 s: the case is not made";
  EXPECT_EQ(pasted.size(), WithCrLf(text).size());
  EXPECT_TRUE(pasted == WithCrLf(text)) << "the text pasted differs";
  EXPECT_EQ(holder.TextRequests(), 1);
  EXPECT_TRUE(holder.Exposed());
  EXPECT_GT(gLongRead.coveredPuts, 0) << "what another window uncovered was not put back during the transfer";
  EXPECT_GT(gLongRead.changedPuts, 0) << "the change waiting to be painted was not painted during the transfer";
  EXPECT_EQ(gLongRead.busyPuts, gLongRead.puts) << "the windows did not show the busy cursor during the transfer";
  EXPECT_NE(GetCursor(), LoadCursor(nullptr, IDC_WAIT)) << "the busy cursor stayed after the transfer";
  covered->Free();
  changed->Free();
}

// xsel holding 15 MB, it and the program on two cores that stress-ng keeps busy (six workers a core, a load
// of 12 on them): pasted whole, however long its many small pieces take to come on such a machine.
TEST_F(X11ClipboardTest, FifteenMegabytesOfXselArePastedWholeOnBusyCores) {
  if (!x11clip::OnPath("xsel")) GTEST_SKIP() << "xsel is not installed (scripts/deps.sh installs it)";
  if (!x11clip::OnPath("stress-ng")) GTEST_SKIP() << "stress-ng is not installed (scripts/deps.sh installs it)";
  scratch::Folder folder("vorn-clipboard");
  const std::string file = folder.File("copied.txt");
  std::string expected;
  {
    const std::string text = LongLfText(15u << 20);
    std::ofstream(file, std::ios::binary) << text;
    expected = WithCrLf(text);
  }
  std::string pasted;
  {
    x11clip::CoresBusy busy(6);
    ASSERT_TRUE(busy.Started()) << "stress-ng did not start";
    x11clip::ProgramHolder holder(display_, {"xsel", "--nodetach", "--clipboard", "--input"}, file);
    ASSERT_TRUE(holder.Started());
    ASSERT_TRUE(watcher_->AwaitOwnerOtherThan(0, 60000, [&] { return !holder.Running(); })) << "xsel never held the clipboard";
    pasted = PastedText();
  }
  EXPECT_EQ(pasted.size(), expected.size());
  EXPECT_TRUE(pasted == expected) << "the text pasted differs";
}

// The program is told of a paste given up on once its handling is over (it may show a message then).
int gToldGivenUp = 0;
void NoteGivenUp() { ++gToldGivenUp; }

// A holder given up on (no answer in time, or pieces that stopped) spares the rest of that paste the wait,
// and is asked again at the next: a copy it made since is pasted. The program is told of the paste given up
// on, once, after that paste.
TEST_F(X11ClipboardTest, AHolderGivenUpOnIsAskedAgainAtTheNextPaste) {
  struct Case {
    const char* what;
    Script given;
  } cases[] = {
      {"no answer", Script{.hung = true}},
      {"pieces that stopped", Script{.pieceBytes = 64u << 10, .stallAfter = 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    x11clip::Holder holder(display_);
    ASSERT_TRUE(holder.Ok());
    holder.Copy(LongLfText(600u << 10), c.given);
    gToldGivenUp = 0;
    winapi::SetForeignClipboardGivenUpHandler(&NoteGivenUp);
    InOneAction([&] {
      EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
      EXPECT_EQ(PastedText(), "");
      EXPECT_EQ(PastedText(), "");
      EXPECT_EQ(gToldGivenUp, 0) << "told in the middle of the paste";
    });
    EXPECT_EQ(holder.TextRequests(), 1) << "the paste asked more than once";
    EXPECT_TRUE(x11steps::PumpUntil([] { return gToldGivenUp > 0; }, 10000)) << "the paste given up on was not told";
    holder.Copy("скопировано заново", Script{});
    EXPECT_EQ(PastedText(), "скопировано заново");
    EXPECT_EQ(PastedText(), "скопировано заново");
    EXPECT_EQ(holder.TextRequests(), 3);
    x11steps::PumpUntil([] { return false; }, 100);
    EXPECT_EQ(gToldGivenUp, 1) << "a paste given up on was told more than once, or one pasted was told";
    winapi::SetForeignClipboardGivenUpHandler(nullptr);
  }
}

// The program is told of a paste refused as longer than it takes once its handling is over.
int gToldTooLong = 0;
void NoteTooLong() { ++gToldTooLong; }

// A text past the program's 16 MiB, whole, in pieces announced with its size, or in pieces without one:
// nothing is pasted, the program is told once, after that paste (not as given up on), the pieces still to
// come are taken out to the last, and the next copy of the holder is pasted.
TEST_F(X11ClipboardTest, ATextLongerThanTheProgramTakesIsRefusedAndToldOnce) {
  constexpr size_t kPiece = 256u << 10;
  const std::string text = LongLfText((16u << 20) + (64u << 10));
  const int allPieces = static_cast<int>((text.size() + kPiece - 1) / kPiece) + 1;  // the empty last one too
  struct Case {
    const char* what;
    Script given;
  } cases[] = {
      {"whole", Script{}},
      {"pieces with the size", Script{.pieceBytes = kPiece}},
      {"pieces without a size", Script{.pieceBytes = kPiece, .sizeless = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    x11clip::Holder holder(display_);
    ASSERT_TRUE(holder.Ok());
    holder.Copy(text, c.given);
    gToldTooLong = gToldGivenUp = 0;
    winapi::SetForeignClipboardTooLongHandler(&NoteTooLong);
    winapi::SetForeignClipboardGivenUpHandler(&NoteGivenUp);
    InOneAction([&] {
      EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
      EXPECT_EQ(PastedText(), "");
      EXPECT_EQ(gToldTooLong, 0) << "told in the middle of the paste";
    });
    EXPECT_EQ(holder.TextRequests(), 1) << "the paste asked more than once";
    EXPECT_TRUE(x11steps::PumpUntil([] { return gToldTooLong > 0; }, 10000)) << "the text refused was not told";
    if (c.given.pieceBytes > 0) {
      EXPECT_TRUE(x11steps::PumpUntil([&] { return holder.Pieces() == allPieces; }, 60000))
          << "the pieces of the refused text were not all taken out: " << holder.Pieces() << " of " << allPieces;
    }
    holder.Copy("скопировано заново", Script{});
    EXPECT_EQ(PastedText(), "скопировано заново");
    x11steps::PumpUntil([] { return false; }, 100);
    EXPECT_EQ(gToldTooLong, 1) << "a refused text was told more than once, or one pasted was told";
    EXPECT_EQ(gToldGivenUp, 0) << "a refused text was told as given up on";
    winapi::SetForeignClipboardTooLongHandler(nullptr);
    winapi::SetForeignClipboardGivenUpHandler(nullptr);
  }
}

// The program is told of a paste whose holder switched type or format part way once its handling is over.
int gToldSwitched = 0;
void NoteSwitched() { ++gToldSwitched; }

// A holder whose pieces switch part way to Latin-1 text, or to 16-bit items: nothing is pasted (its text
// is no one text), the program is told once, after that paste (not as given up on, nor as too long), the
// pieces still to come are taken out to the last, and the next copy of the holder is pasted.
TEST_F(X11ClipboardTest, AHolderThatSwitchesTypeOrFormatPartWayIsRefusedAndToldOnce) {
  constexpr size_t kPiece = 64u << 10;
  const std::string text = LongLfText(6 * kPiece - 100);
  const int allPieces = static_cast<int>((text.size() + kPiece - 1) / kPiece) + 1;  // the empty last one too
  struct Case {
    const char* what;
    Script given;
  } cases[] = {
      {"to Latin-1 text", Script{.pieceBytes = kPiece, .switchAfter = 2}},
      {"to 16-bit items", Script{.pieceBytes = kPiece, .switchAfter = 2, .switchFormat = true}},
      {"to 16-bit items, without a size", Script{.pieceBytes = kPiece, .sizeless = true, .switchAfter = 3, .switchFormat = true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    x11clip::Holder holder(display_);
    ASSERT_TRUE(holder.Ok());
    holder.Copy(text, c.given);
    gToldSwitched = gToldTooLong = gToldGivenUp = 0;
    winapi::SetForeignClipboardSwitchedHandler(&NoteSwitched);
    winapi::SetForeignClipboardTooLongHandler(&NoteTooLong);
    winapi::SetForeignClipboardGivenUpHandler(&NoteGivenUp);
    InOneAction([&] {
      EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
      EXPECT_EQ(PastedText(), "");
      EXPECT_EQ(gToldSwitched, 0) << "told in the middle of the paste";
    });
    EXPECT_EQ(holder.TextRequests(), 1) << "the paste asked more than once";
    EXPECT_TRUE(x11steps::PumpUntil([] { return gToldSwitched > 0; }, 10000)) << "the switch was not told";
    EXPECT_TRUE(x11steps::PumpUntil([&] { return holder.Pieces() == allPieces; }, 60000))
        << "the pieces after the switch were not all taken out: " << holder.Pieces() << " of " << allPieces;
    holder.Copy("скопировано заново", Script{});
    EXPECT_EQ(PastedText(), "скопировано заново");
    x11steps::PumpUntil([] { return false; }, 100);
    EXPECT_EQ(gToldSwitched, 1) << "a switch was told more than once, or a paste that took its text was told";
    EXPECT_EQ(gToldTooLong, 0) << "a switch was told as a text too long";
    EXPECT_EQ(gToldGivenUp, 0) << "a switch was told as a holder given up on";
    winapi::SetForeignClipboardSwitchedHandler(nullptr);
    winapi::SetForeignClipboardTooLongHandler(nullptr);
    winapi::SetForeignClipboardGivenUpHandler(nullptr);
  }
}

// The X server gives a program that connects after one has ended the numbers that one had: the next holder
// may hold the clipboard with the window of one given up on. It is asked.
TEST_F(X11ClipboardTest, ANewHolderWithTheWindowOfAGoneOneIsAsked) {
  unsigned long gone = 0;
  {
    x11clip::Holder first(display_);
    ASSERT_TRUE(first.Ok());
    first.Copy("не ответит", Script{.hung = true});
    EXPECT_EQ(PastedText(), "");
    gone = first.Window();
  }
  ASSERT_TRUE(watcher_->AwaitNoOwner(10000));
  x11clip::Holder next(display_);
  ASSERT_TRUE(next.Ok());
  ASSERT_EQ(next.Window(), gone) << "the server gave the new program other numbers: the case is not made";
  next.Copy("из новой программы", Script{});
  EXPECT_EQ(PastedText(), "из новой программы");
  EXPECT_EQ(next.TextRequests(), 1);
}

// Ctrl+V in a suite editor asks whether there is text, takes it, and has its window paste it: one transfer
// from the holder, which answers in a second.
TEST_F(X11ClipboardTest, OneCtrlVAsksTheHolderOnce) {
  auto* form = New<TForm>(Application, 0);
  form->SetCaption("Ctrl+V");
  form->SetBounds(200, 150, 360, 100);
  auto* field = New<TcxTextEdit>(form);
  field->SetBounds(16, 20, 320, 24);
  field->SetParent(form);
  form->SetActiveControl(field);
  form->Show();
  x11clip::Holder slow(display_);
  ASSERT_TRUE(slow.Ok());
  const String copied = "ответ через секунду";
  x11steps::RunSteps({
      {"the field has the keyboard", [&] { return GetActiveWindow() == form->Handle() && field->Focused(); },
       [&] {
         slow.Copy(copied, Script{.answerAfterMs = 1000});
         peer_->Key(kXkControlL, true);
         peer_->Key(kXkV, true);
         peer_->Key(kXkV, false);
         peer_->Key(kXkControlL, false);
       }},
      {"pasted", [&] { return field->Text() == copied; }, [] {}},
  });
  EXPECT_EQ(field->Text(), copied);
  EXPECT_EQ(slow.Requests(), 1);
  form->Free();
}

// Another program copies, and the program copies again before it reads that it lost the clipboard: the
// loss is older than the copy, and the clipboard stays the program's, served to other programs.
TEST_F(X11ClipboardTest, ALossOlderThanTheProgramsLastCopyLeavesTheClipboardItsOwn) {
  CopyText("первая копия");
  ASSERT_TRUE(watcher_->AwaitOwnerOtherThan(0, 10000));
  const unsigned long ours = watcher_->Owner();
  x11clip::Holder other(display_);
  ASSERT_TRUE(other.Ok());
  other.Copy("чужое", Script{});  // the server tells ours at once; ours reads it with its next events
  CopyText("вторая копия");
  EXPECT_EQ(watcher_->Owner(), ours);
  EXPECT_EQ(FetchedByAnotherProgram(), "вторая копия");
  EXPECT_EQ(PastedText(), "вторая копия");
  EXPECT_EQ(other.Requests(), 0);
  // A loss after the copy ends it.
  other.Copy("чужое", Script{});
  EXPECT_EQ(PastedText(), "чужое");
}

}  // namespace x11clipboard_test
