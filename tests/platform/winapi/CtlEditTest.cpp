// The "EDIT" class: typing, caret and selection, undo, notifications, clipboard, multi-line layout.

#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "CtlSupport.h"
#include "InvalidUtf8.h"
#include "rtl/Utf8.h"

using namespace wt;

namespace {

class Edit : public CtlTest {
protected:
  std::string Note(HWND, WORD code) override {
    switch (code) {
      case EN_CHANGE: return "CHANGE";
      case EN_UPDATE: return "UPDATE";
      case EN_SETFOCUS: return "SETFOCUS";
      case EN_KILLFOCUS: return "KILLFOCUS";
      case EN_MAXTEXT: return "MAXTEXT";
      case EN_VSCROLL: return "VSCROLL";
      default: return std::to_string(code);
    }
  }
  static std::pair<int, int> Sel(HWND e) {
    DWORD a = 0, b = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {static_cast<int>(a), static_cast<int>(b)};
  }
  static POINT Caret() {
    POINT p{};
    GetCaretPos(&p);
    return p;
  }
  HWND Single(const char* text = "", DWORD style = ES_AUTOHSCROLL) {
    HWND e = Child("EDIT", text, style, 10, 10, 200, 20);
    SetFocus(e);
    Run();
    notes.clear();
    return e;
  }
  HWND Memo(const char* text, int height = 48, DWORD style = ES_AUTOHSCROLL | ES_AUTOVSCROLL) {
    HWND e = Child("EDIT", text, ES_MULTILINE | style, 10, 10, 200, height);
    SetFocus(e);
    Run();
    notes.clear();
    return e;
  }
};

TEST_F(Edit, TypingCyrillicCountsCodePointsAndNotifiesUpdateBeforeChange) {
  HWND e = Single();
  headless::TypeText("Привет");
  Run();
  EXPECT_EQ(Text(e), "Привет");
  EXPECT_EQ(GetWindowTextLength(e), 12);  // bytes
  EXPECT_EQ(Sel(e), std::make_pair(6, 6));
  EXPECT_EQ(Caret().x, 6 * 8);
  ASSERT_EQ(notes.size(), 12u);
  for (size_t i = 0; i < notes.size(); i += 2) {
    EXPECT_EQ(notes[i], "UPDATE");
    EXPECT_EQ(notes[i + 1], "CHANGE");
  }
  EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
}

TEST_F(Edit, ArrowsHomeEndWordsAndShiftSelection) {
  HWND e = Single("один два три");
  struct Case {
    int mod;
    int vk;
    std::pair<int, int> sel;
  } cases[] = {
      {0, VK_END, {12, 12}},
      {VK_CONTROL, VK_LEFT, {9, 9}},
      {VK_CONTROL, VK_LEFT, {5, 5}},
      {VK_SHIFT, VK_RIGHT, {5, 6}},
      {VK_SHIFT, VK_END, {5, 12}},
      {0, VK_LEFT, {5, 5}},  // Left collapses a selection to its start
      {VK_SHIFT, VK_HOME, {0, 5}},
      {VK_CONTROL, VK_RIGHT, {5, 5}},
      {0, VK_HOME, {0, 0}},
  };
  for (const Case& c : cases) {
    if (c.mod) Chord(c.mod, c.vk);
    else Key(c.vk);
    EXPECT_EQ(Sel(e), c.sel) << c.vk;
  }
  EXPECT_TRUE(notes.empty());  // moving never changes the text
}

TEST_F(Edit, BackspaceDeleteAndUndoThatUndoesItself) {
  HWND e = Single();
  headless::TypeText("abc def");
  Run();
  Key(VK_BACK);
  EXPECT_EQ(Text(e), "abc de");
  EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
  EXPECT_TRUE(SendMessage(e, EM_UNDO, 0, 0));
  EXPECT_EQ(Text(e), "abc def");
  EXPECT_TRUE(SendMessage(e, EM_UNDO, 0, 0));  // undoing the undo
  EXPECT_EQ(Text(e), "abc de");
  Key(VK_HOME);
  Key(VK_DELETE);
  EXPECT_EQ(Text(e), "bc de");
  // consecutive typing is one step
  SendMessage(e, EM_EMPTYUNDOBUFFER, 0, 0);
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
  headless::TypeText("XYZ");
  Run();
  EXPECT_EQ(Text(e), "XYZbc de");
  Chord(VK_CONTROL, 'Z');
  EXPECT_EQ(Text(e), "bc de");
}

TEST_F(Edit, SetTextAndReplaceSelNotifyInThePlatformsOrder) {
  HWND e = Single("hello");
  SetWindowText(e, "world");
  EXPECT_EQ(notes, (Lines{"UPDATE", "CHANGE"}));
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
  EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
  notes.clear();
  SendMessage(e, EM_SETSEL, 1, 3);
  SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("ОО"));
  EXPECT_EQ(Text(e), "wООld");
  EXPECT_EQ(Sel(e), std::make_pair(3, 3));
  EXPECT_EQ(notes, (Lines{"UPDATE", "CHANGE"}));
  SendMessage(e, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(e), "world");

  HWND m = Memo("a");
  SetWindowText(m, "b\r\nc");
  EXPECT_EQ(notes, (Lines{"UPDATE"}));  // a multi-line edit does not report WM_SETTEXT as a change
}

TEST_F(Edit, SetSelForms) {
  HWND e = Single("abcdef");
  struct Case {
    WPARAM a;
    LPARAM b;
    std::pair<int, int> sel;
  } cases[] = {{0, -1, {0, 6}}, {4, 2, {2, 4}}, {2, 100, {2, 6}}, {static_cast<WPARAM>(-1), 0, {6, 6}}, {1, 1, {1, 1}}};
  for (const Case& c : cases) {
    SendMessage(e, EM_SETSEL, c.a, c.b);
    EXPECT_EQ(Sel(e), c.sel);
  }
  SendMessage(e, EM_SETSEL, 4, 2);  // the caret sits at the second position
  EXPECT_EQ(Caret().x, 2 * 8);
}

TEST_F(Edit, ClipboardKeysAndMessages) {
  HWND e = Single("кот и пёс");
  SendMessage(e, EM_SETSEL, 0, 3);
  Chord(VK_CONTROL, 'X');
  EXPECT_EQ(Text(e), " и пёс");
  Key(VK_END);
  Chord(VK_CONTROL, 'V');
  EXPECT_EQ(Text(e), " и пёскот");
  Chord(VK_CONTROL, 'A');
  Chord(VK_CONTROL, 'C');
  SendMessage(e, WM_CLEAR, 0, 0);
  EXPECT_EQ(Text(e), "");
  SendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(e), " и пёскот");

  // a password edit shows its character and never gives its text to the clipboard
  HWND p = Child("EDIT", "secret", ES_PASSWORD | ES_AUTOHSCROLL, 10, 40, 200, 20, 101);
  EXPECT_EQ(SendMessage(p, EM_GETPASSWORDCHAR, 0, 0), '*');
  SendMessage(p, EM_SETSEL, 0, -1);
  SendMessage(p, WM_COPY, 0, 0);
  SendMessage(e, EM_SETSEL, 0, -1);
  SendMessage(e, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(e), " и пёскот");
}

TEST_F(Edit, ReadOnlyLimitNumberAndCase) {
  HWND e = Single("abc", ES_AUTOHSCROLL | ES_READONLY);
  headless::TypeText("x");
  Run();
  Key(VK_BACK);
  EXPECT_EQ(Text(e), "abc");
  EXPECT_GE(headless::BeepCount(), 1);
  SendMessage(e, EM_SETREADONLY, FALSE, 0);
  EXPECT_FALSE(GetWindowLong(e, GWL_STYLE) & ES_READONLY);

  SendMessage(e, EM_LIMITTEXT, 5, 0);
  EXPECT_EQ(SendMessage(e, EM_GETLIMITTEXT, 0, 0), 5);
  Key(VK_END);
  notes.clear();
  headless::TypeText("xyz");
  Run();
  EXPECT_EQ(Text(e), "abcxy");
  EXPECT_EQ(notes.back(), "MAXTEXT");

  HWND n = Child("EDIT", "", ES_NUMBER | ES_AUTOHSCROLL, 10, 40, 200, 20, 101);
  SetFocus(n);
  headless::TypeText("1a2");
  Run();
  EXPECT_EQ(Text(n), "12");

  HWND u = Child("EDIT", "", ES_UPPERCASE | ES_AUTOHSCROLL, 10, 70, 200, 20, 102);
  SetFocus(u);
  headless::TypeText("ёжik");
  Run();
  EXPECT_EQ(Text(u), "ЁЖIK");
}

TEST_F(Edit, WithoutAutoScrollTheTextMustFit) {
  HWND e = Child("EDIT", "", 0, 10, 10, 40, 20);  // room for five characters
  SetFocus(e);
  headless::TypeText("abcdefg");
  Run();
  EXPECT_EQ(Text(e), "abcde");
}

TEST_F(Edit, AutoScrollKeepsTheCaretInView) {
  HWND e = Single();
  headless::TypeText("0123456789012345678901234567890");  // 31 characters, 248 pixels in 200
  Run();
  EXPECT_LT(Caret().x, 200);
  EXPECT_GT(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);  // the first visible character
  Key(VK_HOME);
  EXPECT_EQ(Caret().x, 0);
  EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

// A scrolled line whose field grows (a maximised window): a text that now fits is shown from its start;
// one still too long keeps the caret in view and leaves no empty room right of its end.
TEST_F(Edit, AWiderFieldShowsWhatNowFits) {
  struct Case {
    int chars;      // typed, 8 pixels each, into a field 200 pixels wide
    bool home;      // the caret taken back to the start before the resize
    int width;      // the field's new width
    int firstChar;  // the first character shown after it
    int caretX;
  };
  const Case cases[] = {
      {31, false, 300, 0, 248},   // 248 pixels fit in 300: no scroll is left
      {31, false, 249, 0, 248},   // the caret's pixel at the end fits too
      {31, false, 248, 0, 247},   // one pixel short: scrolled by that pixel
      {31, false, 220, 4, 219},   // the text's end at the field's end, caret in view
      {60, false, 300, 23, 299},  // 480 pixels: scrolled just enough, not a quarter more
      {60, false, 481, 0, 480},
      {60, false, 100, 51, 75},   // narrower: the caret stays in view
      {60, true, 600, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.chars) + " characters in " + std::to_string(c.width));
    HWND e = Single();
    headless::TypeText(std::string(static_cast<size_t>(c.chars), 'x').c_str());
    Run();
    if (c.home) Key(VK_HOME);
    SetWindowPos(e, nullptr, 0, 0, c.width, 20, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Run();
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), c.firstChar);
    EXPECT_EQ(Caret().x, c.caretX);
    DestroyWindow(e);
  }
}

// A change in a scrolled line (a short text pasted over a long one, the end cut away) shows the text from
// its start when it now fits, and leaves no empty room right of its end when it does not.
TEST_F(Edit, AChangedLineFillsTheFieldFromItsStartWhenItFits) {
  struct Case {
    const char* what;
    int pasted;     // characters pasted over the whole text (8 pixels each), -1: the text after the tenth cut
    int firstChar;  // the first character shown after it
    int caretX;
  };
  const Case cases[] = {
      {"a short paste", 10, 0, 80},
      {"a paste that just fits", 24, 0, 192},
      {"a paste one field and a bit long", 30, 5, 199},
      {"the end cut away", -1, 0, 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HWND e = Single();
    headless::TypeText(std::string(60, 'x').c_str());  // 480 pixels in 200: scrolled to the end
    Run();
    ASSERT_GT(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    if (c.pasted >= 0) {
      ASSERT_TRUE(OpenClipboard(e));
      EmptyClipboard();
      const std::string text(static_cast<size_t>(c.pasted), 'y');
      HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
      std::memcpy(GlobalLock(g), text.c_str(), text.size() + 1);
      GlobalUnlock(g);
      SetClipboardData(CF_TEXT, g);
      CloseClipboard();
      SendMessage(e, EM_SETSEL, 0, -1);
      Chord(VK_CONTROL, 'V');
    } else {
      SendMessage(e, EM_SETSEL, 10, 60);
      Chord(VK_CONTROL, 'X');
    }
    Run();
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), c.firstChar);
    EXPECT_EQ(Caret().x, c.caretX);
    DestroyWindow(e);
  }
}

TEST_F(Edit, MarginsMoveTheFormattingRectangle) {
  HWND e = Single("ab");
  SendMessage(e, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(3, 5));
  EXPECT_EQ(SendMessage(e, EM_GETMARGINS, 0, 0), MAKELRESULT(3, 5));
  RECT r{};
  SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&r));
  EXPECT_EQ(r.left, 3);
  EXPECT_EQ(r.right, 200 - 5);
  EXPECT_EQ(LOWORD(SendMessage(e, EM_POSFROMCHAR, 1, 0)), 3 + 8);
  EXPECT_EQ(SendMessage(e, EM_POSFROMCHAR, 2, 0), -1);  // past the last character
  SendMessage(e, EM_SETMARGINS, EC_LEFTMARGIN, MAKELPARAM(0, 9));
  EXPECT_EQ(SendMessage(e, EM_GETMARGINS, 0, 0), MAKELRESULT(0, 5));
}

TEST_F(Edit, MultiLineLinesAndPositions) {
  HWND m = Memo("первая\r\nвторая строка\r\n\r\nend");
  EXPECT_EQ(SendMessage(m, EM_GETLINECOUNT, 0, 0), 4);
  struct Case {
    int line, index, length;
  } cases[] = {{0, 0, 6}, {1, 8, 13}, {2, 23, 0}, {3, 25, 3}};
  for (const Case& c : cases) {
    EXPECT_EQ(SendMessage(m, EM_LINEINDEX, c.line, 0), c.index);
    EXPECT_EQ(SendMessage(m, EM_LINELENGTH, c.index, 0), c.length);
    EXPECT_EQ(SendMessage(m, EM_LINEFROMCHAR, c.index, 0), c.line);
  }
  EXPECT_EQ(SendMessage(m, EM_LINEINDEX, 4, 0), -1);
  char buf[64] = {};
  *reinterpret_cast<WORD*>(buf) = sizeof(buf);
  LRESULT n = SendMessage(m, EM_GETLINE, 1, reinterpret_cast<LPARAM>(buf));
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "вторая строка");
  LRESULT pos = SendMessage(m, EM_POSFROMCHAR, 10, 0);
  EXPECT_EQ(LOWORD(pos), 16);
  EXPECT_EQ(HIWORD(pos), 16);
  LRESULT ch = SendMessage(m, EM_CHARFROMPOS, 0, MAKELPARAM(17, 20));
  EXPECT_EQ(LOWORD(ch), 10);
  EXPECT_EQ(HIWORD(ch), 1);
}

TEST_F(Edit, MultiLineEnterUpDownAndScrolling) {
  HWND m = Memo("");  // three visible lines
  headless::TypeText("abcdef");
  Run();
  Key(VK_RETURN);
  headless::TypeText("xy");
  Run();
  EXPECT_EQ(Text(m), "abcdef\r\nxy");
  Key(VK_UP);
  EXPECT_EQ(SendMessage(m, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 0);
  EXPECT_EQ(Sel(m), std::make_pair(2, 2));  // the column is kept
  Key(VK_END);
  Key(VK_DOWN);
  EXPECT_EQ(Sel(m), std::make_pair(10, 10));  // the shorter line ends first
  Key(VK_LEFT);
  Key(VK_LEFT);
  Key(VK_LEFT);
  EXPECT_EQ(Sel(m), std::make_pair(6, 6));  // a line break is one step
  for (int i = 0; i < 5; ++i) {
    Key(VK_END);
    Chord(VK_CONTROL, VK_END);
    Key(VK_RETURN);
  }
  EXPECT_EQ(SendMessage(m, EM_GETLINECOUNT, 0, 0), 7);
  EXPECT_EQ(SendMessage(m, EM_GETFIRSTVISIBLELINE, 0, 0), 4);
  EXPECT_EQ(Caret().y, 2 * 16);
  Chord(VK_CONTROL, VK_HOME);
  EXPECT_EQ(SendMessage(m, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
  SendMessage(m, EM_LINESCROLL, 0, 2);
  EXPECT_EQ(SendMessage(m, EM_GETFIRSTVISIBLELINE, 0, 0), 2);
  SendMessage(m, EM_SETSEL, 0, 0);
  SendMessage(m, EM_SCROLLCARET, 0, 0);
  EXPECT_EQ(SendMessage(m, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(Edit, PageKeysMoveTheCaretAPageAlsoAboveTheView) {
  std::string text;
  for (int i = 0; i < 20; ++i) text += (i ? "\r\n" : "") + std::string("line ") + std::to_string(i);
  HWND m = Memo(text.c_str());  // three visible lines
  Chord(VK_CONTROL, VK_END);
  ASSERT_EQ(SendMessage(m, EM_GETFIRSTVISIBLELINE, 0, 0), 17);
  // Each key: the caret's line and the first visible line after it. A page up from the top line goes a
  // whole page above the view, not one line.
  const struct {
    WORD key;
    int line, first;
  } steps[] = {{VK_PRIOR, 16, 16}, {VK_PRIOR, 13, 13}, {VK_PRIOR, 10, 10}, {VK_NEXT, 13, 11},
               {VK_NEXT, 16, 14},  {VK_UP, 15, 14},    {VK_PRIOR, 12, 12}, {VK_PRIOR, 9, 9}};
  for (const auto& step : steps) {
    Key(step.key);
    EXPECT_EQ(SendMessage(m, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), step.line) << step.key << " to " << step.line;
    EXPECT_EQ(SendMessage(m, EM_GETFIRSTVISIBLELINE, 0, 0), step.first) << step.key << " to " << step.line;
  }
  // The column goes with the caret.
  EXPECT_EQ(Sel(m).first, static_cast<int>(SendMessage(m, EM_LINEINDEX, 9, 0)) + 6);
}

TEST_F(Edit, AppendingManyLinesKeepsTheLineTableRight) {
  HWND m = Memo("", 48, ES_AUTOVSCROLL | WS_VSCROLL);
  std::string expect;
  std::vector<int> starts;
  int at = 0;
  for (int i = 0; i < 300; ++i) {
    std::string line = "строка " + std::to_string(i) + "\r\n";
    SendMessage(m, EM_SETSEL, 0x7FFFFFFF, 0x7FFFFFFF);
    SendMessage(m, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(line.c_str()));
    expect += line;
    starts.push_back(at);
    at += 7 + static_cast<int>(std::to_string(i).size()) + 2;
  }
  EXPECT_EQ(Text(m), expect);
  EXPECT_EQ(SendMessage(m, EM_GETLINECOUNT, 0, 0), 301);
  for (int line : {0, 9, 10, 150, 299}) EXPECT_EQ(SendMessage(m, EM_LINEINDEX, line, 0), starts[static_cast<size_t>(line)]);
  EXPECT_EQ(SendMessage(m, EM_LINEINDEX, 300, 0), at);
  EXPECT_EQ(SendMessage(m, EM_GETFIRSTVISIBLELINE, 0, 0), 298);
  EXPECT_FALSE(SendMessage(m, EM_CANUNDO, 0, 0));  // added without an undo step
  SCROLLINFO si{};
  si.cbSize = sizeof(si);
  si.fMask = SIF_ALL;
  GetScrollInfo(m, SB_VERT, &si);
  EXPECT_EQ(si.nMax, 300);
  EXPECT_EQ(si.nPage, 3u);
  EXPECT_EQ(si.nPos, 298);
}

// The caret walks an invalid byte as one character, as it walks U+FFFD: the same positions, the same
// caret points and the same lines as the text with each invalid byte replaced, and an overlong line end
// never breaks a line.
TEST_F(Edit, CaretStepsOverEachInvalidByteAsOneCharacter) {
  struct Walk {
    std::vector<std::pair<int, int>> sels;
    std::vector<std::pair<int, int>> carets;
    LRESULT lines = 0;
  };
  auto walk = [&](const std::string& text, DWORD style) {
    Walk w;
    HWND m = Memo(text.c_str(), 64, style);
    w.lines = SendMessage(m, EM_GETLINECOUNT, 0, 0);
    Chord(VK_CONTROL, VK_HOME);
    for (int i = 0; i < 40; ++i) {
      w.sels.push_back(Sel(m));
      w.carets.emplace_back(Caret().x, Caret().y);
      Key(VK_RIGHT);
    }
    for (int i = 0; i < 40; ++i) {
      Key(VK_LEFT);
      w.sels.push_back(Sel(m));
      w.carets.emplace_back(Caret().x, Caret().y);
    }
    DestroyWindow(m);
    return w;
  };
  for (DWORD style : {DWORD(ES_AUTOHSCROLL), DWORD(0)}) {  // scrolled and wrapped
    for (const invalid_utf8::Case& c : invalid_utf8::Cases()) {
      SCOPED_TRACE(c.Name);
      const Walk got = walk(c.Text, style), want = walk(c.Shown, style);
      EXPECT_EQ(got.sels, want.sels);
      EXPECT_EQ(got.carets, want.carets);
      EXPECT_EQ(got.lines, want.lines);
      int lineEnds = 0;
      for (size_t i = 0; i + 1 < c.Shown.size(); ++i) lineEnds += c.Shown[i] == '\r' && c.Shown[i + 1] == '\n';
      EXPECT_EQ(got.lines, 1 + lineEnds);
      // The end is as many steps away as the text has characters (a CR LF is one step).
      const int characters = Utf8Length(c.Shown) - lineEnds;
      EXPECT_EQ(got.sels[static_cast<size_t>(characters)].first, Utf8Length(c.Shown));
      EXPECT_NE(got.sels[static_cast<size_t>(characters) - 1].first, Utf8Length(c.Shown));
    }
  }
}

// Wrapping a long paragraph measures each line's characters, not the rest of the paragraph for every
// line: the bytes measured stay within a few times the text's, however many lines it wraps into.
namespace measured {
size_t gBytes = 0;
winapi::ControlTextExtent Counting(HFONT font, const char* s, int n) {
  gBytes += static_cast<size_t>(n);
  return FixedMeasure(font, s, n);
}
}  // namespace measured

TEST_F(Edit, WrappingALongParagraphMeasuresItsLinesOnce) {
  std::string text;
  const char* words[] = {"backup", "база", "restore", "\t", "сервер", "file"};
  for (size_t i = 0; text.size() < 40000; ++i) text += std::string(words[i % 6]) + (i % 5 == 4 ? "  " : " ");
  winapi::SetControlTextMeasure(measured::Counting);
  measured::gBytes = 0;
  HWND m = Memo(text.c_str(), 64, 0);
  const size_t bytes = measured::gBytes;
  const LRESULT lines = SendMessage(m, EM_GETLINECOUNT, 0, 0);
  winapi::SetControlTextMeasure(FixedMeasure);
  EXPECT_GT(lines, 1000);
  EXPECT_LT(bytes, 4 * text.size());
  // The lines are those of the rule: each as long as fits (8 pixels a character, tabs to stops 64 pixels
  // apart), broken after the blanks that end a word, so that the next line's first word would not fit.
  RECT room{};
  SendMessage(m, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
  const std::u32string all = Utf8ToCodePoints(Text(m));
  auto width = [](const std::u32string& t) {
    int x = 0;
    for (char32_t c : t) x = c == U'\t' ? (x / 64 + 1) * 64 : x + 8;
    return x;
  };
  auto blank = [](char32_t c) { return c == U' ' || c == U'\t'; };
  for (LRESULT line = 0; line + 1 < lines; ++line) {
    const auto start = static_cast<size_t>(SendMessage(m, EM_LINEINDEX, static_cast<WPARAM>(line), 0));
    const auto next = static_cast<size_t>(SendMessage(m, EM_LINEINDEX, static_cast<WPARAM>(line + 1), 0));
    ASSERT_GT(next, start) << line;
    std::u32string shown = all.substr(start, next - start);
    size_t word = next;
    while (word < all.size() && !blank(all[word])) ++word;
    const std::u32string withNext = shown + all.substr(next, word - next);
    while (!shown.empty() && blank(shown.back())) shown.pop_back();
    EXPECT_LE(width(shown), room.right - room.left) << line;
    EXPECT_GT(width(withNext), room.right - room.left) << line;
  }
}

// ---- a wrapped edit lays out again only what a change moves ----------------------------------------------

// A change re-wraps from the line before the one it starts in and stops where a line starts as it did
// before; the lines must be those of the same text laid out from scratch in an edit of the same size.
class WrappedEdit : public Edit {
protected:
  static constexpr int kWidth = 200;  // 25 characters of 8 pixels
  HWND Wrapped(const std::string& text) {
    HWND m = Memo(text.c_str(), 64, 0);
    SendMessage(m, EM_LIMITTEXT, 0, 0);
    return m;
  }
  static std::vector<LRESULT> Starts(HWND m) {
    std::vector<LRESULT> starts;
    const LRESULT n = SendMessage(m, EM_GETLINECOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) starts.push_back(SendMessage(m, EM_LINEINDEX, static_cast<WPARAM>(i), 0));
    return starts;
  }
  // The edit's lines against the same text laid out anew in the reference edit.
  ::testing::AssertionResult LaidOutAsNew(HWND m, HWND reference) {
    const std::string text = Text(m);
    SetWindowText(reference, text.c_str());
    const std::vector<LRESULT> got = Starts(m), want = Starts(reference);
    if (got == want) return ::testing::AssertionSuccess();
    size_t i = 0;
    while (i < got.size() && i < want.size() && got[i] == want[i]) ++i;
    return ::testing::AssertionFailure()
           << "line " << i << " of " << want.size() << " starts at " << (i < got.size() ? got[i] : -1) << ", laid out anew at "
           << (i < want.size() ? want[i] : -1) << " (" << got.size() << " lines)";
  }
  HWND Reference() {
    HWND r = Child("EDIT", "", ES_MULTILINE, 10, 100, kWidth, 64, 101);
    SendMessage(r, EM_LIMITTEXT, 0, 0);
    return r;
  }
  static void Char(HWND m, char32_t c) { SendMessage(m, WM_CHAR, static_cast<WPARAM>(c), 0); }
  static void Select(HWND m, int a, int b) { SendMessage(m, EM_SETSEL, static_cast<WPARAM>(a), b); }
  static void Replace(HWND m, const std::string& text) {
    SendMessage(m, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
  }
};

TEST_F(WrappedEdit, ChangesLayOutAsTheSameTextLaidOutAnew) {
  const std::string words = "aaaaaaaaaa bbbbbbbbbb cccc dddddddddd eeee ffffffffff gggg hhhhhhhhhh";
  const std::string paragraphs = "первый абзац текста, что переносится по словам\r\nвторой\tабзац с табуляцией\r\n"
                                 "третий абзац: оченьдлинноесловобезпробеловдлиннеестроки и хвост";
  struct Case {
    const char* Name;
    std::string Text;
    int From, To;  // the selection the change starts from
    std::function<void(HWND)> Change;
    std::string Expect;  // the text after the change
  };
  const Case cases[] = {
      // "cccc" does not fit after "aaaaaaaaaa bbbbbbbbbb "; one letter less and it does: a row moves up
      {"a shorter word moves up a line", words, 22, 23, [](HWND m) { Key(VK_DELETE); (void)m; },
       "aaaaaaaaaa bbbbbbbbbb ccc dddddddddd eeee ffffffffff gggg hhhhhhhhhh"},
      {"a longer word moves down a line", words, 11, 11, [](HWND m) { Char(m, U'x'); },
       "aaaaaaaaaa xbbbbbbbbbb cccc dddddddddd eeee ffffffffff gggg hhhhhhhhhh"},
      {"a blank at a line's start hangs on the line before", words, 22, 22, [](HWND m) { Char(m, U' '); },
       "aaaaaaaaaa bbbbbbbbbb  cccc dddddddddd eeee ffffffffff gggg hhhhhhhhhh"},
      {"a tab in a word", words, 40, 40, [](HWND m) { Char(m, U'\t'); },
       "aaaaaaaaaa bbbbbbbbbb cccc dddddddddd ee\tee ffffffffff gggg hhhhhhhhhh"},
      {"Enter splits a paragraph", paragraphs, 13, 13, [](HWND m) { Char(m, U'\r'); },
       "первый абзац \r\nтекста, что переносится по словам\r\nвторой\tабзац с табуляцией\r\n"
       "третий абзац: оченьдлинноесловобезпробеловдлиннеестроки и хвост"},
      {"Delete before a line end joins two paragraphs", paragraphs, 46, 46, [](HWND) { Key(VK_DELETE); },
       "первый абзац текста, что переносится по словамвторой\tабзац с табуляцией\r\n"
       "третий абзац: оченьдлинноесловобезпробеловдлиннеестроки и хвост"},
      {"Backspace after a line end joins two paragraphs", paragraphs, 75, 75, [](HWND) { Key(VK_BACK); },
       "первый абзац текста, что переносится по словам\r\nвторой\tабзац с табуляциейтретий абзац: "
       "оченьдлинноесловобезпробеловдлиннеестроки и хвост"},
      {"a selection across paragraphs replaced", paragraphs, 7, 60,
       [](HWND m) { Replace(m, "новое\r\nи ещё"); },
       "первый новое\r\nи ещё с табуляцией\r\nтретий абзац: оченьдлинноесловобезпробеловдлиннеестроки и хвост"},
      {"a selection across paragraphs deleted", paragraphs, 20, 100, [](HWND) { Key(VK_DELETE); },
       "первый абзац текста,есловобезпробеловдлиннеестроки и хвост"},
      {"a word longer than a line grows", paragraphs, 100, 100, [](HWND m) { Char(m, U'ж'); },
       "первый абзац текста, что переносится по словам\r\nвторой\tабзац с табуляцией\r\n"
       "третий абзац: оченьдлинножесловобезпробеловдлиннеестроки и хвост"},
      {"a paste of many lines", words, 30, 30, [](HWND m) { Replace(m, "one\r\ntwo three four five six seven\r\n\r\n"); },
       "aaaaaaaaaa bbbbbbbbbb cccc dddone\r\ntwo three four five six seven\r\n\r\nddddddd eeee ffffffffff gggg hhhhhhhhhh"},
      {"typing undone", words, 11, 11,
       [](HWND m) {
         for (char32_t c : std::u32string(U"zzzzzzzzzzzzzzzz")) Char(m, c);
         SendMessage(m, EM_UNDO, 0, 0);
       },
       words},
      {"a deletion undone", paragraphs, 10, 90,
       [](HWND m) {
         Key(VK_DELETE);
         SendMessage(m, EM_UNDO, 0, 0);
       },
       paragraphs},
      {"everything deleted", words, 0, -1, [](HWND) { Key(VK_DELETE); }, ""},
      {"typing at the text's end after a line end", words + "\r\n", 1 << 30, 1 << 30, [](HWND m) { Char(m, U'z'); }, words + "\r\nz"},
  };
  HWND reference = Reference();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    HWND m = Wrapped(c.Text);
    ASSERT_TRUE(LaidOutAsNew(m, reference));
    Select(m, c.From, c.To);
    Run();
    c.Change(m);
    Run();
    EXPECT_EQ(Text(m), c.Expect);
    EXPECT_TRUE(LaidOutAsNew(m, reference));
    DestroyWindow(m);
  }
}

// Invalid bytes are one character each, also where a change lands next to them or re-wraps their line.
TEST_F(WrappedEdit, ChangesNextToInvalidBytesLayOutAsNew) {
  HWND reference = Reference();
  for (const invalid_utf8::Case& c : invalid_utf8::Cases()) {
    SCOPED_TRACE(c.Name);
    std::string text;
    for (int i = 0; i < 6; ++i) text += c.Text + " слово" + std::to_string(i) + " ";
    HWND m = Wrapped(text);
    ASSERT_TRUE(LaidOutAsNew(m, reference));
    const int length = static_cast<int>(Utf8ToCodePoints(Text(m)).size());
    for (int at : {0, 1, 2, 3, length / 2, length - 1}) {
      Select(m, at, at);
      Char(m, U'Ж');
      EXPECT_TRUE(LaidOutAsNew(m, reference)) << "typed at " << at;
      Key(VK_BACK);
      Select(m, at, at + 2);
      Replace(m, c.Text);
      EXPECT_TRUE(LaidOutAsNew(m, reference)) << "replaced at " << at;
    }
    DestroyWindow(m);
  }
}

// Seeded random edits (typing, tabs, Enter, Backspace, Delete, replaced selections of any span, undo) on
// text of words, long words, tabs, blank runs, line ends and invalid bytes: after every edit the text is
// what the edit made of it and the lines are those of the text laid out anew.
TEST_F(WrappedEdit, RandomEditsLayOutAsNew) {
  std::mt19937 rng(97);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const std::vector<std::string> pieces = {
      "слово", "word", "a", "оченьдлинноесловобезпробелов", "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", "\t", "  ", " ",
      "\r\n", "\r\n\r\n", "\xC0\x8D", "\xED\xA0\x80", "\xFF", "ё", "tab\tin", "\r", "\n"};
  auto snippet = [&](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += pieces[static_cast<size_t>(pick(static_cast<int>(pieces.size())))] + (pick(3) ? " " : "");
    return s;
  };
  HWND reference = Reference();
  HWND m = Wrapped(snippet(120));
  std::u32string model = Utf8ToCodePoints(Text(m));
  auto isCrLf = [&](size_t p) { return p + 1 < model.size() && model[p] == U'\r' && model[p + 1] == U'\n'; };
  for (int step = 0; step < 1500; ++step) {
    const int len = static_cast<int>(model.size());
    int a = pick(len + 1), b = pick(4) ? a : pick(len + 1);
    Select(m, a, b);
    const auto sel = Sel(m);  // the edit never puts an end inside a CR LF
    const size_t lo = static_cast<size_t>(std::min(sel.first, sel.second)), hi = static_cast<size_t>(std::max(sel.first, sel.second));
    const size_t caret = static_cast<size_t>(sel.second);
    std::string what;
    bool undone = false;
    switch (pick(8)) {
      case 0:
      case 1: {
        const char32_t letters[] = {U'x', U'ж', U' ', U'\t', U'\r'};
        const char32_t c = letters[pick(5)];
        Char(m, c);
        model.replace(lo, hi - lo, c == U'\r' ? std::u32string(U"\r\n") : std::u32string(1, c));
        what = "typed";
        break;
      }
      case 2:
        SendMessage(m, WM_CHAR, 8, 0);
        if (lo != hi)
          model.erase(lo, hi - lo);
        else if (caret > 0)
          model.erase(caret >= 2 && isCrLf(caret - 2) ? caret - 2 : caret - 1, caret >= 2 && isCrLf(caret - 2) ? 2 : 1);
        what = "Backspace";
        break;
      case 3:
        Key(VK_DELETE);
        if (lo != hi)
          model.erase(lo, hi - lo);
        else if (caret < model.size())
          model.erase(caret, isCrLf(caret) ? 2 : 1);
        what = "Delete";
        break;
      case 4:
        SendMessage(m, EM_UNDO, 0, 0);
        model = Utf8ToCodePoints(Text(m));
        undone = true;
        what = "undo";
        break;
      default: {
        const std::string text = snippet(pick(6));
        Replace(m, text);
        model.replace(lo, hi - lo, Utf8ToCodePoints(text));
        what = "replaced";
        break;
      }
    }
    if (!undone) {
      ASSERT_EQ(Utf8ToCodePoints(Text(m)), model) << "step " << step << ": " << what;
    }
    ASSERT_TRUE(LaidOutAsNew(m, reference)) << "step " << step << ": " << what << " at " << lo << ".." << hi;
    if (model.size() > 6000) {
      Select(m, 0, 3000);
      Key(VK_DELETE);
      model.erase(0, 3000);
      model = Utf8ToCodePoints(Text(m));
    }
  }
}

// A long text takes pastes of tens of thousands of characters and deletions of as many, anywhere, and
// single keys between them: the edit keeps the text in pieces of some thousands of characters, and these
// changes cut, join and add pieces. After every change the text is what the change made of it and the
// lines are those of the text laid out anew.
namespace {
std::string Utf8Of(const std::u32string& s) {
  std::string out;
  for (char32_t c : s) Utf8Append(out, c);
  return out;
}
}  // namespace

TEST_F(WrappedEdit, LongPastesAndDeletionsAnywhereLayOutAsNew) {
  std::mt19937 rng(20261214);
  auto pick = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % n); };
  const std::vector<std::string> words = {"слово", "word", "оченьдлинноесловобезпробелов", "\t", "  ", "\r\n", "ё"};
  auto snippet = [&](size_t chars) {
    std::u32string s;
    while (s.size() < chars) s += Utf8ToCodePoints(words[pick(words.size())] + " ");
    s.resize(chars);
    if (!s.empty() && s.back() == U'\r') s.back() = U'x';  // no half line end at a piece's end
    return s;
  };
  HWND reference = Reference();
  std::u32string model = snippet(40000);
  HWND m = Wrapped(Utf8Of(model));
  ASSERT_EQ(Utf8ToCodePoints(Text(m)), model);
  for (int step = 0; step < 150; ++step) {
    const size_t len = model.size();
    std::string what;
    size_t at = pick(len + 1);
    // never inside a CR LF: the edit would move the end out of it
    if (at > 0 && at < len && model[at - 1] == U'\r' && model[at] == U'\n') --at;
    switch (pick(4)) {
      case 0: {  // a long paste
        const std::u32string text = snippet(1 + pick(30000));
        Select(m, static_cast<int>(at), static_cast<int>(at));
        Replace(m, Utf8Of(text));
        model.insert(at, text);
        what = "pasted " + std::to_string(text.size());
        break;
      }
      case 1: {  // a long deletion
        size_t end = std::min(len, at + 1 + pick(25000));
        if (end > 0 && end < len && model[end - 1] == U'\r' && model[end] == U'\n') --end;
        Select(m, static_cast<int>(at), static_cast<int>(end));
        Key(VK_DELETE);
        model.erase(at, end - at);
        what = "deleted " + std::to_string(end - at);
        break;
      }
      case 2: {  // a key
        Select(m, static_cast<int>(at), static_cast<int>(at));
        Char(m, U'ж');
        model.insert(at, 1, U'ж');
        what = "typed";
        break;
      }
      default: {  // a short selection replaced
        size_t end = std::min(len, at + pick(50));
        if (end > 0 && end < len && model[end - 1] == U'\r' && model[end] == U'\n') --end;
        const std::u32string text = snippet(pick(20));
        Select(m, static_cast<int>(at), static_cast<int>(end));
        Replace(m, Utf8Of(text));
        model.replace(at, end - at, text);
        what = "replaced";
        break;
      }
    }
    ASSERT_EQ(Utf8ToCodePoints(Text(m)), model) << "step " << step << ": " << what << " at " << at;
    ASSERT_EQ(SendMessage(m, WM_GETTEXTLENGTH, 0, 0), static_cast<LRESULT>(Utf8Of(model).size()));
    ASSERT_TRUE(LaidOutAsNew(m, reference)) << "step " << step << ": " << what << " at " << at;
    if (model.size() > 90000) {  // back to a length that keeps the test quick
      size_t cut = 50000;
      if (model[cut - 1] == U'\r' && model[cut] == U'\n') --cut;
      Select(m, 0, static_cast<int>(cut));
      Key(VK_DELETE);
      model.erase(0, cut);
      ASSERT_EQ(Utf8ToCodePoints(Text(m)), model);
    }
  }
  // Undo takes back the last long change whole.
  const std::u32string before = model;
  Select(m, 5, 5);
  Replace(m, Utf8Of(snippet(30000)));
  SendMessage(m, EM_UNDO, 0, 0);
  EXPECT_EQ(Utf8ToCodePoints(Text(m)), before);
  EXPECT_TRUE(LaidOutAsNew(m, reference));
}

TEST_F(Edit, MouseSetsCaretDragsASelectionAndDoubleClickPicksAWord) {
  HWND e = Single("слово другое");
  ClickAt(e, 3 * 8 + 2, 5);
  EXPECT_EQ(Sel(e), std::make_pair(3, 3));
  POINT a = Screen(e, 1 * 8, 5), b = Screen(e, 9 * 8, 5);
  headless::MouseMove(a.x, a.y);
  headless::MouseDown();
  Run();
  EXPECT_EQ(GetCapture(), e);
  headless::MouseMove(b.x, b.y);
  headless::MouseUp();
  Run();
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(Sel(e), std::make_pair(1, 9));
  headless::AdvanceClock(1000);
  POINT c = Screen(e, 8 * 8 + 3, 5);
  headless::Click(c.x, c.y);
  headless::Click(c.x, c.y);
  Run();
  EXPECT_EQ(Sel(e), std::make_pair(6, 12));
}

// A click on a long line finds the character under it without measuring the text before every character
// it passes (a cost of the square of the line's length): the line's widths are worked out once and kept,
// so clicks along a line of 8,000 characters measure less than the line, and each lands on the character
// whose left half or the previous one's right half it hits, characters of different widths and tabs
// among them, in a single line scrolled to its end, a right-aligned one and a memo's long line.
namespace measured {
// Widths that differ from character to character: 4 to 16 pixels by the code point.
winapi::ControlTextExtent Varied(HFONT, const char* s, int n) {
  int width = 0;
  for (char32_t c : Utf8ToCodePoints(std::string(s, static_cast<size_t>(n)))) width += 4 + static_cast<int>(c % 7) * 2;
  gBytes += static_cast<size_t>(n);
  return {width, 16};
}
}  // namespace measured

TEST_F(Edit, AClickInALongLineFindsItsCharacterWithoutMeasuringTheLineAgain) {
  std::string line;
  const char* pieces[] = {"backup", " ", "база", "\t", "W", "iii", "сервер", " "};
  for (size_t i = 0; Utf8Length(line) < 8000; ++i) line += pieces[i % std::size(pieces)];
  const std::u32string cps = Utf8ToCodePoints(line);
  const int n = static_cast<int>(cps.size());
  winapi::SetControlTextMeasure(measured::Varied);
  // The x of each position from the line's start, as the rule has it: widths added, tabs to stops eight
  // widths of "x" apart.
  const int tab = 8 * (4 + static_cast<int>(U'x' % 7) * 2);
  std::vector<int> xs{0};
  for (char32_t c : cps) xs.push_back(c == U'\t' ? (xs.back() / tab + 1) * tab : xs.back() + 4 + static_cast<int>(c % 7) * 2);
  auto expected = [&](int left, int x) {
    for (int i = 0; i < n; ++i)
      if (x < left + (xs[static_cast<size_t>(i)] + xs[static_cast<size_t>(i) + 1] + 1) / 2) return i;
    return n;
  };
  struct Field {
    const char* name;
    DWORD style;
    int lineStart;  // where the long line starts in the text
  };
  for (const Field& f : {Field{"single line", ES_AUTOHSCROLL, 0}, Field{"right-aligned", ES_AUTOHSCROLL | ES_RIGHT, 0},
                         Field{"memo", ES_MULTILINE | ES_AUTOHSCROLL, 7}}) {
    SCOPED_TRACE(f.name);
    const std::string text = f.lineStart ? "first\r\n" + line : line;
    HWND e = Child("EDIT", "", f.style, 10, 10, 200, 40);
    SendMessage(e, EM_LIMITTEXT, 0, 0);
    SetWindowText(e, text.c_str());
    SetFocus(e);
    SendMessage(e, EM_SETSEL, static_cast<WPARAM>(f.lineStart + n), f.lineStart + n);  // scrolled to the end
    Run();
    RECT room{};
    SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
    const int left = Caret().x - xs.back();  // where the line's start is drawn, scrolled out of view
    measured::gBytes = 0;
    const int y = f.lineStart ? 16 + 5 : 5;
    for (int x : {0, 1, 9, 57, 100, 150, 199}) {
      SCOPED_TRACE(x);
      ClickAt(e, x, y);
      headless::AdvanceClock(1000);  // the next click is not a double click
      EXPECT_EQ(Sel(e), std::make_pair(f.lineStart + expected(left, x), f.lineStart + expected(left, x)));
    }
    EXPECT_LT(measured::gBytes, line.size()) << "bytes measured by seven clicks";
    DestroyWindow(e);
  }
  winapi::SetControlTextMeasure(FixedMeasure);
}

// A long line scrolled to its end is drawn only where it shows, and shows what the whole line drawn at
// its scrolled place shows: the same pixels, the characters at both edges of the field included.
TEST_F(Edit, ALongLineScrolledToItsEndShowsWhatTheWholeLineDrawnThereShows) {
  winapi::SetControlTextMeasure(nullptr);  // the font's own widths, as the drawing has them
  std::string line;
  for (int i = 0; Utf8Length(line) < 600; ++i) line += i % 3 ? "Wide база " : "iii ";
  HWND e = Child("EDIT", line.c_str(), ES_AUTOHSCROLL, 10, 10, 200, 20);
  HFONT font = static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  const int n = Utf8Length(line);
  for (int end : {n, n / 2, n / 2 + 1, n / 2 + 3, n / 2 + 6, n / 3 + 2, n / 3 + 5, n - 40, n - 43}) {
    SCOPED_TRACE(end);
    SetFocus(e);
    SendMessage(e, EM_SETSEL, static_cast<WPARAM>(end), end);
    SetFocus(form);  // no caret over the text
    Run();
    UpdateWindow(e);
    const int x0 = static_cast<short>(LOWORD(SendMessage(e, EM_POSFROMCHAR, 0, 0)));
    ASSERT_LT(x0, -1000) << "scrolled";
    RECT room{};
    SendMessage(e, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&room));
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, room.right, 16);
    ReleaseDC(nullptr, screen);
    HGDIOBJ oldBmp = SelectObject(dc, bmp);
    RECT all{0, 0, room.right, 16};
    FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkMode(dc, TRANSPARENT);
    HGDIOBJ oldFont = SelectObject(dc, font);
    TextOut(dc, x0, room.top, line.data(), static_cast<int>(line.size()));
    int differ = 0, inked = 0;
    for (int y = room.top; y < 16; ++y)
      for (int x = room.left; x < room.right; ++x) {
        const COLORREF want = GetPixel(dc, x, y);
        const uint32_t rgb = (static_cast<uint32_t>(GetRValue(want)) << 16) | (static_cast<uint32_t>(GetGValue(want)) << 8) | GetBValue(want);
        differ += headless::Pixel(e, x, y) != rgb;
        inked += want != GetSysColor(COLOR_WINDOW);
      }
    EXPECT_EQ(differ, 0);
    EXPECT_GT(inked, 100);
    SelectObject(dc, oldFont);
    SelectObject(dc, oldBmp);
    DeleteObject(bmp);
    DeleteDC(dc);
  }
  winapi::SetControlTextMeasure(FixedMeasure);
}

namespace narrowed {
// Widths by character ("M" 14 pixels, "i" 4, any other 8) in any font but one: in that one every
// character but "x" is 2 pixels narrower, so the tab stops (eight widths of "x") stay where they were.
HFONT gNarrow = nullptr;
winapi::ControlTextExtent Measure(HFONT font, const char* s, int n) {
  int width = 0;
  for (char32_t c : Utf8ToCodePoints(std::string(s, static_cast<size_t>(n)))) {
    const int w = c == U'M' ? 14 : c == U'i' ? 4 : 8;
    width += font && font == gNarrow && c != U'x' ? w - 2 : w;
  }
  return {width, 16};
}
}  // namespace narrowed

// The x of each position of the line is kept between messages (the caret, clicks and painting read it).
// A change of the text that leaves the line as long as it was (a character typed over one of another
// width) and a change of the font that keeps the width of "x" (and so the tab stops) each measure the
// line anew; so does a font made under the handle of one freed, which a font change may hand in.
TEST_F(Edit, TheLinesKeptWidthsFollowATypedOverCharacterAndAFontChange) {
  winapi::SetControlTextMeasure(narrowed::Measure);
  narrowed::gNarrow = nullptr;
  HWND e = Single("MxM\tMi");
  auto xs = [&] {
    std::vector<int> out;
    const int n = static_cast<int>(SendMessage(e, WM_GETTEXTLENGTH, 0, 0));
    const int left = static_cast<short>(LOWORD(SendMessage(e, EM_POSFROMCHAR, 0, 0)));
    for (int i = 1; i < n; ++i) out.push_back(static_cast<short>(LOWORD(SendMessage(e, EM_POSFROMCHAR, static_cast<WPARAM>(i), 0))) - left);
    return out;
  };
  // M 14, x 8, M 14, a tab to 64, M 14.
  ASSERT_EQ(xs(), (std::vector<int>{14, 22, 36, 64, 78}));
  // The second "M" typed over with an "i": the line keeps its length.
  SendMessage(e, EM_SETSEL, 2, 3);
  headless::TypeText("i");
  Run();
  ASSERT_EQ(Text(e), "Mxi\tMi");
  EXPECT_EQ(xs(), (std::vector<int>{14, 22, 26, 64, 78}));
  EXPECT_EQ(Caret().x - static_cast<short>(LOWORD(SendMessage(e, EM_POSFROMCHAR, 0, 0))), 26) << "the caret after the i";

  HFONT wide = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Sans");
  HFONT narrow = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Sans");
  struct Case {
    const char* what;
    HFONT before, after;
  };
  for (const Case& c : {Case{"another font", wide, narrow}, Case{"another font under the same handle", wide, wide}}) {
    SCOPED_TRACE(c.what);
    narrowed::gNarrow = nullptr;
    SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(c.before), 0);
    ASSERT_EQ(xs(), (std::vector<int>{14, 22, 26, 64, 78}));
    // The handle now stands for the narrower font (as a font freed and another made may come back under
    // the same handle).
    narrowed::gNarrow = c.after;
    SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(c.after), 0);
    // M 12, x 8, i 2, a tab to 64, M 12.
    EXPECT_EQ(xs(), (std::vector<int>{12, 20, 22, 64, 76}));
  }
  SendMessage(e, WM_SETFONT, 0, 0);
  DestroyWindow(e);
  DeleteObject(wide);
  DeleteObject(narrow);
  narrowed::gNarrow = nullptr;
  winapi::SetControlTextMeasure(FixedMeasure);
}

TEST_F(Edit, DialogCodes) {
  HWND e = Single();
  HWND m = Memo("");
  LRESULT single = SendMessage(e, WM_GETDLGCODE, 0, 0);
  EXPECT_EQ(single, DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
  EXPECT_TRUE(SendMessage(m, WM_GETDLGCODE, 0, 0) & DLGC_WANTALLKEYS);
  MSG enter{m, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
  EXPECT_FALSE(SendMessage(m, WM_GETDLGCODE, VK_RETURN, reinterpret_cast<LPARAM>(&enter)) & DLGC_WANTALLKEYS);
}

TEST_F(Edit, PaintAsksTheParentForColoursAndHighlightsTheSelection) {
  HWND e = Single("abcdef");
  colorBrush = CreateSolidBrush(RGB(0, 128, 0));
  colorAsks.clear();
  SendMessage(e, EM_SETSEL, 1, 3);
  UpdateWindow(e);
  EXPECT_EQ(colorAsks, (std::vector<UINT>{WM_CTLCOLOREDIT}));
  COLORREF hl = GetSysColor(COLOR_HIGHLIGHT);
  uint32_t rgb = (static_cast<uint32_t>(GetRValue(hl)) << 16) | (static_cast<uint32_t>(GetGValue(hl)) << 8) | GetBValue(hl);
  EXPECT_EQ(headless::Pixel(e, 8 * 2, 15), rgb);
  EXPECT_EQ(headless::Pixel(e, 150, 18), 0x008000u);
  colorAsks.clear();
  SendMessage(e, EM_SETREADONLY, TRUE, 0);
  UpdateWindow(e);
  EXPECT_EQ(colorAsks, (std::vector<UINT>{WM_CTLCOLORSTATIC}));
  DeleteObject(colorBrush);
}

TEST_F(Edit, FocusNotifications) {
  HWND e = Child("EDIT", "", ES_AUTOHSCROLL, 10, 10, 100, 20, 100);
  HWND f = Child("EDIT", "", ES_AUTOHSCROLL, 10, 40, 100, 20, 101);
  SetFocus(e);
  SetFocus(f);
  EXPECT_EQ(notes, (Lines{"SETFOCUS", "KILLFOCUS", "SETFOCUS"}));
}

}  // namespace
