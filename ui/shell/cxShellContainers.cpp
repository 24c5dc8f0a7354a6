// The shell list and tree in the suite's containers.
#include "forms/ActnList.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/shell/cxShellListView.h"
#include "ui/shell/cxShellTreeView.h"

// ---- what the containers share -------------------------------------------------------------------------------------

namespace {

// The default factory behind GetDataBindingClass. AfterConstruction calls it with the container as
// owner and keeps the result in FDataBinding.
TcxCustomDataBinding* MakeShellDataBinding(TPersistent* AOwner) { return New<TcxDataBinding>(AOwner, 0); }

// The hooks capture the bare container pointer, so the binding must not outlive the container.
// BeforeDestruction keeps that rule by freeing the binding before the inherited teardown.
void BindShellDataBinding(TcxContainer* AContainer, TcxCustomDataBinding* ABinding) {
  ABinding->SetControl(AContainer);
  // The binding's data-change, notification and update hooks reach the container.
  ABinding->OnNotify1 = [AContainer](int32_t, int32_t) { AContainer->DataChange(); };
  ABinding->OnNotify3 = [AContainer](int32_t, int32_t) { AContainer->UpdateData(); };
}

}  // namespace

// Both inner views call this from their ControlWndProc once the inherited handling is done, so
// that the container's scroll bars follow what the message did to the view. It does not alter the
// message or its result.
void cxShellInnerViewMessage(TWinControl* AInner, TcxContainer* AContainer, TMessage& Message, bool AAfter) {
  if (!AContainer || AContainer->IsDestroying() || !AInner->HandleAllocated()) return;
  // Before the view has handled the message its ranges and positions are still the old ones, so a
  // call made at that stage does nothing.
  if (!AAfter) return;
  switch (Message.Msg) {
    case WM_WINDOWPOSCHANGED: {
      // The corner between two bars is the inner view's own to fill.
      TcxControlScrollBar* h = AContainer->HScrollBar();
      TcxControlScrollBar* v = AContainer->VScrollBar();
      // The bars are brought up to date first, because this may show or hide one of them and the
      // test below must see the new visibility.
      AContainer->UpdateScrollBars(false);
      if (AContainer->HandleAllocated()) PostMessage(AContainer->Handle(), CM_SHELLSCROLLBARS, 0, 0);
      // RDW_FRAME together with RDW_INVALIDATE makes Windows send WM_NCPAINT to the inner view,
      // and PaintInnerFrame then fills the corner. With one bar or none there is no corner to
      // repaint.
      if (h && v && h->Visible() && v->Visible()) RedrawWindow(AInner->Handle(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
      return;
    }
    // These messages can move the view or change how much there is to scroll, without changing the
    // window's size.
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_MOUSEWHEEL:
    case CM_WININICHANGE:
    case SHM_OPTIONSCHANGED:
    case SHM_REFRESHFOLDER:
    case TVM_ENSUREVISIBLE:
    case LVM_SETITEMCOUNT:
    case TVM_EXPAND:
      AContainer->UpdateScrollBars(false);
      // The view lays itself out after the message: once more when the loop comes round.
      if (AContainer->HandleAllocated()) PostMessage(AContainer->Handle(), CM_SHELLSCROLLBARS, 0, 0);
      return;
    default: return;
  }
}

namespace {

// WM_NCPAINT of an inner view whose container paints the scroll bars: nothing of the native bars; the
// corner between the container's two bars in the button face colour.
bool PaintInnerFrame(TWinControl* AInner, TcxContainer* AContainer, TMessage& Message) {
  // False leaves the message to the inherited handling, so the view draws its own frame whenever
  // the container has no scroll bars to put in its place.
  if (Message.Msg != WM_NCPAINT || !AContainer || !AContainer->HasScrollBars() || !IsScrollBarInfoAvailable()) return false;
  Message.Result = 1;
  TcxControlScrollBar* h = AContainer->HScrollBar();
  TcxControlScrollBar* v = AContainer->VScrollBar();
  // Still true when there is no corner to fill: the message counts as handled, because passing it
  // on would let the native bars be drawn.
  if (!h || !v || !h->Visible() || !v->Visible() || !AInner->HandleAllocated()) return true;
  RECT wr{};
  GetWindowRect(AInner->Handle(), &wr);
  // The bars are placed in the container's client coordinates, while a window DC counts from the
  // inner window's top left corner, so the offset between the two is taken off. With the
  // container's client origin at screen x 100, the inner window at 102 and the vertical bar at
  // 230, the corner starts at 230 - (102 - 100) = 228. It runs to the window's right and bottom
  // edges.
  const RECT corner{v->Left() - (wr.left - AContainer->ClientToScreen(POINT{0, 0}).x),
                    h->Top() - (wr.top - AContainer->ClientToScreen(POINT{0, 0}).y),
                    wr.right - wr.left, wr.bottom - wr.top};
  // A window DC is needed because the corner lies outside the client area, which is all that GetDC
  // would cover.
  if (HDC dc = GetWindowDC(AInner->Handle())) {
    FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
    ReleaseDC(AInner->Handle(), dc);
  }
  return true;
}

}  // namespace

// ---- the shared container ---------------------------------------------------------------------------------------

TcxShellDataBindingClass TcxCustomShellContainer::GetDataBindingClass() const { return &MakeShellDataBinding; }

// The list and tree containers call this before they make their inner view, so the binding and the
// scroll bars are already there when the view is created and its first messages arrive.
void TcxCustomShellContainer::AfterConstruction() {
  inherited::AfterConstruction();
  FDataBinding = GetDataBindingClass()(this);
  BindShellDataBinding(this, FDataBinding);
  HScrollBar()->SetSmallChange(1);
  VScrollBar()->SetSmallChange(1);
}

// The derived containers free their inner view before they call this, so the order of teardown is
// view, binding, container. FreeAndNil leaves a null pointer, which ExecuteAction and UpdateAction
// test for.
void TcxCustomShellContainer::BeforeDestruction() {
  FreeAndNil(FDataBinding);
  inherited::BeforeDestruction();
}

void TcxCustomShellContainer::WndProc(TMessage& Message) {
  // Posted by cxShellInnerViewMessage and used up here. The message may have waited in the queue
  // while the container began to go away, hence the test before the bars are touched.
  if (Message.Msg == CM_SHELLSCROLLBARS) {
    if (!IsDestroying()) UpdateScrollBars(false);
    return;
  }
  inherited::WndProc(Message);
}

void TcxCustomShellContainer::Loaded() {
  inherited::Loaded();
  // The inner view finishes its own loading before the bars are computed, so that they are worked
  // out from the loaded state.
  InnerLoaded();
  UpdateScrollBars(false);
}

void TcxCustomShellContainer::SetFocus() {
  // In the form designer a request for focus is ignored.
  if (!IsDesigning()) inherited::SetFocus();
}

void TcxCustomShellContainer::DoExit() {
  if (IsDestroying()) return;
  // The inherited exit is handed over as a callback instead of being called here, so
  // ExitThroughBinding decides when it runs in relation to the binding's work. FIsExitProcessing
  // is the flag it is given for the exit in progress.
  ExitThroughBinding(this, FDataBinding, FIsExitProcessing, [this] { inherited::DoExit(); });
}

// The control's own handling first (an action that takes the container as its target), then the data
// binding's.
bool TcxCustomShellContainer::ExecuteAction(TBasicAction* Action) {
  return ComponentExecuteAction(this, Action) || (FDataBinding && FDataBinding->ExecuteAction(Action));
}

// Asks in the same order as ExecuteAction, so the party that enables an action is also the one
// that would carry it out.
bool TcxCustomShellContainer::UpdateAction(TBasicAction* Action) {
  return ComponentUpdateAction(this, Action) || (FDataBinding && FDataBinding->UpdateAction(Action));
}

// Carries a movement of the container's bar over to the inner view and hands back, through APos,
// the position the view really took.
void TcxCustomShellContainer::Scroll(TScrollBarKind AKind, TScrollCode ACode, int32_t& APos) {
  TWinControl* inner = InnerControl();
  if (!inner || !inner->HandleAllocated()) return;
  const bool vertical = AKind == sbVertical;
  TcxControlScrollBar* bar = vertical ? VScrollBar() : HScrollBar();
  // A scroll message that comes from a scroll bar control carries that control's handle in LPARAM;
  // null stands for a window's own standard bar.
  HWND barWnd = bar && bar->HandleAllocated() ? bar->Handle() : nullptr;
  // The view's own scrolling, the thumb included (its position is in the message as the view's).
  ::SendMessage(inner->Handle(), vertical ? WM_VSCROLL : WM_HSCROLL,
                (static_cast<WPARAM>(static_cast<uint16_t>(APos)) << 16) | static_cast<WPARAM>(ACode),
                reinterpret_cast<LPARAM>(barWnd));
  // SendMessage returns after the view has scrolled, so this reads the final position. The view
  // may have stopped short of the one asked for, and the bar must show where it stands. The
  // message packs the code in the low word and the position in the high word: code 5 with position
  // 300 goes out as 0x012C0005.
  APos = GetScrollPos(inner->Handle(), vertical ? SB_VERT : SB_HORZ);
  UpdateScrollBars(false);
}

// The frame is painted before the inherited handling, which would draw the native bars; the scroll
// bars are updated after it, when the view's new state can be read.
void TcxInnerShellListView::ControlWndProc(TMessage& Message) {
  TcxContainer* container = GetControlContainer();
  if (PaintInnerFrame(this, container, Message)) return;
  inherited::ControlWndProc(Message);
  cxShellInnerViewMessage(this, container, Message, true);
}

void TcxInnerShellListView::CreateWnd() {
  inherited::CreateWnd();
  // A newly made window starts with its own scroll state, so the container's bars are read again.
  // This also covers a window that is destroyed and made anew.
  if (TcxContainer* c = GetControlContainer()) c->UpdateScrollBars(false);
}

void TcxInnerShellTreeView::ControlWndProc(TMessage& Message) {
  TcxContainer* container = GetControlContainer();
  if (PaintInnerFrame(this, container, Message)) return;
  inherited::ControlWndProc(Message);
  cxShellInnerViewMessage(this, container, Message, true);
}

void TcxInnerShellTreeView::CreateWnd() {
  inherited::CreateWnd();
  if (TcxContainer* c = GetControlContainer()) c->UpdateScrollBars(false);
}

// ---- the list container -----------------------------------------------------------------------------------------

void TcxCustomShellListView::AfterConstruction() {
  inherited::AfterConstruction();
  FInnerListView = New<TcxInnerShellListView>(this);
  FInnerListView->SetBorderStyle(bsNone);
  FInnerListView->SetParent(this);
  // The inner view's events are routed through the container's methods, so that user handlers
  // receive the container as sender and not the inner view.
  FInnerListView->OnNavigating = TcxShellNavigateEvent(this, &TcxCustomShellListView::InnerNavigating);
  FInnerListView->OnChange = TLVChangeEvent(this, &TcxCustomShellListView::InnerChange);
  FInnerListView->OnRootChanged = TcxShellRootChangedEvent(this, &TcxCustomShellListView::InnerRootChanged);
  FInnerListView->OnSelectItem = TLVSelectItemEvent(this, &TcxCustomShellListView::InnerSelectItem);
  SetInnerControl(FInnerListView);
  SetBounds(Left(), Top(), 250, 150);
}

void TcxCustomShellListView::BeforeDestruction() {
  FreeAndNil(FInnerListView);
  inherited::BeforeDestruction();
}

// Returns a copy of the root's item list, which the caller owns and must free. The root is checked
// first, so the copy reflects the outcome of that check.
LPITEMIDLIST TcxCustomShellListView::GetCurrentPidl() {
  Root()->CheckRootIfIdle();
  return CopyPidl(Root()->RootPidl());
}

void TcxCustomShellListView::DoRootChanged() {
  if (OnRootChanged) OnRootChanged(this);
  UpdateScrollBars(false);
}

void TcxCustomShellListView::InnerNavigating(TObject*, LPCITEMIDLIST pidl, const String&) {
  if (OnBeforeNavigation) OnBeforeNavigation(this, pidl);
}

void TcxCustomShellListView::InnerChange(TObject*, TListItem* item, TItemChange change) {
  // A change reported without an item reaches neither the handler nor the scroll bars.
  if (!item) return;
  if (OnItemChange) OnItemChange(this, item, change);
  UpdateScrollBars(false);
}

void TcxCustomShellListView::InnerRootChanged(TObject*, TcxCustomShellRoot*) { DoRootChanged(); }

void TcxCustomShellListView::InnerSelectItem(TObject*, TListItem* item, bool selected) {
  if (item && OnItemSelect) OnItemSelect(this, item, selected);
}

// ---- the tree container -----------------------------------------------------------------------------------------

void TcxCustomShellTreeView::AfterConstruction() {
  inherited::AfterConstruction();
  FInnerTreeView = New<TcxInnerShellTreeView>(this);
  FInnerTreeView->SetBorderStyle(bsNone);
  FInnerTreeView->SetParent(this);
  // The published defaults of the container.
  FInnerTreeView->SetHideSelection(true);
  FInnerTreeView->SetRightClickSelect(false);
  // The tree's events, fired with the container as sender; those that change what is shown also update
  // the container's scroll bars, whatever the handler does.
  auto after = [this] { UpdateScrollBars(false); };
  // OnChange is looked up when the event fires, not when this is wired, so a handler assigned or
  // replaced later is picked up. ScopeExit updates the bars on leaving the scope, also when the
  // handler throws.
  FInnerTreeView->OnChange = [this, after](TObject*, TTreeNode* n) {
    ScopeExit bars(after);
    if (OnChange) OnChange(this, n);
  };
  // The allow flag is passed on by reference, so a handler's refusal gets back to the tree. The
  // bars are left alone, since nothing has changed yet at this point.
  FInnerTreeView->OnChanging = [this](TObject*, TTreeNode* n, bool& allow) {
    if (OnChanging) OnChanging(this, n, allow);
  };
  FInnerTreeView->OnCollapsed = [this, after](TObject*, TTreeNode* n) {
    ScopeExit bars(after);
    if (OnCollapsed) OnCollapsed(this, n);
  };
  FInnerTreeView->OnCollapsing = [this](TObject*, TTreeNode* n, bool& allow) {
    if (OnCollapsing) OnCollapsing(this, n, allow);
  };
  FInnerTreeView->OnEdited = [this, after](TObject*, TTreeNode* n, String& s) {
    ScopeExit bars(after);
    if (OnEdited) OnEdited(this, n, s);
  };
  FInnerTreeView->OnEditing = [this](TObject*, TTreeNode* n, bool& allow) {
    if (OnEditing) OnEditing(this, n, allow);
  };
  FInnerTreeView->OnExpanded = [this, after](TObject*, TTreeNode* n) {
    ScopeExit bars(after);
    if (OnExpanded) OnExpanded(this, n);
  };
  FInnerTreeView->OnExpanding = [this](TObject*, TTreeNode* n, bool& allow) {
    if (OnExpanding) OnExpanding(this, n, allow);
  };
  FInnerTreeView->OnRootChanged = [this](TObject*, TcxCustomShellRoot*) {
    DoRootChanged();
    UpdateScrollBars(false);
  };
  SetInnerControl(FInnerTreeView);
  SetBounds(Left(), Top(), 121, 97);
}

void TcxCustomShellTreeView::BeforeDestruction() {
  // The link goes first, while the inner tree still exists: SetShellListView then also detaches
  // the inner tree from the list's inner view and withdraws the free notification.
  SetShellListView(nullptr);
  FreeAndNil(FInnerTreeView);
  inherited::BeforeDestruction();
}

void TcxShellTreeView::SetIndent(int32_t v) {
  // The value is kept by the inner tree alone. An unchanged one returns early, and a new one
  // shifts the nodes sideways, so the bars are computed again.
  if (v == InnerTreeView()->Indent()) return;
  InnerTreeView()->SetIndent(v);
  UpdateScrollBars(false);
}

void TcxCustomShellTreeView::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  // The list is already being destroyed, so the pointer is just dropped; going through
  // SetShellListView would call back into it.
  if (operation == opRemove && component == FShellListView) FShellListView = nullptr;
}

// Links the two containers and, beneath them, their inner views. The free notification moves from
// the old list to the new one, so that Notification clears the pointer if the list is destroyed
// first. Null unlinks.
void TcxCustomShellTreeView::SetShellListView(TcxCustomShellListView* value) {
  if (FShellListView == value) return;
  if (FShellListView) FShellListView->RemoveFreeNotification(this);
  FShellListView = value;
  if (value) value->FreeNotification(this);
  if (FInnerTreeView) FInnerTreeView->SetListView(value ? value->InnerListView() : nullptr);
}

// With only ShowFolders set, the result is cxsvfFolders; passing includeHidden as true adds
// cxsvfHidden whatever the option says.
uint32_t TcxCustomShellTreeView::GetViewFlags(bool includeHidden) const {
  const TcxShellTreeViewOptions* o = FInnerTreeView->Options();
  return (o->ShowFolders() ? cxsvfFolders : 0) | (o->ShowNonFolders() ? cxsvfNonFolders : 0) |
         (o->ShowHidden() || includeHidden ? cxsvfHidden : 0);
}

// Tries the cheapest source first: the folder list held by the node's producer, then what the
// inner tree knows, then parsing by name. The result is a copy that the caller must free, or null
// for a null node or a name that cannot be resolved.
LPITEMIDLIST TcxCustomShellTreeView::GetNodePidl(TTreeNode* node) {
  if (!node) return nullptr;
  if (auto* p = static_cast<TcxShellTreeItemProducer*>(node->Data()); p && p->FolderAbsPidl())
    return CopyPidl(p->FolderAbsPidl());
  if (LPCITEMIDLIST known = FInnerTreeView->GetNodePidl(node)) return CopyPidl(known);
  // Neither read nor listed: the node texts from below the root down to the node, parsed one by one.
  std::vector<TTreeNode*> chain;
  // The topmost node is left out because the root's own item list stands for it. For a node C
  // under B under the top node A, the chain is B, C.
  for (TTreeNode* n = node; n && n->Parent(); n = n->Parent()) chain.insert(chain.begin(), n);
  TcxPidlHolder current(CopyPidl(Root()->RootPidl()));
  for (TTreeNode* n : chain) {
    TcxShellFolderRef folder = TcxShellFolder::Bind(current.Get());
    // Hidden items are included whatever the options say, so that a node standing for one can
    // still be found by its text.
    LPITEMIDLIST next = folder ? ParseInFolder(folder.get(), n->Text(), GetViewFlags(true)) : nullptr;
    // The holder frees the part resolved so far when this returns early.
    if (!next) return nullptr;
    current.Reset(next);
  }
  // Release gives the list up to the caller, so the holder does not free it. For the topmost node
  // the chain is empty and this is the root's own list.
  return current.Release();
}

RTL_PUBLISHED(TcxShellTreeView) {
  prop("DragDropSettings", &TcxShellTreeView::DragDropSettings, &TcxShellTreeView::SetDragDropSettings);
  // Goes through SetIndent above, so a value set by name updates the scroll bars as well.
  prop("Indent", &TcxShellTreeView::Indent, &TcxShellTreeView::SetIndent);
  prop("Options", &TcxShellTreeView::Options, &TcxShellTreeView::SetOptions);
  prop("Root", &TcxShellTreeView::Root, &TcxShellTreeView::SetRoot);
  prop("ShellListView", &TcxShellTreeView::ShellListView, &TcxShellTreeView::SetShellListView);
  prop("StateImages", &TcxShellTreeView::StateImages, &TcxShellTreeView::SetStateImages);
  prop("Style", &TcxShellTreeView::Style, &TcxShellTreeView::SetStyle);
  prop("StyleDisabled", &TcxShellTreeView::StyleDisabled, &TcxShellTreeView::SetStyleDisabled);
  prop("StyleFocused", &TcxShellTreeView::StyleFocused, &TcxShellTreeView::SetStyleFocused);
  prop("StyleHot", &TcxShellTreeView::StyleHot, &TcxShellTreeView::SetStyleHot);
  event("OnChange", &TcxShellTreeView::OnChange, &TcxShellTreeView::OnChange);
  event("OnChanging", &TcxShellTreeView::OnChanging, &TcxShellTreeView::OnChanging);
  event("OnCollapsed", &TcxShellTreeView::OnCollapsed, &TcxShellTreeView::OnCollapsed);
  event("OnCollapsing", &TcxShellTreeView::OnCollapsing, &TcxShellTreeView::OnCollapsing);
  event("OnEdited", &TcxShellTreeView::OnEdited, &TcxShellTreeView::OnEdited);
  event("OnEditing", &TcxShellTreeView::OnEditing, &TcxShellTreeView::OnEditing);
  event("OnExpanded", &TcxShellTreeView::OnExpanded, &TcxShellTreeView::OnExpanded);
  event("OnExpanding", &TcxShellTreeView::OnExpanding, &TcxShellTreeView::OnExpanding);
  prop("AutoExpand", &TcxShellTreeView::AutoExpand, &TcxShellTreeView::SetAutoExpand).Default(false);
  prop("ChangeDelay", &TcxShellTreeView::ChangeDelay, &TcxShellTreeView::SetChangeDelay).Default(0);
  // This default and the one of RightClickSelect repeat what AfterConstruction sets on the inner
  // tree; change them together.
  prop("HideSelection", &TcxShellTreeView::HideSelection, &TcxShellTreeView::SetHideSelection).Default(true);
  prop("RightClickSelect", &TcxShellTreeView::RightClickSelect, &TcxShellTreeView::SetRightClickSelect)
      .Default(false);
  prop("ShowButtons", &TcxShellTreeView::ShowButtons, &TcxShellTreeView::SetShowButtons).Default(true);
  prop("ShowInfoTips", &TcxShellTreeView::ShowInfoTips, &TcxShellTreeView::SetShowInfoTips).Default(false);
  prop("ShowLines", &TcxShellTreeView::ShowLines, &TcxShellTreeView::SetShowLines).Default(true);
  prop("ShowRoot", &TcxShellTreeView::ShowRoot, &TcxShellTreeView::SetShowRoot).Default(true);
  prop("TreeHotTrack", &TcxShellTreeView::TreeHotTrack, &TcxShellTreeView::SetTreeHotTrack).Default(false);
}

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxInnerShellListView)
RTL_DEFINE_CLASS(TcxCustomShellContainer)
RTL_DEFINE_CLASS(TcxCustomShellListView)
RTL_DEFINE_CLASS(TcxInnerShellTreeView)
RTL_DEFINE_CLASS(TcxCustomShellTreeView)
RTL_DEFINE_CLASS(TcxShellTreeView)
