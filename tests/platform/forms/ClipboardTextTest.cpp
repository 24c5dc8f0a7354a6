// The clipboard object with plain text: what is written is read back byte for byte, an empty text is told
// from none, a block without a terminator is read no further than its end, and writing text replaces a
// picture.

#include <gtest/gtest.h>

#include <cstring>

#include "FormsSupport.h"
#include "forms/Clipbrd.h"
#include "forms/Graphics.h"

namespace {

class ClipboardTextTest : public ft::FormsTest {
protected:
  void TearDown() override {
    Clipboard()->Clear();
    ft::FormsTest::TearDown();
  }
  // Puts the bytes on the clipboard as CF_TEXT exactly as given (no terminator added).
  static void PutRawText(const char* ABytes, size_t ACount) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, ACount);
    std::memcpy(GlobalLock(block), ABytes, ACount);
    GlobalUnlock(block);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
  }
};

TEST_F(ClipboardTextTest, TextGoesThroughTheClipboardByteForByte) {
  for (const char* text : {"plain", "Привет, мир", "line\r\nbreak", "", "O'Brien \"quoted\""}) {
    Clipboard()->SetAsText(text);
    EXPECT_TRUE(Clipboard()->HasFormat(CF_TEXT)) << text;
    EXPECT_EQ(Clipboard()->AsText(), text);
  }
}

TEST_F(ClipboardTextTest, NoTextReadsEmptyAndABlockIsReadNoFurtherThanItsEnd) {
  Clipboard()->Clear();
  EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));
  EXPECT_EQ(Clipboard()->AsText(), "");
  PutRawText("abc\0def", 7);  // the text ends at its terminator
  EXPECT_EQ(Clipboard()->AsText(), "abc");
  PutRawText("unterminated", 12);  // no terminator: the block's end ends the text
  EXPECT_EQ(Clipboard()->AsText(), "unterminated");
}

TEST_F(ClipboardTextTest, WritingTextReplacesAPictureAndNestsInAnOpenClipboard) {
  TBitmap* b = New<TBitmap>();
  b->SetSize(2, 2);
  Clipboard()->Assign(b);
  b->Free();
  ASSERT_TRUE(Clipboard()->HasFormat(CF_BITMAP));
  Clipboard()->Open();
  Clipboard()->SetAsText("after");
  EXPECT_EQ(Clipboard()->AsText(), "after");
  Clipboard()->Close();
  EXPECT_FALSE(Clipboard()->HasFormat(CF_BITMAP));
  EXPECT_EQ(Clipboard()->AsText(), "after");
}

}  // namespace
