// Controls on the built-in window classes paint in their own Color and Font colour: the class asks its
// parent window for its colours and the parent hands the question back to the control.

#include <cstdlib>
#include <functional>

#include "FormsSupport.h"
#include "forms/ExtCtrls.h"
#include "forms/StdCtrls.h"
#include "Artifacts.h"

using namespace ft;

namespace {
// A plain static text window: the built-in class, nothing of its own.
class TStaticWindow : public TWinControl {
  RTL_CLASS(TStaticWindow, TWinControl)
public:
  explicit TStaticWindow(TComponent* AOwner) : TWinControl(AOwner) { FParentColor = true; }

protected:
  void CreateParams(TCreateParams& p) override {
    inherited::CreateParams(p);
    CreateSubClass(p, "STATIC");
    p.Style |= SS_LEFT;
  }
};
RTL_DEFINE_CLASS(TStaticWindow)

uint32_t ScreenRgb(TColor c) {
  COLORREF r = ColorToRGB(c);
  return (static_cast<uint32_t>(GetRValue(r)) << 16) | (static_cast<uint32_t>(GetGValue(r)) << 8) | GetBValue(r);
}

uint32_t SysRgb(int index) { return ScreenRgb(static_cast<TColor>(clSystemColor | index)); }

// How many pixels of the control's client area (children included) have the given colour: exactly, or for
// text, whose edges are smoothed into the background, within `slack` in every channel.
int ColorPixels(TWinControl* c, uint32_t color, int slack = 0) {
  auto near = [&](uint32_t p, int shift) {
    return std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((color >> shift) & 0xFF)) <= slack;
  };
  int n = 0;
  for (int y = 0; y < c->ClientHeight(); ++y)
    for (int x = 0; x < c->ClientWidth(); ++x) {
      uint32_t p = headless::Pixel(c->Handle(), x, y);
      n += near(p, 16) && near(p, 8) && near(p, 0);
    }
  return n;
}
// Pixels of text in the given colour.
int TextPixels(TWinControl* c, uint32_t color) { return ColorPixels(c, color, 0x50); }

int WindowArea(TWinControl* c) { return c->ClientWidth() * c->ClientHeight(); }

struct ClassicKind {
  const char* name;
  std::function<TWinControl*(TWinControl* parent)> make;
};

template <class C>
C* PlaceColored(TWinControl* parent, int x, int y, int w, int h) {
  auto* c = New<C>(parent);
  c->SetBounds(x, y, w, h);
  c->SetParent(parent);
  return c;
}

// One control of each classic kind, showing some text, placed one under another on `parent`.
std::vector<ClassicKind> ClassicKinds() {
  return {
      {"list box",
       [](TWinControl* p) {
         auto* c = PlaceColored<TListBox>(p, 10, 10, 150, 60);
         c->Items()->Add("Items");
         c->Items()->Add("More");
         return c;
       }},
      {"edit",
       [](TWinControl* p) {
         auto* c = PlaceColored<TEdit>(p, 10, 80, 150, 24);
         c->SetText("Edited");
         return c;
       }},
      {"memo",
       [](TWinControl* p) {
         auto* c = PlaceColored<TMemo>(p, 10, 110, 150, 50);
         c->SetText("Memo\r\nlines");
         return c;
       }},
      {"combo box",
       [](TWinControl* p) {
         auto* c = PlaceColored<TComboBox>(p, 10, 170, 150, 24);
         c->SetText("Typed");
         return c;
       }},
      {"drop-down list",
       [](TWinControl* p) {
         auto* c = PlaceColored<TComboBox>(p, 10, 200, 150, 24);
         c->SetStyle(csDropDownList);
         c->Items()->Add("Chosen");
         c->SetItemIndex(0);
         return c;
       }},
      {"static text",
       [](TWinControl* p) {
         auto* c = PlaceColored<TStaticWindow>(p, 10, 230, 150, 20);
         c->SetText("Static");
         return c;
       }},
      {"check box",
       [](TWinControl* p) {
         auto* c = PlaceColored<TCheckBox>(p, 170, 10, 120, 20);
         c->SetCaption("Check");
         return c;
       }},
      {"radio button",
       [](TWinControl* p) {
         auto* c = PlaceColored<TRadioButton>(p, 170, 40, 120, 20);
         c->SetCaption("Radio");
         return c;
       }},
  };
}

constexpr TColor kBack = static_cast<TColor>(0x00C08020);  // RGB 20 80 C0
constexpr TColor kText = static_cast<TColor>(0x000000C0);  // RGB C0 00 00

using MadeControls = std::vector<std::pair<const char*, TWinControl*>>;

// Every kind on `parent`, in kBack with kText (and disabled when asked), or left as made.
MadeControls MakeClassicControls(TWinControl* parent, bool colored, bool enabled = true) {
  MadeControls made;
  for (const ClassicKind& k : ClassicKinds()) {
    TWinControl* c = k.make(parent);
    if (colored) {
      c->SetColor(kBack);
      c->Font()->SetColor(kText);
    }
    c->SetEnabled(enabled);
    made.emplace_back(k.name, c);
  }
  return made;
}
}  // namespace

// With Color and Font colour set, the background and the text of every kind take them.
TEST_F(FormsTest, ClassicControlsPaintInTheirColorAndFontColor) {
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(40, 40, 320, 300);
  MadeControls made = MakeClassicControls(form, true);
  form->Show();
  Pump();
  headless::SavePng(form->Handle(), ArtifactPath("forms-control-colors.png").c_str());
  for (auto [name, c] : made) {
    SCOPED_TRACE(name);
    EXPECT_GT(ColorPixels(c, ScreenRgb(kBack)), WindowArea(c) / 3);
    EXPECT_GT(TextPixels(c, ScreenRgb(kText)), 8);
    EXPECT_LT(ColorPixels(c, SysRgb(COLOR_WINDOW)) + ColorPixels(c, SysRgb(COLOR_WINDOWTEXT)), WindowArea(c) / 3);
  }
  // A new colour repaints in it.
  TWinControl* list = made.front().second;
  list->SetColor(clYellow);
  Pump();
  EXPECT_GT(ColorPixels(list, ScreenRgb(clYellow)), WindowArea(list) / 2);
  EXPECT_EQ(ColorPixels(list, ScreenRgb(kBack)), 0);
  form->Free();
}

// Left alone, the colours stay the usual ones: the boxes that hold text keep the window colour and the
// window text, the check box, the radio button and the static text take their parent's colour.
TEST_F(FormsTest, ClassicControlsKeepTheirDefaultColors) {
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(40, 40, 340, 320);
  auto* panel = New<TPanel>(form);
  panel->SetBounds(0, 0, 320, 280);
  panel->SetBevelOuter(bvNone);
  panel->SetColor(kBack);
  panel->SetParent(form);
  MadeControls made = MakeClassicControls(panel, false);
  form->Show();
  Pump();
  for (auto [name, c] : made) {
    SCOPED_TRACE(name);
    bool parents = dynamic_cast<TCheckBox*>(c) || dynamic_cast<TRadioButton*>(c) || dynamic_cast<TStaticWindow*>(c);
    if (parents) {
      EXPECT_GT(ColorPixels(c, ScreenRgb(kBack)), WindowArea(c) / 3);
    } else {
      EXPECT_GT(ColorPixels(c, SysRgb(COLOR_WINDOW)), WindowArea(c) / 3);
      EXPECT_EQ(ColorPixels(c, ScreenRgb(kBack)), 0);
    }
    EXPECT_GT(TextPixels(c, SysRgb(COLOR_WINDOWTEXT)), 8);
  }
  form->Free();
}

// A disabled control keeps its background colour and greys its text.
TEST_F(FormsTest, DisabledClassicControlsGreyTheirText) {
  auto* form = New<TForm>(Application, 0);
  form->SetBounds(40, 40, 320, 300);
  MadeControls made = MakeClassicControls(form, true, false);
  form->Show();
  Pump();
  for (auto [name, c] : made) {
    SCOPED_TRACE(name);
    EXPECT_GT(ColorPixels(c, ScreenRgb(kBack)), WindowArea(c) / 3);
    EXPECT_EQ(TextPixels(c, ScreenRgb(kText)), 0);
    EXPECT_GT(TextPixels(c, SysRgb(COLOR_GRAYTEXT)), 8);
  }
  form->Free();
}
