// The image combo box: value to item mapping, images of new items, choosing items by keyboard and by the
// list, and a picture of its looks.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "EditorScreen.h"
#include "forms/Graphics.h"
#include "forms/ImgList.h"
#include "ui/editors-more/cxImageComboBox.h"
#include "winapi/Headless.h"

class ImageComboBoxTest : public EditorScreenTest {
protected:
  ImageComboBoxTest() : EditorScreenTest({&cxImageComboBoxUnit}) {}

  // Each colour becomes one solid 16 x 16 image, so image index i shows the i-th colour. The glyph
  // is destroyed at the end of each pass, so the list has to hold pixels of its own after Add.
  TImageList* MakeImages(std::initializer_list<TColor> AColors) {
    TImageList* images = New<TImageList>(Form);
    images->SetWidth(16);
    images->SetHeight(16);
    for (TColor color : AColors) {
      std::unique_ptr<TBitmap> glyph(New<TBitmap>());
      glyph->SetSize(16, 16);
      glyph->Canvas()->Brush()->SetColor(color);
      glyph->Canvas()->FillRect(RECT{0, 0, 16, 16});
      images->Add(glyph.get(), nullptr);
    }
    return images;
  }
  // The program's protocol choice: values 0 to 3, the first without a description.
  TcxImageComboBox* Make(int ATop, TImageList* AImages = nullptr) {
    auto* combo = New<TcxImageComboBox>(Form);
    combo->SetParent(Form);
    combo->SetBounds(10, ATop, 160, 21);
    // The images go in before the items because an item takes the image at its position when it is
    // added. With four images, the item index, the image index and the value are then the same
    // number.
    combo->Properties()->SetImages(AImages);
    const char* names[] = {"", "Novell SPX", "NetBEUI", "TCP/IP"};
    for (int i = 0; i < 4; ++i) {
      TcxImageComboBoxItem* item = combo->Properties()->Items()->Add();
      item->SetDescription(names[i]);
      item->SetValue(Variant(i));
    }
    Idle();
    return combo;
  }
};

TEST_F(ImageComboBoxTest, ValuesMapToTheFirstMatchingItem) {
  // Four images cover the four items from Make. The three items added below stand at positions 4,
  // 5 and 6, where there is no image, so they get -1.
  auto* combo = Make(10, MakeImages({clRed, clGreen, clBlue, clYellow}));
  TcxImageComboBoxProperties* p = combo->Properties();
  EXPECT_EQ(lsFixedList, p->DropDownListStyle());
  p->SetDefaultDescription("нет");
  p->SetDefaultImageIndex(-1);
  TcxImageComboBoxItem* text = p->Items()->Add();
  text->SetDescription("Строка");
  text->SetValue(Variant(String("7")));
  TcxImageComboBoxItem* twin = p->Items()->Add();
  twin->SetDescription("Двойник");
  twin->SetValue(Variant(3));
  TcxImageComboBoxItem* truth = p->Items()->Add();
  truth->SetDescription("Истина");
  truth->SetValue(Variant(String("True")));
  // Matching crosses types: the integer 7 finds the string "7" and the boolean true finds "True".
  // Value 3 occurs twice and the earlier item wins. 42 and Null match nothing and fall back to the
  // default description and image.
  const struct {
    Variant value;
    const char* description;
    int32_t image;
  } cases[] = {
      {Variant(0), "", 0},          {Variant(2), "NetBEUI", 2},  {Variant(3), "TCP/IP", 3},  // first of two
      {Variant(7), "Строка", -1},   {Variant(true), "Истина", -1}, {Variant(42), "нет", -1},
      {Null(), "нет", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.description);
    String description;
    // Starts at -2, which no case expects, so an output that was never written shows up as a
    // failure.
    int32_t image = -2;
    p->GetDescriptionAndImage(p->FindItemByValue(c.value), description, image);
    EXPECT_EQ(String(c.description), description);
    EXPECT_EQ(c.image, image);
    combo->SetEditValue(c.value);
    Idle();
    EXPECT_EQ(String(c.description), combo->Text());
  }
  EXPECT_TRUE(p->FindLookupText("tcp/ip"));
  // The text lookup ignores case, but finds nothing once descriptions are hidden, even for text
  // that matches exactly.
  p->SetShowDescriptions(false);
  EXPECT_FALSE(p->FindLookupText("TCP/IP"));
  // The two 32s cancel out, so the expected value is 396, or 412 while at least one button is
  // visible.
  EXPECT_EQ(396u + 32u - 32u + (p->Buttons()->VisibleCount() > 0 ? 16u : 0u), p->GetSupportedOperations());
}

TEST_F(ImageComboBoxTest, NewItemsTakeTheImageAtTheirPositionWhileThereIsOne) {
  auto* combo = Make(10, MakeImages({clRed, clGreen, clBlue}));
  TcxImageComboBoxItems* items = combo->Properties()->Items();
  // Three images for four items: the items get 0, 1, 2 and then -1.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(i < 3 ? i : -1, items->Items(i)->ImageIndex()) << i;
  // Freeing the list leaves the properties without images.
  combo->Properties()->Images()->Free();
  EXPECT_EQ(nullptr, combo->Properties()->Images());
  // A repaint after the list has been freed must get by without it.
  combo->Invalidate();
  Idle();
}

TEST_F(ImageComboBoxTest, KeyboardAndListChoiceSetACopyOfTheItemValue) {
  auto* combo = Make(10, MakeImages({clRed, clGreen, clBlue, clYellow}));
  combo->SetEditValue(Variant(1));
  combo->SetFocus();
  Idle();
  EXPECT_EQ(1, combo->ItemIndex());
  // From value 1, Down selects the next item and stores its value at once, without the list being
  // opened.
  headless::KeyPress(VK_DOWN);
  Idle();
  EXPECT_EQ(2, combo->ItemIndex());
  EXPECT_EQ(2, combo->EditValue().AsInteger());
  EXPECT_EQ(String("NetBEUI"), combo->Text());
  combo->SetItemIndex(3);
  Idle();
  EXPECT_EQ(3, combo->EditValue().AsInteger());
  // Index -1 means no item, and the edit value becomes Null, not the value of some default item.
  combo->SetItemIndex(-1);
  Idle();
  EXPECT_TRUE(VarIsNull(combo->EditValue()));
  // The list: opened, moved, chosen with Enter.
  combo->SetEditValue(Variant(0));
  Idle();
  combo->DropDown();
  Idle();
  ASSERT_TRUE(combo->DroppedDown());
  // The list opens on the item for value 0. Down moves the choice to item 1, and Enter both takes
  // its value and closes the list.
  headless::KeyPress(VK_DOWN);
  headless::KeyPress(VK_RETURN);
  Idle();
  EXPECT_FALSE(combo->DroppedDown());
  EXPECT_EQ(1, combo->EditValue().AsInteger());
}

TEST_F(ImageComboBoxTest, ValuesSetByCodeAreSilentAndTheKeyboardClicks) {
  auto* combo = Make(10);
  int clicks = 0;
  struct TClicks : TObject {
    int* Count;
    void Click(TObject*) { ++*Count; }
  } handler;
  handler.Count = &clicks;
  combo->OnClick = TNotifyEvent(&handler, &TClicks::Click);
  // A known value, an unknown one (42) and Null all go in without a click event.
  for (const Variant& value : {Variant(2), Variant(3), Variant(42), Null()}) {
    combo->SetEditValue(value);
    Idle();
  }
  EXPECT_EQ(clicks, 0);
  // Setting this start value is silent too, so the single click counted at the end comes from the
  // Down key.
  combo->SetEditValue(Variant(1));
  combo->SetFocus();
  Idle();
  headless::KeyPress(VK_DOWN);
  Idle();
  EXPECT_EQ(combo->EditValue().AsInteger(), 2);
  EXPECT_EQ(clicks, 1);
}

TEST_F(ImageComboBoxTest, PictureOfEveryLook) {
  TImageList* images = MakeImages({clRed, clGreen, clBlue, clYellow});
  TcxImageComboBox* combos[5];
  for (int i = 0; i < 5; ++i) {
    combos[i] = Make(10 + i * 30, images);
    combos[i]->Style()->LookAndFeel()->SetNativeStyle(false);
    // The values run 1, 2, 3, 1, 2, which keeps clear of item 0 and its empty description.
    combos[i]->SetEditValue(Variant(1 + i % 3));
  }
  combos[3]->SetEnabled(false);
  combos[2]->SetFocus();
  Idle();
  POINT hot = combos[1]->ClientToScreen(POINT{20, 10});
  headless::MouseMove(hot.x, hot.y);
  Idle();
  // The picture is taken of the screen and not of the form, so the open list is in it as well.
  combos[4]->DropDown();
  Idle();
  EXPECT_TRUE(combos[4]->DroppedDown());
  const std::string path = ArtifactPath("image-combo-looks.png");
  EXPECT_TRUE(headless::SavePng(nullptr, path.c_str()));
  // Each combo looks as it does when painted once more on an erased background: the paints before
  // (while the next combos were made, a parent's redraw) left no text drawn over itself.
  auto pixels = [](TcxImageComboBox* c) {
    // Pixels are stored row by row, and the top byte is masked off so that only colour is
    // compared.
    std::vector<uint32_t> out;
    for (int y = 0; y < c->Height(); ++y)
      for (int x = 0; x < c->Width(); ++x) out.push_back(headless::Pixel(c->Handle(), x, y) & 0xFFFFFF);
    return out;
  };
  // The hot one is left out (the pointer rests on it); the disabled one is repainted whole when it is
  // disabled, not only along its border.
  for (int i : {0, 2, 3}) {
    const std::vector<uint32_t> shown = pixels(combos[i]);
    // RDW_UPDATENOW makes the erase and the paint happen inside this call, before the pixels are
    // read a second time.
    RedrawWindow(combos[i]->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    Idle();
    const std::vector<uint32_t> again = pixels(combos[i]);
    int differ = 0, firstX = -1, firstY = -1, lastX = -1, lastY = -1;
    for (size_t k = 0; k < shown.size() && k < again.size(); ++k)
      if (shown[k] != again[k]) {
        ++differ;
        // Turns the list position back into a point: with a width of 160, position 325 is x 5, y
        // 2. The first and last differing points tell the reader of a failure where to look.
        const int x = static_cast<int>(k) % combos[i]->Width(), y = static_cast<int>(k) / combos[i]->Width();
        if (firstX < 0) firstX = x, firstY = y;
        lastX = x, lastY = y;
      }
    EXPECT_EQ(differ, 0) << "combo " << i << " from " << firstX << "," << firstY << " to " << lastX << "," << lastY;
  }
}

