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
