#pragma once
// What a text window's caret looks like on the headless screen, for the tests of every text editor: the
// window's pixels with the caret, with the caret hidden, and after a fresh paint of the window. The caret
// shows as the bar where the first two differ; the window is free of trails when the last two are equal.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

#include "winapi/Headless.h"
#include "winapi/Windows.h"

namespace caret_check {

// The client pixels of a window, row by row.
inline std::vector<uint32_t> ClientPixels(HWND h) {
  RECT r{};
  GetClientRect(h, &r);
  std::vector<uint32_t> px;
  px.reserve(static_cast<size_t>(r.right) * static_cast<size_t>(r.bottom));
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) px.push_back(headless::Pixel(h, x, y));
  return px;
}

struct Sight {
  bool shown = false;  // some pixels change when the caret is hidden, and they make one solid rectangle
  RECT bar{};          // that rectangle (client coordinates)
  bool clean = false;  // with the caret hidden the window shows what a fresh paint of it shows
  POINT caret{};       // GetCaretPos
};

// Looks at the caret of the window (the caret's owner: the focused text window) and leaves it shown.
inline Sight Look(HWND h) {
  headless::RunUntilIdle();
  Sight s;
  GetCaretPos(&s.caret);
  RECT r{};
  GetClientRect(h, &r);
  const std::vector<uint32_t> lit = ClientPixels(h);
  const bool hid = HideCaret(h) != FALSE;
  const std::vector<uint32_t> hidden = ClientPixels(h);
  InvalidateRect(h, nullptr, TRUE);
  UpdateWindow(h);
  const std::vector<uint32_t> fresh = ClientPixels(h);
  if (hid) ShowCaret(h);
  headless::RunUntilIdle();
  s.clean = hidden == fresh;
  RECT box{r.right, r.bottom, -1, -1};
  int changed = 0;
  for (int y = 0; y < r.bottom; ++y)
    for (int x = 0; x < r.right; ++x) {
      const size_t i = static_cast<size_t>(y) * static_cast<size_t>(r.right) + static_cast<size_t>(x);
      if (lit[i] == hidden[i]) continue;
      ++changed;
      box.left = std::min<LONG>(box.left, x);
      box.top = std::min<LONG>(box.top, y);
      box.right = std::max<LONG>(box.right, x + 1);
      box.bottom = std::max<LONG>(box.bottom, y + 1);
    }
  if (changed > 0 && changed == (box.right - box.left) * (box.bottom - box.top)) {
    s.shown = true;
    s.bar = box;
  }
  return s;
}

// The caret shows in the window as a bar one pixel wide and `height` high (0: as high as a line of text,
// 8 pixels or more) at the caret's position, and the window has no trail of it.
inline ::testing::AssertionResult ShowsCaret(HWND h, int height = 0) {
  const Sight s = Look(h);
  if (!s.clean) return ::testing::AssertionFailure() << "the window differs from a fresh paint of it";
  if (!s.shown) return ::testing::AssertionFailure() << "no caret in the window";
  const int high = height > 0 ? height : std::max<int>(8, s.bar.bottom - s.bar.top);
  const RECT want{s.caret.x, s.caret.y, s.caret.x + 1, s.caret.y + high};
  if (!EqualRect(&s.bar, &want))
    return ::testing::AssertionFailure() << "the caret's bar is " << s.bar.left << "," << s.bar.top << "-"
                                         << s.bar.right << "," << s.bar.bottom << ", the caret at " << s.caret.x
                                         << "," << s.caret.y << " of height " << high;
  return ::testing::AssertionSuccess();
}

// The window shows no caret and has no trail of one (a caret out of view, or in another window).
inline ::testing::AssertionResult ShowsNoCaret(HWND h) {
  const Sight s = Look(h);
  if (!s.clean) return ::testing::AssertionFailure() << "the window differs from a fresh paint of it";
  if (s.shown)
    return ::testing::AssertionFailure() << "a caret at " << s.bar.left << "," << s.bar.top << "-" << s.bar.right
                                         << "," << s.bar.bottom;
  return ::testing::AssertionSuccess();
}

// Takes the focused text window through what a user does, checking the caret after each step: typing
// `typed`, three Left keys, a click halfway into the typed text, Shift+End. `idle` runs the program's loop.
inline void WalkTyping(HWND inner, const char* typed, const std::function<void()>& idle) {
  ASSERT_EQ(GetFocus(), inner);
  EXPECT_TRUE(ShowsCaret(inner)) << "entered";
  headless::TypeText(typed);
  idle();
  EXPECT_TRUE(ShowsCaret(inner)) << "typed";
  POINT end{};
  GetCaretPos(&end);
  for (int i = 0; i < 3; ++i) headless::KeyPress(VK_LEFT);
  idle();
  EXPECT_TRUE(ShowsCaret(inner)) << "moved";
  POINT moved{};
  GetCaretPos(&moved);
  EXPECT_LT(moved.x, end.x) << "moved";
  // a click into the middle of the text puts the caret there
  RECT r{};
  GetClientRect(inner, &r);
  POINT middle{end.x / 2, std::min<int>(end.y + 4, r.bottom - 1)};
  ClientToScreen(inner, &middle);
  headless::Click(middle.x, middle.y);
  idle();
  EXPECT_TRUE(ShowsCaret(inner)) << "clicked";
  POINT clicked{};
  GetCaretPos(&clicked);
  EXPECT_GT(clicked.x, 2) << "clicked";
  EXPECT_LT(clicked.x, end.x) << "clicked";
  headless::KeyDown(VK_SHIFT);
  headless::KeyPress(VK_END);
  headless::KeyUp(VK_SHIFT);
  idle();
  EXPECT_TRUE(ShowsCaret(inner)) << "selected";
}

}  // namespace caret_check
