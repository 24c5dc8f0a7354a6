// The list box container: the binding's selection, list messages sent to the container, whole-row heights,
// owner drawing, a virtual owner-drawn list, and a binding that refuses changes.

#include <gtest/gtest.h>

#include <vector>

#include "EditorScreen.h"
#include "rtl/SysUtils.h"
#include "rtl/StringLists.h"
#include "ui/editors-more/cxListBox.h"
#include "winapi/Messages.h"
#include "winapi/Headless.h"
#include "winapi/WinCtrls.h"

namespace {

// A binding that refuses changes and counts its resets and stores.
class TReadOnlyListBinding : public TcxDataBinding {
  RTL_CLASS(TReadOnlyListBinding, TcxDataBinding)
public:
  using TcxDataBinding::TcxDataBinding;
  bool CanModify() override { return false; }
  // The inherited reset is not called, so counting is all that a reset does here.
  void Reset() override { ++Resets; }
  int Resets = 0;
};
RTL_DEFINE_CLASS(TReadOnlyListBinding)

TcxCustomDataBinding* MakeReadOnlyListBinding(TPersistent* AOwner) { return New<TReadOnlyListBinding>(AOwner, 0); }

class TReadOnlyListBox : public TcxListBox {
  RTL_CLASS(TReadOnlyListBox, TcxListBox)
public:
  using TcxListBox::TcxListBox;
  // The box gets its binding from this function, which is why a test may cast DataBinding() to
  // TReadOnlyListBinding.
  TcxListBoxDataBindingClass GetDataBindingClass() const override { return &MakeReadOnlyListBinding; }
};
RTL_DEFINE_CLASS(TReadOnlyListBox)

// A binding that holds one text: it supplies it to the list and keeps what the list writes.
class TTextListBinding : public TcxDataBinding {
  RTL_CLASS(TTextListBinding, TcxDataBinding)
public:
  using TcxDataBinding::TcxDataBinding;
  // The index and the flag are ignored: whatever the list asks for, it gets Text.
  void GetStoredValue(int32_t, bool, Variant& AValue) override { AValue = Variant(Text); }
  // VarToStr turns Null into an empty string, so storing "no value" leaves Text empty.
  void DoReserved18(int32_t, const Variant& AValue) override { Text = VarToStr(AValue); }
  // Text is not touched here; what the list writes arrives through DoReserved18.
  void UpdateData() override { DoNotify8(0, 0); }
  // The same text as the item that Make puts at index 2, so the first DataChange has something to
  // find.
  String Text = "Элемент 2";
};
RTL_DEFINE_CLASS(TTextListBinding)

TcxCustomDataBinding* MakeTextListBinding(TPersistent* AOwner) { return New<TTextListBinding>(AOwner, 0); }

class TTextListBox : public TcxListBox {
  RTL_CLASS(TTextListBox, TcxListBox)
public:
  using TcxListBox::TcxListBox;
  TcxListBoxDataBindingClass GetDataBindingClass() const override { return &MakeTextListBinding; }
};
RTL_DEFINE_CLASS(TTextListBox)

struct TListDrawCounter : TObject {
  int Count = 0;
  // Paints nothing; a test needs to know only how often the handler ran.
  void Draw(TcxListBox*, TcxCanvas*, int32_t, RECT, TOwnerDrawState) { ++Count; }
};

}  // namespace

class ListBoxTest : public EditorScreenTest {
protected:
  // T lets a test pass a list box class with a binding of its own; the form owns the box, so no
  // test frees it.
  template <class T = TcxListBox>
  T* Make(int AItems) {
    auto* box = New<T>(Form);
    box->SetParent(Form);
    box->SetBounds(10, 10, 150, 120);
    // The texts are numbered from 0, so the number in a text is also the index of its item.
    for (int i = 0; i < AItems; ++i) box->Items()->Add("Элемент " + IntToStr(i));
    Idle();
    return box;
  }
};

TEST_F(ListBoxTest, StartsAtItsSizeAndAssignedItemsSelectNothing) {
  auto* box = New<TcxListBox>(Form);
  EXPECT_EQ(box->Width(), 121);
  EXPECT_EQ(box->Height(), 97);
  box->SetParent(Form);
  auto* source = New<TStringList>();
  source->Add("Один");
  source->Add("Два");
  box->SetItems(source);
  // The source is gone before the items are counted, so SetItems has to leave the box with strings
  // of its own.
  source->Free();
  EXPECT_EQ(box->Count(), 2);
  EXPECT_EQ(box->ItemIndex(), -1);  // the plain binding supplies Null, whose text names no item
  box->SetItemIndex(1);
  EXPECT_EQ(box->ItemIndex(), 1);
}

TEST_F(ListBoxTest, ListMessagesSentToTheContainerReachTheList) {
  auto* box = Make(3);
  // The messages go to the container's handle, not to the inner list's, and must be answered as
  // the list would answer them.
  EXPECT_EQ(::SendMessage(box->Handle(), LB_GETCOUNT, 0, 0), 3);
  ::SendMessage(box->Handle(), LB_SETCURSEL, 2, 0);
  EXPECT_EQ(box->ItemIndex(), 2);
  EXPECT_EQ(::SendMessage(box->Handle(), LB_GETCURSEL, 0, 0), 2);
  // Item geometry comes back in the container's coordinates.
  const RECT r = box->ItemRect(1);
  // The point lies just inside the corner of row 1, so ItemRect and ItemAtPos must agree on one
  // origin.
  EXPECT_EQ(box->ItemAtPos(POINT{r.left + 2, r.top + 1}, true), 1);
}

TEST_F(ListBoxTest, IntegralHeightSnapsToWholeRowsUnlessDocked) {
  auto* box = Make(20);
  const int32_t row = box->ItemHeight();
  ASSERT_GT(row, 0);
  RECT border{};
  box->GetBorderExtent(border);
  // Only the room inside the borders is cut to whole rows, so the frame is part of each expected
  // height.
  const int32_t frame = border.top + border.bottom;
  box->SetIntegralHeight(true);
  // Half a row too much is cut off: with rows of 13 pixels, 65 + 6 inside the frame becomes 65.
  box->SetHeight(frame + 5 * row + row / 2);
  EXPECT_EQ(box->Height(), frame + 5 * row);
  box->SetHeight(frame + 3 * row);
  EXPECT_EQ(box->Height(), frame + 3 * row);  // an exact fit stays
  // An empty list snaps by the standard row height too.
  box->Clear();
  box->SetHeight(frame + 2 * row + 1);
  EXPECT_EQ(box->Height(), frame + 2 * row);
  // An aligned box takes its height from the parent, so the snapping must give way and the box
  // fills the form exactly.
  box->SetAlign(alClient);
  Idle();
  EXPECT_EQ(box->Height(), Form->ClientHeight());
}

TEST_F(ListBoxTest, OwnerDrawingReplacesTheNativeDrawingOnlyWithAHandler) {
  auto* box = Make(3);
  TListDrawCounter counter;
  box->SetListStyle(lbOwnerDrawFixed);
  // With the owner-drawn style but no handler, the result is false, which leaves the row to the
  // list's own drawing.
  EXPECT_FALSE(box->DoDrawItem(box->InnerListBox()->cxCanvas(), 0, RECT{0, 0, 10, 10}, {}));
  box->OnDrawItem = TcxListBoxDrawItemEvent(&counter, &TListDrawCounter::Draw);
  box->InnerListBox()->Invalidate();
  Idle();
  // Three items need at least three calls; more are allowed, since the list may be painted more
  // than once.
  EXPECT_GE(counter.Count, 3);
}

TEST_F(ListBoxTest, ARefusingBindingKeepsTheSelectionButStillResets) {
  auto* box = Make<TReadOnlyListBox>(5);
  auto* binding = static_cast<TReadOnlyListBinding*>(box->DataBinding());
  // Selecting from code works although CanModify is false; the refusal concerns what the user
  // does.
  box->SetItemIndex(1);
  box->SetFocus();
  Idle();
  // Down would lead to 2 and End to 4, and all the items begin with the typed letter, so each of
  // the three inputs has somewhere to go if it is not refused.
  headless::KeyPress(VK_DOWN);
  headless::KeyPress(VK_END);
  headless::TypeText("Э");
  Idle();
  EXPECT_EQ(box->ItemIndex(), 1);
  const RECT r = box->ItemRect(3);
  // ItemRect answers in the container's coordinates, while the click needs screen coordinates.
  const POINT p = box->ClientToScreen(POINT{r.left + 3, r.top + 2});
  headless::Click(p.x, p.y);
  Idle();
  EXPECT_EQ(box->ItemIndex(), 1);
  headless::KeyPress(VK_ESCAPE);
  Idle();
  // The count covers the whole test, so the refused keys and the refused click must not add resets
  // of their own to the one expected.
  EXPECT_EQ(binding->Resets, 1);
}

// The counterpart of the refusing test: the same kinds of input under the plain binding move from
// 1 to 2 by key and to 4 by click.
TEST_F(ListBoxTest, AnAllowingBindingLetsKeysAndClicksMove) {
  auto* box = Make(5);
  box->SetItemIndex(1);
  box->SetFocus();
  Idle();
  headless::KeyPress(VK_DOWN);
  Idle();
  EXPECT_EQ(box->ItemIndex(), 2);
  const RECT r = box->ItemRect(4);
  const POINT p = box->ClientToScreen(POINT{r.left + 3, r.top + 2});
  headless::Click(p.x, p.y);
  Idle();
  EXPECT_EQ(box->ItemIndex(), 4);
}

TEST_F(ListBoxTest, TheBindingPicksTheSelectionAndLeavingWritesTheSelectedText) {
  auto* box = Make<TTextListBox>(4);
  auto* binding = static_cast<TTextListBinding*>(box->DataBinding());
  // DataChange makes the box fetch the binding's text and look it up among its items: "Элемент 2"
  // is found at index 2.
  box->DataChange();
  EXPECT_EQ(box->ItemIndex(), 2);
  binding->Text = "нет такого";
  box->DataChange();
  // A text that no item has clears the selection instead of leaving index 2 selected.
  EXPECT_EQ(box->ItemIndex(), -1);
  // This box is only there to take the focus away later.
  auto* other = Make(1);
  box->SetFocus();
  Idle();
  // End selects the last of the four items, index 3, but the binding gets its text only when the
  // focus leaves.
  headless::KeyPress(VK_END);
  Idle();
  other->SetFocus();  // leaving stores the selected text
  Idle();
  EXPECT_EQ(binding->Text, "Элемент 3");
  box->SetItemIndex(-1);
  box->UpdateData();
  // Without a selection the store writes an empty text; "Элемент 3" must not survive in the
  // binding.
  EXPECT_EQ(binding->Text, "");
}

TEST_F(ListBoxTest, AVirtualOwnerDrawnListAsksForItsRowsAndDrawsThemThroughItsHandler) {
  auto* box = Make(0);
  box->SetListStyle(lbVirtualOwnerDraw);
  // A fixed height makes the row distance and the pixel positions below exact.
  box->SetItemHeight(18);
  std::vector<int32_t> drawn;
  box->OnDrawItem = TcxListBoxDrawItemEvent([&](TcxListBox*, TcxCanvas* ACanvas, int32_t AIndex, RECT R, TOwnerDrawState) {
    drawn.push_back(AIndex);
    // Neighbouring rows get different colours, so a pixel tells which index was drawn there.
    ACanvas->SetBrushColor(AIndex % 2 ? clYellow : clAqua);
    ACanvas->FillRect(R);
  });
  int32_t asked = 0;
  box->SetOnData(TLBGetDataEvent([&](TWinControl*, int32_t AIndex, String& AData) {
    ++asked;
    AData = "Строка " + IntToStr(AIndex);
  }));
  box->SetOnDataFind(TLBFindDataEvent([&](TWinControl*, const String& AData, int32_t& AIndex) {
    // Finding position 0 means the text starts with the prefix. What follows is read as the index,
    // so "Строка 42" gives 42; another text or a tail that is no number gives -1. The prefix is
    // measured in code because its Cyrillic letters take two bytes each in UTF-8.
    AIndex = AData.rfind("Строка ", 0) == 0 ? StrToIntDef(AData.substr(std::string("Строка ").size()), -1) : -1;
  }));
  box->SetCount(100000);
  Idle();
  // The list keeps a count only: its rows come from the handlers, and only the shown ones are drawn.
  EXPECT_EQ(box->Count(), 100000);
  EXPECT_EQ(box->Items()->Strings(70000), "Строка 70000");
  // One call for the one text read; the earlier painting asked for none, because the draw handler
  // works from the index alone.
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(box->Items()->IndexOf("Строка 42"), 42);
  EXPECT_EQ(box->Items()->IndexOf("другое"), -1);
  EXPECT_FALSE(drawn.empty());
  // The box is 120 pixels high, room for about seven rows of 18; the limit leaves space for a
  // second painting.
  EXPECT_LT(drawn.size(), 20u);
  const RECT first = box->ItemRect(0), second = box->ItemRect(1);
  EXPECT_EQ(second.top - first.top, 18);
  // The sample is taken at mid-height of the row. Pixel gives red in the high byte, so the yellow
  // of row 1 reads 0xFFFF00 and the aqua of row 0 reads 0x00FFFF.
  EXPECT_EQ(headless::Pixel(box->Handle(), second.left + 5, second.top + 9), 0xFFFF00u);
  EXPECT_EQ(headless::Pixel(box->Handle(), first.left + 5, first.top + 9), 0x00FFFFu);
  // Items cannot be added one by one; the count is what changes the list, also across a new window.
  EXPECT_EQ(box->Items()->Add("лишняя"), -1);
  EXPECT_EQ(box->Count(), 100000);
  box->InnerListBox()->RecreateWnd();
  Idle();
  EXPECT_EQ(box->Count(), 100000);
  // Whole rows are ItemHeight high, as for a fixed owner-drawn list.
  RECT border{};
  box->GetBorderExtent(border);
  box->SetIntegralHeight(true);
  // 4 * 18 + 7 is 79 pixels inside the borders; the 7 left over are cut and 72 remain.
  box->SetHeight(border.top + border.bottom + 4 * 18 + 7);
  EXPECT_EQ(box->Height(), border.top + border.bottom + 4 * 18);
  box->SetCount(3);
  Idle();
  EXPECT_EQ(box->Count(), 3);
  // Clear has no stored strings to remove here; it must bring the count down to 0.
  box->Clear();
  EXPECT_EQ(box->Count(), 0);
}
