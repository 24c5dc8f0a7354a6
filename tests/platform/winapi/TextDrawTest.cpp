// DrawText geometry: measured rectangles, line and word breaks, ellipses, prefixes, tabs and alignment.

#include <vector>

#include "InvalidUtf8.h"
#include "TextSupport.h"
#include "rtl/Utf8.h"

namespace tt {
namespace {

using DrawTextTest = TextTest;

TEST_F(DrawTextTest, CalcRectLines) {
  struct Case {
    const char* text;
    UINT flags;
    const char* widest;
    int lines;
  } cases[] = {
      {"Hello", DT_SINGLELINE, "Hello", 1},
      {"Hello", 0, "Hello", 1},
      {"a\r\nbb\nccc", 0, "ccc", 3},
      {"a\r\n", 0, "a", 1},          // a final line end opens no line
      {"a\r\n\r\nb", 0, "a", 3},     // an empty line in between counts
      {"ab\ncd", DT_SINGLELINE, "abcd", 1},  // line ends are no breaks on a single line
      {"", 0, "", 0},
  };
  for (const Case& c : cases) {
    int answer = -1;
    SIZE s = Calc(c.text, c.flags, 0, &answer);
    EXPECT_EQ(s.cx, W(c.widest)) << c.text;
    EXPECT_EQ(s.cy, 13 * c.lines) << c.text;
    EXPECT_EQ(answer, 13 * c.lines) << c.text;
  }
  // DT_INTERNAL measures with the system font.
  HDC fresh = GetDC(wnd);
  RECT sys{0, 0, 0, 0};
  DrawText(fresh, "Hello", -1, &sys, DT_SINGLELINE | DT_CALCRECT);
  ReleaseDC(wnd, fresh);
  EXPECT_EQ(Calc("Hello", DT_SINGLELINE | DT_INTERNAL).cx, sys.right);
  EXPECT_EQ(Calc("Hello", DT_SINGLELINE | DT_INTERNAL).cy, sys.bottom);
  // External leading joins the line height only on request.
  EXPECT_EQ(Calc("a\nb", DT_EXTERNALLEADING).cy, 2 * (13 + Metrics().tmExternalLeading));
}

TEST_F(DrawTextTest, WordBreaks) {
  int w = W("one two");
  SIZE s = Calc("one two three", DT_WORDBREAK, w + 2);
  EXPECT_EQ(s.cy, 26);
  EXPECT_EQ(s.cx, w);  // the blank at the break does not count
  EXPECT_EQ(Calc("one two three", DT_WORDBREAK, W("one two three")).cy, 13);
  EXPECT_EQ(Calc("one two three", DT_WORDBREAK, W("one") + 1).cy, 39);
  EXPECT_EQ(Calc("one  two", DT_WORDBREAK, W("one") + 1).cx, W("one"));
  // A word wider than the line overflows it, unless the edit control's rules break it between characters.
  int a5 = 5 * W("a");
  EXPECT_EQ(Calc("aaaaaaaaaa", DT_WORDBREAK, a5).cy, 13);
  EXPECT_EQ(Calc("aaaaaaaaaa", DT_WORDBREAK, a5).cx, 10 * W("a"));
  SIZE e = Calc("aaaaaaaaaa", DT_WORDBREAK | DT_EDITCONTROL, a5);
  EXPECT_EQ(e.cy, 26);
  EXPECT_EQ(e.cx, a5);
  EXPECT_EQ(Calc("x aaaaaaaaaa", DT_WORDBREAK | DT_EDITCONTROL, a5).cy, 39);
  // Line ends still break lines when words wrap.
  EXPECT_EQ(Calc("one\ntwo three", DT_WORDBREAK, W("two three")).cy, 26);
}

TEST_F(DrawTextTest, EllipsesModifyTheString) {
  int dots = W("...");
  struct Case {
    const char* text;
    UINT flags;
    int width;
    const char* result;
  } cases[] = {
      {"Hello World", DT_END_ELLIPSIS, W("Hel") + dots, "Hel..."},
      {"Hello World", DT_END_ELLIPSIS, W("Hel") + dots + 1, "Hel..."},
      {"Hello World", DT_END_ELLIPSIS, W("Hello World"), "Hello World"},
      {"Hello World again", DT_WORD_ELLIPSIS, W("Hello World") + dots + 2, "Hello World..."},
      {"Hello World again", DT_WORD_ELLIPSIS, W("Hello Wor") + dots, "Hello..."},
      {"C:\\Program Files\\Vendor\\file.txt", DT_PATH_ELLIPSIS, W("C:\\Pro") + dots + W("\\file.txt"),
       "C:\\Pro...\\file.txt"},
      {"\xD0\x96\xD1\x83\xD0\xBA\xD0\xB8", DT_END_ELLIPSIS, W("\xD0\x96\xD1\x83") + dots, "\xD0\x96\xD1\x83..."},
  };
  for (const Case& c : cases) {
    char buf[64] = {};
    std::strcpy(buf, c.text);
    RECT r{0, 0, c.width, 20};
    DrawText(dc, buf, -1, &r, c.flags | DT_SINGLELINE | DT_MODIFYSTRING | DT_NOPREFIX);
    EXPECT_STREQ(buf, c.result) << c.text;
    // The measured width is that of the shortened text.
    std::strcpy(buf, c.text);
    RECT m{0, 0, c.width, 0};
    DrawText(dc, buf, -1, &m, c.flags | DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(m.right, W(c.result)) << c.text;
    EXPECT_STREQ(buf, c.text);  // untouched without DT_MODIFYSTRING
  }
  // With word breaks only a word overflowing the text's last line is shortened.
  int a5 = 5 * W("a");
  EXPECT_EQ(Calc("aaaaaaaaaa b", DT_WORDBREAK | DT_END_ELLIPSIS, a5).cx, 10 * W("a"));
  EXPECT_EQ(Calc("b aaaaaaaaaa", DT_WORDBREAK | DT_END_ELLIPSIS, a5).cx, (a5 - dots) / W("a") * W("a") + dots);
  // Measuring from an empty rectangle gives the natural size, ellipsis flags or not.
  EXPECT_EQ(Calc("Hello World", DT_SINGLELINE | DT_END_ELLIPSIS).cx, W("Hello World"));
}

TEST_F(DrawTextTest, Prefixes) {
  EXPECT_EQ(Calc("&File", DT_SINGLELINE).cx, W("File"));
  EXPECT_EQ(Calc("a&&b", DT_SINGLELINE).cx, W("a&b"));
  EXPECT_EQ(Calc("&File", DT_SINGLELINE | DT_NOPREFIX).cx, W("&File"));
  EXPECT_EQ(Calc("ab&", DT_SINGLELINE).cx, W("ab"));

  // The prefixed character is underlined below the baseline across its advance.
  TEXTMETRIC tm = Metrics();
  RECT r{10, 10, 200, 40};
  DrawText(dc, "F&ile", -1, &r, DT_SINGLELINE);
  int fx = 10 + W("F"), ix = fx + W("i");
  int row = -1;
  for (int y = 10 + tm.tmAscent; y < 10 + tm.tmHeight && row < 0; ++y)
    if (Px(fx, y) == 0) row = y;
  ASSERT_GT(row, 10 + tm.tmAscent - 1);
  for (int x = fx; x < ix; ++x) EXPECT_EQ(Px(x, row), 0u) << x;
  EXPECT_EQ(Px(fx - 2, row), 0xFFFFFFu);
  EXPECT_EQ(Px(ix + 1, row), 0xFFFFFFu);
  Clear();
  DrawText(dc, "F&ile", -1, &r, DT_SINGLELINE | DT_HIDEPREFIX);
  EXPECT_EQ(Px(fx + 1, row), 0xFFFFFFu);
  Clear();
  DrawText(dc, "F&ile", -1, &r, DT_SINGLELINE | DT_PREFIXONLY);
  RECT ink = Ink();
  EXPECT_EQ(ink.left, fx);
  EXPECT_EQ(ink.right, ix);
  EXPECT_EQ(ink.top, row);
}

TEST_F(DrawTextTest, Tabs) {
  int ave = Metrics().tmAveCharWidth;
  EXPECT_EQ(Calc("a\tb", DT_SINGLELINE | DT_EXPANDTABS).cx, 8 * ave + W("b"));
  // DT_TABSTOP takes the tab length from bits 8-15 of the format (so it cannot measure).
  RECT r{0, 0, 200, 20};
  DrawText(dc, "a\tb", -1, &r, DT_SINGLELINE | DT_EXPANDTABS | DT_TABSTOP | (4 << 8));
  EXPECT_EQ(r.right, 200);
  RECT withStop = Ink();
  Clear();
  DRAWTEXTPARAMS four{sizeof(DRAWTEXTPARAMS), 4, 0, 0, 0};
  char t4[] = "a\tb";
  DrawTextEx(dc, t4, -1, &r, DT_SINGLELINE | DT_EXPANDTABS, &four);
  RECT withParams = Ink();
  EXPECT_EQ(withStop.right, withParams.right);
  EXPECT_EQ(withStop.left, withParams.left);
  EXPECT_GT(withStop.right, 4 * ave);
  EXPECT_LT(withStop.right, 4 * ave + W("bb"));
  DRAWTEXTPARAMS p{sizeof(DRAWTEXTPARAMS), 2, 5, 3, 0};
  char text[] = "a\tb";
  RECT q{0, 0, 0, 0};
  DrawTextEx(dc, text, -1, &q, DT_SINGLELINE | DT_EXPANDTABS | DT_CALCRECT, &p);
  EXPECT_EQ(q.right, 5 + 2 * ave + W("b") + 3);
  EXPECT_EQ(p.uiLengthDrawn, 3u);
}

// Measuring, line breaking and drawing read an invalid byte as one character, U+FFFD: every text of the
// table measures, breaks and draws as the text with each invalid byte replaced does.
TEST_F(DrawTextTest, InvalidBytesMeasureBreakAndDrawAsOneReplacementCharacterEach) {
  auto pixels = [&] {
    std::vector<uint32_t> out;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 400; ++x) out.push_back(Px(x, y));
    return out;
  };
  auto n = [](const std::string& s) { return static_cast<int>(s.size()); };
  for (const invalid_utf8::Case& c : invalid_utf8::Cases()) {
    SCOPED_TRACE(c.Name);
    const std::string &t = c.Text, &r = c.Shown;
    SIZE a{}, b{};
    GetTextExtentPoint32(dc, t.data(), n(t), &a);
    GetTextExtentPoint32(dc, r.data(), n(r), &b);
    EXPECT_EQ(a.cx, b.cx);
    EXPECT_EQ(GetTabbedTextExtent(dc, t.data(), n(t), 0, nullptr), GetTabbedTextExtent(dc, r.data(), n(r), 0, nullptr));
    // The partial extents at each character's end, and how many bytes fit in a part of the width.
    std::vector<int> dxa(t.size()), dxb(r.size());
    int fitA = 0, fitB = 0;
    GetTextExtentExPoint(dc, t.data(), n(t), b.cx / 2, &fitA, dxa.data(), &a);
    GetTextExtentExPoint(dc, r.data(), n(r), b.cx / 2, &fitB, dxb.data(), &b);
    std::vector<int> endsA, endsB;
    for (size_t i = 0; i < t.size(); i = Utf8NextBoundary(t, i)) endsA.push_back(dxa[Utf8NextBoundary(t, i) - 1]);
    for (size_t i = 0; i < r.size(); i = Utf8NextBoundary(r, i)) endsB.push_back(dxb[Utf8NextBoundary(r, i) - 1]);
    EXPECT_EQ(endsA, endsB);
    EXPECT_EQ(Utf8CodePointIndex(t, static_cast<size_t>(fitA)), Utf8CodePointIndex(r, static_cast<size_t>(fitB)));
    // Lines: as many, as wide, wrapped or not; an overlong line end breaks none.
    for (UINT flags : {0u, UINT(DT_SINGLELINE), UINT(DT_WORDBREAK), UINT(DT_WORDBREAK | DT_EDITCONTROL)}) {
      for (int width : {0, W("ab"), W("one two")}) {
        if (!(flags & DT_WORDBREAK) && width > 0) continue;
        EXPECT_EQ(Calc(t.c_str(), flags, width).cy, Calc(r.c_str(), flags, width).cy) << flags << " " << width;
        EXPECT_EQ(Calc(t.c_str(), flags, width).cx, Calc(r.c_str(), flags, width).cx) << flags << " " << width;
      }
    }
    // Drawn alike, by DrawText and by ExtTextOut.
    Clear();
    RECT box{5, 5, 5 + W("one two"), 100};
    DrawText(dc, t.c_str(), n(t), &box, DT_WORDBREAK | DT_NOPREFIX);
    ExtTextOut(dc, 5, 120, 0, nullptr, t.data(), static_cast<UINT>(t.size()), nullptr);
    const std::vector<uint32_t> drawn = pixels();
    Clear();
    box = RECT{5, 5, 5 + W("one two"), 100};
    DrawText(dc, r.c_str(), n(r), &box, DT_WORDBREAK | DT_NOPREFIX);
    ExtTextOut(dc, 5, 120, 0, nullptr, r.data(), static_cast<UINT>(r.size()), nullptr);
    EXPECT_TRUE(drawn == pixels());
    EXPECT_FALSE(Ink().right == 0);
  }
}

TEST_F(DrawTextTest, Alignment) {
  RECT r{20, 20, 220, 80};
  struct Case {
    UINT flags;
    int left, top, answer;
  } cases[] = {
      {DT_SINGLELINE, 20, 20, 13},
      {DT_SINGLELINE | DT_RIGHT, 220 - W("Hi"), 20, 13},
      {DT_SINGLELINE | DT_CENTER, 20 + (200 - W("Hi")) / 2, 20, 13},
      {DT_SINGLELINE | DT_VCENTER, 20, 20 + (60 - 13) / 2, (60 - 13) / 2 + 13},
      {DT_SINGLELINE | DT_BOTTOM, 20, 80 - 13, 60},
      {DT_VCENTER, 20, 20, 13},  // vertical alignment needs a single line
  };
  // Measure where "Hi" puts ink relative to its cell once, then compare every placement against it.
  Clear();
  RECT base{0, 0, 100, 100};
  DrawText(dc, "Hi", -1, &base, DT_SINGLELINE);
  RECT ink0 = Ink();
  for (const Case& c : cases) {
    Clear();
    RECT rc = r;
    EXPECT_EQ(DrawText(dc, "Hi", -1, &rc, c.flags), c.answer) << c.flags;
    RECT ink = Ink();
    EXPECT_EQ(ink.left - ink0.left, c.left) << c.flags;
    EXPECT_EQ(ink.top - ink0.top, c.top) << c.flags;
  }
}

TEST_F(DrawTextTest, ClippingAndPartialLines) {
  RECT r{10, 10, 10 + W("WWW"), 30};
  DrawText(dc, "WWWWWWWW", -1, &r, DT_SINGLELINE);
  EXPECT_LE(Ink().right, r.right);
  Clear();
  DrawText(dc, "WWWWWWWW", -1, &r, DT_SINGLELINE | DT_NOCLIP);
  EXPECT_GT(Ink().right, r.right + W("WWW"));
  // The edit control's rules leave out a line that would show only partly.
  Clear();
  RECT two{10, 10, 200, 10 + 13 + 6};
  DrawText(dc, "one\ntwo", -1, &two, 0);
  EXPECT_GT(Ink().bottom, 10 + 13);
  Clear();
  DrawText(dc, "one\ntwo", -1, &two, DT_EDITCONTROL);
  EXPECT_LE(Ink().bottom, 10 + 13);
  // Word-broken text running below the rectangle ends its last whole line in an ellipsis.
  Clear();
  char buf[64] = "one two three four";
  RECT box{10, 10, 10 + W("one two") + 2, 10 + 13 + 6};
  DrawText(dc, buf, -1, &box, DT_WORDBREAK | DT_END_ELLIPSIS | DT_MODIFYSTRING);
  std::string shown = buf;
  EXPECT_EQ(shown.substr(shown.size() - 3), "...");
  EXPECT_LE(W(buf), box.right - box.left);
}

}  // namespace
}  // namespace tt
