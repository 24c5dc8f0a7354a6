// Image lists: pictures added and drawn by index; change links hear every change, once per update; stored
// sizes beyond a window's.

#include "FormsSupport.h"
#include "forms/ComCtrls.h"
#include "forms/ImgList.h"
#include "rtl/ClassRegistry.h"
#include "rtl/Resources.h"

using namespace ft;

TEST_F(FormsTest, ImageListDrawsByIndexAndTellsItsLinks) {
  auto* list = New<TImageList>(nullptr);
  list->SetWidth(4);
  list->SetHeight(4);
  TChangeLink link;
  int changes = 0;
  link.OnChange = [&](TObject* sender) {
    ++changes;
    EXPECT_EQ(sender, list);
  };
  list->RegisterChanges(&link);

  TBitmap red, blue;
  for (auto [bmp, color] : {std::pair{&red, clRed}, std::pair{&blue, clBlue}}) {
    bmp->SetSize(4, 4);
    bmp->Canvas()->Brush()->SetColor(color);
    bmp->Canvas()->FillRect(RECT{0, 0, 4, 4});
  }
  list->BeginUpdate();
  EXPECT_EQ(list->Add(&red, nullptr), 0);
  EXPECT_EQ(list->AddMasked(&blue, clLime), 1);
  list->EndUpdate();
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(list->Count(), 2);

  TBitmap target;
  target.SetSize(10, 4);
  list->Draw(target.Canvas(), 0, 0, 0);
  list->Draw(target.Canvas(), 5, 0, 1);
  EXPECT_EQ(target.ScanLine(1)[1], 0xFF0000u);
  EXPECT_EQ(target.ScanLine(1)[6], 0x0000FFu);
  EXPECT_EQ(target.ScanLine(1)[4], 0xFFFFFFu);

  list->Delete(0);
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(changes, 2);
  // Freeing the list leaves the link without a sender.
  list->Free();
  EXPECT_EQ(link.Sender(), nullptr);
}

// BkColor fills the transparent part of a masked picture when it is drawn normally; clNone leaves what
// was under it. A list made after the colour was set (as a form sets it) takes it too.
TEST_F(FormsTest, ImageListBackgroundColourFillsTheMaskedPart) {
  TBitmap picture;
  picture.SetSize(4, 4);
  picture.Canvas()->Brush()->SetColor(clLime);
  picture.Canvas()->FillRect(RECT{0, 0, 4, 4});
  picture.Canvas()->Brush()->SetColor(clRed);
  picture.Canvas()->FillRect(RECT{0, 0, 2, 2});
  auto drawn = [&](TColor bk) {
    auto* list = New<TImageList>(nullptr);
    list->SetWidth(4);
    list->SetHeight(4);
    list->SetBkColor(bk);
    list->AddMasked(&picture, clLime);
    TBitmap target;
    target.SetSize(4, 4);
    target.Canvas()->Brush()->SetColor(clWhite);
    target.Canvas()->FillRect(RECT{0, 0, 4, 4});
    list->Draw(target.Canvas(), 0, 0, 0);
    std::pair<uint32_t, uint32_t> result{target.ScanLine(0)[0] & 0xFFFFFF, target.ScanLine(3)[3] & 0xFFFFFF};
    list->Free();
    return result;
  };
  EXPECT_EQ(drawn(clNone), (std::pair<uint32_t, uint32_t>{0xFF0000u, 0xFFFFFFu}));
  EXPECT_EQ(drawn(clBlue), (std::pair<uint32_t, uint32_t>{0xFF0000u, 0x0000FFu}));
}

namespace {

class TImageSizesForm : public TForm {
  RTL_CLASS(TImageSizesForm, TForm)
public:
  using TForm::TForm;
};

// Two lists whose stored sizes a window could not hold: 100000 on each side (a picture of 10^10 pixels) and
// 65536 on each side (2^32 pixels: 0 in 32 bits). Views and a menu use them.
const char* kImageSizesForm = R"(object ImageSizesForm: TImageSizesForm
  Left = 20
  Top = 20
  Width = 320
  Height = 240
  PopupMenu = Menu
  object Big: TImageList
    Width = 100000
    Height = 100000
  end
  object Wrapping: TImageList
    Width = 65536
    Height = 65536
  end
  object Views: TListView
    Left = 4
    Top = 4
    Width = 150
    Height = 100
    LargeImages = Wrapping
    SmallImages = Big
  end
  object Tree: TTreeView
    Left = 160
    Top = 4
    Width = 150
    Height = 100
    Images = Big
  end
  object Menu: TPopupMenu
    Images = Wrapping
    object Item: TMenuItem
      Caption = 'Item'
      ImageIndex = 0
    end
  end
end
)";

}  // namespace
RTL_DEFINE_CLASS(TImageSizesForm)

// Stored sizes beyond a window's are kept within one (as every stored window size is): the form loads and
// shows, its views and menu lay out and paint, and a picture that the list could not hold at that size is
// refused at once instead of asking for gigabytes.
TEST_F(FormsTest, ImageListSizesFromAFormStayWithinAWindowsAndAllocateNothingHuge) {
  RegisterClasses({TImageSizesForm::StaticClass(), TImageList::StaticClass(), TPopupMenu::StaticClass(),
                   TMenuItem::StaticClass()});
  RegisterFormResource("TImageSizesForm", kImageSizesForm);
  auto* form = New<TImageSizesForm>(Application);
  UnregisterFormResource("TImageSizesForm");
  auto* big = static_cast<TImageList*>(form->FindComponent("Big"));
  auto* wrapping = static_cast<TImageList*>(form->FindComponent("Wrapping"));
  ASSERT_TRUE(big && wrapping);
  for (TImageList* list : {big, wrapping}) {
    SCOPED_TRACE(list->Name());
    EXPECT_EQ(list->Width(), MaxWindowCoord);
    EXPECT_EQ(list->Height(), MaxWindowCoord);
  }
  auto* views = static_cast<TListView*>(form->FindComponent("Views"));
  auto* tree = static_cast<TTreeView*>(form->FindComponent("Tree"));
  views->Items()->Add()->SetCaption("one");
  views->Items()->Item(0)->SetImageIndex(0);
  tree->Items()->Add(nullptr, "one")->SetImageIndex(0);
  form->Show();
  Pump();

  TBitmap picture;
  picture.SetSize(16, 16);
  picture.Canvas()->Brush()->SetColor(clRed);
  picture.Canvas()->FillRect(RECT{0, 0, 16, 16});
  for (TImageList* list : {big, wrapping}) {
    SCOPED_TRACE(list->Name());
    EXPECT_EQ(list->Add(&picture, nullptr), -1);
    EXPECT_EQ(list->AddMasked(&picture, clLime), -1);
    EXPECT_EQ(list->Count(), 0);
  }
  views->SetViewStyle(vsReport);
  form->Invalidate();
  Pump();

  // The popup menu measures its rows by the list's height and shows.
  POINT at = form->ClientToScreen(POINT{form->ClientWidth() - 10, form->ClientHeight() - 10});
  RunScript({[&] { headless::Click(at.x, at.y, VK_RBUTTON); },
             [&] {
               EXPECT_EQ(TMenu::OpenLevelCount(), 1);
               headless::KeyPress(VK_ESCAPE);
             }});
  Application->Run();
  form->Free();
  Pump();
}
