// The group box: caption rectangles per position, the button group's column arithmetic, the client area for
// children, the frame with and without a caption, and a picture.

#include <gtest/gtest.h>

#include <string>

#include "Artifacts.h"
#include "EditorScreen.h"
#include "forms/ExtCtrls.h"
#include "ui/editors-more/cxGroupBox.h"

TEST(GroupBoxGeometryTest, CaptionRectanglePerAlignment) {
  // A 200 x 100 box, a caption 50 wide and 14 high.
  const SIZE box{200, 100}, text{50, 14};
  struct Case {
    TcxCaptionAlignment Alignment;
    bool Shadow;
    RECT Expected;
  };
  const Case cases[] = {
      {alTopLeft, false, {8, 0, 58, 14}},
      {alTopCenter, false, {75, 0, 125, 14}},
      {alTopRight, false, {142, 0, 192, 14}},
      // With a shadow the right caption ends 11 pixels before the edge.
      {alTopRight, true, {139, 0, 189, 14}},
      {alTopCenter, true, {73, 0, 123, 14}},
      {alBottomLeft, false, {8, 84, 58, 98}},
      {alBottomCenter, false, {75, 84, 125, 98}},
      {alBottomRight, false, {142, 84, 192, 98}},
      {alLeftTop, false, {-1, 8, 13, 58}},
      {alLeftCenter, false, {-1, 25, 13, 75}},
      {alLeftBottom, false, {-1, 42, 13, 92}},
      {alLeftBottom, true, {-1, 39, 13, 89}},
      {alRightTop, false, {187, 8, 201, 58}},
      {alRightCenter, false, {187, 25, 201, 75}},
      {alRightBottom, false, {187, 42, 201, 92}},
      {alCenterCenter, false, {75, 43, 125, 57}},
  };
  for (const Case& c : cases) {
    const RECT r = CalculateGroupBoxCaptionRect(c.Alignment, box, text, c.Shadow);
    EXPECT_EQ(r.left, c.Expected.left) << int(c.Alignment) << " " << c.Shadow;
    EXPECT_EQ(r.top, c.Expected.top) << int(c.Alignment) << " " << c.Shadow;
    EXPECT_EQ(r.right, c.Expected.right) << int(c.Alignment) << " " << c.Shadow;
    EXPECT_EQ(r.bottom, c.Expected.bottom) << int(c.Alignment) << " " << c.Shadow;
  }
  // No caption, no rectangle.
  const RECT none = CalculateGroupBoxCaptionRect(alTopLeft, box, SIZE{0, 14}, false);
  EXPECT_TRUE(IsRectEmpty(&none));
}

TEST(GroupBoxGeometryTest, ButtonGroupColumnsAndRows) {
  struct Case {
    int32_t Columns, Items, ExpectedColumns, ExpectedRows;
  };
  const Case cases[] = {
      {3, 4, 2, 2},   // no empty third column
      {1, 4, 1, 4},  {2, 4, 2, 2}, {4, 4, 4, 1}, {9, 2, 2, 1}, {0, 3, 1, 3},
      {3, 0, 0, 0},   // no items: no columns and no rows, never a division by zero
      {0, 0, 0, 0},  {3, 7, 3, 3}, {3, 5, 3, 2},
  };
  for (const Case& c : cases) {
    const int32_t columns = ButtonGroupColumnCount(c.Columns, c.Items);
    EXPECT_EQ(columns, c.ExpectedColumns) << c.Columns << " " << c.Items;
    EXPECT_EQ(ButtonGroupRowCount(columns, c.Items), c.ExpectedRows) << c.Columns << " " << c.Items;
  }
}

class GroupBoxTest : public EditorScreenTest {
protected:
  TcxGroupBox* Make(const char* ACaption, RECT ABounds) {
    auto* box = New<TcxGroupBox>(Form);
    box->SetParent(Form);
    box->SetCaption(ACaption);
    box->SetBounds(ABounds.left, ABounds.top, ABounds.right - ABounds.left, ABounds.bottom - ABounds.top);
    box->Style()->LookAndFeel()->SetNativeStyle(false);
    Idle();
    return box;
  }
  static uint32_t ScreenColor(TColor AColor) {
    const COLORREF rgb = ColorToRGB(AColor);
    return (rgb & 0xFF) << 16 | (rgb & 0xFF00) | (rgb >> 16 & 0xFF);
  }
};

TEST_F(GroupBoxTest, ChildrenSitInsideTheFrameBelowTheCaption) {
  TcxGroupBox* box = Make(" Резервирование БД ", RECT{10, 10, 210, 130});
  EXPECT_EQ(box->Alignment(), alTopLeft);
  EXPECT_FALSE(box->TabStop());
  EXPECT_FALSE(box->CanFocusOnClick());
  auto* panel = New<TPanel>(Form);
  panel->SetParent(box);
  panel->SetAlign(alClient);
  Idle();
  const int32_t caption = box->CaptionFontHeight() + 3;
  EXPECT_EQ(panel->Top(), caption);
  EXPECT_GT(panel->Left(), 0);
  EXPECT_LT(panel->Left() + panel->Width(), box->Width());
  box->SetAlignment(alLeftCenter);
  Idle();
  EXPECT_EQ(panel->Left(), caption);
  box->SetAlignment(alBottomRight);
  Idle();
  EXPECT_EQ(box->Height() - (panel->Top() + panel->Height()), caption);
  box->SetAlignment(alCenterCenter);
  Idle();
  EXPECT_LT(panel->Top(), caption);
}

TEST_F(GroupBoxTest, EmptyCaptionDrawsAnUnbrokenFrame) {
  TcxGroupBox* plain = Make("", RECT{10, 10, 210, 110});
  TcxGroupBox* titled = Make(" Путь до БД ", RECT{10, 130, 210, 230});
  auto* vi = static_cast<TcxGroupBoxViewInfo*>(titled->EditViewInfo());
  ASSERT_FALSE(IsRectEmpty(&vi->CaptionRect));
  const uint32_t background = ScreenColor(vi->BackgroundColor);
  auto pixel = [&](TcxGroupBox* ABox, int x, int y) {
    POINT origin = ABox->ClientToScreen(POINT{0, 0});
    return headless::Pixel(nullptr, origin.x + x, origin.y + y);
  };
  // The frame line of the plain box: the first row at its middle that is not background.
  const int mid = plain->Width() / 2;
  int frameY = 0;
  while (frameY < plain->Height() && pixel(plain, mid, frameY) == background) ++frameY;
  ASSERT_LT(frameY, plain->Height() / 2);
  // It runs through the middle of the caption line, unbroken in the plain box.
  EXPECT_NEAR(frameY, vi->CaptionHeight / 2, 2);
  for (int x = 8; x < 80; x += 7) EXPECT_NE(pixel(plain, x, frameY), background) << x;
  // The titled box breaks it where the caption stands (its leading blank) and keeps it beside it.
  EXPECT_EQ(pixel(titled, vi->CaptionRect.left + 1, frameY), background);
  EXPECT_NE(pixel(titled, vi->CaptionRect.right + 4, frameY), background);
  EXPECT_NE(pixel(titled, 4, frameY), background);
}

TEST_F(GroupBoxTest, PictureOfEveryLook) {
  Form->SetBounds(40, 40, 520, 400);
  Form->SetColor(clBtnFace);
  struct Look {
    const char* Caption;
    TcxCaptionAlignment Alignment;
    RECT Bounds;
  };
  const Look looks[] = {
      {" Резервирование БД ", alTopLeft, {10, 10, 170, 100}},   {" Восстановление БД ", alTopCenter, {180, 10, 340, 100}},
      {" Недоступный ", alTopRight, {350, 10, 500, 100}},        {" Путь до БД ", alBottomLeft, {10, 110, 170, 200}},
      {"Слева", alLeftCenter, {180, 110, 340, 200}},              {"Справа", alRightTop, {350, 110, 500, 200}},
      {"В центре", alCenterCenter, {10, 210, 170, 300}},          {"", alTopLeft, {180, 210, 340, 300}},
      {" Протокол действий ", alTopLeft, {350, 210, 500, 300}},
  };
  std::vector<TcxGroupBox*> boxes;
  for (const Look& look : looks) {
    TcxGroupBox* box = Make(look.Caption, look.Bounds);
    box->SetAlignment(look.Alignment);
    boxes.push_back(box);
  }
  boxes[2]->SetEnabled(false);
  boxes[8]->Style()->SetBorderStyle(cbsSingle);
  boxes[8]->Style()->SetShadow(true);
  Idle();
  POINT hot = boxes[0]->ClientToScreen(POINT{20, 40});
  headless::MouseMove(hot.x, hot.y);
  Idle();
  const std::string path = ArtifactPath("groupbox-looks.png");
  EXPECT_TRUE(headless::SavePng(Form->Handle(), path.c_str()));
}

// A 3D frame is an etched line (a dark line over a light one) with Ctl3D, and a plain dark line with a ring
// of the background inside it without; a change of the setting repaints the box.
TEST_F(GroupBoxTest, ThreeDFrameFollowsCtl3D) {
  TcxGroupBox* box = Make("", RECT{10, 10, 210, 110});
  box->Style()->SetBorderStyle(cbs3D);
  Idle();
  auto* vi = static_cast<TcxGroupBoxViewInfo*>(box->EditViewInfo());
  ASSERT_EQ(int(vi->EditBorderStyle), int(ebs3D));
  const uint32_t background = ScreenColor(vi->BackgroundColor);
  auto pixel = [&](int x, int y) {
    POINT origin = box->ClientToScreen(POINT{0, 0});
    return headless::Pixel(nullptr, origin.x + x, origin.y + y);
  };
  const int mid = box->Width() / 2;
  int frameY = 0;
  while (frameY < box->Height() && pixel(mid, frameY) == background) ++frameY;
  ASSERT_LT(frameY, box->Height() / 2);
  EXPECT_TRUE(box->Ctl3D());
  EXPECT_EQ(pixel(mid, frameY), ScreenColor(clBtnShadow));
  EXPECT_EQ(pixel(mid, frameY + 1), ScreenColor(clBtnHighlight));
  // The form's look reaches the box that follows it.
  Form->SetCtl3D(false);
  Idle();
  EXPECT_FALSE(box->Ctl3D());
  EXPECT_EQ(pixel(mid, frameY), ScreenColor(clWindowFrame));
  EXPECT_EQ(pixel(mid, frameY + 1), background);
  // The left side too.
  int frameX = 0;
  while (frameX < box->Width() / 2 && pixel(frameX, box->Height() / 2) == background) ++frameX;
  EXPECT_EQ(pixel(frameX, box->Height() / 2), ScreenColor(clWindowFrame));
  box->SetCtl3D(true);
  Idle();
  EXPECT_EQ(pixel(mid, frameY), ScreenColor(clBtnShadow));
  EXPECT_EQ(pixel(mid, frameY + 1), ScreenColor(clBtnHighlight));
}
