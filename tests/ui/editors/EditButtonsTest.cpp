/*
 * Checks the collection of buttons shown in an editor and the notifications it sends. A small
 * owner component creates the collection and routes its change event to a counter. Tests add
 * buttons, reset the counter, make a change and compare the count, so the reset must come after
 * any setup that notifies too. Other tests cover the rule of at most one default button, caption
 * prefixes, glyphs, copying and published properties.
 */
#include <gtest/gtest.h>

#include <memory>

#include "EditSupport.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxClasses.h"
#include "ui/editors/cxEdit.h"
#include "winapi/Headless.h"

namespace {

using edit_test::Owned;

// Stands for the editor properties: owns the buttons and counts the change notifications.
class TTestButtonsOwner : public TComponent {
  RTL_CLASS(TTestButtonsOwner, TComponent)
public:
  explicit TTestButtonsOwner(TComponent* AOwner) : TComponent(AOwner) {}
  // The owner holds the collection and destroys it here.
  ~TTestButtonsOwner() override { FreeAndNil(Buttons); }
  void AfterConstruction() override {
    inherited::AfterConstruction();
    Buttons = New<TcxEditButtons>(static_cast<TPersistent*>(this));
    // From here on each change in the collection reaches the counter.
    Buttons->OnChange = TNotifyEvent(this, &TTestButtonsOwner::ButtonsChanged);
  }
  void Designing(bool v) { SetDesigning(v, false); }
  TcxEditButtons* Buttons = nullptr;
  int Changes = 0;

private:
  void ButtonsChanged(TObject*) { ++Changes; }
};
RTL_DEFINE_CLASS(TTestButtonsOwner)

class EditButtonsTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The headless screen must be running before any bitmap is made, and it is shut down only
    // after the owner and its buttons are gone.
    headless::Init(320, 240);
    Owner.reset(New<TTestButtonsOwner>(nullptr));
  }
  void TearDown() override {
    Owner.reset();
    headless::Shutdown();
  }
  TcxEditButtons* Buttons() { return Owner->Buttons; }
  Owned<TTestButtonsOwner> Owner;
};

TEST_F(EditButtonsTest, NewButtonHasItsDefaults) {
  TcxEditButton* b = Buttons()->Add();
  EXPECT_EQ(b->Caption(), "");
  EXPECT_FALSE(b->Default());  // not designing
  EXPECT_TRUE(b->Enabled());
  EXPECT_EQ(b->Kind(), bkDown);
  EXPECT_FALSE(b->LeftAlignment());
  EXPECT_TRUE(b->Stretchable());
  EXPECT_EQ(b->TextColor(), clBtnText);
  EXPECT_TRUE(b->Visible());
  EXPECT_EQ(b->Width(), 0);
  // Asked without calling Glyph(), which creates a bitmap on first use.
  EXPECT_FALSE(b->HasGlyph());
  EXPECT_EQ(GetPersistentOwner(Buttons()), Owner.get());
}

TEST_F(EditButtonsTest, SettingDefaultClearsItOnTheOthers) {
  TcxEditButton* a = Buttons()->Add();
  TcxEditButton* b = Buttons()->Add();
  TcxEditButton* c = Buttons()->Add();
  a->SetDefault(true);
  EXPECT_TRUE(a->Default());
  b->SetDefault(true);
  EXPECT_FALSE(a->Default());
  EXPECT_TRUE(b->Default());
  EXPECT_FALSE(c->Default());
  // Clearing the default does not pass it on to another button.
  b->SetDefault(false);
  EXPECT_FALSE(a->Default() || b->Default() || c->Default());
}

// Two conditions must hold: design mode and no earlier button. The second button misses one; the
// button added after Clear() with design mode off misses the other.
TEST_F(EditButtonsTest, FirstButtonAddedInTheDesignerBecomesDefault) {
  Owner->Designing(true);
  TcxEditButton* a = Buttons()->Add();
  TcxEditButton* b = Buttons()->Add();
  EXPECT_TRUE(a->Default());
  EXPECT_FALSE(b->Default());
  Buttons()->Clear();
  Owner->Designing(false);
  EXPECT_FALSE(Buttons()->Add()->Default());
}

TEST_F(EditButtonsTest, CaptionShowsWithoutHotkeyPrefixes) {
  TcxEditButton* b = Buttons()->Add();
  // A single prefix is dropped, a doubled one shows as one ampersand, and one at the end, with no
  // character to mark, shows as an underscore. Caption() keeps the raw text throughout.
  const std::pair<const char*, const char*> cases[] = {
      {"&Open", "Open"}, {"A && B", "A & B"}, {"Go&", "Go_"}, {"&Файл", "Файл"}, {"", ""},
  };
  for (const auto& [caption, visible] : cases) {
    b->SetCaption(caption);
    EXPECT_EQ(b->Caption(), caption);
    EXPECT_EQ(b->VisibleCaption(), visible) << caption;
  }
}

TEST_F(EditButtonsTest, EveryRealChangeNotifiesTheOwnerOnce) {
  TcxEditButton* b = Buttons()->Add();
  struct Step {
    const char* name;
    void (*apply)(TcxEditButton*);
    int changes;
  };
  // The steps run on one button in this order: each "same" step repeats the value just set before
  // it. The negative width is ignored, so 20 must survive to the end. Dropping the glyph notifies
  // even though none was ever set.
  const Step steps[] = {
      {"caption", [](TcxEditButton* x) { x->SetCaption("x"); }, 1},
      {"same caption", [](TcxEditButton* x) { x->SetCaption("x"); }, 0},
      {"enabled", [](TcxEditButton* x) { x->SetEnabled(false); }, 1},
      {"same enabled", [](TcxEditButton* x) { x->SetEnabled(false); }, 0},
      {"kind", [](TcxEditButton* x) { x->SetKind(bkText); }, 1},
      {"left", [](TcxEditButton* x) { x->SetLeftAlignment(true); }, 1},
      {"stretchable", [](TcxEditButton* x) { x->SetStretchable(false); }, 1},
      {"text colour", [](TcxEditButton* x) { x->SetTextColor(clRed); }, 1},
      {"visible", [](TcxEditButton* x) { x->SetVisible(false); }, 1},
      {"width", [](TcxEditButton* x) { x->SetWidth(20); }, 1},
      {"negative width", [](TcxEditButton* x) { x->SetWidth(-5); }, 0},
      {"default", [](TcxEditButton* x) { x->SetDefault(true); }, 1},
      {"glyph dropped", [](TcxEditButton* x) { x->SetGlyph(nullptr); }, 1},
  };
  for (const Step& s : steps) {
    Owner->Changes = 0;
    s.apply(b);
    EXPECT_EQ(Owner->Changes, s.changes) << s.name;
  }
  EXPECT_EQ(b->Width(), 20);
}

TEST_F(EditButtonsTest, EditingTheGlyphInPlaceNotifies) {
  TcxEditButton* b = Buttons()->Add();
  TBitmap* glyph = b->Glyph();
  ASSERT_NE(glyph, nullptr);
  EXPECT_EQ(b->Glyph(), glyph);  // made once
  Owner->Changes = 0;
  glyph->SetSize(4, 4);
  // Only some notification is required, as one edit of a bitmap may raise several.
  EXPECT_GT(Owner->Changes, 0);
  Owner->Changes = 0;
  glyph->Canvas()->SetPixels(1, 1, clRed);
  EXPECT_GT(Owner->Changes, 0);
  b->SetGlyph(nullptr);
  EXPECT_FALSE(b->HasGlyph());
}

TEST_F(EditButtonsTest, VisibleCountSkipsHiddenButtons) {
  Buttons()->Add();
  Buttons()->Add()->SetVisible(false);
  Buttons()->Add();
  EXPECT_EQ(Buttons()->Count(), 3);
  EXPECT_EQ(Buttons()->GetVisibleCount(), 2);
  // Hiding a button lowers the visible count but leaves its place in the collection alone.
  EXPECT_EQ(Buttons()->Items(1)->Index(), 1);  // collection indexes stay
}

TEST_F(EditButtonsTest, AssignCopiesEverythingInOneNotification) {
  TcxEditButton* a = Buttons()->Add();
  TcxEditButton* b = Buttons()->Add();
  a->SetCaption("&Go");
  a->SetEnabled(false);
  a->SetKind(bkGlyph);
  a->SetLeftAlignment(true);
  a->SetStretchable(false);
  a->SetTextColor(clRed);
  a->SetWidth(17);
  a->Glyph()->SetSize(3, 2);
  a->SetDefault(true);
  // The setters above have notified already, so counting starts just before the copy.
  Owner->Changes = 0;
  // Nine values change and the default moves away from the source button, yet the owner must hear
  // of it once.
  b->Assign(a);
  EXPECT_EQ(Owner->Changes, 1);
  EXPECT_EQ(b->Caption(), "&Go");
  EXPECT_EQ(b->VisibleCaption(), "Go");
  EXPECT_TRUE(b->Default());
  EXPECT_FALSE(a->Default());  // still at most one
  EXPECT_FALSE(b->Enabled());
  EXPECT_EQ(b->Kind(), bkGlyph);
  EXPECT_TRUE(b->LeftAlignment());
  EXPECT_FALSE(b->Stretchable());
  EXPECT_EQ(b->TextColor(), clRed);
  EXPECT_EQ(b->Width(), 17);
  EXPECT_EQ(b->Glyph()->Width(), 3);
  // The picture is copied into a bitmap of the button's own, so editing one glyph cannot alter the
  // other.
  EXPECT_NE(b->Glyph(), a->Glyph());
}

// A new button still has its default values, and even so each of these properties must report
// itself as stored. The text colour is not published, so looking it up finds nothing.
TEST_F(EditButtonsTest, PublishedPropertiesAreAllStored) {
  TcxEditButton* b = Buttons()->Add();
  for (const char* name : {"Caption", "Default", "Enabled", "Glyph", "Kind", "LeftAlignment", "Stretchable", "Visible",
                           "Width"}) {
    const TPropInfo* info = GetPropInfo(b, name);
    ASSERT_NE(info, nullptr) << name;
    EXPECT_TRUE(IsStoredProp(b, info)) << name;
  }
  EXPECT_EQ(GetPropInfo(b, "TextColor"), nullptr);
}

}  // namespace
