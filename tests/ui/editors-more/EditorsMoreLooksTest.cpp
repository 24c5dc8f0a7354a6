// Pictures of every editor kind of this folder side by side in its four looks: normal, hot (the mouse over
// it), focused and disabled.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "EditorScreen.h"
#include "rtl/DateTime.h"
#include "ui/editors-more/cxBlobEdit.h"
#include "ui/editors-more/cxButtonEdit.h"
#include "ui/editors-more/cxCalc.h"
#include "ui/editors-more/cxCalendar.h"
#include "ui/editors-more/cxCheckBox.h"
#include "ui/editors-more/cxCurrencyEdit.h"
#include "ui/editors-more/cxEditorsMoreLibrary.h"
#include "ui/editors-more/cxGroupBox.h"
#include "ui/editors-more/cxHyperLinkEdit.h"
#include "ui/editors-more/cxImage.h"
#include "ui/editors-more/cxLabel.h"
#include "ui/editors-more/cxMemo.h"
#include "ui/editors-more/cxRadioGroup.h"
#include "ui/editors-more/cxSpinEdit.h"
#include "ui/editors-more/cxTimeEdit.h"

namespace {

// One kind: how to make an editor of it, its row height, and what it shows.
struct TEditorKindLook {
  // A short label for the kind. Picture works from Height and Make alone, so the order in the
  // list, not this text, decides where a row lands in the picture.
  const char* Name;
  // Height in pixels given to each of the four editors of the row; the next row starts 8 pixels
  // below it.
  int32_t Height;
  // Picture calls this four times per kind with the form as owner, so each call has to make a
  // fresh editor. Parent, bounds and the enabled state are left to Picture.
  std::function<TcxCustomEdit*(TComponent*)> Make;
};

// Gives the editor its value while it still has no parent. The result is the base pointer, so a
// caller that needs the concrete class casts it back, as the button kind does.
template <class E>
TcxCustomEdit* MakeWithValue(TComponent* AOwner, const Variant& AValue) {
  auto* edit = New<E>(AOwner);
  edit->SetEditValue(AValue);
  return edit;
}

}  // namespace

class EditorsMoreLooksTest : public EditorScreenTest {
protected:
  // SetUp starts the named unit before it creates the form, so the library is running by the time
  // a test makes its first editor.
  EditorsMoreLooksTest() : EditorScreenTest({&cxEditorsMoreLibraryUnit}) {}

  // Four editors of each kind in a row; the second is hovered, the third focused, the fourth disabled.
  void Picture(const std::vector<TEditorKindLook>& AKinds, const char* AFile) {
    // Adds up the rows before any editor exists, because the form has to be tall enough for the
    // picture. For TextKinds this is 10 + (44 + 8) + 8 * (21 + 8) = 294, and the form becomes 334
    // high.
    int32_t height = 10;
    for (const TEditorKindLook& kind : AKinds) height += kind.Height + 8;
    // The width is 790, which from x = 10 reaches exactly the right edge of the 800-pixel headless
    // screen. The fourth column spans 580 to 760, so a fifth would not fit.
    Form->SetBounds(10, 10, 4 * 190 + 30, height + 40);
    Form->SetColor(clBtnFace);
    std::vector<std::vector<TcxCustomEdit*>> rows;
    int32_t top = 10;
    for (const TEditorKindLook& kind : AKinds) {
      std::vector<TcxCustomEdit*> row;
      for (int32_t look = 0; look < 4; ++look) {
        TcxCustomEdit* edit = kind.Make(Form);
        edit->SetParent(Form);
        // Native style is off so that the editors are drawn in their own look rather than by the
        // system theme.
        edit->Style()->LookAndFeel()->SetNativeStyle(false);
        edit->SetBounds(10 + look * 190, top, 180, kind.Height);
        if (look == 3) edit->SetEnabled(false);
        row.push_back(edit);
      }
      // Indexed as rows[kind][look]: the steps below take look 1 for hovering and look 2 for the
      // focus, so the columns must keep this order.
      rows.push_back(row);
      top += kind.Height + 8;
    }
    // Lets the new controls settle before screen points are computed from them and the mouse and
    // focus move.
    Idle();
    // Hover each kind's second editor; the clock stands still, so none of them hears that the mouse left.
    for (auto& row : rows) {
      TcxCustomEdit* hot = row[1];
      TWinControl* target = hot;
      // The buttons of a group are controls of their own, so the mouse has to go to one of them to
      // make it hot. A group without buttons is hovered itself.
      if (auto* group = dynamic_cast<TcxCustomButtonGroup*>(hot); group && group->ButtonCount() > 0)
        target = group->Buttons(0);
      // MouseMove takes screen coordinates, hence the conversion. The point lies 8 pixels in and
      // halfway down, for example (8, 10) in an editor 21 pixels high.
      POINT p = target->ClientToScreen(POINT{8, target->Height() / 2});
      headless::MouseMove(p.x, p.y);
      // Delivers this move before the next row's move is made, so that each row's editor gets its
      // own mouse message.
      Application->ProcessMessages();
    }
    // Focus the third editor of the last focusable kind (only one control holds the focus).
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
      // The search runs from the bottom row upwards, so in BoxKinds the radio group is asked
      // first.
      TcxCustomEdit* focused = (*it)[2];
      TWinControl* target = focused;
      // Needs at least two buttons because it takes index 1; a smaller group is asked for the
      // focus itself.
      if (auto* group = dynamic_cast<TcxCustomButtonGroup*>(focused); group && group->ButtonCount() > 1)
        target = group->Buttons(1);
      if (target->CanFocus()) {
        target->SetFocus();
        // The rows above are not tried any more, so their third editors appear without the focus.
        break;
      }
    }
    Application->ProcessMessages();
    const std::string path = ArtifactPath(AFile);
    // The test checks that the picture could be written, not what it shows; the looks are there to
    // be compared by eye.
    EXPECT_TRUE(headless::SavePng(Form->Handle(), path.c_str()));
  }
};

TEST_F(EditorsMoreLooksTest, TextKinds) {
  const std::vector<TEditorKindLook> kinds = {
      {"memo", 44, [](TComponent* o) { return MakeWithValue<TcxMemo>(o, Variant(String("Первая строка\r\nвторая"))); }},
      {"blob", 21, [](TComponent* o) { return MakeWithValue<TcxBlobEdit>(o, Variant(String("данные"))); }},
      {"button", 21,
       [](TComponent* o) {
         auto* edit = static_cast<TcxButtonEdit*>(MakeWithValue<TcxButtonEdit>(o, Variant(String("/srv/базы"))));
         // Relies on a new button edit already having a button at index 0.
         edit->Properties()->Buttons()->Items(0)->SetKind(bkEllipsis);
         return static_cast<TcxCustomEdit*>(edit);
       }},
      {"calc", 21, [](TComponent* o) { return MakeWithValue<TcxCalcEdit>(o, Variant(12.5)); }},
      {"spin", 21, [](TComponent* o) { return MakeWithValue<TcxSpinEdit>(o, Variant(42)); }},
      {"time", 21, [](TComponent* o) { return MakeWithValue<TcxTimeEdit>(o, VarFromDateTime(EncodeTime(13, 45, 10, 0))); }},
      {"date", 21, [](TComponent* o) { return MakeWithValue<TcxDateEdit>(o, VarFromDateTime(EncodeDate(2026, 12, 11))); }},
      {"currency", 21, [](TComponent* o) { return MakeWithValue<TcxCurrencyEdit>(o, Variant(1234.5)); }},
      {"hyperlink", 21,
       [](TComponent* o) { return MakeWithValue<TcxHyperLinkEdit>(o, Variant(String("http://vorn.example"))); }},
  };
  Picture(kinds, "editors-more-text-looks.png");
}

// These kinds show a caption, a picture or items instead of an edit value, so each lambda sets up
// its own control and does not use MakeWithValue.
TEST_F(EditorsMoreLooksTest, BoxKinds) {
  const std::vector<TEditorKindLook> kinds = {
      {"check box", 21,
       [](TComponent* o) {
         auto* box = New<TcxCheckBox>(o);
         box->SetCaption("Сетевая БД");
         box->SetChecked(true);
         return static_cast<TcxCustomEdit*>(box);
       }},
      {"label", 24,
       [](TComponent* o) {
         auto* label = New<TcxLabel>(o);
         label->SetCaption("Директория с БД");
         // Without automatic sizing the label keeps the 180 by 24 pixels that Picture gives it.
         label->SetAutoSize(false);
         return static_cast<TcxCustomEdit*>(label);
       }},
      {"image", 48,
       [](TComponent* o) {
         auto* image = New<TcxImage>(o);
         // The bitmap needs its size before the fill below, which covers all of its 24 by 24
         // pixels.
         image->Picture()->Bitmap()->SetSize(24, 24);
         image->Picture()->Bitmap()->Canvas()->Brush()->SetColor(clTeal);
         image->Picture()->Bitmap()->Canvas()->FillRect(RECT{0, 0, 24, 24});
         return static_cast<TcxCustomEdit*>(image);
       }},
      {"group box", 50,
       [](TComponent* o) {
         auto* box = New<TcxGroupBox>(o);
         box->SetCaption(" Путь до БД ");
         return static_cast<TcxCustomEdit*>(box);
       }},
      {"radio group", 80,
       [](TComponent* o) {
         auto* group = New<TcxRadioGroup>(o);
         group->SetCaption(" Протокол ");
         for (const char* caption : {"TCP/IP", "NetBEUI", "Novell SPX"}) group->Properties()->Items()->Add()->SetCaption(caption);
         // Comes after the items are added, since index 0 needs an item to point to. In the
         // hovered group, Picture puts the mouse on this same first button, so it is selected and
         // hot at once.
         group->SetItemIndex(0);
         return static_cast<TcxCustomEdit*>(group);
       }},
  };
  Picture(kinds, "editors-more-box-looks.png");
}
