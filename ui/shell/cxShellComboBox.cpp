// The shell combo box: stored-value rules, display texts, the popup tree and the registration as an editor
// kind.
#include "forms/Forms.h"
#include "rtl/ScopeExit.h"
#include "rtl/TypInfo.h"
#include "ui/shell/cxShellComboBox.h"

RTL_MESSAGE(TcxCustomShellComboBox, SHM_NAVIGATE, SHMNavigate);

// ---- root and properties ------------------------------------------------------------------------------------

TcxShellComboBoxRoot::TcxShellComboBoxRoot(TcxCustomShellComboBoxProperties* AOwner, HWND AParentWindow)
    : TcxCustomShellRoot(AOwner, AParentWindow), FProperties(AOwner) {}

void TcxShellComboBoxRoot::RootUpdated() {
  FProperties->RootChanged();
  if (OnRootUpdated) OnRootUpdated(this);
}

TcxCustomShellComboBoxProperties::TcxCustomShellComboBoxProperties(TPersistent* AOwner)
    : TcxCustomPopupEditProperties(AOwner), FRoot(new TcxShellComboBoxRoot(this, nullptr)) {}

void TcxCustomShellComboBoxProperties::AfterConstruction() {
  inherited::AfterConstruction();
  SetImmediateDropDown(false);
  SetPopupAutoSize(false);
  SetPopupSizeable(true);
  SetPopupWidth(250);
}

TcxCustomShellComboBoxProperties::~TcxCustomShellComboBoxProperties() { delete FRoot; }

TClass TcxCustomShellComboBoxProperties::GetContainerClass() const { return TcxShellComboBox::StaticClass(); }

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
  FRoot->Assign(src->FRoot);
  FShowFullPath = src->FShowFullPath;
  FStoreRelativePath = src->FStoreRelativePath;
  FViewOptions = src->FViewOptions;
}

bool TcxCustomShellComboBoxProperties::IsEditValueValid(Variant&, bool) { return true; }

uint32_t TcxCustomShellComboBoxProperties::ViewFlags() const {
  return (FViewOptions.Contains(scvoShowFiles) ? cxsvfFolders | cxsvfNonFolders : cxsvfFolders) |
         (FViewOptions.Contains(scvoShowHidden) ? cxsvfHidden : 0);
}

LPITEMIDLIST TcxCustomShellComboBoxProperties::ValueToPidl(const Variant& AValue) {
  const String text = (VarIsNull(AValue) || VarIsEmpty(AValue)) ? String() : VarToStr(AValue);
  if (!FRoot->FolderInterface() && !FRoot->RootPidl()) FRoot->CheckRootIfIdle();
  if (text.empty()) return CopyPidl(FRoot->RootPidl());
  // Stored values name files too, whatever the popup shows.
  return ResolvePath(text, FRoot, ViewFlags() | cxsvfNonFolders | cxsvfHidden, true);
}

String TcxCustomShellComboBoxProperties::DisplayTextOf(LPCITEMIDLIST pidl, bool focused) {
  const bool full = FShowFullPath == sfpAlways || (FShowFullPath == sfpNotFocused && !focused);
  return GetPidlDisplayPath(pidl, full);
}

String TcxCustomShellComboBoxProperties::StoredValueOf(LPCITEMIDLIST pidl, String& display) {
  display = DisplayTextOf(pidl, true);
  if (FStoreRelativePath && IsSamePidl(pidl, FRoot->RootPidl())) return String();
  // Every item here has a file-system path; its bytes are kept as they are.
  const std::string path = PidlToPath(pidl);
  const std::string rootPath = FRoot->RootPidl() ? PidlToPath(FRoot->RootPidl()) : std::string();
  if (FStoreRelativePath && !rootPath.empty() && IsParentPidl(FRoot->RootPidl(), pidl))
    return path.substr(rootPath == "/" ? 1 : rootPath.size() + 1);
  return path;
}

void TcxCustomShellComboBoxProperties::ConvertToDisplayValue(const Variant& AEditValue, Variant& ADisplayValue,
                                                             bool AEditFocused) {
  TcxPidlHolder pidl(ValueToPidl(AEditValue));
  if (pidl.Get()) ADisplayValue = Variant(DisplayTextOf(pidl.Get(), AEditFocused));
  else ADisplayValue = Variant((VarIsNull(AEditValue) || VarIsEmpty(AEditValue)) ? String() : VarToStr(AEditValue));
}

RTL_PUBLISHED(TcxShellComboBoxProperties) {
  prop("FastSearch", &TcxShellComboBoxProperties::FastSearch, &TcxShellComboBoxProperties::SetFastSearch)
      .Default(false);
  prop("ShowFullPath", &TcxShellComboBoxProperties::ShowFullPath, &TcxShellComboBoxProperties::SetShowFullPath)
      .Default(sfpNever);
  prop("StoreRelativePath", &TcxShellComboBoxProperties::StoreRelativePath,
       &TcxShellComboBoxProperties::SetStoreRelativePath)
      .Default(true);
  prop("ViewOptions", &TcxShellComboBoxProperties::ViewOptions, &TcxShellComboBoxProperties::SetViewOptions)
      .Default(TcxShellComboBoxViewOptions{});
}

TcxCustomEditViewDataClass TcxCustomShellComboBoxProperties::GetViewDataClass() const {
  return TcxCustomEditViewDataClass::Of<TcxShellComboBoxViewData>();
}

// ---- the view: icon before the text ---------------------------------------------------------------------------

void cxShellIconOf(LPCITEMIDLIST pidl, int32_t& icon, int32_t& overlay) {
  icon = -1;
  overlay = -1;
  if (!pidl) return;
  if (GetPidlSize(pidl) == 0) {
    icon = cxsiFolder;
    return;
  }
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
    if (!Transparent) {
      ACanvas->Brush()->SetColor(BackgroundColor);
      ACanvas->FillRect(IconRect);
    }
    const UINT overlay = IconOverlay >= 0 ? INDEXTOOVERLAYMASK(static_cast<UINT>(IconOverlay) + 1) : 0;
    ImageList_Draw(cxShellSmallImages(), IconIndex, ACanvas->Handle(), IconRect.left, IconRect.top,
                   ILD_TRANSPARENT | overlay);
    // The text painting must not cover the icon.
    ACanvas->ExcludeFromClip(IconRect);
  }
  inherited::PaintBackground(ACanvas);
}

void TcxShellComboBoxViewInfo::OffsetRects(int32_t DX, int32_t DY) {
  inherited::OffsetRects(DX, DY);
  OffsetRect(&IconRect, DX, DY);
}

void TcxShellComboBoxViewData::CalculateEditRects(TcxCanvas* ACanvas, const RECT& ABounds, bool AIsMouseEvent,
                                                  TcxCustomEditViewInfo* AViewInfo, TShiftState AShift,
                                                  TMouseButton AButton, POINT AMousePos) {
  inherited::CalculateEditRects(ACanvas, ABounds, AIsMouseEvent, AViewInfo, AShift, AButton, AMousePos);
  auto* vi = dynamic_cast<TcxShellComboBoxViewInfo*>(AViewInfo);
  if (!vi) return;
  // One pixel from the client area's left edge, centred; the text starts 4 pixels after it.
  RECT area = vi->ClientRect;
  const int32_t size = 16;
  vi->IconRect = RECT{area.left + 1, area.top + (area.bottom - area.top - size) / 2, area.left + 1 + size, 0};
  vi->IconRect.bottom = vi->IconRect.top + size;
  area.left += size + 4;
  vi->ClientRect = area;
  vi->TextOutRect.left = std::max(vi->TextOutRect.left, area.left);
  vi->InvalidateTextOut();
}

void TcxShellComboBoxViewData::PrepareDrawText(const Variant& AEditValue, TcxCustomTextEditViewInfo* AViewInfo) {
  inherited::PrepareDrawText(AEditValue, AViewInfo);
  auto* vi = dynamic_cast<TcxShellComboBoxViewInfo*>(AViewInfo);
  auto* p = dynamic_cast<TcxCustomShellComboBoxProperties*>(Properties);
  if (!vi || !p) return;
  TcxPidlHolder pidl(p->ValueToPidl(AEditValue));
  cxShellIconOf(pidl.Get(), vi->IconIndex, vi->IconOverlay);
}

// ---- the editor -------------------------------------------------------------------------------------------------

void TcxCustomShellComboBox::AfterConstruction() {
  inherited::AfterConstruction();
  if (ComponentState().Contains(csDesigning)) return;
  FPopupTree = New<TcxCustomInnerShellTreeView>(this);
  FPopupTree->Options()->SetShowNonFolders(false);
  FPopupTree->SetBorderStyle(bsNone);
  FPopupTree->SetBounds(0, 0, 250, 200);
  FPopupTree->SetShowInfoTips(false);
  FPopupTree->SetHotTrack(true);
  FPopupTree->OnChange = TTVChangedEvent(this, &TcxCustomShellComboBox::TreeNodeChanged);
  Properties()->SetPopupControl(FPopupTree);
}

void TcxCustomShellComboBox::BeforeDestruction() {
  SetShellListView(nullptr);
  if (FPopupTree && Properties()) Properties()->SetPopupControl(nullptr);
  FreeAndNil(FPopupTree);
  inherited::BeforeDestruction();
}

TcxCustomShellComboBox::~TcxCustomShellComboBox() { FreePidl(FCurrentPidl); }

void TcxCustomShellComboBox::SetValueFromPidl(LPCITEMIDLIST pidl, const String& text) {
  FreePidl(FCurrentPidl);
  FCurrentPidl = CopyPidl(pidl);
  String display;
  const String value = pidl ? ActiveProperties()->StoredValueOf(pidl, display) : text;
  SetEditValue(Variant(value));
  PushToLinked();
}

void TcxCustomShellComboBox::PushToLinked() {
  if (FSyncing || !FCurrentPidl || !FShellListView) return;
  FSyncing = true;
  ScopeExit done([&] { FSyncing = false; });
  FShellListView->NavigateTo(FCurrentPidl);
}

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

void TcxCustomShellComboBox::Notification(TComponent* component, TOperation operation) {
  inherited::Notification(component, operation);
  if (operation == opRemove && component == FShellListView) FShellListView = nullptr;
}

LPITEMIDLIST TcxCustomShellComboBox::CurrentFolderOfPopup() {
  if (FPopupTree && FPopupTree->Selected()) return CopyPidl(FPopupTree->GetNodePidl(nullptr));
  return CopyPidl(ActiveProperties()->Root()->RootPidl());
}

void TcxCustomShellComboBox::DisplayToEditValue(const Variant& ADisplayValue, Variant& AEditValue) {
  TcxCustomShellComboBoxProperties* p = ActiveProperties();
  const String text = (VarIsNull(ADisplayValue) || VarIsEmpty(ADisplayValue)) ? String() : VarToStr(ADisplayValue);
  TcxPidlHolder pidl(ResolvePath(text, p->Root(), p->ViewFlags() | cxsvfNonFolders, true));
  if (!pidl.Get() && !text.empty() && text[0] != '/') {
    // A name typed relative to the folder the popup stands on.
    TcxPidlHolder current(CurrentFolderOfPopup());
    std::string path = text;
    if (ClassifyPath(path, PidlToPath(current.Get()), true) == spkAbsolute)
      pidl.Reset(ResolvePath(path, p->Root(), p->ViewFlags() | cxsvfNonFolders, true));
  }
  FreePidl(FCurrentPidl);
  FCurrentPidl = CopyPidl(pidl.Get());
  String display;
  // Text that names nothing below the root is kept as typed.
  AEditValue = Variant(pidl.Get() ? p->StoredValueOf(pidl.Get(), display) : text);
}

void TcxCustomShellComboBox::DoInitPopup() {
  inherited::DoInitPopup();
  if (!FPopupTree) return;
  TcxCustomShellComboBoxProperties* p = ActiveProperties();
  if (!IsSamePidl(FPopupTree->Root()->RootPidl(), p->Root()->RootPidl()) ||
      FPopupTree->Root()->BrowseFolder() != p->Root()->BrowseFolder())
    FPopupTree->Root()->Assign(p->Root());
  FPopupTree->Options()->SetShowHidden(p->ViewOptions().Contains(scvoShowHidden));
  FPopupTree->Options()->SetShowNonFolders(p->ViewOptions().Contains(scvoShowFiles));
}

void TcxCustomShellComboBox::PopupWindowShowed(TObject* Sender) {
  inherited::PopupWindowShowed(Sender);
  if (!FPopupTree || !FPopupTree->HandleAllocated()) return;
  // The tree opens on the shown item, without that counting as a choice.
  FSyncing = true;
  ScopeExit done([&] { FSyncing = false; });
  if (FCurrentPidl) SendMessage(FPopupTree->Handle(), SHM_NAVIGATE, reinterpret_cast<WPARAM>(FCurrentPidl), 0);
  if (TTreeNode* first = FPopupTree->Items()->GetFirstNode()) first->Expand(false);
}

void TcxCustomShellComboBox::TreeNodeChanged(TObject*, TTreeNode* node) {
  if (!node || FSyncing || !FPopupTree || !DroppedDown()) return;
  FSyncing = true;
  ScopeExit done([&] { FSyncing = false; });
  TcxPidlHolder pidl(CopyPidl(FPopupTree->GetNodePidl(node)));
  if (pidl.Get()) SetValueFromPidl(pidl.Get());
}

void TcxCustomShellComboBox::SHMNavigate(TMessage& m) {
  m.Result = 0;
  if (FSyncing) return;
  auto pidl = reinterpret_cast<LPCITEMIDLIST>(m.WParam);
  LPCITEMIDLIST root = ActiveProperties()->Root()->RootPidl();
  if (pidl && root && !IsParentPidl(root, pidl)) return;  // only below the root
  FSyncing = true;
  ScopeExit done([&] { FSyncing = false; });
  SetValueFromPidl(pidl ? pidl : root);
}

// ---- the unit ---------------------------------------------------------------------------------------------------

namespace {
void StartShellComboBox() {
  GetRegisteredEditProperties()->Register(TcxShellComboBoxProperties::StaticClass(),
                                          "ShellComboBox|Represents a combo box with a dropdown shell tree view");
  RegisterClasses({TcxShellComboBox::StaticClass()});
}
void FinishShellComboBox() {
  UnRegisterClasses({TcxShellComboBox::StaticClass()});
  GetRegisteredEditProperties()->Unregister(TcxShellComboBoxProperties::StaticClass());
}
}  // namespace

constinit const TUnit cxShellComboBoxUnit{"cxShellComboBox", {&cxPopupEditUnit, &cxShellListViewUnit},
                                          &StartShellComboBox, &FinishShellComboBox};
