// The page control and its tab sheets: the active page, its switching with the focus rules and the event
// order, inserting, moving and removing pages, and loading.

#include <algorithm>

#include "forms/Forms.h"
#include "rtl/EndOnExit.h"
#include "rtl/SysUtils.h"
#include "rtl/TypInfo.h"
#include "ui/base/cxClasses.h"
#include "ui/base/dxThemeManager.h"
#include "ui/pagecontrol/cxPC.h"
#include "ui/pagecontrol/cxPCPainters.h"

namespace {

// The first placeholder takes the requested index and the second the last valid one: with three
// pages, SetPageIndex(3) reports 3 and 2. Negative values get a different message there.
const char* const sPageIndexError = "%d - неверное значение PageIndex.  PageIndex должент быть между 0 и %d";

}  // namespace

RTL_PUBLISHED(TcxTabSheet) {
  prop("BorderWidth", &TcxTabSheet::BorderWidth, &TcxTabSheet::SetBorderWidth).Default(0);
  prop("Highlighted", &TcxTabSheet::Highlighted, &TcxTabSheet::SetHighlighted).Default(false);
  prop("ImageIndex", &TcxTabSheet::ImageIndex, &TcxTabSheet::SetImageIndex).Default(-1);
  // Not stored, because the order in which GetChildren hands out the pages already carries the
  // index.
  prop("PageIndex", &TcxTabSheet::PageIndex, &TcxTabSheet::SetPageIndex).Stored(false);
  prop("TabVisible", &TcxTabSheet::TabVisible, &TcxTabSheet::SetTabVisible).Default(true);
  // The page's place and visibility come from its page control.
  prop("Left", &TcxTabSheet::Left, &TcxTabSheet::SetLeft).Stored(false);
  prop("Top", &TcxTabSheet::Top, &TcxTabSheet::SetTop).Stored(false);
  prop("Width", &TcxTabSheet::Width, &TcxTabSheet::SetWidth).Stored(false);
  prop("Height", &TcxTabSheet::Height, &TcxTabSheet::SetHeight).Stored(false);
  prop("Visible", &TcxTabSheet::Visible, &TcxTabSheet::SetVisible).Stored(false);
  event("OnShow", &TcxTabSheet::OnShow, &TcxTabSheet::OnShow);
  event("OnHide", &TcxTabSheet::OnHide, &TcxTabSheet::OnHide);
}

RTL_PUBLISHED(TcxPageControl) {
  using C = TcxPageControl;
  prop("ActivePage", &C::ActivePage, &C::SetActivePage);
  prop("Focusable", &C::Focusable, &C::SetFocusable).Default(true);
  prop("HideTabs", &C::HideTabs, &C::SetHideTabs).Default(false);
  prop("HotTrack", &C::HotTrack, &C::SetHotTrack).Default(false);
  prop("ImageBorder", &C::ImageBorder, &C::SetImageBorder).Default(0);
  prop("Images", &C::Images, &C::SetImages);
  prop("LookAndFeel", &C::LookAndFeel, &C::SetLookAndFeel);
  prop("MaxRotatedTabWidth", &C::MaxRotatedTabWidth, &C::SetMaxRotatedTabWidth).Default(0);
  prop("MultiLine", &C::MultiLine, &C::SetMultiLine).Default(false);
  prop("NavigatorPosition", &C::NavigatorPosition, &C::SetNavigatorPosition).Default(npRightTop);
  prop("Options", &C::Options, &C::SetOptions).Default(TcxPCOptions{});
  prop("OwnerDraw", &C::OwnerDraw, &C::SetOwnerDraw).Default(false);
  prop("RaggedRight", &C::RaggedRight, &C::SetRaggedRight).Default(false);
  prop("Rotate", &C::Rotate, &C::SetRotate).Default(false);
  prop("ScrollOpposite", &C::ScrollOpposite, &C::SetScrollOpposite).Default(false);
  prop("ShowFrame", &C::ShowFrame, &C::SetShowFrame).Default(false);
  prop("Style", &C::Style, &C::SetStyle).Default(0);
  prop("TabHeight", &C::TabHeight, &C::SetTabHeight).Default(int16_t(0));
  prop("TabPosition", &C::TabPosition, &C::SetTabPosition).Default(tpTop);
  prop("TabWidth", &C::TabWidth, &C::SetTabWidth).Default(int16_t(0));
  event("OnChange", &C::OnChange, &C::OnChange);
  event("OnDrawTab", &C::OnDrawTab, &C::OnDrawTab);
  event("OnDrawTabEx", &C::OnDrawTabEx, &C::OnDrawTabEx);
  event("OnGetImageIndex", &C::OnGetImageIndex, &C::OnGetImageIndex);
  event("OnPageChanging", &C::OnPageChanging, &C::OnPageChanging);
  // The platform's settings the page control offers. It is no dock site here (nothing docks a control
  // into another), so DockSite and the site's handlers are kept as a form gives them.
  prop("BiDiMode", &C::BiDiMode, &C::SetBiDiMode).Stored(&C::IsBiDiModeStored);
  prop("ParentBiDiMode", &C::ParentBiDiMode, &C::SetParentBiDiMode).Default(true);
  prop("DockSite", &C::DockSite, &C::SetDockSite).Default(false);
  prop("DragKind", &C::DragKind, &C::SetDragKind).Default(dkDrag);
  event("OnDockDrop", &C::OnDockDrop, &C::OnDockDrop);
  event("OnDockOver", &C::OnDockOver, &C::OnDockOver);
  event("OnEndDock", &C::OnEndDock, &C::OnEndDock);
  event("OnGetSiteInfo", &C::OnGetSiteInfo, &C::OnGetSiteInfo);
  event("OnStartDock", &C::OnStartDock, &C::OnStartDock);
  event("OnUnDock", &C::OnUnDock, &C::OnUnDock);
}

// ---- TcxTabSheet --------------------------------------------------------------------------------------------

TcxTabSheet::TcxTabSheet(TComponent* AOwner) : TCustomControl(AOwner) {}

TcxTabSheet::~TcxTabSheet() = default;

void TcxTabSheet::AfterConstruction() {
  TCustomControl::AfterConstruction();
  SetAlign(alClient);
  SetControlStyle(ControlStyle() + TControlStyle{csAcceptsControls, csNoDesignVisible});
  // A new page starts hidden. ChangeActivePage shows it when it becomes the active page and hides
  // the page it replaces.
  SetVisible(false);
  SetTabStop(false);
}

void TcxTabSheet::BeforeDestruction() {
  // Leaves the page control while the page is still a whole object, so that its tab goes and
  // another page can become active. FPageControl is null here if the control was destroyed first,
  // since its BeforeDestruction cuts the link.
  if (FPageControl) FPageControl->RemovePage(this);
  TCustomControl::BeforeDestruction();
}

void TcxTabSheet::CreateParams(TCreateParams& Params) {
  TCustomControl::CreateParams(Params);
  // Without these class styles Windows does not repaint the whole page on a size change; WndProc
  // makes up for it by calling Invalidate on WM_WINDOWPOSCHANGED.
  Params.WindowClass.style &= ~static_cast<UINT>(CS_HREDRAW | CS_VREDRAW);
}

void TcxTabSheet::AdjustClientRect(RECT& Rect) {
  TCustomControl::AdjustClientRect(Rect);
  // The border is taken off on both sides: with a width of 3, an area of 100 by 50 leaves 94 by 44
  // for aligned children.
  InflateRect(&Rect, -FBorderWidth, -FBorderWidth);
}

void TcxTabSheet::Paint() {
  // Keep this test in step with the WM_ERASEBKGND branch of WndProc. If the two differed, the
  // plain colour would cover the theme's pane, or the page would be left without a background.
  if (FPageControl && FPageControl->Painter() && FPageControl->Painter()->IsNativePainting() && OpenTheme(totTab))
    return;  // the erase drew the theme's pane
  Canvas()->Brush()->SetColor(Color());
  Canvas()->FillRect(ClientRect());
}

void TcxTabSheet::ReadState(TReader* Reader) {
  // Joins the page control before the inherited call reads the page itself, so the page has its
  // place in FPages and its tab by then. A parent of another class leaves the page without a page
  // control.
  if (auto* pc = dynamic_cast<TcxPageControl*>(Reader->Parent())) SetPageControl(pc);
  TCustomControl::ReadState(Reader);
}

void TcxTabSheet::WndProc(TMessage& m) {
  switch (m.Msg) {
    case CM_SHOWINGCHANGED: {
      // The inherited handling runs first, so OnShow and OnHide are called after the window's
      // state has changed.
      TCustomControl::WndProc(m);
      try {
        if (Showing()) {
          if (OnShow.Assigned()) OnShow(this);
        } else if (OnHide.Assigned()) {
          OnHide(this);
        }
      } catch (...) {
        // An exception from OnShow or OnHide is reported here and does not leave the message
        // handler, so it cannot break off the page switch that caused the message.
        if (Application) Application->HandleException(this);
      }
      return;
    }
    case CM_ENABLEDCHANGED:
    case CM_TEXTCHANGED:
      TCustomControl::WndProc(m);
      // The tab keeps its own copy of the caption and the enabled state, so a change on the page
      // has to be carried over.
      UpdateTab();
      return;
    case WM_WINDOWPOSCHANGED:
      TCustomControl::WndProc(m);
      Invalidate();
      return;
    case WM_ERASEBKGND:
      // Through visual styles the page shows the tab theme's pane, continuing the page control's frame.
      if (FPageControl && FPageControl->Painter() && FPageControl->Painter()->IsNativePainting()) {
        if (HTHEME theme = OpenTheme(totTab)) {
          RECT r;
          // The frame comes in the page control's coordinates and is shifted into the page's own.
          // For a page at (4, 24) and a frame starting at (2, 22), growing by 2 gives (0, 20) and
          // the shift gives (-4, -4), so the pane's edge falls outside the page.
          FPageControl->Painter()->GetPageFrameRect(r);
          InflateRect(&r, 2, 2);
          OffsetRect(&r, -Left(), -Top());
          DrawThemeBackground(theme, reinterpret_cast<HDC>(m.WParam), 9, 0, &r, nullptr);
          // A nonzero result tells Windows that the background is done. When no theme opens,
          // control falls through to the inherited erase, and Paint fills the page with its
          // colour.
          m.Result = 1;
          return;
        }
      }
      break;
    default:
      break;
  }
  TCustomControl::WndProc(m);
}

void TcxTabSheet::UpdateTab() {
  if (FPageControl) FPageControl->UpdateTab(this);
}

void TcxTabSheet::SetPageControl(TcxPageControl* Value) {
  if (Value == FPageControl) return;
  // RemovePage also clears FPageControl and the parent, so the page is free of the old control
  // before it joins the new one. A null Value stops after that.
  if (FPageControl) FPageControl->RemovePage(this);
  SetParent(Value);
  if (!Value) return;
  Value->InsertPage(this);
  // The first page added to a control without an active page becomes active. During loading this
  // is left out, because the form supplies ActivePage itself.
  if (!Value->ComponentState().Contains(csLoading) && !Value->ActivePage()) Value->SetActivePage(this);
}

void TcxTabSheet::SetHighlighted(bool Value) {
  if (Value == FHighlighted) return;
  FHighlighted = Value;
  UpdateTab();
}

void TcxTabSheet::SetImageIndex(int32_t Value) {
  if (Value == FImageIndex) return;
  FImageIndex = Value;
  UpdateTab();
}

void TcxTabSheet::SetTabVisible(bool Value) {
  if (Value == FTabVisible) return;
  FTabVisible = Value;
  UpdateTab();
}

// Clamped like a window size: 0 for a negative value, at most MaxWindowCoord.
void TcxTabSheet::SetBorderWidth(int32_t Value) {
  // Clamping comes before the comparison, so setting -5 on a page whose border is already 0
  // changes nothing and does not realign.
  Value = ClampWindowSize(Value);
  if (Value == FBorderWidth) return;
  FBorderWidth = Value;
  Realign();
  Invalidate();
}

int32_t TcxTabSheet::PageIndex() const {
  // The index is looked up in FPages on each call and not kept in the page, so inserting, moving
  // and removing need no renumbering. The result is -1 for a page without a control.
  if (!FPageControl) return -1;
  const auto& pages = FPageControl->FPages;
  auto it = std::find(pages.begin(), pages.end(), this);
  return it == pages.end() ? -1 : static_cast<int32_t>(it - pages.begin());
}

void TcxTabSheet::SetPageIndex(int32_t Value) {
  if (!FPageControl) return;
  const int32_t last = FPageControl->PageCount() - 1;
  if (Value > last) throw EListError(Format(TranslateString(sPageIndexError), {Value, last}));
  if (Value < 0) throw EListError(Format("List index out of bounds (%d)", {Value}));
  FPageControl->MovePage(this, Value);
}

// ---- TcxPageControl -----------------------------------------------------------------------------------------

TcxPageControl::TcxPageControl(TComponent* AOwner) : TcxCustomTabControl(AOwner) {}

void TcxPageControl::AfterConstruction() {
  TcxCustomTabControl::AfterConstruction();
  // The page control itself takes no child controls from the designer; they belong on the pages,
  // which set this style for themselves.
  SetControlStyle(ControlStyle() - TControlStyle{csAcceptsControls});
}

void TcxPageControl::BeforeDestruction() {
  // Cuts the links from the pages first. A page destroyed later then finds FPageControl null and
  // does not call RemovePage on a control that is being torn down.
  for (TcxTabSheet* page : FPages) {
    page->FPageControl = nullptr;
    page->FTab = nullptr;
  }
  FPages.clear();
  FActivePage = nullptr;
  TcxCustomTabControl::BeforeDestruction();
}

void TcxPageControl::WndProc(TMessage& m) {
  // Answered as handled without drawing, and the inherited code does not see the message.
  if (m.Msg == WM_PRINTCLIENT) {
    m.Result = 1;
    return;
  }
  TcxCustomTabControl::WndProc(m);
}

int32_t TcxPageControl::ActivePageIndex() const { return FActivePage ? FActivePage->PageIndex() : -1; }

void TcxPageControl::SetActivePageIndex(int32_t Value) {
  // An index out of range, such as -1, means no active page and is not an error.
  SetActivePage(Value >= 0 && Value < PageCount() ? Pages(Value) : nullptr);
}

void TcxPageControl::SetFocusable(bool Value) {
  if (Value == FFocusable) return;
  FFocusable = Value;
  SetTabStop(Value);
}

bool TcxPageControl::CanFocus() { return FFocusable && TcxCustomTabControl::CanFocus(); }

bool TcxPageControl::CanFocusOnClick() {
  if (!FFocusable) return false;
  POINT p;
  GetCursorPos(&p);
  p = ScreenToClient(p);
  const int32_t vi = TabAtPos(p.x, p.y);
  // A click gives the control focus only on the tab of the page that is already active; a click on
  // another tab or beside the tabs does not. TabAtPos answers with an index among the visible
  // tabs, hence VisibleTabs and not Tabs.
  if (vi == -1 || !FActivePage || !FActivePage->Tab() || Tabs()->VisibleTabs(vi) != FActivePage->Tab()) return false;
  return TcxCustomTabControl::CanFocusOnClick();
}

void TcxPageControl::SetActivePage(TcxTabSheet* Page) {
  // A page of another control, or one that has already left this one, is ignored.
  if (Page && Page->PageControl() != this) return;
  ChangeActivePage(Page);
  // The switch may have been refused by OnPageChanging or by the focus rules. The tab is then left
  // alone, so that it does not point to a page that is not active.
  if (Page != FActivePage) return;
  // ChangeActivePage has already raised the events, so selecting the matching tab must not raise
  // them again. These locks have to nest: Change holds one while it gets here through
  // RestoreActivePage.
  LockChangeEvents();
  EndOnExit unlock([&] { UnlockChangeEvents(); });
  SetTabIndex(Page && Page->TabVisible() && Page->Tab() ? Page->Tab()->Index() : -1);
}

void TcxPageControl::ChangeActivePage(TcxTabSheet* Page) {
  // Asking for the page that is already active ends here without events, which also stops the
  // round trip when a tab change leads back through RestoreActivePage.
  if (Page == FActivePage || !CanChangePage(Page)) return;
  TCustomForm* form = GetParentForm(this);
  if (form && FActivePage && form->ActiveControl() && form->ActiveControl() != FActivePage &&
      FActivePage->ContainsControl(form->ActiveControl())) {
    // Focus is first moved from the inner control to the old page itself. This gives that control
    // the chance to refuse to be left before anything has been switched.
    form->SetActiveControl(FActivePage);
    if (form->ActiveControl() != FActivePage) {
      // Focus stayed where it was, so the switch is dropped. The selected tab may already be the
      // new one, and is set back to the page that remains active.
      if (FActivePage->Tab()) SetTabIndex(FActivePage->Tab()->Index());
      return;
    }
  }
  if (Page) {
    Page->BringToFront();
    Page->SetVisible(true);
    // The new page is made visible before this, because a hidden control cannot take focus. The
    // old page is still visible, so focus moves over before that page is hidden. If the new page
    // cannot take focus, the page control gets it.
    if (form && FActivePage && form->ActiveControl() == FActivePage) {
      if (Page->CanFocus())
        form->SetActiveControl(Page);
      else
        form->SetActiveControl(this);
    }
  }
  if (FActivePage) FActivePage->SetVisible(false);
  // Set before PageChange, so an OnChange handler already sees the new page as active.
  FActivePage = Page;
  PageChange();
  // Focus was parked on the page itself above; now it goes on to the first control inside.
  if (form && Page && form->ActiveControl() == Page) Page->SelectFirst();
  // Switching pages in the designer changes the stored ActivePage, so the form counts as modified,
  // except while it is being loaded.
  if (IsDesigning() && !ComponentState().Contains(csLoading)) NotifyDesignerModified();
}

bool TcxPageControl::CanChangePage(TcxTabSheet* NewPage) {
  bool allow = true;
  // With no handler, or while change events are locked, the switch is allowed.
  if (!ChangeEventsLocked() && OnPageChanging.Assigned()) OnPageChanging(this, NewPage, allow);
  return allow;
}

void TcxPageControl::PageChange() {
  if (!ChangeEventsLocked() && OnChange.Assigned()) OnChange(this);
}

bool TcxPageControl::CanChange(int32_t NewTabIndex) {
  bool result = TcxCustomTabControl::CanChange(NewTabIndex);
  // Relies on tab and page sharing one index. Deselecting with -1 does not ask OnPageChanging.
  if (result && NewTabIndex != -1 && NewTabIndex < PageCount()) result = CanChangePage(Pages(NewTabIndex));
  return result;
}

void TcxPageControl::Change() {
  // With no tab selected the active page is kept, so a page whose tab is hidden can stay active.
  if (TabIndex() != -1) {
    LockChangeEvents();
    EndOnExit unlock([&] { UnlockChangeEvents(); });
    // CanChange has its own call to OnPageChanging for a tab change, so the page follows with
    // events locked. The lock ends before the inherited Change runs.
    RestoreActivePage();
  }
  TcxCustomTabControl::Change();
}

void TcxPageControl::RestoreActivePage() {
  const int32_t i = TabIndex();
  SetActivePage(i == -1 || i >= PageCount() ? nullptr : Pages(i));
}

TcxTabSheet* TcxPageControl::FindNextPage(TcxTabSheet* CurPage, bool GoForward, bool CheckTabVisible) {
  const int32_t count = PageCount();
  if (count == 0) return nullptr;
  auto it = std::find(FPages.begin(), FPages.end(), CurPage);
  // A page not in the list, null included, has no neighbour; the search then answers with the
  // first page going forward or the last going back.
  if (it == FPages.end()) return GoForward ? FPages.front() : FPages.back();
  const int32_t start = static_cast<int32_t>(it - FPages.begin());
  int32_t i = start;
  do {
    // Wraps at both ends: with three pages, going back from 0 gives (0 + 3 - 1) % 3 = 2. The start
    // page is tried last, so when no other page fits the answer is CurPage.
    i = GoForward ? (i + 1) % count : (i + count - 1) % count;
    TcxTabSheet* page = FPages[static_cast<size_t>(i)];
    if (!CheckTabVisible || page->TabVisible()) return page;
  } while (i != start);
  return CurPage;
}

void TcxPageControl::SelectNextPage(bool GoForward, bool CheckTabVisible) {
  TcxTabSheet* page = FindNextPage(FActivePage, GoForward, CheckTabVisible);
  if (page && page != FActivePage) SetActivePage(page);
}

void TcxPageControl::InsertPage(TcxTabSheet* Page) {
  HandleNeeded();
  // While this is set, ImagesChanged skips the pages' tabs, because the new page is already in
  // FPages but has no FTab yet.
  FAdding = true;
  try {
    FPages.push_back(Page);
    Page->FPageControl = this;
    Tabs()->Add(Page->Caption());
  } catch (...) {
    FAdding = false;
    throw;
  }
  FAdding = false;
  // Page and tab are both appended, which keeps the rule the class rests on: FPages[i] belongs to
  // tab i. UpdateTab then fills in what the caption alone did not bring.
  Page->FTab = Tabs()->Tabs(PageCount() - 1);
  UpdateTab(Page);
}

void TcxPageControl::RemovePage(TcxTabSheet* Page) {
  auto it = std::find(FPages.begin(), FPages.end(), Page);
  if (it == FPages.end()) return;
  const bool wasActive = Page == FActivePage;
  // The successor is looked up while Page is still in the list, since FindNextPage starts from its
  // position. At run time pages with hidden tabs are passed over; in the designer they count.
  TcxTabSheet* next = FindNextPage(Page, true, !IsDesigning());
  const int32_t index = static_cast<int32_t>(it - FPages.begin());
  FPages.erase(it);
  // Cleared before the tab is deleted, so that an UpdateTab call arriving meanwhile returns early
  // and does not touch it.
  Page->FTab = nullptr;
  Tabs()->Delete(index);
  Page->FPageControl = nullptr;
  Page->SetParent(nullptr);
  if (wasActive) {
    // When the search came back to Page itself, no other page is suitable and none becomes active.
    SetActivePage(next == Page ? nullptr : next);
    // A page that has left cannot stay active, even when the switch was refused.
    if (FActivePage == Page) {
      // Clears the page directly, past ChangeActivePage, which could be refused again.
      FActivePage = nullptr;
      LockChangeEvents();
      SetTabIndex(-1);
      UnlockChangeEvents();
    }
  } else if (FActivePage) {
    // The active page stays; its tab may have moved down by one.
    LockChangeEvents();
    EndOnExit unlock([&] { UnlockChangeEvents(); });
    // With pages A, B and C and C active, removing A moves C's tab from 2 to 1, so the selection
    // is set again without events.
    SetTabIndex(FActivePage->TabVisible() && FActivePage->Tab() ? FActivePage->Tab()->Index() : -1);
  }
}

void TcxPageControl::MovePage(TcxTabSheet* Page, int32_t NewIndex) {
  const int32_t old = Page->PageIndex();
  if (old == -1 || old == NewIndex) return;
  FPages.erase(FPages.begin() + old);
  // NewIndex is the final position, counted after the removal: moving A from 0 to 2 in A, B, C
  // gives B, C and then B, C, A. The tabs make the same move, so the indexes still match.
  FPages.insert(FPages.begin() + NewIndex, Page);
  Tabs()->Move(old, NewIndex);
  Page->FTab = Tabs()->Tabs(NewIndex);
  UpdateTab(Page);
  SetTabIndex(NewIndex);
}

void TcxPageControl::UpdateTab(TcxTabSheet* Page) {
  // Changes made during loading are not passed on one by one; Loaded brings the tabs up to date in
  // one go through UpdateAllTabs.
  if (ComponentState().Contains(csLoading) || !Page->FTab) return;
  TcxTab* tab = Page->FTab;
  tab->SetCaption(Page->Caption());
  tab->SetEnabled(Page->Enabled());
  tab->SetImageIndex(Page->ImageIndex());
  tab->SetHighlighted(Page->Highlighted());
  tab->SetVisible(Page->TabVisible());
  // Showing or hiding the active page's tab selects or deselects it, while FActivePage stays as it
  // is.
  if (Page == FActivePage && Page->FTab) SetTabIndex(Page->TabVisible() ? Page->FTab->Index() : -1);
}

void TcxPageControl::UpdateAllTabs() {
  for (int32_t i = 0; i < PageCount(); ++i) UpdateTab(Pages(i));
}

void TcxPageControl::Loaded() {
  TcxCustomTabControl::Loaded();
  UpdateAllTabs();
  // At run time a form does not start on a disabled page; no page is active then. The designer
  // keeps it, so that it can be edited.
  if (!IsDesigning() && FActivePage && !FActivePage->Enabled()) SetActivePage(nullptr);
}

void TcxPageControl::ImagesChanged() {
  if (!FAdding)
    for (TcxTabSheet* page : FPages)
      if (page->FTab) page->FTab->SetImageIndex(page->ImageIndex());
  TcxCustomTabControl::ImagesChanged();
}

void TcxPageControl::GetChildren(TGetChildProc Proc, TComponent* Root) {
  (void)Root;
  // Hands out the pages in tab order, whatever their owner, because Root is not used.
  for (TcxTabSheet* page : FPages) Proc(page);
}

void TcxPageControl::SetChildOrder(TComponent* Child, int32_t Order) {
  // Goes through SetPageIndex, so an order outside the page range raises its error. Children that
  // are not pages are ignored.
  if (auto* page = dynamic_cast<TcxTabSheet*>(Child)) page->SetPageIndex(Order);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxTabSheet)
RTL_DEFINE_CLASS(TcxPageControl)
