// The shell combo box: stored-value rules, display texts, the popup tree and the registration as an editor
// kind.
#include "forms/Forms.h"
#include "rtl/ObjLinks.h"
#include "rtl/ScopeExit.h"
#include "rtl/Utf8.h"
#include "rtl/TypInfo.h"
#include "ui/shell/cxShellComboBox.h"

// Both messages carry a raw pointer in WParam: an item list for SHM_NAVIGATE, a root object for
// SHM_SYNCROOT. The sends in this source use SendMessage, so the pointee is still alive while the
// receiving handler runs.
RTL_MESSAGE(TcxCustomShellComboBox, SHM_NAVIGATE, SHMNavigate);
RTL_MESSAGE(TcxCustomShellComboBox, SHM_SYNCROOT, SHMSyncRoot);
RTL_MESSAGE(TcxPopupShellTreeView, WM_GETDLGCODE, WMGetDlgCode);

// ---- root and properties ------------------------------------------------------------------------------------

TcxShellComboBoxRoot::TcxShellComboBoxRoot(TcxCustomShellComboBoxProperties* AOwner, HWND AParentWindow)
    : TcxCustomShellRoot(AOwner, AParentWindow), FProperties(AOwner) {}

// The properties hear of the new root first, then the handler. For an editor that handler is its
// own RootUpdated, installed in AfterConstruction; it is empty as long as nobody has set one.
void TcxShellComboBoxRoot::RootUpdated() {
  FProperties->RootChanged();
  if (OnRootUpdated) OnRootUpdated(this);
}

// The root is created without a parent window and belongs to these properties, whose destructor
// deletes it. It exists from construction on, so the methods below use FRoot without a null check.
TcxCustomShellComboBoxProperties::TcxCustomShellComboBoxProperties(TPersistent* AOwner)
    : TcxCustomPopupEditProperties(AOwner), FRoot(new TcxShellComboBoxRoot(this, nullptr)) {}

// The width of 250 belongs together with Default(250) of DropDownWidth in the published list. If
// only one of them changes, a form that omits the default value loads with a different width.
void TcxCustomShellComboBoxProperties::AfterConstruction() {
  inherited::AfterConstruction();
  SetImmediateDropDown(false);
  SetPopupAutoSize(false);
  SetPopupSizeable(true);
  SetPopupWidth(250);
}

TcxCustomShellComboBoxProperties::~TcxCustomShellComboBoxProperties() { delete FRoot; }

TClass TcxCustomShellComboBoxProperties::GetContainerClass() const { return TcxShellComboBox::StaticClass(); }

// Copies from another shell combo box's properties; any other source is left to the inherited
// method. The fields are written directly between BeginUpdate and EndUpdate, and the scope guard
// makes sure EndUpdate also runs when a nested Assign throws.
void TcxCustomShellComboBoxProperties::Assign(TPersistent* Source) {
  auto* src = dynamic_cast<TcxCustomShellComboBoxProperties*>(Source);
  if (!src) {
    inherited::Assign(Source);
    return;
  }
  BeginUpdate();
  ScopeExit end([&] { EndUpdate(); });
  inherited::Assign(Source);
  FFastSearch = src->FFastSearch;
  FIncrementalSearch = src->FIncrementalSearch;
  // Only the root's contents are taken over. Each properties object keeps and deletes its own
  // root, so copying the pointer would lead to a double delete.
  FRoot->Assign(src->FRoot);
  FTreeViewOptions = src->FTreeViewOptions;
  FShowFullPath = src->FShowFullPath;
  FStoreRelativePath = src->FStoreRelativePath;
  FViewOptions = src->FViewOptions;
}

// Every value is accepted, including text that names no existing item: DisplayToEditValue keeps
// such text as typed, and ConvertToDisplayValue shows it unchanged.
bool TcxCustomShellComboBoxProperties::IsEditValueValidAsIs(const Variant&, bool) { return true; }

// Folders are always included. With scvoShowFiles alone the result is cxsvfFolders |
// cxsvfNonFolders; scvoShowHidden adds cxsvfHidden to either form.
uint32_t TcxCustomShellComboBoxProperties::ViewFlags() const {
  return (FViewOptions.Contains(scvoShowFiles) ? cxsvfFolders | cxsvfNonFolders : cxsvfFolders) |
         (FViewOptions.Contains(scvoShowHidden) ? cxsvfHidden : 0);
}

// Turns a stored value into an item list that the caller owns. Null, empty and "" stand for the
// root, which is the counterpart of StoredValueOf writing "" for the root. The root is checked
// first if it has neither folder nor item list yet, because relative values are resolved against
// it.
LPITEMIDLIST TcxCustomShellComboBoxProperties::ValueToPidl(const Variant& AValue) {
  const String text = (VarIsNull(AValue) || VarIsEmpty(AValue)) ? String() : VarToStr(AValue);
  if (!FRoot->FolderInterface() && !FRoot->RootPidl()) FRoot->CheckRootIfIdle();
  if (text.empty()) return CopyPidl(FRoot->RootPidl());
  // Stored values name files too, whatever the popup shows.
  return ResolvePath(text, FRoot, ViewFlags() | cxsvfNonFolders | cxsvfHidden, true);
}

// With sfpNotFocused the full path appears only while the editor is not focused, so a user who
// enters the field edits the short name. sfpAlways ignores the focus.
String TcxCustomShellComboBoxProperties::DisplayTextOf(LPCITEMIDLIST pidl, bool focused) {
  const bool full = FShowFullPath == sfpAlways || (FShowFullPath == sfpNotFocused && !focused);
  return GetPidlDisplayPath(pidl, full);
}

// Builds the value to store, and fills display as for a focused editor even when the value is
// empty. With relative storage and root "/home/u", the item "/home/u/docs/a.txt" becomes
// "docs/a.txt" and the root itself becomes "". An item outside the root, or any item without
// relative storage, keeps its full path.
String TcxCustomShellComboBoxProperties::StoredValueOf(LPCITEMIDLIST pidl, String& display) {
  display = DisplayTextOf(pidl, true);
  if (FStoreRelativePath && IsSamePidl(pidl, FRoot->RootPidl())) return String();
  // Every item here has a file-system path; its bytes are kept as they are.
  const std::string path = PidlToPath(pidl);
  const std::string rootPath = FRoot->RootPidl() ? PidlToPath(FRoot->RootPidl()) : std::string();
  // The cut removes the root and the separator after it: "/home/u" has 7 characters, so the rest
  // starts at 8. The root "/" is its own separator, so only 1 is cut; cutting 2 would turn "/etc"
  // into "tc".
  if (FStoreRelativePath && !rootPath.empty() && IsParentPidl(FRoot->RootPidl(), pidl))
    return path.substr(rootPath == "/" ? 1 : rootPath.size() + 1);
  return path;
}

// Derives a short name from the text alone: "/a/b.txt" gives "b.txt", while text without a
// separator or ending in one, such as "docs/", is returned whole. An empty value gives the root's
// name.
String TcxCustomShellComboBoxProperties::FastDisplayText(const Variant& AValue) {
  const String text = (VarIsNull(AValue) || VarIsEmpty(AValue)) ? String() : VarToStr(AValue);
  if (!FRoot->FolderInterface() && !FRoot->RootPidl()) FRoot->CheckRootIfIdle();
  if (text.empty()) return GetPidlDisplayPath(FRoot->RootPidl(), false);
  std::string path = text;
  if (ClassifyPath(path, std::string(), false) == spkShell) return text;  // no shell paths on this system
  // Only what follows the last separator: no file system is asked.
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos || slash + 1 == path.size() ? String(path) : String(path.substr(slash + 1));
}

void TcxCustomShellComboBoxProperties::ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                                                             bool AEditFocused) {
  // FastSearch avoids resolving the value. An empty value is answered here with empty text, so the
  // root's name that FastDisplayText would return for it does not appear in this path.
  if (FFastSearch) {
    if (VarIsNull(AEditValue) || VarIsEmpty(AEditValue) || VarToStr(AEditValue).empty()) {
      ADisplayValue = Variant(String());
      return;
    }
    ADisplayValue = Variant(FastDisplayText(AEditValue));
    return;
  }
  // The holder frees the resolved item list on leaving. If nothing resolves, the stored text
  // itself is shown, so a value whose file has gone remains readable.
  TcxPidlHolder pidl(ValueToPidl(AEditValue));
  if (pidl.Get()) ADisplayValue = Variant(DisplayTextOf(pidl.Get(), AEditFocused));
  else ADisplayValue = Variant((VarIsNull(AEditValue) || VarIsEmpty(AEditValue)) ? String() : VarToStr(AEditValue));
}

// The strings are the names under which forms store these properties, so renaming one breaks
// existing forms. A value equal to its Default is not written, which is why a default here must
// match what construction sets.
RTL_PUBLISHED(TcxShellComboBoxProperties) {
  using P = TcxShellComboBoxProperties;
  prop("Alignment", &P::GetAlignment, &P::SetAlignment).Stored(&P::IsAlignmentStored);
  prop("AssignedValues", &P::AssignedValues, &P::SetAssignedValues);
  prop("AutoSelect", &P::AutoSelect, &P::SetAutoSelect).Default(true);
  prop("ButtonGlyph", &P::ButtonGlyph, &P::SetButtonGlyph);
  prop("DropDownSizeable", &P::DropDownSizeable, &P::SetDropDownSizeable).Default(true);
  prop("DropDownWidth", &P::DropDownWidth, &P::SetDropDownWidth).Default(250);
  prop("FastSearch", &P::FastSearch, &P::SetFastSearch).Default(false);
  prop("HideSelection", &P::HideSelection, &P::SetHideSelection).Default(true);
  prop("ImeMode", &P::ImeMode, &P::SetImeMode).Default(imDontCare);
  prop("ImeName", &P::ImeName, &P::SetImeName);
  prop("IncrementalSearch", &P::IncrementalSearch, &P::SetIncrementalSearch).Default(false);
  prop("PopupAlignment", &P::PopupAlignment, &P::SetPopupAlignment).Default(taLeftJustify);
  prop("ReadOnly", &P::GetReadOnly, &P::SetReadOnly).Stored(&P::IsReadOnlyStored);
  prop("Root", &P::Root, &P::SetRoot);
  prop("ShowFullPath", &P::ShowFullPath, &P::SetShowFullPath).Default(sfpNever);
  prop("StoreRelativePath", &P::StoreRelativePath, &P::SetStoreRelativePath).Default(true);
  prop("TreeViewOptions", &P::TreeViewOptions, &P::SetTreeViewOptions).Default(cxDefaultPopupShellTreeViewOptions);
  prop("UseLeftAlignmentOnEditing", &P::UseLeftAlignmentOnEditing, &P::SetUseLeftAlignmentOnEditing)
      .Stored(&P::IsUseLeftAlignmentOnEditingStored);
  prop("ValidateOnEnter", &P::ValidateOnEnter, &P::SetValidateOnEnter).Default(true);
  prop("ViewOptions", &P::ViewOptions, &P::SetViewOptions).Default(TcxShellComboBoxViewOptions{});
  event("OnChange", &P::OnChange, &P::OnChange);
  event("OnCloseUp", &P::OnCloseUp, &P::OnCloseUp);
  event("OnEditValueChanged", &P::OnEditValueChanged, &P::OnEditValueChanged);
  event("OnPopup", &P::OnPopup, &P::OnPopup);
}

namespace {
IcxTextEditLookupData* ShellComboCreateLookupData(TcxCustomTextEdit* AEdit) { return New<TcxShellComboBoxLookupData>(AEdit); }
}  // namespace

// Pairs the lookup's metaclass with a factory, so that the base editor can create the lookup
// without knowing its type.
TcxTextEditLookupDataClass TcxCustomShellComboBoxProperties::GetLookupDataClass() {
  return TcxTextEditLookupDataClass{TcxShellComboBoxLookupData::StaticClass(), &ShellComboCreateLookupData};
}

// ---- the lookup: the popup tree's visible nodes -------------------------------------------------------------

TTreeNode* TcxShellComboBoxLookupData::VisibleNode(TCustomTreeView* tree, int32_t index) {
  // Index 0 is the first node and the count follows GetNextVisible, so children of a collapsed
  // node are skipped. A negative index or one past the end gives null. Each call walks from the
  // start, so its cost grows with the index.
  if (!tree || index < 0) return nullptr;
  TTreeNode* n = tree->Items()->GetFirstNode();
  for (int32_t i = 0; n && i < index; ++i) n = n->GetNextVisible();
  return n;
}

// The inverse of VisibleNode; a node hidden under a collapsed parent gives -1. An index is valid
// only until a node above it is expanded or collapsed, so it should be used at once and not kept.
int32_t TcxShellComboBoxLookupData::VisibleIndex(TCustomTreeView* tree, TTreeNode* node) {
  if (!tree || !node) return -1;
  int32_t i = 0;
  for (TTreeNode* n = tree->Items()->GetFirstNode(); n; n = n->GetNextVisible(), ++i)
    if (n == node) return i;
  return -1;
}

// Null in design mode, where the editor creates no tree, and for an editor of another type.
// VisibleNode and VisibleIndex accept that null.
TcxCustomInnerShellTreeView* TcxShellComboBoxLookupData::Tree() const {
  auto* edit = dynamic_cast<TcxCustomShellComboBox*>(Edit());
  return edit ? edit->PopupTree() : nullptr;
}

String TcxShellComboBoxLookupData::GetItem(int32_t AIndex) {
  TTreeNode* n = VisibleNode(Tree(), AIndex);
  return n ? n->Text() : String();
}

// Without IncrementalSearch the list reports no items, although GetItem still answers by index.
// The count is taken anew on each call because expanding a node changes it.
int32_t TcxShellComboBoxLookupData::GetItemCount() {
  auto* edit = dynamic_cast<TcxCustomShellComboBox*>(Edit());
  if (!edit || !edit->ActiveProperties()->IncrementalSearch() || !Tree()) return 0;
  int32_t count = 0;
  for (TTreeNode* n = Tree()->Items()->GetFirstNode(); n; n = n->GetNextVisible()) ++count;
  return count;
}

// ---- the popup tree ---------------------------------------------------------------------------------------------

void TcxPopupShellTreeView::WMGetDlgCode(TMessage& m) {
  inherited::WMGetDlgCode(m);
  // Enter and Esc close the popup: they are the tree's, not a dialog's.
  m.Result |= DLGC_WANTALLKEYS | DLGC_WANTARROWS;
}

// Keys that belong to the popup are taken before the tree sees them, and key is set to 0 to mark
// them as handled. While a node's label is being edited, or without an editor attached, all keys
// go to the tree, so Enter and Esc then end the label edit and not the popup.
void TcxPopupShellTreeView::KeyDown(uint16_t& key, TShiftState shift) {
  if (!FEdit || IsEditing()) {
    inherited::KeyDown(key, shift);
    return;
  }
  const bool alt = shift.Contains(ssAlt);
  if (key == VK_TAB) {
    // The combo box's handling first (it may close the popup and move the focus on).
    FEdit->HandleTabKey(shift);
    key = 0;
    return;
  }
  // Esc, F4 and Alt with Up or Down close without accepting. Alt+F4 is left out on purpose of the
  // test on alt and passes on to the inherited handling.
  if (key == VK_ESCAPE || (key == VK_F4 && !alt) || (alt && (key == VK_UP || key == VK_DOWN))) {
    key = 0;
    FEdit->ClosePopup(false);
    return;
  }
  // Enter accepts only without modifier keys and with a node selected; otherwise the tree handles
  // it as an ordinary key.
  if (key == VK_RETURN && shift.Empty() && Selected()) {
    key = 0;
    FEdit->ClosePopup(true);
    return;
  }
  inherited::KeyDown(key, shift);
}

void TcxPopupShellTreeView::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  // The inherited call can run handlers that free this tree, so the link is tested before any
  // member, FEdit included, is read again.
  TObjectLink<TcxPopupShellTreeView> alive(this);
  inherited::MouseUp(button, shift, x, y);
  if (!alive || !FEdit) return;
  // The right button counts as a choice only if it also selects; otherwise the popup would accept
  // a node other than the one clicked.
  if (button != mbLeft && !(button == mbRight && RightClickSelect())) return;
  // On a node's label or icon (not merely the row beside them).
  const THitTests hit = GetHitTestInfoAt(x, y);
  const bool onNode = hit.Contains(htOnItem) || hit.Contains(htOnIcon) || hit.Contains(htOnLabel);
  if (onNode && hit != THitTests{htOnItem, htOnIcon} && GetNodeAt(x, y)) FEdit->ClosePopup(true);
}

// This view data class reserves the icon's space and looks the icon up; without the override the
// editor would show text only.
TcxCustomEditViewDataClass TcxCustomShellComboBoxProperties::GetViewDataClass() const {
  return TcxCustomEditViewDataClass::Of<TcxShellComboBoxViewData>();
}

// ---- the view: icon before the text ---------------------------------------------------------------------------

void cxShellIconOf(LPCITEMIDLIST pidl, int32_t& icon, int32_t& overlay) {
  // -1 means "none" for both results and is what the caller gets for a null list or a parent
  // folder that cannot be bound.
  icon = -1;
  overlay = -1;
  if (!pidl) return;
  // An empty list has no last item that a parent folder could describe, so it gets the general
  // folder icon directly.
  if (GetPidlSize(pidl) == 0) {
    icon = cxsiFolder;
    return;
  }
  // Icon and overlay are asked of the parent folder, which knows the item by its last identifier
  // only.
  TcxPidlHolder parent(GetParentPidl(pidl));
  TcxShellFolderRef folder = TcxShellFolder::Bind(parent.Get());
  if (!folder) return;
  TcxShellItemInfo item(folder.get(), false, GetLastItemId(pidl), parent.Get());
  item.FetchInfo(folder.get(), parent.Get());
  icon = item.IconIndex;
  overlay = item.OverlayIndex();
}

void TcxShellComboBoxViewInfo::PaintBackground(TcxCanvas* ACanvas) {
  if (IconIndex >= 0 && ACanvas->RectVisible(IconRect)) {
    // The icon is drawn transparently and its rectangle is then excluded from clipping, so the
    // inherited painting no longer reaches it. The background behind the icon therefore has to be
    // filled here first.
    if (!Transparent) {
      ACanvas->Brush()->SetColor(BackgroundColor);
      ACanvas->FillRect(IconRect);
    }
    // The image list counts overlays from 1 while IconOverlay counts from 0, hence the + 1:
    // overlay 0 becomes mask index 1. A value of -1 draws no overlay.
    const UINT overlay = IconOverlay >= 0 ? INDEXTOOVERLAYMASK(static_cast<UINT>(IconOverlay) + 1) : 0;
    ImageList_Draw(cxShellSmallImages(), IconIndex, ACanvas->Handle(), IconRect.left, IconRect.top,
                   ILD_TRANSPARENT | overlay);
    // The text painting must not cover the icon.
    ACanvas->ExcludeFromClip(IconRect);
  }
  inherited::PaintBackground(ACanvas);
}

// The inherited method does not know IconRect. Without this shift the text would move and the icon
// would stay at its old place.
void TcxShellComboBoxViewInfo::OffsetRects(int32_t DX, int32_t DY) {
  inherited::OffsetRects(DX, DY);
  OffsetRect(&IconRect, DX, DY);
}

// Runs after the inherited layout because it narrows the client rectangle computed there. The
// space is reserved whether or not an icon is found, so texts stay aligned between values.
void TcxShellComboBoxViewData::CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                                                  TcxCustomEditViewInfo* AViewInfo, TShiftState AShift,
                                                  TMouseButton AButton, POINT AMousePos) {
  inherited::CalculateEditRects(ACanvas, ABounds, AIsMouseEvent, AViewInfo, AShift, AButton, AMousePos);
  auto* vi = dynamic_cast<TcxShellComboBoxViewInfo*>(AViewInfo);
  if (!vi) return;
  // One pixel from the client area's left edge, centred; the text starts 4 pixels after it.
  RECT area = vi->ClientRect;
  const int32_t size = 16;
  // For a client area from left 10, top 5 to bottom 25, the icon gets left 11, right 27, top 5 +
  // (20 - 16) / 2 = 7 and bottom 23, and the remaining client area starts at 30.
  vi->IconRect = RECT{area.left + 1, area.top + (area.bottom - area.top - size) / 2, area.left + 1 + size, 0};
  vi->IconRect.bottom = vi->IconRect.top + size;
  area.left += size + 4;
  vi->ClientRect = area;
  // The maximum keeps a text start that already lies further right. The text layout is then
  // invalidated because it was made for the wider rectangle.
  vi->TextOutRect.left = std::max(vi->TextOutRect.left, area.left);
  vi->InvalidateTextOut();
}

void TcxShellComboBoxViewData::PrepareDrawText(const Variant& AEditValue, TcxCustomTextEditViewInfo* AViewInfo) {
  inherited::PrepareDrawText(AEditValue, AViewInfo);
  auto* vi = dynamic_cast<TcxShellComboBoxViewInfo*>(AViewInfo);
  auto* p = dynamic_cast<TcxCustomShellComboBoxProperties*>(Properties);
  if (!vi || !p) return;
  auto* edit = dynamic_cast<TcxCustomShellComboBox*>(Edit);
  // A field without data shows no icon; FastSearch never asks the file system.
  if ((edit && !edit->DataBinding()->IsDataAvailable()) || p->FastSearch()) {
    vi->IconIndex = -1;
    vi->IconOverlay = -1;
    return;
  }
  // The value is resolved the same way as for the display text, so icon and text describe one
  // item. An empty value shows the root's icon, and an unresolved one shows none.
  TcxPidlHolder pidl(p->ValueToPidl(AEditValue));
  cxShellIconOf(pidl.Get(), vi->IconIndex, vi->IconOverlay);
}

// ---- the editor -------------------------------------------------------------------------------------------------

void TcxCustomShellComboBox::AfterConstruction() {
  inherited::AfterConstruction();
  TcxShellComboBoxRoot* root = Properties()->Root();
  // The handlers are set in design mode too, although the popup tree is not created there; code
  // reached from them must therefore expect FPopupTree to be null.
  root->OnFolderChanged = TNotifyEvent(this, &TcxCustomShellComboBox::RootFolderChanged);
  root->OnRootUpdated = TNotifyEvent(this, &TcxCustomShellComboBox::RootUpdated);
  if (ComponentState().Contains(csDesigning)) return;
  // The class comes from GetPopupTreeViewClass, so a descendant can supply its own tree.
  FPopupTree = CreateAs<TcxPopupShellTreeView>(GetPopupTreeViewClass(), this);
  FPopupTree->SetComboBoxEdit(this);
  FPopupTree->Options()->SetShowNonFolders(false);
  FPopupTree->SetBorderStyle(bsNone);
  FPopupTree->SetBounds(0, 0, 250, 200);
  FPopupTree->SetShowInfoTips(false);
  FPopupTree->SetHotTrack(true);
  FPopupTree->OnChange = [this](TObject*, TTreeNode* node) { TreeNodeChanged(node); };
  Properties()->SetPopupControl(FPopupTree);
  // Replaces the settings made above for non-folders, info tips and hot tracking with those of the
  // properties.
  ApplyTreeViewOptions();
}

void TcxCustomShellComboBox::BeforeDestruction() {
  // Links are cut before anything is freed: first the views, which hold a pointer back to this
  // editor, then the root's handlers, which are bound to it. After that no notification can reach
  // a half-destroyed editor by these ways.
  SetShellListView(nullptr);
  SetShellTreeView(nullptr);
  if (Properties()) {
    Properties()->Root()->OnFolderChanged = TNotifyEvent();
    Properties()->Root()->OnRootUpdated = TNotifyEvent();
  }
  // The properties must let go of the tree before it is freed, or they would keep a dangling popup
  // control.
  if (FPopupTree && Properties()) Properties()->SetPopupControl(nullptr);
  FreeAndNil(FPopupTree);
  inherited::BeforeDestruction();
}

// FCurrentPidl is an owned copy. Code that replaces it frees the old list and stores a new copy,
// never a borrowed pointer.
TcxCustomShellComboBox::~TcxCustomShellComboBox() { FreePidl(FCurrentPidl); }

// Returns early when nothing changes, which avoids flicker, and otherwise repaints only the icon's
// rectangle. Without a window handle the new indexes simply wait for the first painting.
void TcxCustomShellComboBox::ShowIcon(int32_t icon, int32_t overlay) {
  auto* vi = dynamic_cast<TcxShellComboBoxViewInfo*>(ViewInfo());
  if (!vi || (vi->IconIndex == icon && vi->IconOverlay == overlay)) return;
  vi->IconIndex = icon;
  vi->IconOverlay = overlay;
  if (HandleAllocated()) ::InvalidateRect(Handle(), &vi->IconRect, FALSE);
}

// Stores an item as the value and passes it on to the linked views. The old FCurrentPidl is freed
// before pidl is copied, and pidl is read again afterwards, so callers must not pass FCurrentPidl
// itself. The parameter text is used only when pidl is null.
void TcxCustomShellComboBox::SetValueFromPidl(LPCITEMIDLIST pidl, const String& text) {
  FreePidl(FCurrentPidl);
  FCurrentPidl = CopyPidl(pidl);
  String display;
  const String value = pidl ? ActiveProperties()->StoredValueOf(pidl, display) : text;
  SetEditValue(Variant(value));
  PushToLinked();
}

// Sends the current item to the linked tree, the linked list and the open popup. FSyncing makes
// SHMNavigate ignore what these views send back meanwhile; FNavigating stops the push when the
// change came from a view in the first place. Without the two flags editor and view would answer
// each other endlessly.
void TcxCustomShellComboBox::PushToLinked() {
  if (FSyncing || FNavigating || !FCurrentPidl) return;
  FSyncing = true;
  ScopeExit done([&] { FSyncing = false; });
  if (FShellTreeView && FShellTreeView->InnerTreeView() && FShellTreeView->InnerTreeView()->HandleAllocated())
    SendMessage(FShellTreeView->InnerTreeView()->Handle(), SHM_NAVIGATE, reinterpret_cast<WPARAM>(FCurrentPidl), 0);
  if (FShellListView) FShellListView->NavigateTo(FCurrentPidl);
  if (FPopupOpen && FPopupTree && FPopupTree->HandleAllocated())
    SendMessage(FPopupTree->Handle(), SHM_NAVIGATE, reinterpret_cast<WPARAM>(FCurrentPidl), 0);
}

// Keeps a link in both directions: the view knows this editor, and free notification lets
// Notification clear the pointer. The old view is released first, and one already being destroyed
// is not called for its inner list any more.
void TcxCustomShellComboBox::SetShellListView(TcxCustomShellListView* value) {
  if (FShellListView == value) return;
  if (FShellListView) {
    if (!FShellListView->ComponentState().Contains(csDestroying) && FShellListView->InnerListView())
      FShellListView->InnerListView()->SetComboBox(nullptr);
    FShellListView->RemoveFreeNotification(this);
  }
  FShellListView = value;
  if (value) {
    value->FreeNotification(this);
    value->InnerListView()->SetComboBox(this);
  }
}

// The same two-way link as for the list view, with the tree's inner control.
void TcxCustomShellComboBox::SetShellTreeView(TcxCustomShellTreeView* value) {
  if (FShellTreeView == value) return;
  if (FShellTreeView) {
    if (!FShellTreeView->ComponentState().Contains(csDestroying) && FShellTreeView->InnerTreeView())
      FShellTreeView->InnerTreeView()->SetComboBox(nullptr);
    FShellTreeView->RemoveFreeNotification(this);
  }
  FShellTreeView = value;
  if (value) {
    value->FreeNotification(this);
    value->InnerTreeView()->SetComboBox(this);
  }
}

void TcxCustomShellComboBox::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation != opRemove) return;
  // Only the pointers are cleared. Going through the setters would call into a view that is on its
  // way out.
  if (component == FShellListView) FShellListView = nullptr;
  if (component == FShellTreeView) FShellTreeView = nullptr;
}

// The caller owns the returned copy. Without a popup tree or a selection the root serves as the
// folder.
LPITEMIDLIST TcxCustomShellComboBox::CurrentFolderOfPopup() {
  if (FPopupTree && FPopupTree->Selected()) return CopyPidl(FPopupTree->GetNodePidl(nullptr));
  return CopyPidl(ActiveProperties()->Root()->RootPidl());
}

void TcxCustomShellComboBox::DisplayToEditValue(const Variant& ADisplayValue, Variant& AEditValue) {
  TcxCustomShellComboBoxProperties* p = ActiveProperties();
  const String text = (VarIsNull(ADisplayValue) || VarIsEmpty(ADisplayValue)) ? String() : VarToStr(ADisplayValue);
  // A field without data: nothing is resolved and the value stays what it is.
  if (!DataBinding()->IsDataAvailable()) {
    // The icon is cleared along with the lookup, since it would otherwise belong to no data.
    ShowIcon(-1, -1);
    AEditValue = EditValue();
    return;
  }
  // Files are accepted even if the popup shows folders only. Hidden items, unlike in ValueToPidl,
  // are found only when the view options show them.
  TcxPidlHolder pidl(ResolvePath(text, p->Root(), p->ViewFlags() | cxsvfNonFolders, true));
  // Only a non-empty name without a leading "/" gets a second attempt. With root "/home/u" and the
  // popup on "/home/u/docs", typing "a.txt" that is not found under the root is tried as
  // "/home/u/docs/a.txt" and, with relative storage, stored as "docs/a.txt".
  if (!pidl.Get() && !text.empty() && text[0] != '/') {
    // A name typed relative to the folder the popup stands on.
    TcxPidlHolder current(CurrentFolderOfPopup());
    std::string path = text;
    if (ClassifyPath(path, PidlToPath(current.Get()), true) == spkAbsolute)
      pidl.Reset(ResolvePath(path, p->Root(), p->ViewFlags() | cxsvfNonFolders, true));
  }
  // The item is only remembered here; unlike SetValueFromPidl, this method does not push it to the
  // linked views.
  FreePidl(FCurrentPidl);
  FCurrentPidl = CopyPidl(pidl.Get());
  String display;
  // Text that names nothing below the root is kept as typed.
  AEditValue = Variant(pidl.Get() ? p->StoredValueOf(pidl.Get(), display) : text);
}

// Runs after construction, on each change of the properties and before each opening. Hidden items
// and files follow ViewOptions, the remaining settings TreeViewOptions.
void TcxCustomShellComboBox::ApplyTreeViewOptions() {
  if (!FPopupTree) return;
  TcxCustomShellComboBoxProperties* p = ActiveProperties();
  const TcxPopupShellTreeViewOptions o = p->TreeViewOptions();
  FPopupTree->Options()->SetContextMenus(o.Contains(tvoContextMenus));
  FPopupTree->Options()->SetShowHidden(p->ViewOptions().Contains(scvoShowHidden));
  FPopupTree->Options()->SetShowNonFolders(p->ViewOptions().Contains(scvoShowFiles));
  FPopupTree->Options()->SetShowToolTip(o.Contains(tvoShowToolTip));
  FPopupTree->SetRightClickSelect(o.Contains(tvoRightClickSelect));
  FPopupTree->SetShowButtons(o.Contains(tvoShowButtons));
  FPopupTree->SetShowInfoTips(o.Contains(tvoShowInfoTips));
  FPopupTree->SetShowLines(o.Contains(tvoShowLines));
  FPopupTree->SetShowRoot(o.Contains(tvoShowRoot));
  FPopupTree->SetHotTrack(o.Contains(tvoHotTrack));
}

void TcxCustomShellComboBox::PropertiesChanged(TObject* Sender) {
  inherited::PropertiesChanged(Sender);
  // Properties taken from elsewhere may bring another popup control, so the editor puts its own
  // tree back. The comparison prevents an endless loop if setting the control reports a change
  // again.
  if (FPopupTree && Properties() && Properties()->PopupControl() != FPopupTree) Properties()->SetPopupControl(FPopupTree);
  ApplyTreeViewOptions();
}

void TcxCustomShellComboBox::DoInitPopup() {
  inherited::DoInitPopup();
  if (!FPopupTree) return;
  TcxCustomShellComboBoxProperties* p = ActiveProperties();
  // The tree has a root of its own, which is brought in line only when item or browse folder
  // differ, so an unchanged root is not assigned at every opening.
  if (!IsSamePidl(FPopupTree->Root()->RootPidl(), p->Root()->RootPidl()) ||
      FPopupTree->Root()->BrowseFolder() != p->Root()->BrowseFolder())
    FPopupTree->Root()->Assign(p->Root());
  ApplyTreeViewOptions();
  // From here until PopupWindowShowed ends, selection changes in the tree come from opening it,
  // and TreeNodeChanged does not show them as the user's.
  FDropDownPending = true;
}

void TcxCustomShellComboBox::SetupPopupWindow() {
  inherited::SetupPopupWindow();
  TcxCustomEditPopupWindow* w = PopupWindow();
  if (!w) return;
  // Colour and font are taken from the style at each set-up, so a style changed between two
  // openings is picked up.
  w->SetSysPanelStyle(true);
  w->SetColor(Style()->Color());
  w->Font()->Assign(Style()->GetVisibleFont());
}

void TcxCustomShellComboBox::PopupWindowShowed(TObject* Sender) {
  inherited::PopupWindowShowed(Sender);
  FPopupOpen = true;
  FAccepted = false;
  // This guard is declared before the early return so that the pending flag is also cleared when
  // there is no tree; left set, it would silence TreeNodeChanged for the whole time the popup is
  // open.
  ScopeExit pending([&] { FDropDownPending = false; });
  if (!FPopupTree || !FPopupTree->HandleAllocated()) return;
  // The tree opens on the shown item, without that counting as a choice.
  FSyncing = true;
  ScopeExit done([&] { FSyncing = false; });
  if (FCurrentPidl) SendMessage(FPopupTree->Handle(), SHM_NAVIGATE, reinterpret_cast<WPARAM>(FCurrentPidl), 0);
  // Opens the first node by one level only, without expanding its descendants.
  if (TTreeNode* first = FPopupTree->Items()->GetFirstNode()) first->Expand(false);
}

void TcxCustomShellComboBox::TreeNodeChanged(TTreeNode* node) {
  // Changes that arrive while the popup is closed are ignored, unless the editor itself is moving
  // the selection.
  if (!node || !FPopupTree || (!FPopupOpen && !FSyncing)) return;
  // The lookup index follows the tree even while syncing, so incremental search continues from the
  // node that is shown.
  if (auto* lookup = dynamic_cast<TcxShellComboBoxLookupData*>(LookupDataObject()))
    lookup->SetItemIndex(TcxShellComboBoxLookupData::VisibleIndex(FPopupTree, node));
  if (FDropDownPending || FSyncing) return;
  // Shown while the user moves through the popup; stored only when it closes accepting.
  LPCITEMIDLIST pidl = FPopupTree->GetNodePidl(node);
  if (!pidl) return;
  // Only the display value changes, so closing without accepting can restore the text from the
  // edit value. The full path is used for sfpAlways alone, since the editor counts as focused
  // here.
  DataBinding()->SetDisplayValue(Variant(GetPidlDisplayPath(pidl, ActiveProperties()->ShowFullPath() == sfpAlways)));
  // Selects the whole text. The length is counted in UTF-8 characters because the byte size would
  // count an accented letter as two.
  SetSelLength(Utf8Length(Text()));
  ShowIcon(node->ImageIndex(), node->OverlayIndex());
}

void TcxCustomShellComboBox::ClosePopup(bool Accept) {
  if (!HasPopupWindow()) return;
  TObjectLink<TcxCustomShellComboBox> alive(this);
  // DoEditing can refuse the change. FAccepted then stays false, and the popup closes below as if
  // it had been cancelled.
  if (Accept && FPopupTree && FPopupTree->Selected() && DoEditing()) {
    if (!alive) return;
    // A copy is needed because storing the value navigates the linked views and the popup tree,
    // which may replace the node that owns the list.
    TcxPidlHolder pidl(CopyPidl(FPopupTree->GetNodePidl(nullptr)));
    FAccepted = true;
    if (pidl.Get()) {
      SetValueFromPidl(pidl.Get());
      // Storing the value runs change handlers that may free the editor, so its members are
      // touched again only after this test.
      if (!alive) return;
      SetModifiedAfterEnter(true);
    }
    SelectAll();
  }
  inherited::ClosePopup(Accept && FAccepted);
}

void TcxCustomShellComboBox::PopupWindowClosed(TObject* Sender) {
  TObjectLink<TcxCustomShellComboBox> alive(this);
  // The flag is read into a local before being reset, so the state is already that of a closed
  // popup when the display update below runs handlers.
  const bool accepted = FAccepted;
  FPopupOpen = false;
  FAccepted = false;
  // Closed without accepting (Esc, a click elsewhere): what the popup showed gives way to the value.
  if (!accepted) {
    DataBinding()->UpdateDisplayValue();
    UpdateDrawValue();
  }
  if (alive) inherited::PopupWindowClosed(Sender);
}

// Maps the incremental search's hit back to an item: CurrentKey is an index among the visible
// nodes, the node gives the item list, and that is stored like a choice. It is copied first
// because storing may change the tree.
void TcxCustomShellComboBox::ApplyLookupSelection(TObject*) {
  auto* lookup = dynamic_cast<TcxShellComboBoxLookupData*>(LookupDataObject());
  if (!lookup || !FPopupTree) return;
  TTreeNode* node = TcxShellComboBoxLookupData::VisibleNode(FPopupTree, lookup->CurrentKey());
  LPCITEMIDLIST pidl = node ? FPopupTree->GetNodePidl(node) : nullptr;
  if (!pidl) return;
  TcxPidlHolder copy(CopyPidl(pidl));
  SetValueFromPidl(copy.Get());
  SelectAll();
}

void TcxCustomShellComboBox::SHMNavigate(TMessage& m) {
  m.Result = 0;
  // Ignores messages that answer the editor's own push, and nested ones while a navigation is
  // still running.
  if (FSyncing || FNavigating) return;
  FNavigating = true;
  ScopeExit done([&] { FNavigating = false; });
  // What the linked views show wins over the message's list: the tree's selection, else the list's folder.
  TcxPidlHolder taken;
  if (FShellTreeView)
    taken.Reset(FShellTreeView->GetSelectedPidl());
  else if (FShellListView)
    taken.Reset(FShellListView->GetCurrentPidl());
  LPCITEMIDLIST pidl = taken.Get() ? taken.Get() : reinterpret_cast<LPCITEMIDLIST>(m.WParam);
  LPCITEMIDLIST root = ActiveProperties()->Root()->RootPidl();
  // An item outside the root leaves value and icon as they are. Without any item the root itself
  // becomes the value.
  if (pidl && root && !IsParentPidl(root, pidl)) return;  // only below the root
  SetValueFromPidl(pidl ? pidl : root);
}

void TcxCustomShellComboBox::SHMSyncRoot(TMessage& m) {
  m.Result = 0;
  // At design time, linked roots do not overwrite each other, so each component keeps the root set
  // for it in the form.
  if (ComponentState().Contains(csDesigning) || !m.WParam) return;
  ActiveProperties()->Root()->AssignFromLinked(reinterpret_cast<TcxCustomShellRoot*>(m.WParam));
}

// Passes a changed root folder on to the linked views. While the form loads nothing is sent, as
// the links and properties may be incomplete, and a view without a window handle cannot receive
// the message.
void TcxCustomShellComboBox::RootFolderChanged(TObject*) {
  if (IsLoading()) return;
  TcxShellComboBoxRoot* root = ActiveProperties()->Root();
  if (FShellListView && FShellListView->InnerListView()->HandleAllocated())
    SendMessage(FShellListView->InnerListView()->Handle(), SHM_SYNCROOT, reinterpret_cast<WPARAM>(root), 0);
  if (FShellTreeView && FShellTreeView->InnerTreeView()->HandleAllocated())
    SendMessage(FShellTreeView->InnerTreeView()->Handle(), SHM_SYNCROOT, reinterpret_cast<WPARAM>(root), 0);
}

void TcxCustomShellComboBox::RootUpdated(TObject*) {
  if (FPopupTree && !ComponentState().Contains(csDesigning)) FPopupTree->Root()->Assign(ActiveProperties()->Root());
  // Text the user has changed since entering the field is not overwritten by a new root; the popup
  // tree has already received it above.
  if (ModifiedAfterEnter() || IsLoading()) return;
  // The value's text and icon from the new root.
  DataBinding()->UpdateDisplayValue();
  UpdateDrawValue();
}

RTL_PUBLISHED(TcxShellComboBox) {
  prop("AutoSize", &TcxShellComboBox::AutoSize, &TcxShellComboBox::SetAutoSize).Default(true);
  prop("BeepOnEnter", &TcxShellComboBox::BeepOnEnter, &TcxShellComboBox::SetBeepOnEnter).Default(true);
  prop("Properties", &TcxShellComboBox::Properties, &TcxShellComboBox::SetProperties);
  prop("ShellListView", &TcxShellComboBox::ShellListView, &TcxShellComboBox::SetShellListView);
  prop("ShellTreeView", &TcxShellComboBox::ShellTreeView, &TcxShellComboBox::SetShellTreeView);
  prop("Style", &TcxShellComboBox::Style, &TcxShellComboBox::SetStyle);
  prop("StyleDisabled", &TcxShellComboBox::StyleDisabled, &TcxShellComboBox::SetStyleDisabled);
  prop("StyleFocused", &TcxShellComboBox::StyleFocused, &TcxShellComboBox::SetStyleFocused);
  prop("StyleHot", &TcxShellComboBox::StyleHot, &TcxShellComboBox::SetStyleHot);
  prop("EditValue", &TcxShellComboBox::EditValue, &TcxShellComboBox::SetEditValue).Stored(&TcxShellComboBox::IsEditValueStored);
  event("OnEditing", &TcxShellComboBox::OnEditing, &TcxShellComboBox::OnEditing);
  prop("DragKind", &TcxShellComboBox::DragKind, &TcxShellComboBox::SetDragKind).Default(dkDrag);
  prop("ImeMode", &TcxShellComboBox::ImeMode, &TcxShellComboBox::SetImeMode).Default(imDontCare);
  prop("ImeName", &TcxShellComboBox::ImeName, &TcxShellComboBox::SetImeName);
  event("OnEndDock", &TcxShellComboBox::OnEndDock, &TcxShellComboBox::OnEndDock);
  event("OnStartDock", &TcxShellComboBox::OnStartDock, &TcxShellComboBox::OnStartDock);
  // The published names differ from the members they reach; forms store the published ones.
  event("OnMouseEnter", &TcxShellComboBox::OnMouseEnterControl, &TcxShellComboBox::OnMouseEnterControl);
  event("OnMouseLeave", &TcxShellComboBox::OnMouseLeaveControl, &TcxShellComboBox::OnMouseLeaveControl);
}

// ---- the unit ---------------------------------------------------------------------------------------------------

namespace {
// Registers the properties class as an editor kind and the components by class, so that forms can
// create them by name when they are read.
void StartShellComboBox() {
  GetRegisteredEditProperties()->Register(TcxShellComboBoxProperties::StaticClass(),
                                          "ShellComboBox|Represents a combo box with a dropdown shell tree view");
  RegisterClasses({TcxShellComboBox::StaticClass(), TcxShellTreeView::StaticClass()});
}
// Undoes the start in reverse order; whatever is added to one of the two functions needs its
// counterpart in the other.
void FinishShellComboBox() {
  UnRegisterClasses({TcxShellComboBox::StaticClass(), TcxShellTreeView::StaticClass()});
  GetRegisteredEditProperties()->Unregister(TcxShellComboBoxProperties::StaticClass());
}
}  // namespace

// Being constinit, the record is complete before any dynamic initialisation runs, so its use does
// not depend on the order in which sources are initialised.
constinit const TUnit cxShellComboBoxUnit{"cxShellComboBox", {&cxPopupEditUnit, &cxShellListViewUnit},
                                          &StartShellComboBox, &FinishShellComboBox};

// The runtime's metaclasses of the classes whose home is this source.
RTL_DEFINE_CLASS(TcxShellComboBoxViewInfo)
RTL_DEFINE_CLASS(TcxShellComboBoxViewData)
RTL_DEFINE_CLASS(TcxPopupShellTreeView)
RTL_DEFINE_CLASS(TcxShellComboBoxLookupData)
RTL_DEFINE_CLASS(TcxShellComboBoxRoot)
RTL_DEFINE_CLASS(TcxCustomShellComboBoxProperties)
RTL_DEFINE_CLASS(TcxShellComboBoxProperties)
RTL_DEFINE_CLASS(TcxCustomShellComboBox)
RTL_DEFINE_CLASS(TcxShellComboBox)
