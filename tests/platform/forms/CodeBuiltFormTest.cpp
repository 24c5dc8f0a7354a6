// Forms built in code: what the constructor sets (client size, colour, position of anchored children)
// is what the form has when it comes up, shown modally or as a normal window.

#include "FormsSupport.h"
#include "forms/StdCtrls.h"

using namespace ft;

namespace {

// Sets its size and its one button in the constructor, without any form text; the test then
// compares the shown form with these numbers.
class TCodeBuiltForm : public TForm {
  RTL_CLASS(TCodeBuiltForm, TForm)
public:
  TCodeBuiltForm(TComponent* AOwner, TBorderStyle style, TPosition position, int32_t w, int32_t h)
      : TForm(AOwner, 0) {
    SetBorderStyle(style);
    SetPosition(position);
    SetCaption("Built in code");
    SetColor(clWindow);
    // The client size comes before the button, whose bounds are worked out from w and h and which
    // is anchored right and bottom. If the form's size changed later, the anchors would move the
    // button.
    SetClientWidth(w);
    SetClientHeight(h);
    Ok = New<TButton>(this);
    // Leaves a margin of 10 at the right and at the bottom: for 290 by 96 the button stands at
    // 205, 61 and ends at 280, 86.
    Ok->SetBounds(w - 85, h - 35, 75, 25);
    Ok->SetAnchors(TAnchors{akRight, akBottom});
    Ok->SetModalResult(mrOk);
    Ok->SetParent(this);
  }
  TButton* Ok = nullptr;
};
RTL_DEFINE_CLASS(TCodeBuiltForm)

class CodeBuiltFormTest : public FormsTest {};

// Asks the window itself, so the check does not rest on the sizes the form object reports.
RECT ClientOf(TCustomForm* f) {
  RECT r{};
  GetClientRect(f->Handle(), &r);
  return r;
}

TEST_F(CodeBuiltFormTest, ComesUpWithTheClientSizeItsConstructorSet) {
  struct Case {
    TBorderStyle style;
    TPosition position;
    bool modal;
    int32_t w, h;
  };
  const Case cases[] = {
      {bsDialog, poScreenCenter, true, 290, 96},     {bsDialog, poDesigned, false, 290, 163},
      {bsSizeable, poScreenCenter, false, 414, 175}, {bsSizeable, poDesigned, true, 500, 300},
      {bsSingle, poDesigned, false, 200, 120},       {bsToolWindow, poScreenCenter, true, 260, 90},
      {bsNone, poDesigned, false, 150, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "style " << int{c.style} << " position " << int{c.position} << " modal " << c.modal);
    auto* form = New<TCodeBuiltForm>(Application, c.style, c.position, c.w, c.h);
    EXPECT_EQ(form->ClientWidth(), c.w);
    EXPECT_EQ(form->ClientHeight(), c.h);
    EXPECT_EQ(form->Color(), clWindow);
    RECT seen{};
    POINT button{};
    // Takes the measurements while the form is up; a modal form can only be looked at from inside
    // its own loop.
    auto look = [&] {
      seen = ClientOf(form);
      button = POINT{form->Ok->Left(), form->Ok->Top()};
    };
    if (c.modal) {
      // The steps are set up before ShowModal because that call returns only after the second step
      // has clicked Ok and set mrOk.
      RunScript({look, [&] { ClickOn(form->Ok); }});
      EXPECT_EQ(form->ShowModal(), mrOk);
      // The idle handler goes before the form is freed, so nothing left in it can reach this
      // round's form or locals.
      Application->OnIdle = nullptr;
    } else {
      form->Show();
      Pump();
      look();
    }
    EXPECT_EQ(seen.right - seen.left, c.w);
    EXPECT_EQ(seen.bottom - seen.top, c.h);
    // An anchored button that had moved with a late size change would miss these values.
    EXPECT_EQ(button.x, c.w - 85);
    EXPECT_EQ(button.y, c.h - 35);
    form->Free();
  }
}

}  // namespace
