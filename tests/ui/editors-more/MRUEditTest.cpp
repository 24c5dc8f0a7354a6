// The MRU editor: entered texts move to the top of the list, the list is cut to its maximum length, and
// the ellipsis button and its glyph.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Artifacts.h"
#include "EditorScreen.h"
#include "forms/Graphics.h"
#include "ui/editors-more/cxEditRepositoryItems.h"
#include "ui/editors-more/cxMRUEdit.h"
#include "winapi/Headless.h"

namespace {

// Drives an MRU editor on the headless screen and checks how its list of recent texts and its two
// buttons behave. Make builds an editor on the fixture's form with a given list, and ItemsOf reads
// that list back in order for comparison. The tests then change it through AddMRUItem, the maximum
// count or real typing, or click the ellipsis at the place the view info gives. Button 0 is the
// drop-down and button 1 the ellipsis throughout.
class MRUEditTest : public EditorScreenTest {
protected:
  MRUEditTest() : EditorScreenTest({&cxMRUEditUnit}) {}
  // Fills the list directly through Items, not AddMRUItem, so the given order stays and no
  // OnEditing handler is involved. The form is the owner, so a test need not free the editor.
  TcxMRUEdit* Make(std::initializer_list<const char*> AItems) {
    auto* edit = New<TcxMRUEdit>(Form);
    edit->SetParent(Form);
    edit->SetBounds(10, 10, 200, 21);
    for (const char* item : AItems) edit->Properties()->Items()->Add(item);
    Idle();
    return edit;
  }
  // Reads the editor's own Properties, not ActiveProperties, so with a repository item attached it
  // does not show the item's list.
  static std::vector<String> ItemsOf(TcxMRUEdit* AEdit) {
    std::vector<String> result;
    TStringList* items = AEdit->Properties()->Items();
    for (int32_t i = 0; i < items->Count(); ++i) result.push_back(items->Strings(i));
    return result;
  }
};

TEST_F(MRUEditTest, EnteredTextsGoToTheTopAndTheListIsCut) {
  // A max of 0 means no limit. In the first case "d" goes on top of a, b, c and the limit of 3
  // drops "c" from the end.
  const struct {
    std::initializer_list<const char*> before;
    int32_t max;
    const char* text;
    std::vector<String> after;
  } cases[] = {
      {{"a", "b", "c"}, 3, "d", {"d", "a", "b"}},
      {{"a", "b"}, 0, "B", {"b", "a"}},  // found case-insensitively, the stored text kept
      {{"a", "b"}, 0, "a", {"a", "b"}},
      {{"a", "b"}, 0, "", {"a", "b"}},
      {{"a", "b", "c"}, 2, "c", {"c", "a"}},  // the limit cut "c" at once: it comes back as new
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TcxMRUEdit* edit = Make(c.before);
    // The limit is set after the list is filled, so it cuts before the text is added: with 2, a,
    // b, c becomes a, b, and adding "c" then gives c, a.
    edit->Properties()->SetMaxItemCount(c.max);
    edit->AddMRUItem(c.text);
    EXPECT_EQ(ItemsOf(edit), c.after);
    edit->Free();
  }
}

TEST_F(MRUEditTest, TheFirstTextAsksNothingAndEditingCanRefuse) {
  TcxMRUEdit* edit = Make({"a", "b"});
  int asked = 0;
  bool allow = true;
  struct THandler : TObject {
    int* Asked;
    bool* Allow;
    void Editing(TObject*, bool& CanEdit) {
      ++*Asked;
      CanEdit = *Allow;
    }
  } handler;
  handler.Asked = &asked;
  handler.Allow = &allow;
  edit->OnEditing = decltype(edit->OnEditing)(&handler, &THandler::Editing);
  // "A" matches the first item "a" without regard to case, so nothing would move and OnEditing is
  // not raised.
  edit->AddMRUItem("A");
  EXPECT_EQ(asked, 0);
  allow = false;
  edit->AddMRUItem("z");
  // Only that permission was asked is checked, not how many times.
  EXPECT_GT(asked, 0);
  EXPECT_EQ(ItemsOf(edit), (std::vector<String>{"a", "b"}));
}

TEST_F(MRUEditTest, MaxItemCountIsNeverNegativeAndCutsAtOnce) {
  TcxMRUEdit* edit = Make({"a", "b", "c", "d"});
  // A negative count is stored as 0, which cuts nothing, so all four items stay; the 2 set next
  // drops "c" and "d" without any text being added.
  edit->Properties()->SetMaxItemCount(-5);
  EXPECT_EQ(edit->Properties()->MaxItemCount(), 0);
  EXPECT_EQ(ItemsOf(edit).size(), 4u);
  edit->Properties()->SetMaxItemCount(2);
  EXPECT_EQ(ItemsOf(edit), (std::vector<String>{"a", "b"}));
}

TEST_F(MRUEditTest, EnterAddsTheTypedTextAndTheEllipsisFiresItsEvent) {
  TcxMRUEdit* edit = Make({"один", "два"});
  edit->SetFocus();
  Idle();
  // With everything selected, the typed text replaces what the editor holds, so Enter adds exactly
  // that text.
  edit->SelectAll();
  headless::TypeText("три");
  headless::KeyPress(VK_RETURN);
  Idle();
  EXPECT_EQ(ItemsOf(edit), (std::vector<String>{"три", "один", "два"}));

  int clicks = 0;
  struct TClicks : TObject {
    int* Count;
    TObject* Sender = nullptr;
    void Click(TObject* ASender) {
      ++*Count;
      Sender = ASender;
    }
  } handler;
  handler.Count = &clicks;
  edit->Properties()->OnButtonClick = TNotifyEvent(&handler, &TClicks::Click);
  TcxEditButtons* buttons = edit->Properties()->Buttons();
  ASSERT_EQ(buttons->Count(), 2);
  EXPECT_EQ(buttons->Items(1)->Kind(), bkEllipsis);
  EXPECT_TRUE(buttons->Items(1)->Default());
  const RECT r = edit->EditViewInfo()->Button(1)->Bounds;
  // ClickAt takes the window handle with the middle of the button's bounds, so the click follows
  // the layout instead of fixed coordinates.
  headless::ClickAt(edit->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  Idle();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(handler.Sender, edit);
  EXPECT_FALSE(edit->DroppedDown());
}

TEST_F(MRUEditTest, TheGlyphFollowsShowEllipsis) {
  TcxMRUEdit* edit = Make({});
  std::unique_ptr<TBitmap> glyph(New<TBitmap>());
  glyph->SetSize(8, 8);
  edit->Properties()->SetButtonGlyph(glyph.get());
  TcxEditButtons* buttons = edit->Properties()->Buttons();
  EXPECT_EQ(buttons->Items(1)->Kind(), bkGlyph);
  EXPECT_EQ(buttons->Items(0)->Kind(), bkDown);
  // Hiding the ellipsis moves the glyph to the drop-down button; showing it again gives the glyph
  // back and restores the arrow.
  edit->Properties()->SetShowEllipsis(false);
  EXPECT_FALSE(buttons->Items(1)->Visible());
  EXPECT_EQ(buttons->Items(0)->Kind(), bkGlyph);
  edit->Properties()->SetShowEllipsis(true);
  EXPECT_TRUE(buttons->Items(1)->Visible());
  EXPECT_EQ(buttons->Items(1)->Kind(), bkGlyph);
  EXPECT_EQ(buttons->Items(0)->Kind(), bkDown);
}

TEST_F(MRUEditTest, ARepositoryItemGivesItsListAndHearsTheEllipsis) {
  TcxMRUEdit* edit = Make({});
  auto* repository = New<TcxEditRepository>(Form);
  auto* item = static_cast<TcxEditRepositoryMRUItem*>(repository->CreateItem(TcxEditRepositoryMRUItem::StaticClass()));
  auto* itemProperties = static_cast<TcxMRUEditProperties*>(item->Properties());
  itemProperties->Items()->Add("из хранилища");
  std::vector<String> calls;
  struct TLog : TObject {
    std::vector<String>* Calls;
    void Own(TObject*) { Calls->push_back("own"); }
    void Item(TObject*) { Calls->push_back("item"); }
  } log;
  log.Calls = &calls;
  edit->Properties()->OnButtonClick = TNotifyEvent(&log, &TLog::Own);
  itemProperties->OnButtonClick = TNotifyEvent(&log, &TLog::Item);
  edit->SetRepositoryItem(item);
  Idle();
  // The editor works on the item's list; the copy of extra data hands the list to other properties.
  EXPECT_EQ(edit->ActiveProperties()->Items()->Count(), 1);
  // Until this copy the editor's own list is empty, since Make got no items; ItemsOf can therefore
  // find the text only if the copy brought it.
  itemProperties->CopyExtraDataTo(edit->Properties());
  EXPECT_EQ(ItemsOf(edit), std::vector<String>{"из хранилища"});
  const RECT r = edit->EditViewInfo()->Button(1)->Bounds;
  headless::ClickAt(edit->Handle(), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  Idle();
  // One click reaches both handlers, the editor's own first and the repository item's second.
  EXPECT_EQ(calls, (std::vector<String>{"own", "item"}));
  edit->SetRepositoryItem(nullptr);
}

TEST_F(MRUEditTest, PictureOfEveryLook) {
  TcxMRUEdit* edits[5];
  for (int i = 0; i < 5; ++i) {
    edits[i] = Make({"/var/backups", "/home/db", "/srv/firebird"});
    // Make puts each editor at the same place, so they are spread to tops 10, 40, 70, 100 and 130.
    edits[i]->SetTop(10 + i * 30);
    edits[i]->Style()->LookAndFeel()->SetNativeStyle(false);
    edits[i]->SetEditValue(Variant(String("/home/db")));
  }
  // The looks are: 0 plain, 1 under the mouse, 2 focused, 3 disabled, 4 dropped down. The picture
  // is only saved, not compared with another.
  edits[3]->SetEnabled(false);
  edits[2]->SetFocus();
  Idle();
  const POINT hot = edits[1]->ClientToScreen(POINT{20, 10});
  headless::MouseMove(hot.x, hot.y);
  Idle();
  edits[4]->DropDown();
  Idle();
  EXPECT_TRUE(edits[4]->DroppedDown());
  EXPECT_TRUE(headless::SavePng(nullptr, ArtifactPath("mru-edit-looks.png").c_str()));
}

}  // namespace
