// The quick-customize bar that drops from a tool bar's mark: the buttons that do not fit, the "add or remove
// buttons" menu with a check entry per button, and how the bar closes. Everything is driven by mouse input.

#include <gtest/gtest.h>

#include "BarControlsSupport.h"
#include "forms/Forms.h"
#include "forms/PngImage.h"
#include "forms/StdCtrls.h"
#include "winapi/UxTheme.h"
#include "rtl/Filer.h"
#include "rtl/SysUtils.h"
#include "ui/barcontrols/dxBarQuickCustomize.h"
#include "ui/barcontrols/dxBarSubMenu.h"
#include "ui/bars/dxBarCommon.h"

namespace {

using barcontrols_test::ToolbarTest;
using barcontrols_test::SaveScreenPart;

class QuickCustomizeTest : public ToolbarTest {
protected:
  // A top tool bar of ten glyph buttons on a form narrow enough that the last AHidden have no room.
  TdxBar* TruncatedBar(int AHidden) {
    Buttons = GlyphButtons(10);
    TdxBar* bar = Toolbar("Quick", Buttons);
    for (int width = 120; width < 400; width += 2) {
      Form->SetClientWidth(width);
      Idle();
      if (HiddenCount(bar) == AHidden) return bar;
    }
    ADD_FAILURE() << "no width hides " << AHidden << " buttons";
    return bar;
  }
  static int HiddenCount(TdxBar* ABar) {
    int n = 0;
    for (int i = 0; i < ABar->ItemLinks()->Count(); ++i) {
      const RECT r = ItemRect(ABar, i);
      if (IsRectEmpty(&r)) ++n;
    }
    return n;
  }
  static POINT MarkCentre(TdxBar* ABar) {
    TdxBarControl* w = Window(ABar);
    const RECT m = w->GetMarkRect();
    return w->ClientToScreen(POINT{(m.left + m.right) / 2, (m.top + m.bottom) / 2});
  }
  // An edit of the form with the focus, each key that reaches it recorded in AKeys.
  TEdit* FocusedField(std::vector<uint16_t>& AKeys) {
    auto* field = New<TEdit>(Form);
    field->SetParent(Form);
    field->SetBounds(10, 150, 120, 22);
    field->OnKeyDown = TKeyEvent([&AKeys](TObject*, uint16_t& key, TShiftState) { AKeys.push_back(key); });
    Form->SetActiveControl(field);
    Idle();
    return field;
  }
  static void Press(int AKey) {
    headless::KeyPress(AKey);
    Idle();
  }
  static void ClickAt(POINT P) {
    headless::Click(P.x, P.y);
    Idle();
  }
  // The centre of a link of the quick bar, or of the quick menu, in screen coordinates.
  static POINT LinkCentre(TCustomdxBarControl* AWindow, TdxBarItemLink* ALink) {
    const RECT r = AWindow->GetItemRect(ALink->Control());
    return AWindow->ClientToScreen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
  }
  // Opens the quick bar and its menu; answers the menu window.
  TCustomdxBarControl* OpenQuickMenu(TdxBar* ABar) {
    ClickAt(MarkCentre(ABar));
    TdxBarQuickControl* quick = ActiveQuickControl();
    if (!quick) return nullptr;
    TdxBarItemLinks* links = quick->CarrierBar()->ItemLinks();
    ClickAt(LinkCentre(quick, links->Items(links->Count() - 1)));
    return quick->QuickSubItem()->ItemLinks()->BarControl();
  }
  std::vector<TdxBarItem*> Buttons;
};

TEST_F(QuickCustomizeTest, MarkDropsTheButtonsThatDoNotFitAndTheAddRemoveEntry) {
  Form->SetLeft(500);
  TdxBar* bar = TruncatedBar(3);
  ClickAt(MarkCentre(bar));
  TdxBarQuickControl* quick = ActiveQuickControl();
  ASSERT_NE(quick, nullptr);
  EXPECT_EQ(Window(bar)->MarkState(), 2);
  EXPECT_TRUE(quick->HandleAllocated() && IsWindowVisible(quick->Handle()));
  TdxBarItemLinks* links = quick->CarrierBar()->ItemLinks();
  ASSERT_EQ(links->Count(), 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(links->Items(i)->Item(), Buttons[7 + i]) << i;
  TdxBarItemLink* add = links->Items(3);
  EXPECT_EQ(add->Item()->Caption(), "Добавить или удалить кнопки");
  EXPECT_TRUE(add->BeginGroup());
  EXPECT_TRUE(add->Item()->Enabled());
  EXPECT_TRUE(quick->IsQuickCustomizeBar());
  // The bar hangs under the mark, its right edge at the mark's right edge, and cannot be moved.
  RECT window;
  GetWindowRect(quick->Handle(), &window);
  const RECT mark = quick->OwnerRect();
  EXPECT_EQ(window.right, mark.right);
  EXPECT_EQ(window.top, mark.bottom);
  const LRESULT edge = SendMessage(quick->Handle(), WM_NCHITTEST, 0, MAKELPARAM(window.left, window.top));
  EXPECT_EQ(edge, HTBORDER);

  // When the tool bar grows, the bar hangs from the mark's new place.
  Form->SetClientWidth(Form->ClientWidth() + 6);
  Idle();
  ASSERT_EQ(ActiveQuickControl(), quick);
  EXPECT_EQ(quick->OwnerRect().right, mark.right + 6);

  // A second press on the mark closes it again; the carrier bar goes with it.
  const int32_t bars = Manager->Bars()->Count();
  ClickAt(MarkCentre(bar));
  EXPECT_EQ(ActiveQuickControl(), nullptr);
  EXPECT_EQ(Manager->Bars()->Count(), bars - 1);
  EXPECT_NE(Window(bar)->MarkState(), 2);
}

// The form goes (the program closed by its window manager or a logout) while the quick bar and its menu are
// open: the line's item and the check entries' item are the form's and go among its components, before the
// manager frees the bar that points at them; the bar lets go of them and goes without touching them.
TEST_F(QuickCustomizeTest, TheFormFreedWhileTheQuickBarAndItsMenuAreOpenTakesThemAlong) {
  TdxBar* bar = TruncatedBar(3);
  ASSERT_NE(OpenQuickMenu(bar), nullptr);
  ASSERT_NE(ActiveQuickControl(), nullptr);
  Form->Free();
  Form = nullptr;
  Idle();
  EXPECT_EQ(ActiveQuickControl(), nullptr);
}

TEST_F(QuickCustomizeTest, MenuListsEveryButtonAndUncheckingHidesItAtOnce) {
  TdxBar* bar = TruncatedBar(3);
  Buttons[1]->OnClick = TNotifyEvent([](TObject*) { FAIL() << "the entry must not click the button"; });
  TCustomdxBarControl* menu = OpenQuickMenu(bar);
  ASSERT_NE(menu, nullptr);
  ASSERT_TRUE(IsWindowVisible(menu->Handle()));
  TdxBarItemLinks* entries = ActiveQuickControl()->QuickSubItem()->ItemLinks();
  // Ten check entries, one per button, all checked; no reset entry for a bar that was not streamed; then
  // the customize entry.
  ASSERT_EQ(entries->Count(), 11);
  EXPECT_EQ(entries->Items(10)->Item()->Caption(), "&Настроить...");
  for (int i = 0; i < 10; ++i) {
    auto* control = dynamic_cast<TdxBarQuickCustItemControl*>(entries->Items(i)->Control());
    ASSERT_NE(control, nullptr) << i;
    EXPECT_EQ(control->SourceLink(), bar->ItemLinks()->Items(i)) << i;
    EXPECT_EQ(control->GetCaption(), Buttons[i]->Caption()) << i;
  }
  // Unchecking the second button hides it on the tool bar; the menu stays open and the line is unchecked.
  const RECT before = ItemRect(bar, 2);
  ClickAt(LinkCentre(menu, entries->Items(1)));
  EXPECT_FALSE(bar->ItemLinks()->Items(1)->Visible());
  ASSERT_TRUE(IsBarControlAlive(menu));
  EXPECT_TRUE(IsWindowVisible(menu->Handle()));
  EXPECT_EQ(entries->Items(1)->Control()->Parent(), menu);
  const RECT after = ItemRect(bar, 2);
  EXPECT_LT(after.left, before.left);
  // Checking it again brings it back.
  ClickAt(LinkCentre(menu, entries->Items(1)));
  EXPECT_TRUE(bar->ItemLinks()->Items(1)->Visible());
  EXPECT_EQ(ItemRect(bar, 2).left, before.left);
}

// The last line of the menu leads into the customizing form: it opens a group of its own (the bar offers no
// reset) and is there only while the manager may be customized.
TEST_F(QuickCustomizeTest, CustomizeEntryEndsTheMenuAndOpensTheCustomizingForm) {
  TdxBar* bar = TruncatedBar(3);
  struct Case {
    bool CanCustomize;
    int32_t Entries;
  };
  for (const Case& c : {Case{false, 10}, Case{true, 11}}) {
    SCOPED_TRACE(c.CanCustomize);
    Manager->SetCanCustomize(c.CanCustomize);
    TCustomdxBarControl* menu = OpenQuickMenu(bar);
    ASSERT_NE(menu, nullptr);
    TdxBarItemLinks* entries = ActiveQuickControl()->QuickSubItem()->ItemLinks();
    ASSERT_EQ(entries->Count(), c.Entries);
    int customize = -1;
    for (int i = 0; i < entries->Count(); ++i)
      if (entries->Items(i)->Item()->Caption() == "&Настроить...") customize = i;
    if (!c.CanCustomize) {
      EXPECT_EQ(customize, -1);
      Window(bar)->SetMarkState(0);
      Idle();
      continue;
    }
    ASSERT_EQ(customize, 10);
    TdxBarItemLink* link = entries->Items(customize);
    EXPECT_TRUE(link->BeginGroup());
    EXPECT_TRUE(link->Item()->Enabled());
    EXPECT_EQ(link->Item()->ClassType(), TdxBarQuickCustExtButton::StaticClass());
    EXPECT_NE(dynamic_cast<TdxBarQuickCustExtButtonControl*>(link->Control()), nullptr);
    ASSERT_EQ(GetBarCustomizingForm(), nullptr);
    // A click on the line closes the menus and the quick bar and opens the customizing form.
    ClickAt(LinkCentre(menu, link));
    EXPECT_TRUE(Manager->IsCustomizing());
    TCustomForm* form = GetBarCustomizingForm();
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->HandleAllocated() && IsWindowVisible(form->Handle()));
    EXPECT_FALSE(IsBarControlAlive(menu));
    EXPECT_EQ(ActiveQuickControl(), nullptr);
    Manager->SetCustomizing(false);
    Idle();
    EXPECT_EQ(GetBarCustomizingForm(), nullptr);
  }
}

// A bar read from its form may be reset: the reset entry opens the last group and the customize entry
// follows it there.
TEST_F(QuickCustomizeTest, AfterTheResetEntryTheCustomizeEntryStaysInItsGroup) {
  Buttons = GlyphButtons(10);
  Toolbar("Quick", Buttons);
  const String text = ComponentToText(Form);
  Form->DestroyComponents();
  ReadComponentFromText(text, Form);
  Manager = dynamic_cast<TdxBarManager*>(Form->FindComponent("dxBarManager1"));
  ASSERT_NE(Manager, nullptr);
  ASSERT_TRUE(Manager->CanReset());
  TdxBar* bar = Manager->Bars()->Items(0);
  ASSERT_TRUE(bar->CanReset());
  for (int width = 120; width < 400 && HiddenCount(bar) != 3; width += 2) {
    Form->SetClientWidth(width);
    Idle();
  }
  ASSERT_EQ(HiddenCount(bar), 3);
  TCustomdxBarControl* menu = OpenQuickMenu(bar);
  ASSERT_NE(menu, nullptr);
  TdxBarItemLinks* entries = ActiveQuickControl()->QuickSubItem()->ItemLinks();
  ASSERT_EQ(entries->Count(), 12);
  EXPECT_EQ(entries->Items(10)->Item()->Caption(), "Сбросить панель инструментов");
  EXPECT_TRUE(entries->Items(10)->BeginGroup());
  EXPECT_EQ(entries->Items(11)->Item()->Caption(), "&Настроить...");
  EXPECT_FALSE(entries->Items(11)->BeginGroup());
  Window(bar)->SetMarkState(0);
  Idle();
}

TEST_F(QuickCustomizeTest, PressOutsideClosesTheOpenMenuAndTheBar) {
  TdxBar* bar = TruncatedBar(3);
  TCustomdxBarControl* menu = OpenQuickMenu(bar);
  ASSERT_NE(menu, nullptr);
  ClickAt(Form->ClientToScreen(POINT{10, Form->ClientHeight() - 10}));
  EXPECT_FALSE(IsBarControlAlive(menu));
  EXPECT_EQ(ActiveQuickControl(), nullptr);
  EXPECT_EQ(Window(bar)->MarkState(), 0);
  // The mark drops the bar again at the next press.
  ClickAt(MarkCentre(bar));
  EXPECT_NE(ActiveQuickControl(), nullptr);
}

TEST_F(QuickCustomizeTest, PicturesOfTheQuickMenuInEachStyle) {
  const std::pair<TdxBarManagerStyle, const char*> styles[] = {
      {bmsEnhanced, "barcontrols-quick-customize-enhanced.png"},
      {bmsFlat, "barcontrols-quick-customize-flat.png"},
      {bmsOffice11, "barcontrols-quick-customize-office11.png"},
      {bmsXP, "barcontrols-quick-customize-xp.png"},
  };
  Form->SetLeft(200);
  TdxBar* bar = TruncatedBar(3);
  for (const auto& [style, name] : styles) {
    SCOPED_TRACE(name);
    winapi::SetThemeActive(style == bmsXP);
    Manager->SetStyle(style);
    Idle();
    TCustomdxBarControl* menu = OpenQuickMenu(bar);
    ASSERT_NE(menu, nullptr);
    TdxBarItemLinks* entries = ActiveQuickControl()->QuickSubItem()->ItemLinks();
    ClickAt(LinkCentre(menu, entries->Items(4)));
    headless::MouseMove(LinkCentre(menu, entries->Items(2)).x, LinkCentre(menu, entries->Items(2)).y);
    Idle();
    RECT all, part;
    GetWindowRect(Form->Handle(), &all);
    GetWindowRect(ActiveQuickControl()->Handle(), &part);
    UnionRect(&all, &all, &part);
    GetWindowRect(menu->Handle(), &part);
    UnionRect(&all, &all, &part);
    InflateRect(&all, 4, 4);
    SaveScreenPart(all, 2, name);
    // Where the bar hangs from the mark, closer.
    RECT joint = ActiveQuickControl()->OwnerRect();
    InflateRect(&joint, 12, 8);
    SaveScreenPart(joint, 8, std::string("joint-") + name);
    // Put back what the picture changed and close the bar.
    ClickAt(LinkCentre(menu, entries->Items(4)));
    Window(bar)->SetMarkState(0);
    Idle();
    ASSERT_EQ(ActiveQuickControl(), nullptr);
  }
  winapi::SetThemeActive(false);
}

// The quick bar's body, its joint with the mark and the check cells of its menu, pixel by pixel, in the
// headless default colours.
TEST_F(QuickCustomizeTest, QuickBarBodyJointAndCheckCellsInEachStyle) {
  struct Case {
    TdxBarManagerStyle Style;
    uint32_t Body;       // the frame's third ring, in the bar's background
    uint32_t Joint;      // the top edge under the mark
    uint32_t Edge;       // the top edge elsewhere
    uint32_t Box;        // the second column of a checked cell: the selection frame where the style draws one
    uint32_t Column;     // the cell's last column on a checked line
    uint32_t Unchecked;  // the first column of an unchecked cell
  };
  const Case cases[] = {
      // No frame at all: the tool bar face everywhere, the tick on the plain cell.
      {bmsEnhanced, 0xD4D0C8, 0xD4D0C8, 0xD4D0C8, 0xD4D0C8, 0xD4D0C8, 0xD4D0C8},
      // The window colour, open under the mark; cells framed in the tool bar colour, a checked box in the
      // selection frame with the hot colour beside it.
      {bmsFlat, 0xFFFFFF, 0xFFFFFF, 0x666666, 0x0A246A, 0xB7BFD4, 0xDAD7D0},
      // The tool bar gradient, open under the mark in the menu colour; cells in the glyph column gradient.
      {bmsOffice11, 0xF6F5F3, 0xFFFFFF, 0x808080, 0x0A246A, 0xB7BFD4, 0xF6F5F3},
      // The theme's tool bar colour; plain cells.
      {bmsXP, 0xECECEC, 0xECECEC, 0x666666, 0xECECEC, 0xECECEC, 0xECECEC},
  };
  Form->SetLeft(200);
  TdxBar* bar = TruncatedBar(3);
  auto px = [](int x, int y) { return headless::Pixel(nullptr, x, y); };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Style));
    winapi::SetThemeActive(c.Style == bmsXP);
    Manager->SetStyle(c.Style);
    Idle();
    TCustomdxBarControl* menu = OpenQuickMenu(bar);
    ASSERT_NE(menu, nullptr);
    TdxBarQuickControl* quick = ActiveQuickControl();
    TdxBarItemLinks* entries = quick->QuickSubItem()->ItemLinks();
    ClickAt(LinkCentre(menu, entries->Items(4)));
    headless::MouseMove(LinkCentre(menu, entries->Items(2)).x, LinkCentre(menu, entries->Items(2)).y);
    Idle();
    RECT w;
    GetWindowRect(quick->Handle(), &w);
    const RECT mark = quick->OwnerRect();
    ASSERT_EQ(w.top, mark.bottom);
    EXPECT_EQ(px(w.left + 2, (w.top + w.bottom) / 2), c.Body);
    EXPECT_EQ(px((mark.left + mark.right) / 2, w.top), c.Joint);
    EXPECT_EQ(px(w.left + 4, w.top), c.Edge);
    // Line 0 is checked, line 4 not; neither is hot.
    auto cell = [&](int AIndex, int X) {
      const RECT r = menu->GetItemRect(entries->Items(AIndex)->Control());
      const POINT o = menu->ClientToScreen(POINT{r.left, r.top});
      return px(o.x + (X < 0 ? r.bottom - r.top + X : X), o.y + (r.bottom - r.top) / 2);
    };
    EXPECT_EQ(cell(0, 1), c.Box);
    EXPECT_EQ(cell(0, -1), c.Column);
    EXPECT_EQ(cell(4, 0), c.Unchecked);
    int ticked = 0, unticked = 0;
    const int h = menu->GetItemRect(entries->Items(0)->Control()).bottom - menu->GetItemRect(entries->Items(0)->Control()).top;
    for (int x = 0; x < h; ++x) {
      ticked += cell(0, x) == 0x000000;
      unticked += cell(4, x) == 0x000000;
    }
    EXPECT_GT(ticked, 0);
    EXPECT_EQ(unticked, 0);
    ClickAt(LinkCentre(menu, entries->Items(4)));
    Window(bar)->SetMarkState(0);
    Idle();
  }
  winapi::SetThemeActive(false);
}

TEST(QuickPopupAlignment, FlatFamilyAndXPOpenAtTheMarksLeftEdge) {
  const std::pair<TdxBarItemControlPainterClass, bool> cases[] = {
      {TdxBarItemControlStandardPainter::Instance(), false}, {TdxBarItemControlEnhancedPainter::Instance(), false},
      {TdxBarItemControlFlatPainter::Instance(), true},      {TdxBarItemControlOffice11Painter::Instance(), true},
      {TdxBarItemControlXPPainter::Instance(), true},
  };
  for (const auto& [painter, aligned] : cases) EXPECT_EQ(painter->IsQuickPopupAligned(), aligned) << painter->ClassName();
}

TEST_F(QuickCustomizeTest, ClosingTheBarFromItsMarkTakesItsOpenMenuWithIt) {
  TdxBar* bar = TruncatedBar(3);
  TCustomdxBarControl* menu = OpenQuickMenu(bar);
  ASSERT_NE(menu, nullptr);
  Window(bar)->SetMarkState(0);
  Idle();
  EXPECT_EQ(ActiveQuickControl(), nullptr);
  EXPECT_FALSE(IsBarControlAlive(menu));
  // The tool bar hides while the menu is open: both go.
  menu = OpenQuickMenu(bar);
  ASSERT_NE(menu, nullptr);
  bar->SetVisible(false);
  Idle();
  EXPECT_EQ(ActiveQuickControl(), nullptr);
  EXPECT_FALSE(IsBarControlAlive(menu));
}

TEST_F(QuickCustomizeTest, AddRemoveEntryIsDisabledWhenTheBarForbidsQuickCustomizing) {
  TdxBar* bar = TruncatedBar(2);
  bar->SetAllowQuickCustomizing(false);
  Idle();
  ASSERT_TRUE(Window(bar)->HasMark());
  ClickAt(MarkCentre(bar));
  TdxBarQuickControl* quick = ActiveQuickControl();
  ASSERT_NE(quick, nullptr);
  TdxBarItemLinks* links = quick->CarrierBar()->ItemLinks();
  ASSERT_EQ(links->Count(), 3);
  EXPECT_FALSE(links->Items(2)->Item()->Enabled());
  // A press elsewhere on the form closes the bar.
  ClickAt(Form->ClientToScreen(POINT{10, Form->ClientHeight() - 10}));
  EXPECT_EQ(ActiveQuickControl(), nullptr);
  EXPECT_EQ(Window(bar)->MarkState(), 0);
}

TEST_F(QuickCustomizeTest, ClickOnAHiddenButtonRunsItAndClosesTheBar) {
  TdxBar* bar = TruncatedBar(3);
  int clicks = 0;
  Buttons[8]->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
  ClickAt(MarkCentre(bar));
  TdxBarQuickControl* quick = ActiveQuickControl();
  ASSERT_NE(quick, nullptr);
  ClickAt(LinkCentre(quick, quick->CarrierBar()->ItemLinks()->Items(1)));
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ActiveQuickControl(), nullptr);
  EXPECT_EQ(Window(bar)->MarkState(), 0);
  EXPECT_EQ(GetActiveBarControl(), nullptr);
}

TEST_F(QuickCustomizeTest, VerticalBarNearTheRightScreenEdgeOpensItLeftOfTheMark) {
  Form->SetBounds(1000 - 260, 20, 260, 200);
  Buttons = GlyphButtons(10);
  TdxBar* bar = Toolbar("Side", Buttons, {}, dsRight);
  ASSERT_TRUE(Window(bar)->HasMark());
  ASSERT_GT(HiddenCount(bar), 0);
  ClickAt(MarkCentre(bar));
  TdxBarQuickControl* quick = ActiveQuickControl();
  ASSERT_NE(quick, nullptr);
  RECT window;
  GetWindowRect(quick->Handle(), &window);
  const RECT mark = quick->OwnerRect();
  EXPECT_EQ(window.right, mark.left);
  EXPECT_GE(window.top, 0);
  EXPECT_LE(window.bottom, 700);
  EXPECT_EQ(quick->CarrierBar()->ItemLinks()->Count(), HiddenCount(bar) + 1);
}

TEST_F(QuickCustomizeTest, CloseCheckTimerReportsErrorsToTheApplication) {
  TdxBar* bar = TruncatedBar(3);
  ClickAt(MarkCentre(bar));
  ASSERT_NE(ActiveQuickControl(), nullptr);
  // Freeing the quick bar deletes its carrier bar: the manager's handler fails there.
  Manager->OnBarDelete = TdxBarEvent([](TdxBarManager*, TdxBar*) { throw Exception("carrier bar handler failed"); });
  String reported;
  Application->OnException = TExceptionEvent([&](TObject*, Exception* E) { reported = E->Message(); });
  // The pointer moves onto a button of the tool bar: in 200 ms the bar closes.
  headless::MouseMove(Centre(bar, 0).x, Centre(bar, 0).y);
  Idle();
  EXPECT_TRUE(QuickTimerRunning());
  EXPECT_NE(ActiveQuickControl(), nullptr);
  headless::AdvanceClock(250);
  Idle();
  EXPECT_EQ(ActiveQuickControl(), nullptr);
  EXPECT_EQ(reported, "carrier bar handler failed");
  Application->OnException = TExceptionEvent();
  Manager->OnBarDelete = TdxBarEvent();
}

// Which way the arrow at the right end of a line of a window points: 1 right, -1 left, 0 no arrow. The arrow
// is a triangle of black pixels whose base is its tallest column and whose tip its shortest.
int ArrowDirection(TCustomdxBarControl* AWindow, const RECT& ALine) {
  int first = -1, last = -1, firstHeight = 0, lastHeight = 0;
  for (int x = ALine.right - 14; x < ALine.right; ++x) {
    int height = 0;
    for (int y = ALine.top; y < ALine.bottom; ++y)
      if (headless::Pixel(AWindow->Handle(), x, y) == 0) ++height;
    if (height == 0) continue;
    if (first < 0) first = x, firstHeight = height;
    last = x, lastHeight = height;
  }
  if (first < 0 || first == last) return 0;
  return firstHeight > lastHeight ? 1 : lastHeight > firstHeight ? -1 : 0;
}

const char* DirectionName(int ADirection) { return ADirection > 0 ? "right" : ADirection < 0 ? "left" : "nowhere"; }

// The "add or remove buttons" line opens its menu as every menu line does: beside the line, once the
// pointer has rested on it for the menu delay, and at once on a click; at the screen's right edge it opens
// left of the line. Its arrow points the way the menu opens: before, while the pointer rests on the line and
// once the menu is open.
TEST_F(QuickCustomizeTest, AddRemoveLineOpensItsMenuBesideItAfterTheDelayOrAtOnceOnAClick) {
  TdxBar* bar = TruncatedBar(3);
  enum How { Rest, Click, RestAtTheScreensEdge, ClickAtTheScreensEdge };
  const char* const names[] = {"rest", "click", "rest at the screen's edge", "click at the screen's edge"};
  for (const How how : {Rest, Click, RestAtTheScreensEdge, ClickAtTheScreensEdge}) {
    SCOPED_TRACE(names[how]);
    const bool atTheEdge = how == RestAtTheScreensEdge || how == ClickAtTheScreensEdge;
    const bool rest = how == Rest || how == RestAtTheScreensEdge;
    if (how == RestAtTheScreensEdge) {
      Form->SetLeft(GetSystemMetrics(SM_CXSCREEN) - Form->Width());
      Idle();
    }
    ClickAt(MarkCentre(bar));
    TdxBarQuickControl* quick = ActiveQuickControl();
    ASSERT_NE(quick, nullptr);
    TdxBarItemLinks* links = quick->CarrierBar()->ItemLinks();
    TdxBarItemLink* add = links->Items(links->Count() - 1);
    auto shownMenu = [quick]() -> TCustomdxBarControl* {
      TCustomdxBarControl* m = quick->QuickSubItem()->ItemLinks()->BarControl();
      return m && m->HandleAllocated() && IsWindowVisible(m->Handle()) ? m : nullptr;
    };
    const int expected = atTheEdge ? -1 : 1;
    const RECT line = quick->GetItemRect(add->Control());
    EXPECT_EQ(ArrowDirection(quick, line), expected)
        << "before the menu opens the arrow points " << DirectionName(ArrowDirection(quick, line));
    const POINT at = LinkCentre(quick, add);
    headless::MouseMove(at.x, at.y);
    Idle();
    if (rest) {
      EXPECT_EQ(ArrowDirection(quick, line), expected)
          << "under the pointer the arrow points " << DirectionName(ArrowDirection(quick, line));
      headless::AdvanceClock(399);
      Idle();
      EXPECT_EQ(shownMenu(), nullptr) << "open before the delay";
      headless::AdvanceClock(2);
      Idle();
    } else {
      ClickAt(at);
    }
    TCustomdxBarControl* menu = shownMenu();
    ASSERT_NE(menu, nullptr);
    const RECT r = quick->GetItemRect(add->Control());
    const POINT lineTopLeft = quick->ClientToScreen(POINT{r.left, r.top});
    const POINT lineTopRight = quick->ClientToScreen(POINT{r.right, r.top});
    RECT shown;
    GetWindowRect(menu->Handle(), &shown);
    if (atTheEdge)
      EXPECT_EQ(shown.right, lineTopLeft.x) << "the menu opens left of its line";
    else
      EXPECT_EQ(shown.left, lineTopRight.x) << "the menu hangs beside its line";
    EXPECT_LE(std::abs(shown.top - lineTopRight.y), 4) << shown.top << " for a line at " << lineTopRight.y;
    EXPECT_EQ(ArrowDirection(quick, line), expected)
        << "with the menu open the arrow points " << DirectionName(ArrowDirection(quick, line));
    Window(bar)->SetMarkState(0);
    Idle();
    ASSERT_EQ(ActiveQuickControl(), nullptr);
  }
}

// Where the line has room on its right but its menu (a long caption among its lines) has not, the arrow first
// points right and turns left as the menu opens there.
TEST_F(QuickCustomizeTest, ArrowTurnsWhenAWideMenuOpensLeftOfALineThatHadRoom) {
  TdxBar* bar = TruncatedBar(3);
  Buttons[9]->SetCaption("A command with a caption far longer than the line that opens its menu");
  Idle();
  // In a style that repaints a line after its click and in one that does not.
  for (const TdxBarManagerStyle style : {bmsEnhanced, bmsFlat}) {
    ASSERT_NO_FATAL_FAILURE(UseStyle(style));
    SCOPED_TRACE(Manager->PainterClass()->ClassName());
    // The form moves until the line has twenty pixels more than its own width on its right.
    TdxBarQuickControl* quick = nullptr;
    TdxBarItemLink* add = nullptr;
    RECT line{};
    int32_t room = 0, wanted = 0;
    for (int attempt = 0; attempt < 4; ++attempt) {
      ClickAt(MarkCentre(bar));
      quick = ActiveQuickControl();
      ASSERT_NE(quick, nullptr);
      TdxBarItemLinks* links = quick->CarrierBar()->ItemLinks();
      add = links->Items(links->Count() - 1);
      line = quick->GetItemRect(add->Control());
      room = GetSystemMetrics(SM_CXSCREEN) - quick->ClientToScreen(POINT{line.right, 0}).x;
      wanted = line.right - line.left + 20;
      if (room == wanted) break;
      Window(bar)->SetMarkState(0);
      Idle();
      Form->SetLeft(Form->Left() + room - wanted);
      Idle();
    }
    ASSERT_EQ(room, wanted) << "the line could not be placed";
    EXPECT_EQ(ArrowDirection(quick, line), 1) << "with room on the right the arrow first points right";
    ClickAt(LinkCentre(quick, add));
    TCustomdxBarControl* menu = quick->QuickSubItem()->ItemLinks()->BarControl();
    ASSERT_TRUE(menu && menu->HandleAllocated() && IsWindowVisible(menu->Handle()));
    RECT shown;
    GetWindowRect(menu->Handle(), &shown);
    ASSERT_GT(shown.right - shown.left, room) << "the menu is not wider than the room";
    ASSERT_EQ(shown.right, quick->ClientToScreen(POINT{line.left, 0}).x) << "the menu does not open left of its line";
    EXPECT_EQ(ArrowDirection(quick, line), -1)
        << "with the menu open on the left the arrow points " << DirectionName(ArrowDirection(quick, line));
    // Escape closes the menu and leaves the bar; the arrow keeps the side the menu took.
    headless::KeyPress(VK_ESCAPE);
    Idle();
    ASSERT_EQ(ActiveQuickControl(), quick);
    menu = quick->QuickSubItem()->ItemLinks()->BarControl();
    ASSERT_FALSE(menu && menu->HandleAllocated() && IsWindowVisible(menu->Handle())) << "the menu stayed open";
    EXPECT_EQ(ArrowDirection(quick, line), -1)
        << "with the menu closed again the arrow points " << DirectionName(ArrowDirection(quick, line));
    Window(bar)->SetMarkState(0);
    Idle();
    ASSERT_EQ(ActiveQuickControl(), nullptr);
  }
}

// The left arrow of each style is its right arrow turned over: the same pixels mirrored, on the same columns
// (the emboss of a disabled arrow turns with it).
TEST_F(QuickCustomizeTest, EachStylesLeftArrowIsItsRightArrowTurnedOver) {
  struct Look {
    bool Flat, Selected, Enabled;
  };
  const Look looks[] = {{false, false, true}, {true, false, true}, {false, true, true}, {false, false, false},
                        {true, false, false}};
  for (const TdxBarManagerStyle style : {bmsStandard, bmsEnhanced, bmsFlat, bmsXP, bmsOffice11}) {
    ASSERT_NO_FATAL_FAILURE(UseStyle(style));
    TdxBarItemControlPainterClass painter = Manager->PainterClass();
    ASSERT_NE(painter, nullptr);
    for (const Look& look : looks)
      for (const int size : {3, 4, 5}) {
        SCOPED_TRACE(std::string(painter->ClassName()) + (look.Flat ? " flat" : "") + (look.Selected ? " selected" : "") +
                     (look.Enabled ? "" : " disabled") + " size " + std::to_string(size));
        const RECT box{3, 2, 3 + 2 * size + 3, 2 + 2 * size + 5};
        TBitmap right, left;
        for (TBitmap* b : {&right, &left}) {
          b->SetSize(24, 24);
          RECT all{0, 0, 24, 24};
          FillRect(b->Canvas()->Handle(), &all, GetSysColorBrush(COLOR_BTNFACE));
        }
        painter->DrawArrowOfSize(right.Canvas()->Handle(), box, true, look.Flat, look.Selected, look.Enabled, size);
        painter->DrawLeftArrowOfSize(left.Canvas()->Handle(), box, look.Flat, look.Selected, look.Enabled, size);
        const uint32_t face = BrushColor(GetSysColorBrush(COLOR_BTNFACE));
        auto bounds = [face](TBitmap& B) {
          RECT r{24, 24, -1, -1};
          for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
              if ((B.ScanLine(y)[x] & 0xFFFFFF) != face)
                r = RECT{std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x + 1),
                         std::max<LONG>(r.bottom, y + 1)};
          return r;
        };
        const RECT r = bounds(right), l = bounds(left);
        ASSERT_LT(r.left, r.right) << "no right arrow";
        EXPECT_EQ(l.top, r.top);
        EXPECT_EQ(l.bottom, r.bottom);
        EXPECT_EQ(l.right - l.left, r.right - r.left);
        if (look.Enabled || look.Flat) {
          EXPECT_EQ(l.left, r.left) << "the left arrow stands on other columns";
        }
        int differ = 0;
        for (int y = r.top; y < r.bottom; ++y)
          for (int x = l.left; x < l.right; ++x)
            if ((left.ScanLine(y)[x] & 0xFFFFFF) != (right.ScanLine(y)[r.left + l.right - 1 - x] & 0xFFFFFF)) ++differ;
        EXPECT_EQ(differ, 0) << "pixels that are not the right arrow's mirrored";
      }
  }
}

// The menu of the "add or remove buttons" line opened by the pointer resting on the line takes the pointer as
// one opened by a click does: its lines light under the pointer, and a click on one unchecks its button (the
// button leaves the tool bar) with the menu staying open; a second click brings the button back. So also when
// a click on the line follows once the menu is open.
TEST_F(QuickCustomizeTest, MenuOpenedByRestingOnItsLineTakesTheClicksOfItsLines) {
  TdxBar* bar = TruncatedBar(3);
  for (const bool clickTheLine : {false, true}) {
    SCOPED_TRACE(clickTheLine ? "rest, then a click on the line" : "rest");
    ClickAt(MarkCentre(bar));
    TdxBarQuickControl* quick = ActiveQuickControl();
    ASSERT_NE(quick, nullptr);
    TdxBarItemLinks* links = quick->CarrierBar()->ItemLinks();
    const POINT add = LinkCentre(quick, links->Items(links->Count() - 1));
    headless::MouseMove(add.x, add.y);
    Idle();
    headless::AdvanceClock(401);
    Idle();
    TCustomdxBarControl* menu = quick->QuickSubItem()->ItemLinks()->BarControl();
    ASSERT_TRUE(menu && menu->HandleAllocated() && IsWindowVisible(menu->Handle()));
    if (clickTheLine) {
      ClickAt(add);
      ASSERT_EQ(quick->QuickSubItem()->ItemLinks()->BarControl(), menu);
      ASSERT_TRUE(IsBarControlAlive(menu) && IsWindowVisible(menu->Handle()));
    }
    TdxBarItemLinks* entries = quick->QuickSubItem()->ItemLinks();
    TdxBarItemControl* entry = entries->Items(1)->Control();
    const POINT on = LinkCentre(menu, entries->Items(1));
    headless::MouseMove(on.x, on.y);
    Idle();
    EXPECT_EQ(menu->SelectedControl(), entry) << "the line under the pointer is not lit";
    const RECT before = ItemRect(bar, 2);
    ClickAt(on);
    EXPECT_FALSE(bar->ItemLinks()->Items(1)->Visible());
    ASSERT_EQ(ActiveQuickControl(), quick);
    ASSERT_TRUE(IsBarControlAlive(menu));
    EXPECT_TRUE(IsWindowVisible(menu->Handle()));
    EXPECT_LT(ItemRect(bar, 2).left, before.left);
    ClickAt(on);
    EXPECT_TRUE(bar->ItemLinks()->Items(1)->Visible());
    EXPECT_EQ(ItemRect(bar, 2).left, before.left);
    ASSERT_TRUE(IsBarControlAlive(menu));
    EXPECT_TRUE(IsWindowVisible(menu->Handle()));
    // A press outside closes the menu and the bar.
    ClickAt(Form->ClientToScreen(POINT{10, Form->ClientHeight() - 10}));
    EXPECT_EQ(ActiveQuickControl(), nullptr);
    EXPECT_FALSE(IsBarControlAlive(menu));
    EXPECT_EQ(GetActiveBarControl(), nullptr);
  }
}

// The "add or remove buttons" menu opened by clicks (the mark, then its line) has the keyboard until it
// closes, as every menu has, while a field of the form keeps the focus: Down lights its first line and
// Return runs the lit one (the menu staying open), Escape closes the menu; none of these keys reaches the
// field, which would throw its unsaved edit away on Escape.
TEST_F(QuickCustomizeTest, MenuOpenedByAClickTakesTheKeysAndEscapeClosesItAlone) {
  TdxBar* bar = TruncatedBar(3);
  std::vector<uint16_t> fieldKeys;
  TEdit* field = FocusedField(fieldKeys);
  TCustomdxBarControl* menu = OpenQuickMenu(bar);
  ASSERT_TRUE(menu && IsBarControlAlive(menu) && menu->HandleAllocated() && IsWindowVisible(menu->Handle()));
  TdxBarItemLinks* entries = ActiveQuickControl()->QuickSubItem()->ItemLinks();
  Press(VK_DOWN);
  EXPECT_EQ(menu->SelectedControl(), entries->Items(0)->Control()) << "Down lit no line";
  Press(VK_DOWN);
  ASSERT_EQ(menu->SelectedControl(), entries->Items(1)->Control()) << "Down lit no second line";
  Press(VK_RETURN);
  EXPECT_FALSE(bar->ItemLinks()->Items(1)->Visible()) << "Return did not choose the lit line";
  ASSERT_TRUE(IsBarControlAlive(menu) && IsWindowVisible(menu->Handle()));
  Press(VK_RETURN);
  EXPECT_TRUE(bar->ItemLinks()->Items(1)->Visible());
  Press(VK_ESCAPE);
  EXPECT_FALSE(IsBarControlAlive(menu) && IsWindowVisible(menu->Handle())) << "Escape left the menu open";
  EXPECT_TRUE(fieldKeys.empty()) << "a key of the menu reached the field: " << fieldKeys.front();
  EXPECT_EQ(Form->ActiveControl(), field);
  Window(bar)->SetMarkState(0);
  Idle();
}

// The quick bar itself, keys pressed the moment the click on the mark opened it (the pointer still on the
// mark, no line lit by it): the bar has the keyboard as a menu has. Down lights its first line, Escape
// closes it, and no key reaches the focused field behind it.
TEST_F(QuickCustomizeTest, TheQuickBarOpenedByAClickTakesTheKeysBeforeThePointerLitALine) {
  TdxBar* bar = TruncatedBar(3);
  std::vector<uint16_t> fieldKeys;
  TEdit* field = FocusedField(fieldKeys);
  ClickAt(MarkCentre(bar));
  TdxBarQuickControl* quick = ActiveQuickControl();
  ASSERT_NE(quick, nullptr);
  EXPECT_EQ(quick->SelectedControl(), nullptr) << "a line was lit before any key";
  Press(VK_DOWN);
  TdxBarItemLink* first = quick->ItemLinks()->GetFirstSelectableLink();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(quick->SelectedControl(), first->Control()) << "Down lit no line";
  Press(VK_ESCAPE);
  EXPECT_EQ(ActiveQuickControl(), nullptr) << "Escape left the quick bar open";
  EXPECT_NE(Window(bar)->MarkState(), 2);
  EXPECT_TRUE(fieldKeys.empty()) << "a key of the quick bar reached the field: " << fieldKeys.front();
  EXPECT_EQ(Form->ActiveControl(), field);
}

// Opened by a click, the quick bar waits for the keys however long the pointer rests on the mark (the close
// check that runs while the selection moves leaves a bar that has the keyboard and nothing lit), and Return
// runs the line Down lit: its button's action, the bar closed, no key in the field behind.
TEST_F(QuickCustomizeTest, TheQuickBarOpenedByAClickWaitsForTheKeysAndReturnRunsTheLitLine) {
  TdxBar* bar = TruncatedBar(3);
  std::vector<uint16_t> fieldKeys;
  FocusedField(fieldKeys);
  int clicks = 0;
  Buttons[7]->OnClick = TNotifyEvent([&](TObject*) { ++clicks; });
  // The pointer comes onto the mark over the bar's buttons, as a user's does.
  headless::MouseMove(Centre(bar, 0).x, Centre(bar, 0).y);
  Idle();
  headless::MouseMove(MarkCentre(bar).x, MarkCentre(bar).y);
  Idle();
  ClickAt(MarkCentre(bar));
  TdxBarQuickControl* quick = ActiveQuickControl();
  ASSERT_NE(quick, nullptr);
  for (int i = 0; i < 5; ++i) {
    headless::AdvanceClock(250);
    Idle();
  }
  ASSERT_EQ(ActiveQuickControl(), quick) << "the bar closed while it waited for a key";
  Press(VK_DOWN);
  Press(VK_RETURN);
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(ActiveQuickControl(), nullptr);
  EXPECT_EQ(GetActiveBarControl(), nullptr);
  EXPECT_TRUE(fieldKeys.empty()) << "a key of the quick bar reached the field: " << fieldKeys.front();
}

TEST_F(QuickCustomizeTest, PointerOnTheQuickBarKeepsItOpen) {
  TdxBar* bar = TruncatedBar(3);
  ClickAt(MarkCentre(bar));
  TdxBarQuickControl* quick = ActiveQuickControl();
  ASSERT_NE(quick, nullptr);
  // Through a button of the tool bar onto a button of the quick bar, resting there: it stays open.
  headless::MouseMove(Centre(bar, 0).x, Centre(bar, 0).y);
  Idle();
  const POINT on = LinkCentre(quick, quick->CarrierBar()->ItemLinks()->Items(0));
  headless::MouseMove(on.x, on.y);
  Idle();
  headless::AdvanceClock(250);
  Idle();
  EXPECT_EQ(ActiveQuickControl(), quick);
}

}  // namespace
