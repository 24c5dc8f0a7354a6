// The three-dimensional look of a windowed control (Ctl3D) follows its parent while ParentCtl3D holds, is
// stored only when the control has a look of its own, and every change reaches the control and the
// children that follow it as CM_CTL3DCHANGED. The help and dock-site settings are kept as given.

#include "FormsSupport.h"
#include "forms/StdCtrls.h"

using namespace ft;

namespace {

// Counts the CM_CTL3DCHANGED messages it hears.
class TCtl3DControl : public TCustomControl {
  RTL_CLASS(TCtl3DControl, TCustomControl)
public:
  using TCustomControl::TCustomControl;
  int32_t Changes = 0;
  void WndProc(TMessage& m) override {
    if (m.Msg == CM_CTL3DCHANGED) ++Changes;
    TCustomControl::WndProc(m);
  }
};
RTL_DEFINE_CLASS(TCtl3DControl)

struct Ctl3DForm {
  TForm* Form;
  TPanel* Panel;
  TCtl3DControl* A;
  TCtl3DControl* B;

  Ctl3DForm() {
    Form = New<TForm>(Application, 0);
    Form->SetBounds(50, 50, 400, 300);
    Panel = New<TPanel>(Form);
    Panel->SetBounds(0, 0, 300, 100);
    Panel->SetParent(Form);
    A = Make(10);
    B = Make(150);
  }
  TCtl3DControl* Make(int left) {
    auto* c = New<TCtl3DControl>(Form);
    c->SetBounds(left, 10, 60, 20);
    c->SetParent(Panel);
    return c;
  }
};

}  // namespace

TEST_F(FormsTest, Ctl3DFollowsTheParentWhileParentCtl3DHolds) {
  Ctl3DForm f;
  EXPECT_TRUE(f.A->Ctl3D());
  EXPECT_TRUE(f.A->ParentCtl3D());
  EXPECT_FALSE(f.A->IsCtl3DStored());

  // The panel's look reaches the children that follow it, each told once.
  f.Panel->SetCtl3D(false);
  EXPECT_FALSE(f.Panel->ParentCtl3D());
  EXPECT_FALSE(f.A->Ctl3D());
  EXPECT_TRUE(f.A->ParentCtl3D());
  EXPECT_FALSE(f.B->Ctl3D());
  EXPECT_EQ(f.A->Changes, 1);
  EXPECT_EQ(f.B->Changes, 1);

  // A look of its own stops following the parent, and is stored.
  f.A->SetCtl3D(true);
  EXPECT_FALSE(f.A->ParentCtl3D());
  EXPECT_TRUE(f.A->IsCtl3DStored());
  EXPECT_EQ(f.A->Changes, 2);
  f.Panel->SetCtl3D(true);
  f.Panel->SetCtl3D(false);
  EXPECT_TRUE(f.A->Ctl3D());
  EXPECT_EQ(f.A->Changes, 2);
  EXPECT_FALSE(f.B->Ctl3D());

  // Following again takes the parent's at once.
  f.A->SetParentCtl3D(true);
  EXPECT_FALSE(f.A->Ctl3D());

  // A control put on a parent takes the parent's look, through several levels.
  auto* d = New<TCtl3DControl>(f.Form);
  EXPECT_TRUE(d->Ctl3D());
  d->SetParent(f.Panel);
  EXPECT_FALSE(d->Ctl3D());
  f.Form->SetCtl3D(true);
  f.Panel->SetParentCtl3D(true);
  EXPECT_TRUE(f.Panel->Ctl3D());
  EXPECT_TRUE(d->Ctl3D());
  EXPECT_TRUE(f.B->Ctl3D());
  f.Form->Free();
}

TEST_F(FormsTest, HelpAndDockSiteSettingsAreKept) {
  Ctl3DForm f;
  EXPECT_EQ(f.A->HelpType(), htContext);
  EXPECT_EQ(f.A->HelpContext(), 0);
  EXPECT_EQ(f.A->HelpKeyword(), "");
  EXPECT_FALSE(f.Panel->DockSite());
  f.A->SetHelpType(htKeyword);
  f.A->SetHelpKeyword("Резервирование");
  f.A->SetHelpContext(120);
  f.Panel->SetDockSite(true);
  f.Form->Show();
  Pump();
  EXPECT_EQ(f.A->HelpType(), htKeyword);
  EXPECT_EQ(f.A->HelpKeyword(), "Резервирование");
  EXPECT_EQ(f.A->HelpContext(), 120);
  EXPECT_TRUE(f.Panel->DockSite());
  f.Form->Free();
}
