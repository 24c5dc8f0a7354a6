// A control dragged with DragKind dkDock: the drag is tracked and reported through OnStartDock and
// OnEndDock, meets no drop target (nothing here is a dock site) and leaves the control where it was.
// The reading order (BiDiMode) follows the parent while ParentBiDiMode holds; the input-method settings are
// kept on the windowed control.

#include "FormsSupport.h"
#include "forms/StdCtrls.h"

using namespace ft;

namespace {

struct DockForm {
  TForm* Form;
  TPanel* Panel;
  TTestControl* A;
  TTestControl* C;

  DockForm() {
    Form = New<TForm>(Application, 0);
    Form->SetBounds(50, 50, 400, 300);
    Panel = New<TPanel>(Form);
    Panel->SetName("Panel");
    Panel->SetBounds(0, 0, 300, 100);
    Panel->SetParent(Form);
    A = Make("A", 10);
    C = Make("C", 150);
  }
  TTestControl* Make(const char* name, int left) {
    auto* c = New<TTestControl>(Form);
    c->SetName(name);
    c->SetBounds(left, 10, 60, 20);
    c->SetParent(Panel);
    return c;
  }
};

std::string NameOf(TObject* o) { return o ? static_cast<TComponent*>(o)->Name() : "none"; }

}  // namespace

TEST_F(FormsTest, DockDragIsReportedAndLeavesTheControlInPlace) {
  DockForm f;
  f.Form->Show();
  Pump();
  f.A->SetDragMode(dmAutomatic);
  f.A->SetDragKind(dkDock);
  std::vector<std::string> log;
  // C takes any ordinary drag: a docking drag must not reach it.
  f.C->OnDragOver = [&](TObject*, TObject*, int32_t, int32_t, TDragState state, bool& accept) {
    accept = true;
    if (state == dsDragEnter) log.push_back("enter C");
  };
  f.C->OnDragDrop = [&](TObject*, TObject*, int32_t, int32_t) { log.push_back("drop on C"); };
  f.A->OnStartDrag = [&](TObject*, TDragObject*&) { log.push_back("start drag"); };
  f.A->OnEndDrag = [&](TObject*, TObject*, int32_t, int32_t) { log.push_back("end drag"); };
  f.A->OnStartDock = [&](TObject* sender, TDragDockObject*& object) {
    log.push_back("start dock " + NameOf(sender) + (object ? " with object" : ""));
  };
  POINT endPos{0, 0};
  f.A->OnEndDock = [&](TObject* sender, TObject* target, int32_t x, int32_t y) {
    log.push_back("end dock " + NameOf(sender) + " on " + NameOf(target));
    endPos = POINT{x, y};
  };
  const RECT before = f.A->BoundsRect();
  const POINT from = Center(f.A);
  const POINT to = f.C->ClientToScreen(POINT{12, 7});
  headless::MouseMove(from.x, from.y);
  headless::MouseDown();
  Pump();
  EXPECT_TRUE(f.A->Dragging());
  ASSERT_NE(DragObject(), nullptr);
  EXPECT_TRUE(DragObject()->InheritsFrom(TDragDockObject::StaticClass()));
  headless::MouseMove((from.x + to.x) / 2, to.y);
  headless::MouseMove(to.x, to.y);
  Pump();
  // No target: the ordinary cursor, not the drag or no-drop one.
  EXPECT_EQ(GetCursor(), Screen->Cursors(crDefault));
  headless::MouseUp();
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"start dock A", "end dock A on none"}));
  // The end is reported at the screen point of the drop.
  EXPECT_EQ(endPos.x, to.x);
  EXPECT_EQ(endPos.y, to.y);
  EXPECT_FALSE(f.A->Dragging());
  EXPECT_EQ(DragObject(), nullptr);
  EXPECT_EQ(f.A->Parent(), f.Panel);
  const RECT after = f.A->BoundsRect();
  EXPECT_EQ(after.left, before.left);
  EXPECT_EQ(after.top, before.top);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);

  // Back to an ordinary drag: the same gesture drops on C.
  log.clear();
  f.A->SetDragKind(dkDrag);
  headless::MouseMove(from.x, from.y);
  headless::MouseDown();
  headless::MouseMove(to.x, to.y);
  Pump();
  headless::MouseUp();
  Pump();
  EXPECT_EQ(log, (std::vector<std::string>{"start drag", "enter C", "drop on C", "end drag"}));
  f.Form->Free();
}

// A drag object the handler of OnStartDock hands over is the one the drag carries, and it stays the
// handler's: the drag does not free it.
TEST_F(FormsTest, DockDragCarriesTheObjectItsStartHandlerGives) {
  DockForm f;
  f.Form->Show();
  Pump();
  f.A->SetDragMode(dmAutomatic);
  f.A->SetDragKind(dkDock);
  auto* own = New<TDragDockObject>(f.A);
  f.A->OnStartDock = [&](TObject*, TDragDockObject*& object) { object = own; };
  TObject* ended = nullptr;
  f.A->OnEndDock = [&](TObject*, TObject*, int32_t, int32_t) { ended = DragObject(); };
  const POINT from = Center(f.A);
  headless::MouseMove(from.x, from.y);
  headless::MouseDown();
  Pump();
  EXPECT_EQ(DragObject(), own);
  headless::MouseMove(from.x + 40, from.y + 40);
  headless::MouseUp();
  Pump();
  EXPECT_EQ(ended, own);
  EXPECT_EQ(own->Control(), f.A);
  own->Free();
  f.Form->Free();
}

TEST_F(FormsTest, BiDiModeFollowsTheParentWhileParentBiDiModeHolds) {
  DockForm f;
  EXPECT_EQ(f.A->BiDiMode(), bdLeftToRight);
  EXPECT_TRUE(f.A->ParentBiDiMode());
  EXPECT_FALSE(f.A->IsBiDiModeStored());

  // The panel's mode reaches its children that follow it.
  f.Panel->SetBiDiMode(bdRightToLeft);
  EXPECT_FALSE(f.Panel->ParentBiDiMode());
  EXPECT_EQ(f.A->BiDiMode(), bdRightToLeft);
  EXPECT_TRUE(f.A->ParentBiDiMode());
  EXPECT_EQ(f.C->BiDiMode(), bdRightToLeft);

  // A mode of its own stops following the parent, and is stored.
  f.A->SetBiDiMode(bdRightToLeftReadingOnly);
  EXPECT_FALSE(f.A->ParentBiDiMode());
  EXPECT_TRUE(f.A->IsBiDiModeStored());
  f.Panel->SetBiDiMode(bdLeftToRight);
  EXPECT_EQ(f.A->BiDiMode(), bdRightToLeftReadingOnly);
  EXPECT_EQ(f.C->BiDiMode(), bdLeftToRight);

  // Following again takes the parent's at once.
  f.Panel->SetBiDiMode(bdRightToLeftNoAlign);
  f.A->SetParentBiDiMode(true);
  EXPECT_EQ(f.A->BiDiMode(), bdRightToLeftNoAlign);

  // A control put on a parent takes the parent's mode.
  auto* d = New<TTestControl>(f.Form);
  EXPECT_EQ(d->BiDiMode(), bdLeftToRight);
  d->SetParent(f.Panel);
  EXPECT_EQ(d->BiDiMode(), bdRightToLeftNoAlign);
  // Through several levels.
  f.Form->SetBiDiMode(bdRightToLeft);
  f.Panel->SetParentBiDiMode(true);
  EXPECT_EQ(f.Panel->BiDiMode(), bdRightToLeft);
  EXPECT_EQ(d->BiDiMode(), bdRightToLeft);
  EXPECT_EQ(f.C->BiDiMode(), bdRightToLeft);
  f.Form->Free();
}

TEST_F(FormsTest, InputMethodSettingsAreKeptOnTheWindowedControl) {
  DockForm f;
  EXPECT_EQ(f.A->ImeMode(), imDontCare);
  EXPECT_EQ(f.A->ImeName(), "");
  f.A->SetImeMode(imOpen);
  f.A->SetImeName("Русская");
  f.Form->Show();
  Pump();
  f.A->SetFocus();
  Pump();
  EXPECT_EQ(f.A->ImeMode(), imOpen);
  EXPECT_EQ(f.A->ImeName(), "Русская");
  f.Form->Free();
}
