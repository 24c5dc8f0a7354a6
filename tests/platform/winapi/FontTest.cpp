// Fonts: realisation of logical fonts, metrics, extents and the font objects.

#include <thread>

#include "TextSupport.h"
#include "winapi/Fonts.h"

namespace tt {
namespace {

using FontTest = TextTest;

// Realises logical fonts on a device context and compares their metrics, widths and object data
// with fixed numbers or with each other. The tests start from the fixture's own font, select
// others over it and select it back before deleting them, since a font should not be deleted while
// in use. Widths are checked mostly as sums of smaller widths, so they hold without fixed pixel
// counts. The last test leaves the window's thread and measures one shared font from several
// threads.
TEST_F(FontTest, HeightsOfDejaVuSans) {
  // Negative heights are the character height, positive ones the cell height.
  struct Case {
    // The cell height less the internal leading is the character height: 13 - 2 = 11, so -11 and
    // 13 ask for the same font, as do -16 and 19 (19 - 3 = 16).
    int height, tmHeight, ascent, descent, internalLeading;
  } cases[] = {{-11, 13, 10, 3, 2}, {13, 13, 10, 3, 2}, {-16, 19, 15, 4, 3}, {19, 19, 15, 4, 3}, {-32, 38, 30, 8, 6}};
  for (const Case& c : cases) {
    HFONT f = MakeFont(c.height);
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRIC tm = Metrics();
    EXPECT_EQ(tm.tmHeight, c.tmHeight) << c.height;
    EXPECT_EQ(tm.tmAscent, c.ascent) << c.height;
    EXPECT_EQ(tm.tmDescent, c.descent) << c.height;
    EXPECT_EQ(tm.tmInternalLeading, c.internalLeading) << c.height;
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    EXPECT_GE(tm.tmMaxCharWidth, tm.tmAveCharWidth);
    SIZE sz{};
    GetTextExtentPoint32(dc, "Ag", 2, &sz);
    // The height of an extent is that of the font's cell and does not depend on the letters
    // measured.
    EXPECT_EQ(sz.cy, tm.tmHeight);
    SelectObject(dc, old);
    DeleteObject(f);
  }
}

TEST_F(FontTest, ExtentsAddUpByCodePoint) {
  // The pair "W" and "AV" would come out narrower together than apart if kerning were applied.
  const char* pairs[][2] = {{"a", "b"}, {"Hello", " World"}, {"W", "AV"}, {"\xD0\x96", "\xD1\x83\xD0\xBA"}};
  for (auto& p : pairs) {
    std::string both = std::string(p[0]) + p[1];
    EXPECT_EQ(W(both.c_str()), W(p[0]) + W(p[1])) << both;
  }
  int zh = 0, u = 0, k = 0;
  // Characters are given here by code point, 0x416 and not its two UTF-8 bytes, while the text
  // functions take bytes.
  GetCharWidth32(dc, 0x416, 0x416, &zh);
  GetCharWidth32(dc, 0x443, 0x443, &u);
  GetCharWidth32(dc, 0x43A, 0x43A, &k);
  EXPECT_GT(zh, 0);
  EXPECT_EQ(W("\xD0\x96\xD1\x83\xD0\xBA"), zh + u + k);  // three code points in six bytes
  int widths[3] = {};
  // The range includes both ends, so 'a' to 'c' fills three entries.
  GetCharWidth32(dc, 'a', 'c', widths);
  EXPECT_EQ(widths[0], W("a"));
  EXPECT_EQ(widths[2], W("c"));
}

TEST_F(FontTest, ExtentExPointFitsWholeCodePoints) {
  const char* text = "\xD0\x96\xD1\x83\xD0\xBA!";  // "Жук!"
  int fit = -1, dx[7] = {};
  SIZE sz{};
  // The limit is one pixel more than the first two letters need, so the third does not fit. The
  // fit is counted in bytes: two letters of two bytes each give 4.
  ASSERT_TRUE(GetTextExtentExPoint(dc, text, 7, W("\xD0\x96\xD1\x83") + 1, &fit, dx, &sz));
  EXPECT_EQ(fit, 4);
  // The size covers the whole text, whatever the limit was.
  EXPECT_EQ(sz.cx, W(text));
  EXPECT_EQ(dx[0], W("\xD0\x96"));
  // Each byte has its own entry, and both bytes of a letter hold the extent up to that letter's
  // end. So dx[3] closes the second letter and dx[6], for the "!", equals the full width.
  EXPECT_EQ(dx[1], dx[0]);
  EXPECT_EQ(dx[3], W("\xD0\x96\xD1\x83"));
  EXPECT_EQ(dx[6], sz.cx);
  GetTextExtentExPoint(dc, "abc", 3, 0, &fit, nullptr, &sz);
  EXPECT_EQ(fit, 0);
}

TEST_F(FontTest, WeightItalicAndMapping) {
  int normal = W("Hello world");
  HFONT bold = MakeFont(-11, FW_BOLD);
  SelectObject(dc, bold);
  EXPECT_GT(W("Hello world"), normal);
  EXPECT_EQ(Metrics().tmWeight, FW_BOLD);
  HFONT italic = MakeFont(-11, FW_NORMAL, "DejaVu Sans", 0, true);
  SelectObject(dc, italic);
  EXPECT_EQ(Metrics().tmItalic, 1);
  // The platform's face names stand in with installed fonts that draw Cyrillic.
  for (const char* face : {"MS Sans Serif", "Tahoma", "Arial", "Verdana", "Segoe UI", "Times New Roman", "Courier New"}) {
    HFONT f = MakeFont(-11, FW_NORMAL, face);
    SelectObject(dc, f);
    int zh = 0;
    GetCharWidth32(dc, 0x416, 0x416, &zh);
    EXPECT_GT(zh, 0) << face;
    char name[32] = {};
    GetTextFace(dc, sizeof name, name);
    // The name reported is the one asked for, even where another installed font does the drawing.
    EXPECT_STREQ(name, face);
    SelectObject(dc, font);
    DeleteObject(f);
  }
  HFONT mono = MakeFont(-11, FW_NORMAL, "Courier New");
  SelectObject(dc, mono);
  EXPECT_EQ(W("iiii"), W("WWWW"));
  // TMPF_FIXED_PITCH works against its name: the bit is clear for a fixed-pitch font and set for a
  // proportional one.
  EXPECT_EQ(Metrics().tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  SelectObject(dc, font);
  EXPECT_NE(Metrics().tmPitchAndFamily & TMPF_FIXED_PITCH, 0);
  DeleteObject(bold);
  DeleteObject(italic);
  DeleteObject(mono);
}

TEST_F(FontTest, ObjectsAndStockFonts) {
  LOGFONT lf{};
  lf.lfHeight = -13;
  lf.lfWeight = FW_BOLD;
  lf.lfUnderline = 1;
  std::strcpy(lf.lfFaceName, "Arial");
  HFONT f = CreateFontIndirect(&lf);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(GetObjectType(f), OBJ_FONT);
  LOGFONT back{};
  EXPECT_EQ(GetObject(f, sizeof back, &back), static_cast<int>(sizeof back));
  EXPECT_EQ(back.lfHeight, -13);
  EXPECT_EQ(back.lfWeight, FW_BOLD);
  EXPECT_EQ(back.lfUnderline, 1);
  EXPECT_STREQ(back.lfFaceName, "Arial");
  // SelectObject returns the font that was selected before, which shows both that the fixture's
  // font was in place and, two lines on, that the new one had replaced it.
  EXPECT_EQ(SelectObject(dc, f), static_cast<HGDIOBJ>(font));
  EXPECT_EQ(GetCurrentObject(dc, OBJ_FONT), static_cast<HGDIOBJ>(f));
  EXPECT_EQ(SelectObject(dc, font), static_cast<HGDIOBJ>(f));
  EXPECT_TRUE(DeleteObject(f));
  // Once deleted, the handle no longer names an object, so its type is 0.
  EXPECT_EQ(GetObjectType(f), 0u);

  for (int stock : {SYSTEM_FONT, DEFAULT_GUI_FONT, ANSI_VAR_FONT, ANSI_FIXED_FONT}) {
    HGDIOBJ s = GetStockObject(stock);
    ASSERT_NE(s, nullptr) << stock;
    EXPECT_EQ(GetObjectType(s), OBJ_FONT);
    EXPECT_TRUE(DeleteObject(s));  // stock objects survive
    EXPECT_EQ(GetObjectType(s), OBJ_FONT);
  }
  GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof back, &back);
  EXPECT_EQ(back.lfHeight, -11);
  // A fresh DC draws with the system font.
  HDC fresh = GetDC(wnd);
  EXPECT_EQ(GetCurrentObject(fresh, OBJ_FONT), GetStockObject(SYSTEM_FONT));
  TEXTMETRIC tm{};
  GetTextMetrics(fresh, &tm);
  EXPECT_EQ(tm.tmHeight, 16);
  ReleaseDC(wnd, fresh);
}

TEST_F(FontTest, CharacterExtraAndJustification) {
  int plain = W("a b c");
  SetTextCharacterExtra(dc, 2);
  // The extra is added after every character, spaces and the last one included: 5 * 2 = 10.
  EXPECT_EQ(W("a b c"), plain + 10);
  SetTextCharacterExtra(dc, 0);
  // The 7 pixels are shared among the 2 spaces. They do not divide evenly, yet the whole 7 must
  // show up in the width.
  SetTextJustification(dc, 7, 2);
  EXPECT_EQ(W("a b c"), plain + 7);
  SetTextJustification(dc, 0, 0);
  EXPECT_EQ(W("a b c"), plain);
}

TEST_F(FontTest, TabbedExtent) {
  int ave = Metrics().tmAveCharWidth;
  DWORD e = GetTabbedTextExtent(dc, "a\tb", 3, 0, nullptr);
  // With no stops given they lie every 8 average character widths; "a" ends before the first, so
  // "b" starts there.
  EXPECT_EQ(LOWORD(e), 8 * ave + W("b"));
  EXPECT_EQ(HIWORD(e), 13);
  int stop = 50;
  // A single stop repeats at its multiples: "b" starts at 50 and "c" at 100. With a list of stops
  // the positions are taken as given, so below "c" starts at 70.
  EXPECT_EQ(LOWORD(GetTabbedTextExtent(dc, "a\tb\tc", 5, 1, &stop)), 100 + W("c"));
  int stops[] = {30, 70};
  EXPECT_EQ(LOWORD(GetTabbedTextExtent(dc, "a\tb\tc", 5, 2, stops)), 70 + W("c"));
}

// A font finds its face when it first measures: two threads that do so at once, while a third reads the
// font configuration, measure alike, and as the font measures on the window's thread afterwards.
TEST_F(FontTest, AFontFirstMeasuredOnTwoThreadsAtOnceMeasuresAlike) {
  HFONT f = MakeFont(-23, FW_BOLD);  // a size no other test realises
  const char* text = "\xD0\x96\xD1\x83\xD0\xBA Ag";  // "Жук Ag"
  struct Measured {
    SIZE size{};
    TEXTMETRIC tm{};
  } seen[2];
  // Each thread draws on a memory context of its own and writes to its own result; only the font
  // is shared.
  auto measure = [&](Measured& m) {
    HDC memory = CreateCompatibleDC(nullptr);
    SelectObject(memory, f);
    GetTextExtentPoint32(memory, text, static_cast<int>(std::strlen(text)), &m.size);
    GetTextMetrics(memory, &m.tm);
    DeleteDC(memory);
  };
  std::thread fonts(&winapi::PrepareFonts);
  std::thread first(measure, std::ref(seen[0])), second(measure, std::ref(seen[1]));
  // The results are read only after both threads have ended, and the font is not deleted until all
  // three have.
  first.join();
  second.join();
  fonts.join();
  SelectObject(dc, f);
  SIZE here{};
  GetTextExtentPoint32(dc, text, static_cast<int>(std::strlen(text)), &here);
  const TEXTMETRIC tm = Metrics();
  SelectObject(dc, font);
  DeleteObject(f);
  // Without this check, widths that were all zero would pass as alike.
  EXPECT_GT(here.cx, 0);
  for (const Measured& m : seen) {
    EXPECT_EQ(m.size.cx, here.cx);
    EXPECT_EQ(m.size.cy, here.cy);
    EXPECT_EQ(m.tm.tmHeight, tm.tmHeight);
    EXPECT_EQ(m.tm.tmAveCharWidth, tm.tmAveCharWidth);
  }
}

}  // namespace
}  // namespace tt
